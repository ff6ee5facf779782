// Puts the page into the site folder given as the argument (tools/web.sh):
// the scripts of src/ and the editor's library bundled into playground.js
// (the page, index.html) and embed.js (its embed form, embed.html),
// Graphviz for the stepper's pictures into layout.js, beside
// playground.css, the service worker offline.js with the site's version
// written in, and the tutorial (docs/tutorial.md of the source tree) as
// tutorial.md, where the tree has one.
//
//   node web/site/build.mjs SITE
import { build } from "esbuild";
import { createHash } from "node:crypto";
import { copyFileSync, existsSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const site = process.argv[2];
if (site === undefined) {
  console.log("usage: node web/site/build.mjs SITE");
  process.exit(2);
}

for (const [entry, out] of [["main.js", "playground.js"], ["embed.js", "embed.js"],
    // The layout library of the pictures of values, loaded when first needed.
    ["diagram_layout.js", "layout.js"]]) {
  await build({
    entryPoints: [join(here, "src", entry)],
    bundle: true,
    minify: true,
    format: "iife",
    target: ["chrome100", "firefox115"],
    outfile: join(site, out),
    legalComments: "none",
    logLevel: "warning",
  });
}
for (const file of ["index.html", "embed.html", "playground.css"]) {
  copyFileSync(join(here, file), join(site, file));
}
const tutorial = join(here, "..", "..", "docs", "tutorial.md");
if (existsSync(tutorial)) copyFileSync(tutorial, join(site, "tutorial.md"));
else rmSync(join(site, "tutorial.md"), { force: true });
// The site's version: a digest of every file the service worker keeps.
const digest = createHash("sha256");
for (const file of ["index.html", "embed.html", "playground.css", "playground.js", "embed.js", "layout.js",
  "lisp.js", "lisp.wasm", "tutorial.md"]) {
  if (existsSync(join(site, file))) digest.update(readFileSync(join(site, file)));
}
writeFileSync(join(site, "offline.js"), readFileSync(join(here, "offline.js"), "utf8")
  .replace("SITE_VERSION", digest.digest("hex").slice(0, 16)));
