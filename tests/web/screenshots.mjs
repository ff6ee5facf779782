// Screenshots of the playground as a learner sees it, to look at after a
// change to the page: at a phone's size (390x844), a laptop's (1366x768)
// and a wide screen's (1920x1080), each with a tutorial step typed and an
// expression left open, and again with a file loaded whose error and open
// expression the console's note and the editor mark, and again stepping
// through (fact 3), the tutorial's factorial, at its deepest call; and the
// embed form.
// A tool, not a test: it asserts nothing.
//
//   node tests/web/screenshots.mjs SITE OUT [chromium|firefox]
//
// SITE is the built playground (tools/web.sh build); the pictures go into
// the folder OUT as ENGINE-WIDTHxHEIGHT-what.png.  Set HOME to a writable
// folder: the browser keeps its profile there.
import { createServer } from "node:http";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { extname, join, resolve } from "node:path";
import { deflateRawSync } from "node:zlib";
import puppeteer from "puppeteer-core";

const [site, out, engine = "chromium"] = process.argv.slice(2);
if (out === undefined) {
  console.log("usage: node screenshots.mjs SITE OUT [chromium|firefox]");
  process.exit(2);
}
const root = resolve(site);
mkdirSync(out, { recursive: true });
const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css",
                ".wasm": "application/wasm", ".md": "text/markdown" };
const server = createServer((request, response) => {
  const path = new URL(request.url, "http://x").pathname;
  const file = join(root, path === "/" ? "index.html" : path);
  if (!file.startsWith(root) || !existsSync(file)) {
    response.writeHead(404);
    response.end();
    return;
  }
  response.writeHead(200, { "Content-Type": types[extname(file)] ?? "application/octet-stream" });
  response.end(readFileSync(file));
});
await new Promise((ready) => server.listen(0, "127.0.0.1", ready));
const url = `http://127.0.0.1:${server.address().port}/`;
const engines = {
  chromium: { browser: "chrome", executablePath: "/usr/bin/chromium",
              args: ["--no-sandbox", "--disable-dev-shm-usage"] },
  firefox: { browser: "firefox", executablePath: "/usr/bin/firefox-esr", args: [] },
};
const browser = await puppeteer.launch({ ...engines[engine], headless: true });

const link = (form, files) => url + form + "#share=" + deflateRawSync(Buffer.from(
  JSON.stringify({ v: 1, files, open: Object.keys(files)[0] }))).toString("base64url");
const file = "; squares and cubes\n(setq sq (lambda (x) (* x x)))\n(sq 12)\n(car 5)\n" +
  "(setq cube (lambda (x) (* x (sq x)))\n(cube 3)\n";

// Waits until the console reads line number lines (or the session ends).
function reading(page, lines) {
  return page.waitForFunction((n) => {
    const c = document.getElementById("console");
    return c.dataset.state === "ended" || (c.dataset.state === "reading" && Number(c.dataset.read) === n);
  }, { timeout: 30000 }, lines);
}

async function type(page, text) {
  await page.evaluate((t) => {
    const line = document.getElementById("line");
    line.value = t;
    line.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
  }, text);
}

try {
  for (const [width, height] of [[390, 844], [1366, 768], [1920, 1080]]) {
    const phone = width < 500;
    const name = (what) => join(out, `${engine}-${width}x${height}-${what}.png`);
    const page = await browser.newPage();
    await page.setViewport({ width, height, isMobile: phone, hasTouch: phone }).catch(() =>
      page.setViewport({ width, height }));
    await page.goto(url);
    await reading(page, 0);
    await page.waitForFunction(() => document.querySelectorAll("#tutorial .try").length > 3);
    const lines = await page.evaluate(() => {
      const button = document.querySelectorAll("#tutorial .try")[3];
      button.scrollIntoView({ block: "center" });
      button.click();
      return JSON.parse(button.dataset.lines).length;
    });
    await reading(page, lines);
    await type(page, "(list (car 1");
    await reading(page, lines + 1);
    await page.screenshot({ path: name("tutorial") });
    await page.goto(link("index.html", { "cubes.lisp": file }));
    await reading(page, 0);
    await page.evaluate(() => document.getElementById("load").click());
    await reading(page, 1);
    if (phone) await page.evaluate(() => document.getElementById("tab-editor").click());
    await page.screenshot({ path: name("error") });
    await page.goto(url);
    await reading(page, 0);
    await type(page, "(setq fact (lambda (n) (cond ((= n 0) 1) (t (* n (fact (- n 1)))))))");
    await reading(page, 1);
    await page.evaluate(() => {
      document.getElementById("line").value = "(fact 3)";
      document.getElementById("step").click();
    });
    await page.waitForFunction(() => document.getElementById("stepper").dataset.recordings === "1" &&
      Number(document.getElementById("step-position").max) > 0, { timeout: 30000 });
    // The step where the most calls are in progress: (= n 0) with n bound to 0.
    await page.evaluate(() => {
      const position = document.getElementById("step-position");
      let deepest = 0;
      let most = -1;
      for (let i = 0; i <= Number(position.max); i += 1) {
        position.value = String(i);
        position.dispatchEvent(new Event("input"));
        const frames = document.getElementById("step-frames").children.length;
        if (frames > most) [most, deepest] = [frames, i];
      }
      position.value = String(deepest);
      position.dispatchEvent(new Event("input"));
      position.focus();
    });
    await page.waitForFunction(() => document.getElementById("diagram").getAttribute("aria-busy") === null,
      { timeout: 30000 });
    await page.screenshot({ path: name("stepper") });
    await page.close();
  }
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 450 });
  await page.goto(link("embed.html", { "course.lisp": "(setq sq (lambda (x) (* x x)))\n(sq 12)\n" }));
  await reading(page, 1);
  await page.screenshot({ path: join(out, `${engine}-800x450-embed.png`) });
} finally {
  await browser.close();
  server.close();
}
