// How long the playground takes to show pasted lines: 500, 1,000 and 2,000
// lines of (+ i 1), pasted at once into the console, until the last value
// shows and the prompt waits again.  A measurement, not a test.
//
//   node tests/web/paste_bench.mjs SITE [chromium|firefox ...]
import { createServer } from "node:http";
import { readFileSync, existsSync } from "node:fs";
import { extname, join, resolve } from "node:path";
import puppeteer from "puppeteer-core";

const site = resolve(process.argv[2] ?? "build-web/site");
const engines = process.argv.length > 3 ? process.argv.slice(3) : ["chromium", "firefox"];
const launch = {
  chromium: { browser: "chrome", executablePath: "/usr/bin/chromium",
              args: ["--no-sandbox", "--disable-dev-shm-usage"] },
  firefox: { browser: "firefox", executablePath: "/usr/bin/firefox-esr" },
};
const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css",
                ".wasm": "application/wasm" };
const server = createServer((request, response) => {
  const path = new URL(request.url, "http://x").pathname;
  const file = join(site, path === "/" ? "index.html" : path);
  if (!existsSync(file)) { response.writeHead(404); response.end(); return; }
  response.writeHead(200, { "Content-Type": types[extname(file)] ?? "application/octet-stream" });
  response.end(readFileSync(file));
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const url = `http://127.0.0.1:${server.address().port}/`;

for (const engine of engines) {
  if (!existsSync(launch[engine].executablePath)) continue;
  const browser = await puppeteer.launch({ ...launch[engine], headless: true, protocolTimeout: 600000 });
  const results = [];
  for (const count of [500, 1000, 2000]) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(url);
    const state = () => page.evaluate(() => {
      const c = document.getElementById("console");
      return `${c.dataset.state} ${c.dataset.read}`;
    });
    while (await state() !== "reading 0") await new Promise((r) => setTimeout(r, 20));
    const text = Array.from({ length: count }, (_, i) => `(+ ${i} 1)`).join("\n") + "\n";
    const started = Date.now();
    await page.evaluate((t) => {
      const line = document.getElementById("line");
      const data = new DataTransfer();
      data.setData("text/plain", t);
      const event = new ClipboardEvent("paste", { clipboardData: data, bubbles: true,
                                                  cancelable: true });
      // Firefox gives a made paste event no text: the text goes in as its
      // own pasting puts it in.
      if (line.dispatchEvent(event) && event.clipboardData.getData("text") === "") {
        line.focus();
        document.execCommand("insertText", false, t);
      }
    }, text);
    while (await state() !== `reading ${count}`) await new Promise((r) => setTimeout(r, 20));
    results.push(`${count} lines ${Date.now() - started} ms`);
    await context.close();
  }
  console.log(`${engine}: ${results.join(", ")}`);
  await browser.close();
}
server.close();
