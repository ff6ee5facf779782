// The playground's speed beside the native program's: prints, for each
// CPU-bound workload of the benchmarks, the native time, the time in each
// browser engine and their ratio.  Run by bench/web.sh, which builds both;
// a benchmark, not a test, it asserts nothing.
//
//   node run.mjs SITE LISP WORKLOADS MODULES [ENGINE...]
//
// SITE is the built playground (lisp.js and lisp.wasm), LISP the native
// program, WORKLOADS the folder of workload files (their lines are the
// console input), MODULES a node_modules folder holding puppeteer-core; the
// engines are chromium and firefox (default: both).  Each time is the least
// of several runs, from the first prompt to the end of the session: the
// native program's start-up, the least time of a session with no input, is
// taken off its times.  A session whose output is not the native program's
// shows what it printed instead of a time.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [site, lisp, workloads, modules, ...asked] = process.argv.slice(2);
const engines = asked.length > 0 ? asked : ["chromium", "firefox"];
const here = path.dirname(new URL(import.meta.url).pathname);
const runs = 7;

const require = createRequire(path.join(path.resolve(modules), "resolve.js"));
const puppeteer = (await import(pathToFileURL(require.resolve("puppeteer-core")))).default;

// Each workload: the lines it types.
const sessions = {};
for (const name of ["pure", "fib", "fact", "alist"]) {
  const text = fs.readFileSync(path.join(workloads, `${name}.lisp`), "utf8");
  sessions[name] = text.split("\n").filter((l) => l !== "");
}
// pure, eight times as long: 16,777,215 calls.
sessions.pure23 = sessions.pure.map((l) => l.replace("(setq d 20)", "(setq d 23)"));
// fact nests 2,400 calls deep, deeper than Chromium lets the page go (about
// 2,000 calls nested in an argument): it is timed at 1,500, which every
// engine runs (and which binds as many pairs as a session has for a single
// run: its time is short).
sessions.fact1500 = sessions.fact.map((l) => l.replace("(fact 2400)", "(fact 1500)"));
delete sessions.fact;

function native_once(lines) {
  const start = process.hrtime.bigint();
  const p = spawnSync(lisp, [], {input: lines.map((l) => l + "\n").join("")});
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  return {ms, output: p.stdout.toString()};
}

const native = {};
const startup = Math.min(...Array.from({length: 20}, () => native_once([]).ms));
for (const [name, lines] of Object.entries(sessions)) {
  const results = Array.from({length: runs}, () => native_once(lines));
  native[name] = {ms: Math.max(0, Math.min(...results.map((r) => r.ms)) - startup),
                  output: results[0].output};
}

// The page of bench/web/page.html and the site's module, from one origin.
const types = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm"};
const server = http.createServer((request, response) => {
  const name = new URL(request.url, "http://localhost").pathname;
  const file = name === "/" ? path.join(here, "page.html") : path.join(site, path.basename(name));
  if (!fs.existsSync(file)) {
    response.writeHead(404);
    response.end();
    return;
  }
  response.writeHead(200, {"content-type": types[path.extname(file)] || "text/plain"});
  response.end(fs.readFileSync(file));
});
await new Promise((ready) => server.listen(0, "127.0.0.1", ready));
const url = `http://127.0.0.1:${server.address().port}/`;

function launch(engine) {
  return engine === "firefox"
    ? puppeteer.launch({browser: "firefox", executablePath: "/usr/bin/firefox-esr", headless: true})
    : puppeteer.launch({executablePath: "/usr/bin/chromium", headless: true,
                        args: ["--no-sandbox", "--disable-dev-shm-usage"]});
}

// engine: workload: milliseconds, or the text of a differing output.
const measured = {};
for (const engine of engines) {
  measured[engine] = {};
  let browser;
  try {
    browser = await launch(engine);
  } catch (error) {
    console.log(`${engine} could not be started: ${error.message.split("\n")[0]}`);
    continue;
  }
  const page = await browser.newPage();
  await page.goto(url);
  for (const [name, lines] of Object.entries(sessions)) {
    let best = Infinity;
    for (let i = 0; i < runs && typeof best === "number"; i++) {
      const r = await page.evaluate((l) => run_session(l), lines);
      // At the end of input the page's console, as a terminal, starts a line.
      if (r.output !== native[name].output + "\n") {
        best = r.output.split("\n").filter((l) => l !== "" && l.trim() !== "lisp>").pop();
      } else {
        best = Math.min(best, r.ms);
      }
    }
    measured[engine][name] = best;
  }
  await browser.close();
}
server.close();

const columns = ["workload", "native ms", ...engines.flatMap((e) => [`${e} ms`, "ratio"])];
console.log(columns.map((t, i) => i === 0 ? t.padEnd(10) : t.padStart(12)).join(""));
for (const name of Object.keys(sessions)) {
  let row = name.padEnd(10) + native[name].ms.toFixed(1).padStart(12);
  for (const engine of engines) {
    const ms = measured[engine][name];
    if (ms === undefined) {
      row += "-".padStart(12) + "-".padStart(12);
    } else if (typeof ms === "string") {
      row += `  (${ms})`;
    } else {
      const ratio = native[name].ms > 0 ? (ms / native[name].ms).toFixed(1) + "x" : "-";
      row += ms.toFixed(1).padStart(12) + ratio.padStart(12);
    }
  }
  console.log(row);
}
