// The layout library, Graphviz compiled to WebAssembly (@viz-js/viz),
// bundled on its own into layout.js (site/build.mjs) and loaded by
// diagram.js the first time a picture is drawn, so that the page starts
// without it.
import { instance } from "@viz-js/viz";

window.lisp_layout = instance;
