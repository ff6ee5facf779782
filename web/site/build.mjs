// Puts the page into the site folder given as the argument (tools/web.sh):
// the scripts of src/ and the editor's library bundled into playground.js,
// Graphviz for the stepper's pictures into layout.js,
// beside index.html and playground.css, and the tutorial (docs/tutorial.md
// of the source tree) as tutorial.md, where the tree has one.
//
//   node web/site/build.mjs SITE
import { build } from "esbuild";
import { copyFileSync, existsSync, rmSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const site = process.argv[2];
if (site === undefined) {
  console.log("usage: node web/site/build.mjs SITE");
  process.exit(2);
}

const bundle = (entry, outfile) => build({
  entryPoints: [join(here, "src", entry)],
  bundle: true,
  minify: true,
  format: "iife",
  target: ["chrome100", "firefox115"],
  outfile: join(site, outfile),
  legalComments: "none",
  logLevel: "warning",
});
await bundle("main.js", "playground.js");
// The layout library of the pictures of values, loaded when first needed.
await bundle("diagram_layout.js", "layout.js");
for (const file of ["index.html", "playground.css"]) {
  copyFileSync(join(here, file), join(site, file));
}
const tutorial = join(here, "..", "..", "docs", "tutorial.md");
if (existsSync(tutorial)) copyFileSync(tutorial, join(site, "tutorial.md"));
else rmSync(join(site, "tutorial.md"), { force: true });
