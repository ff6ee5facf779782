// The playground, tried for real in headless Chromium and Firefox ESR.
//
//   node tests/web/web_test.mjs SITE LISP EXAMPLES [chromium|firefox ...]
//   WEB_CHECKS=name,... node tests/web/web_test.mjs ...   only those checks
//
// Serves SITE, the built playground (tools/web.sh build), from a local
// static server that sends no special headers, and drives the page through
// puppeteer-core (Chromium over its own protocol, Firefox over WebDriver
// BiDi; it downloads nothing), typing at its console as a person would.
// The page must show what a terminal shows: the output of LISP, the native
// program, for the same input, with each typed line after the prompt that
// read it.  EXAMPLES is the folder of example load files and their expected
// transcripts.  Each check starts from a page of its own, in a browser
// context of its own (no files kept from another check).  A browser that is
// not installed is skipped, as one line says.
import { spawnSync } from "node:child_process";
import { deflateRawSync, inflateRawSync } from "node:zlib";
import { createServer } from "node:http";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, copyFileSync,
  writeFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, extname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";

const here = dirname(fileURLToPath(import.meta.url));
const [SITE, LISP, EXAMPLES] = process.argv.slice(2, 5).map((p) => p && resolve(p));
if (EXAMPLES === undefined) {
  console.log("usage: node web_test.mjs SITE LISP EXAMPLES [chromium|firefox ...]");
  process.exit(2);
}
const TIMEOUT = 30000;  // ms to wait for the page to get anywhere
const PROMPT = "lisp> ";
const PIECE = 999;      // the longest piece of a line that one read takes

// WEB_CHROMIUM_FLAGS (words) and WEB_FIREFOX_PREFS (JSON) start the
// browsers otherwise, as to measure each of their compilers alone:
// WEB_CHROMIUM_FLAGS=--js-flags=--liftoff-only or
// WEB_FIREFOX_PREFS='{"javascript.options.wasm_optimizingjit": false}'.
const ENGINES = {
  chromium: { browser: "chrome", executablePath: "/usr/bin/chromium",
              args: ["--no-sandbox", "--disable-dev-shm-usage",
                     ...(process.env.WEB_CHROMIUM_FLAGS ?? "").split(" ").filter((f) => f !== "")] },
  firefox: { browser: "firefox", executablePath: "/usr/bin/firefox-esr", args: [],
             extraPrefsFirefox: JSON.parse(process.env.WEB_FIREFOX_PREFS ?? "{}") },
};

// A computation of some 2^40 applications that allocates nothing and nests
// no deeper than 40: it runs until it is stopped.
const ENDLESS = [
  "(setq d 40)",
  "(setq f (lambda () (cond ((> d 0) (cond ((setq d (- d 1)) (+ (cond" +
    " ((setq d (+ d 1)) 0)) (+ (f) (f)))))) (t 1))))",
];

// Nesting without end, of every kind: each must stop with "Stack overflow"
// before the browser's own stack runs out, and the session goes on.  An
// expression that nests too deep to be read leaves the rest of its line to
// be read after the error, deep again; a load command that fails ends that.
// Pairs are never reclaimed, and a closure with a parameter binds it in new
// pairs at every level: that kind has a session of its own, which the guard
// must stop before the pairs run out.
const OVERFLOW = "** ERROR : Stack overflow\n\n" + PROMPT;
const ENDLESS_NESTING = {
  "a call": [["(setq f (lambda () (f)))", "(f)"], OVERFLOW],
  "a call in cond": [["(setq f (lambda () (cond (t (f)))))", "(f)"], OVERFLOW],
  "a call in a cond test": [["(setq f (lambda () (cond ((f) 1))))", "(f)"], OVERFLOW],
  "a call through eval": [["(setq g (lambda () (eval (quote (g)))))", "(g)"], OVERFLOW],
  "a macro": [["(setq m (macro () (quote (m))))", "(m)"], OVERFLOW],
  "an argument of a built-in": [["(setq p (lambda () (+ 1 (p))))", "(p)"], OVERFLOW],
  "an element of a list": [["(setq p (lambda () (list 1 (p))))", "(p)"], OVERFLOW],
  "an argument of a closure": [["(setq q (lambda (x) x))", "(setq p (lambda () (q (p))))",
                                "(p)"], OVERFLOW],
  "reading": [[...Array(40).fill("'" + "(".repeat(900)), "\\f none"],
              "** ERROR : File not found  'none.lisp'\n\n" + PROMPT],
};
const CLOSURE_NESTING = ["(setq p (lambda (n) (+ 1 (p n))))", "(p 1)"];

// A value nested 990 deep, printed as a value and in an error's message at
// a given depth of calls: (deep_error) nests d calls, then fails on the
// value.  It binds no parameter, and so takes no pairs.
const DEEP_VALUE = "(setq v '" + "(".repeat(990) + ")".repeat(990) + ")";
const DEEP_ERROR = "(setq deep_error (lambda () (cond ((= d 0) (+ v 1)) " +
  "((setq d (- d 1)) (+ 1 (deep_error))))))";

const FATAL_STOPS = {
  "No memory": [["(setq grow (lambda (l) (grow (cons 'x l))))", "(grow nil)"],
                "ran out of the 10,000 pairs"],
  "Symbol overflow": [Array.from({ length: 9 }, (_, i) =>
    "'(" + Array.from({ length: 120 }, (_, j) => `s${i}-${j}`).join(" ") + ")"),
                      "ran out of the 1,000 symbols"],
};

// How many reads the typed line takes: pieces of 999 bytes.
function pieces(text) {
  return Math.ceil((Buffer.byteLength(text) + 1) / PIECE);
}

// Puts the examples into the folder work and its folder examples/, where
// the playground has them.
function copy_examples(work) {
  mkdirSync(join(work, "examples"));
  for (const name of readdirSync(EXAMPLES)) {
    if (!name.endsWith(".lisp")) continue;
    copyFileSync(join(EXAMPLES, name), join(work, name));
    copyFileSync(join(EXAMPLES, name), join(work, "examples", name));
  }
}

// What LISP writes for the typed lines, run in a folder holding the example
// files and the given files (name -> text).
function native(lines, files = {}) {
  const work = mkdtempSync(join(tmpdir(), "lisp-web-"));
  try {
    copy_examples(work);
    for (const [name, text] of Object.entries(files)) writeFileSync(join(work, name), text);
    const p = spawnSync(LISP, [], { input: lines.map((l) => l + "\n").join(""), cwd: work,
                                     timeout: TIMEOUT, maxBuffer: 1 << 26 });
    return [p.stdout.toString("utf8"), p.status];
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

// The program's output as a terminal shows it: each typed line after the
// prompt that read it (the output must not itself hold a prompt), and a
// line break after the last prompt at the end of input.
function as_typed(output, lines, end_of_input) {
  let shown = "";
  let rest = output;
  for (const text of lines) {
    for (let piece = 0; piece < pieces(text); piece += 1) {
      const at = rest.indexOf(PROMPT);
      if (at < 0) return shown + rest;  // the session ended before this line
      shown += rest.slice(0, at + PROMPT.length) + (piece === 0 ? text + "\n" : "");
      rest = rest.slice(at + PROMPT.length);
    }
  }
  if (end_of_input && rest.endsWith(PROMPT)) rest += "\n";
  return shown + rest;
}

// The session blocks of a markdown text: the input lines of each, as the
// page's tutorial panel takes them (web/site/src/tutorial.js).
function sessions_of(markdown) {
  const blocks = [...markdown.matchAll(/^```[^\n]*\n([\s\S]*?)^```/gm)].map((m) => m[1]);
  return blocks.filter((b) => b.startsWith(PROMPT));
}

function expect(condition, message) {
  if (!condition) throw new Error(typeof message === "function" ? message() : message);
}

function expect_equal(what, shown, expected) {
  if (shown === expected) return;
  let at = 0;
  while (at < shown.length && at < expected.length && shown[at] === expected[at]) at += 1;
  throw new Error(`${what} differs at ${at}: shown ${JSON.stringify(shown.slice(Math.max(0, at - 80), at + 80))},` +
                  ` expected ${JSON.stringify(expected.slice(Math.max(0, at - 80), at + 80))}`);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// SITE from a local static server; wasm_type is the type it gives the
// module, and extra holds files served beside the site's (path -> file).
function serve(wasm_type = "application/wasm", extra = {}) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css",
                  ".wasm": wasm_type, ".md": "text/markdown" };
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const file = extra[path] ?? join(SITE, path === "/" ? "index.html" : path);
    if (!file.startsWith(SITE) && extra[path] === undefined || !existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { "Content-Type": types[extname(file)] ?? "application/octet-stream" });
    response.end(readFileSync(file));
  });
  return new Promise((ready) => server.listen(0, "127.0.0.1", () =>
    ready({ url: `http://127.0.0.1:${server.address().port}/`, stop: () => {
      server.close();
      server.closeAllConnections();  // none kept open for the browser
    } })));
}

// The playground in the browser.
class Page {
  constructor(page, url) {
    this.p = page;
    this.url = url;
    this.dialogs = [];
    page.on("dialog", (dialog) => {   // the question before leaving
      this.dialogs.push(dialog.type());
      dialog.accept();
    });
  }

  async open(url = this.url) {
    await this.p.goto(url);
    await this.wait_until_reading(0);
  }

  js(script, ...args) {
    return this.p.evaluate(script, ...args);
  }

  transcript() {
    return this.js(() => document.getElementById("transcript").textContent);
  }

  state() {
    return this.js(() => {
      const c = document.getElementById("console");
      return [c.dataset.state, Number(c.dataset.read)];
    });
  }

  status() {
    return this.js(() => document.getElementById("status").textContent);
  }

  text_of(id) {
    return this.js((i) => document.getElementById(i).textContent, id);
  }

  value_of(id) {
    return this.js((i) => document.getElementById(i).value, id);
  }

  async wait_for(what, test, timeout = TIMEOUT) {
    const deadline = Date.now() + timeout;
    while (!(await test())) {
      if (Date.now() > deadline) {
        const t = await this.transcript();
        throw new Error(`waited for ${what}; state ${JSON.stringify(await this.state())},` +
                        ` transcript ends ${JSON.stringify(t.slice(-300))}`);
      }
      await sleep(20);
    }
  }

  wait_until_reading(lines_read, timeout) {
    return this.wait_for(`the prompt after ${lines_read} lines`, async () => {
      const [state, read] = await this.state();
      return state === "reading" && read === lines_read;
    }, timeout);
  }

  wait_until(state) {
    return this.wait_for(state, async () => (await this.state())[0] === state);
  }

  // Types text and Enter; a long text is put in the input at once.
  async type(text) {
    await this.p.focus("#line");
    if (text.length > 80) {
      await this.js((t) => { document.getElementById("line").value = t; }, text);
    } else {
      await this.p.keyboard.type(text);
    }
    await this.p.keyboard.press("Enter");
  }

  // Types the lines, each after the prompt that is to read it, until the
  // session ends.
  async session(lines) {
    for (const text of lines) {
      const [state, read] = await this.state();
      if (state === "ended") return;
      await this.type(text);
      await this.wait_for("the line to be read", async () => (await this.state())[1] === read + 1);
      await this.wait_for("the evaluation", async () => (await this.state())[0] !== "running");
    }
  }

  // Presses a key, with Control if ctrl.
  async press(key, ctrl = false) {
    await this.p.focus("#line");
    if (ctrl) await this.p.keyboard.down("Control");
    await this.p.keyboard.press(key);
    if (ctrl) await this.p.keyboard.up("Control");
  }

  // Clicks the element; one in a side panel not shown has its tab chosen
  // first, as a person would.
  async click(selector) {
    const chosen = selector.match(/^[a-z-]+$/) ? "#" + selector : selector;
    await this.js((s) => {
      const panel = document.querySelector(s)?.closest(".tab-panel");
      if (panel && panel.getClientRects().length === 0) {
        document.querySelector(`[role="tab"][aria-controls="${panel.id}"]`)?.click();
      }
    }, chosen);
    return this.p.click(chosen);
  }

  // Pastes text into the console's input, as the clipboard would.  Where
  // the browser gives a made paste event no text (Firefox), the text goes
  // in as the browser's own pasting puts it in.
  paste(text) {
    return this.js((t) => {
      const line = document.getElementById("line");
      line.focus();
      const data = new DataTransfer();
      data.setData("text/plain", t);
      const event = new ClipboardEvent("paste", { clipboardData: data, bubbles: true,
                                                  cancelable: true });
      if (line.dispatchEvent(event) && event.clipboardData.getData("text") === "") {
        document.execCommand("insertText", false, t);
      }
    }, text);
  }

  // Puts text in the editor under the file name, as typed.
  async write_file(name, text) {
    await this.click("#file-name");
    await this.js(() => {
      const field = document.getElementById("file-name");
      field.focus();
      field.select();
    });
    await this.p.keyboard.type(name);
    await this.p.keyboard.press("Enter");
    await this.click("#editor");
    await this.p.keyboard.type(text);
  }

  stored(name) {
    return this.js((n) => localStorage.getItem("lisp-playground:file:" + n), name);
  }
}

async function expect_ended(page, words) {
  await page.wait_until("ended");
  const said = await page.text_of("ended-message");
  expect(said.includes(words), `the end said ${JSON.stringify(said)}`);
  expect(!(await page.js(() => document.getElementById("ended").hidden)), "no end shown");
  expect(await page.js(() => document.getElementById("line").disabled), "the input still takes lines");
}

// The checks.  Each one starts from a freshly opened page.

async function typed_session(page) {
  const lines = [
    "(+ 1 2)",
    "(car '(a b c)) (cdr '(a b c))",      // only a line's first expression
    "; a comment line",
    "(setq sq (lambda (x)",                 // one expression, three lines
    "",
    "  (* x x)))",
    "(sq 12)",
    "(sq)",                                 // error lines
    "undefined-name",
    ")",
    "1073741824",
    "(cons 'a 'b) ; the rest of the line",
    "'(é ü ∑)",                             // bytes of UTF-8 pass as they are
    "\\f closures",                         // a load command
    "(list " + "1 ".repeat(600) + ")",      // a line of two pieces
    " ".repeat(1000) + "(+ 2 3)",
    "'" + "(".repeat(500),                  // deep, over several lines
    "(".repeat(500) + ")".repeat(999),
    "))",
    "(* 6 7)",
  ];
  await page.session(lines);
  await page.press("d", true);              // the end of input
  await expect_ended(page, "Ctrl-D");
  const [output, status] = native(lines);
  expect(status === 1, "native status");
  expect_equal("transcript", await page.transcript(), as_typed(output, lines, true));
}

// The tour of the README, typed line by line.
async function tour(page) {
  const readme = readFileSync(join(here, "..", "..", "README.md"), "utf8");
  const block = sessions_of(readme.slice(readme.indexOf("## A short tour")))[0];
  const lines = block.split("\n").filter((l) => l.startsWith(PROMPT))
    .map((l) => l.slice(PROMPT.length)).filter((l, i, all) => i < all.length - 1 || l !== "");
  await page.session(lines);
  const [output] = native(lines);
  expect_equal("the tour", await page.transcript(), as_typed(output, lines, false));
  expect_equal("the tour as the README shows it", await page.transcript(), block.replace(/\n$/, ""));
}

async function examples(page) {
  const names = await page.js(() =>
    [...document.querySelectorAll("#examples button")].map((b) => b.dataset.example));
  const files = readdirSync(EXAMPLES).filter((n) => n.endsWith(".lisp"))
    .map((n) => n.slice(0, -5)).sort();
  expect_equal("examples listed", names.join(" "), files.join(" "));
  for (const name of names) {
    await page.open();
    await page.click(`#examples button[data-example='${name}']`);
    const expected = as_typed(readFileSync(join(EXAMPLES, name + ".out"), "utf8"),
                              ["\\f " + name], false);
    if (expected.endsWith(PROMPT)) {      // the load ended, the session goes on
      await page.wait_until_reading(1);
    } else {                              // the load ended the session
      await expect_ended(page, "ran out of the 10,000 pairs");
    }
    expect_equal("transcript of " + name, await page.transcript(), expected);
    // The example is in the editor, as its file holds it.
    expect_equal("file name of " + name, await page.value_of("file-name"), name + ".lisp");
    expect_equal("editor text of " + name, await page.stored(name + ".lisp"),
                 readFileSync(join(EXAMPLES, name + ".lisp"), "utf8"));
  }
}

// An example's copy in the editor can be changed, and loads as changed; it
// can be put back as the example has it.
async function example_copy(page) {
  await page.click("#examples button[data-example='arithmetic']");
  await page.wait_until_reading(1);
  expect(await page.js(() => document.getElementById("restore").hidden), "Restore offered");
  await page.p.click("#editor");
  await page.p.keyboard.down("Control");
  await page.p.keyboard.press("End");
  await page.p.keyboard.up("Control");
  await page.p.keyboard.type("(* 6 7)\n");
  await page.click("#examples button[data-example='arithmetic']");
  await page.wait_until_reading(2);
  expect((await page.transcript()).endsWith("42\n" + PROMPT), "the changed copy was not loaded");
  await page.click("restore");
  expect_equal("the example put back", await page.stored("arithmetic.lisp"),
               readFileSync(join(EXAMPLES, "arithmetic.lisp"), "utf8"));
  expect(await page.js(() => document.getElementById("restore").hidden), "Restore still offered");
}

// After the session has ended, a button says so rather than doing nothing,
// and what it would have typed goes into no history.
async function after_the_end(page) {
  await page.click("#examples button[data-example='limits']");
  await expect_ended(page, "ran out of the 10,000 pairs");
  const before = await page.transcript();
  await page.click("#examples button[data-example='lists']");
  expect((await page.status()).includes("Reset"), "the button said nothing");
  expect_equal("transcript", await page.transcript(), before);
  await page.click("new-session");
  await page.wait_until_reading(0);
  await page.press("ArrowUp");
  expect_equal("recalled", await page.value_of("line"), "\\f limits");
}

async function recall(page) {
  await page.session(["(+ 1 2)", "(* 6 7)"]);
  await page.p.focus("#line");
  await page.p.keyboard.type("(- 9");        // kept while earlier lines show
  await page.press("ArrowUp");
  expect_equal("recalled", await page.value_of("line"), "(* 6 7)");
  await page.press("ArrowUp");
  await page.press("ArrowUp");               // no further back than the first
  expect_equal("recalled", await page.value_of("line"), "(+ 1 2)");
  await page.press("ArrowDown");
  await page.press("ArrowDown");
  expect_equal("recalled", await page.value_of("line"), "(- 9");
  await page.p.setViewport({ width: 390, height: 844 });  // the phone's keys
  await page.click("[data-key='up']");
  await page.click("[data-key='up']");
  expect_equal("recalled", await page.value_of("line"), "(+ 1 2)");
  await page.press("Enter");
  await page.wait_until_reading(3);
  expect((await page.transcript()).endsWith(PROMPT + "(+ 1 2)\n3\n" + PROMPT), "recalled line");
}

// The terminal's keys in the input: Ctrl-A, Ctrl-E, Ctrl-U, Ctrl-K, Ctrl-Y,
// and Tab completing the names bound now.
async function terminal_keys(page) {
  await page.session(["(setq square-it (lambda (x) (* x x)))"]);
  await page.p.focus("#line");
  await page.p.keyboard.type("2 3)");
  await page.press("a", true);
  await page.p.keyboard.type("(+ ");
  await page.press("e", true);
  await page.p.keyboard.type(" ");
  expect_equal("Ctrl-A, Ctrl-E", await page.value_of("line"), "(+ 2 3) ");
  await page.press("u", true);
  expect_equal("Ctrl-U", await page.value_of("line"), "");
  await page.press("y", true);
  expect_equal("Ctrl-Y", await page.value_of("line"), "(+ 2 3) ");
  await page.press("a", true);
  await page.press("k", true);
  expect_equal("Ctrl-K", await page.value_of("line"), "");
  await page.p.keyboard.type("(squa");
  await page.press("Tab");
  expect_equal("Tab", await page.value_of("line"), "(square-it ");
  expect(await page.js(() => document.activeElement.id === "line"), "Tab left the input");
  await page.p.keyboard.type("5)");
  await page.press("Enter");
  await page.wait_until_reading(2);
  expect((await page.transcript()).endsWith("(square-it 5)\n25\n" + PROMPT), "completed line");
  await page.p.keyboard.type("(c");         // several candidates: listed
  await page.press("Tab");
  expect_equal("candidates", await page.text_of("choices"), "car  cdr  cond  cons");
  await page.press("u", true);
  await page.p.keyboard.type("\\f clo");    // the name of a load file
  await page.press("Tab");
  expect_equal("Tab in a load command", await page.value_of("line"), "\\f closures.lisp");
}

// Ctrl-C with text selected in the input copies it: the line stays.
async function ctrl_c_copies_a_selection(page) {
  await page.p.focus("#line");
  await page.p.keyboard.type("(+ 1 2)");
  await page.js(() => document.getElementById("line").setSelectionRange(0, 3));
  await page.press("c", true);
  expect_equal("the line", await page.value_of("line"), "(+ 1 2)");
  expect_equal("transcript", await page.transcript(), PROMPT);
}

// Ctrl-C while a line is typed abandons the whole expression being read;
// the line stays in the transcript as typed.
async function ctrl_c_at_the_prompt(page) {
  await page.session(["(list 1"]);
  await page.p.focus("#line");
  await page.p.keyboard.type("2");
  await page.press("c", true);
  await page.session(["(+ 1 1)"]);
  expect_equal("transcript", await page.transcript(),
               PROMPT + "(list 1\n" + PROMPT + "2\n" + PROMPT + "(+ 1 1)\n2\n" + PROMPT);
}

async function stop(page, how) {
  await page.session(ENDLESS);
  await page.type("(f)");
  await page.wait_until("running");
  // The page goes on answering while the interpreter works: (f) began in
  // the task that showed "running", and it never ends.  A page that did not
  // let the browser in would fail by the protocol's time-out.
  expect(await page.js(() => 6 * 7) === 42, "the page answered");
  expect((await page.state())[0] === "running", "no longer running");
  await how(page);
  await page.wait_until_reading(3);
  expect((await page.transcript()).endsWith("(f)\n** ERROR : Interrupted\n\n" + PROMPT), "interrupted");
  await page.session(["(+ 2 2)", "(> 40 d)"]);  // goes on; nothing rolled back
  expect((await page.transcript()).endsWith("4\n" + PROMPT + "(> 40 d)\nt\n" + PROMPT), "went on");
}

const stop_button = (page) => stop(page, (p) => p.click("stop"));
const ctrl_c_stops_an_evaluation = (page) => stop(page, (p) => p.press("c", true));
const stop_on_a_phone = (page) => stop(page, async (p) => {
  await p.p.setViewport({ width: 390, height: 844 });
  await p.click("stop");
});

// Stop reaches an evaluation nested deep, and all the stack is there again
// after it: a recursion goes as deep as before.
async function stop_deep_inside(page) {
  const deepest = async () => {
    await page.session(["(setq n 0)", "(deep)", "n"]);
    const lines = (await page.transcript()).split("\n");
    return Number(lines[lines.length - 2]);
  };
  await page.session(["(setq deep (lambda () (cond ((setq n (+ n 1)) (deep)))))"]);
  const before = await deepest();
  await page.session([...ENDLESS,
    "(setq down (lambda (n) (cond ((= n 0) (f)) (t (+ 0 (down (- n 1)))))))"]);
  // Each call of down binds its parameter in 4 pairs, (f) in none, and the
  // line read takes 2: the meter shows when the evaluation is 400 calls deep.
  const pairs = Number(await page.text_of("meter-pairs"));
  await page.type("(down 400)");
  await page.wait_for("400 calls of down", async () =>
    Number(await page.text_of("meter-pairs")) >= pairs + 2 + 4 * 400);
  await page.click("stop");
  await page.wait_until_reading(8);
  expect((await page.transcript()).endsWith("(down 400)\n** ERROR : Interrupted\n\n" + PROMPT),
         "interrupted");
  const after = await deepest();
  expect(before === after, `nesting ${before} deep before, ${after} after`);
}

async function stack_overflow(page) {
  const shown_by = async (lines) => {
    const before = (await page.transcript()).length;
    await page.session(lines);
    return (await page.transcript()).slice(before);
  };
  for (const [kind, [lines, ending]] of Object.entries(ENDLESS_NESTING)) {
    const shown = await shown_by(lines);
    expect(shown.includes(OVERFLOW) && shown.endsWith(ending),
           () => `${kind}: ${JSON.stringify(shown.slice(-200))}`);
  }
  await page.session(["(+ 1 2)"]);           // the session goes on
  expect((await page.transcript()).endsWith("(+ 1 2)\n3\n" + PROMPT), "went on");

  // Printing a deep value: at the top, and in an error's message at every
  // depth down to the deepest that calls reach, as the program prints them.
  const [value_line, error_line] = native([DEEP_VALUE, "v", "(+ v 1)"])[0].split("\n")
    .slice(1, 3).map((line) => line.slice(PROMPT.length));
  const error_text = error_line + "\n\n" + PROMPT;
  await page.open();
  const printed = await shown_by([DEEP_VALUE, "v"]);
  expect(printed.endsWith("v\n" + value_line + "\n" + PROMPT),
         () => `printing: ${JSON.stringify(printed.slice(-200))}`);
  const depth = await shown_by(["(setq d 0)",
    "(setq down (lambda () (cond ((setq d (+ d 1)) (+ 1 (down))))))", "(down)", "d"]);
  const deepest = Number(/\n(\d+)\n/.exec(depth.slice(depth.lastIndexOf(OVERFLOW)))?.[1]);
  expect(deepest > 100, () => `calls: ${JSON.stringify(depth.slice(-200))}`);
  await page.session([DEEP_ERROR]);
  for (const n of [deepest - 1, deepest - 10, deepest - 100, deepest - 1000, 0]) {
    const shown = await shown_by([`(setq d ${n})`, "(deep_error)"]);
    expect(shown.endsWith(OVERFLOW) || shown.endsWith(error_text),
           () => `an error's value at depth ${n}: ${JSON.stringify(shown.slice(-200))}`);
    if (n === deepest - 1 || n === 0) {
      expect(shown.endsWith(n === 0 ? error_text : OVERFLOW),
             () => `an error's value at depth ${n}: ${JSON.stringify(shown.slice(-200))}`);
    }
  }

  // A closure with a parameter: where the browser's stack holds fewer
  // levels than the pairs allow (Chromium) the guard stops it and the
  // session goes on; where it holds more (Firefox), the pairs run out
  // first and the session ends, as at a terminal.
  await page.open();
  const shown = await shown_by([...CLOSURE_NESTING, "(+ 1 2)"]);
  const [natively] = native([...CLOSURE_NESTING, "(+ 1 2)"]);
  expect(shown.includes(OVERFLOW) && shown.endsWith("(+ 1 2)\n3\n" + PROMPT) ||
         PROMPT + shown === as_typed(natively, CLOSURE_NESTING, false),
         () => `a closure with a parameter: ${JSON.stringify(shown.slice(-200))}`);
}

async function fatal_stop_and_reset(page) {
  for (const [message, [lines, words]] of Object.entries(FATAL_STOPS)) {
    await page.open();
    await page.write_file("kept", "(setq kept 1)");
    const all = ["(setq x 5)", ...lines];
    await page.session(all);
    await expect_ended(page, words);
    const [output, status] = native(all);
    expect(status === 1 && output.endsWith(message + "\n"), output.slice(-100));
    expect_equal("transcript", await page.transcript(), as_typed(output, all, false));
    await page.click("reset");               // a fresh session
    await page.wait_until_reading(0);
    expect_equal("transcript", await page.transcript(), PROMPT);
    await page.session(["x", "\\f kept", "kept"]);  // the editor's files are kept
    expect((await page.transcript()).endsWith("** ERROR : Undefined symbol 'x'\n\n" + PROMPT +
           "\\f kept\nkept\n" + PROMPT + "kept\n1\n" + PROMPT), "after the reset");
  }
}

async function reset_at_any_time(page) {
  await page.session(ENDLESS);
  await page.type("(f)");
  await page.wait_until("running");
  await page.click("reset");                 // the running session is dropped
  await page.wait_until_reading(0);
  expect_equal("transcript", await page.transcript(), PROMPT);
  await page.session(["d"]);                 // and writes nothing more
  expect_equal("transcript", await page.transcript(),
               PROMPT + "d\n** ERROR : Undefined symbol 'd'\n\n" + PROMPT);
}

// A file written in the editor loads with \f NAME as the same file loads
// from disk in the program, kept across a reload, and the Load button types
// that line.
async function editor_file_loads(page) {
  const text = "; mine\n(setq twice (lambda (x) (+ x x)))\n(twice 21)\n'(a b . c)\nundefined-here\n";
  await page.write_file("mine", text);
  const stored = await page.stored("mine.lisp");
  expect_equal("the file kept", stored, text);
  const lines = ["\\f mine", "(twice 4)"];
  await page.session(lines);
  const [output] = native(lines, { "mine.lisp": stored });
  expect_equal("transcript", await page.transcript(), as_typed(output, lines, false));
  await page.open();                         // kept across a reload
  expect_equal("file name", await page.value_of("file-name"), "mine.lisp");
  await page.click("load");
  await page.wait_until_reading(1);
  expect_equal("transcript after Load", await page.transcript(),
               as_typed(native(["\\f mine"], { "mine.lisp": stored })[0], ["\\f mine"], false));
  // A change to the file is seen by the next load in the same session.
  await page.p.click("#editor");
  await page.p.keyboard.down("Control");
  await page.p.keyboard.press("End");
  await page.p.keyboard.up("Control");
  await page.p.keyboard.type("(twice 50)\n");
  const changed = await page.stored("mine.lisp");
  expect_equal("the changed file", changed, text + "(twice 50)\n");
  await page.session(["\\f mine"]);
  const again = as_typed(native(["\\f mine"], { "mine.lisp": changed })[0], ["\\f mine"], false);
  expect((await page.transcript()).endsWith(again.slice(PROMPT.length)),
         "the changed file was not loaded");
  // A name no file has is a new, empty file.
  await page.js(() => document.getElementById("file-name").select());
  await page.p.keyboard.type("other");
  expect(await page.js(() => document.querySelector("#editor .cm-placeholder") !== null),
         "the new file is not empty");
  expect(await page.stored("other.lisp") === null, "a file was kept before anything was typed");
}

// Two tabs of the page share the files: what one writes, the other shows,
// and does not write over with what it held.
async function two_tabs(page) {
  await page.write_file("both", "(+ 1 2)\n");
  const other = new Page(await page.p.browserContext().newPage(), page.url);
  await other.open();
  expect_equal("the file in the other tab", await other.value_of("file-name"), "both.lisp");
  await page.p.bringToFront();
  await page.p.click("#editor");
  await page.p.keyboard.type("(* 6 7)\n");
  await other.wait_for("the change", async () => (await other.js(() =>
    document.querySelector("#editor .cm-content").innerText)).includes("(* 6 7)"));
  await other.p.bringToFront();
  await other.session(["\\f both"]);
  expect((await other.transcript()).endsWith("3\n42\n" + PROMPT), "the other tab loaded the old file");
  await other.p.close();
}

// Leaving the page asks nothing, even once the session has read a line:
// the editor's files are there again after the reload.
async function leaving_asks_first(page) {
  await page.p.reload();                      // nothing read: no question
  await page.wait_until_reading(0);
  expect(page.dialogs.length === 0, `asked ${page.dialogs}`);
  await page.write_file("kept", "(+ 1 2)\n");
  await page.session(["(+ 1 2)"]);
  await page.p.reload();
  await page.wait_until_reading(0);
  expect(page.dialogs.length === 0, `asked ${page.dialogs}`);
  expect_equal("the file", await page.stored("kept.lisp"), "(+ 1 2)\n");
  expect_equal("the file's name", await page.value_of("file-name"), "kept.lisp");
}

// A link holds the editor's files: opened in a browser that has none of
// them, it brings them back.
async function share_link_round_trip(page) {
  const text = "(setq shared 'yes)\n(cons 'é \"∑\")\n";
  await page.write_file("shared", text);
  await page.write_file("second.lisp", "(+ 40 2)\n");
  await page.click("share");
  await page.wait_for("the link", async () => (await page.value_of("share-link")) !== "");
  const only_one = await page.value_of("share-link");
  await page.click("share-all");              // every file, not only the one in the editor
  await page.wait_for("the link of every file", async () =>
    (await page.value_of("share-link")) !== only_one);
  const link = await page.value_of("share-link");
  expect_equal("the address", await page.js(() => location.href), link);
  expect(link.includes("#share="), link);
  const context = await page.p.browser().createBrowserContext();
  try {
    const other = new Page(await context.newPage(), page.url);
    await other.open();                      // a file of the same name is kept
    await other.write_file("shared", "(old)\n");
    await other.open(link);
    await other.wait_for("the files", async () =>
      (await other.stored("shared.lisp")) === text && (await other.stored("second.lisp")) !== null);
    expect_equal("the file kept", await other.stored("shared-before-link.lisp"), "(old)\n");
    expect_equal("file opened", await other.value_of("file-name"), "second.lisp");
    expect(!(await other.js(() => location.href)).includes("#"), "the link stayed in the address");
    await other.session(["\\f shared", "\\f second"]);
    const [output] = native(["\\f shared", "\\f second"],
                            { "shared.lisp": text, "second.lisp": "(+ 40 2)\n" });
    expect_equal("transcript", await other.transcript(),
                 as_typed(output, ["\\f shared", "\\f second"], false));
  } finally {
    await context.close();
  }
  // With the console's lines: they come in the input, to be run with Enter.
  await page.session(["(+ 1 2)", "\\f second"]);
  await page.click("share");
  await page.click("share-lines");
  await page.wait_for("the link with lines", async () =>
    (await page.value_of("share-link")) !== link && (await page.js(() => location.href)) !== link);
  const with_lines = await page.value_of("share-link");
  const again = await page.p.browser().createBrowserContext();
  try {
    const other = new Page(await again.newPage(), page.url);
    await other.open(with_lines);
    await other.wait_for("the lines", async () => (await other.value_of("line")) !== "");
    expect_equal("the lines", await other.value_of("line"), "(+ 1 2)\n\\f second");
    await other.press("Enter");
    await other.wait_until_reading(2);
    expect_equal("transcript", await other.transcript(),
                 PROMPT + "(+ 1 2)\n3\n" + PROMPT + "\\f second\n42\n" + PROMPT);
  } finally {
    await again.close();
  }
}

// The meters show the pairs and symbols in use, as the program counts them:
// natively, the pairs left are the lines that each take one more pair
// before "No memory", and the symbols left those that each take one more
// symbol before "Symbol overflow".
async function meters(page) {
  const lines = ["(setq sq (lambda (x) (* x x)))", "(sq 12)", "'(a b c d e)", "\\f lists",
                 "(setq l (list 1 2 3))", "undefined-name"];
  await page.session(lines);
  const pairs = Number(await page.text_of("meter-pairs"));
  const symbols = Number(await page.text_of("meter-symbols"));
  const left = (probe, message) => {
    const [output] = native([...lines, ...Array.from({ length: 10001 }, probe)]);
    expect(output.endsWith(message + "\n"), output.slice(-100));
    return output.split("Undefined symbol 'meter-").length - 1;
  };
  const pairs_left = left(() => "(meter-probe)", "No memory");
  const symbols_left = left((_, i) => `meter-${i}`, "Symbol overflow");
  expect(pairs === 10000 - pairs_left, `pairs: the page shows ${pairs}, natively ${10000 - pairs_left}`);
  expect(symbols === 1000 - symbols_left,
         `symbols: the page shows ${symbols}, natively ${1000 - symbols_left}`);
}

// Pasted lines are read one by one, every value shows, and the page
// answers all the while; how long it took is shown for information.
async function paste_2000_lines(page) {
  const lines = Array.from({ length: 2000 }, (_, i) => `(+ ${i} 1)`);
  const started = Date.now();
  await page.paste(lines.join("\n") + "\n");
  await page.wait_until_reading(2000);
  const took = Date.now() - started;
  const [output] = native(lines);
  expect_equal("transcript", await page.transcript(), as_typed(output, lines, false));
  return `2,000 lines in ${took} ms`;
}

// Stop while pasted lines wait drops them, and says so: 50 lines that end
// at once, one that never ends, and the 2,949 that wait behind it.
async function stop_a_paste(page) {
  await page.session(ENDLESS);
  const lines = [...Array(50).fill("(+ 1 2)"), "(f)", ...Array(2949).fill("(+ 1 2)")];
  await page.paste(lines.join("\n") + "\n");
  await page.wait_for("the line that never ends", async () => {
    const [state, read] = await page.state();
    return state === "running" && read === 53;
  });
  await page.click("stop");
  await page.wait_until("reading");
  const read = (await page.state())[1];
  expect(read === 53, `${read} lines read`);
  expect((await page.transcript()).endsWith("(f)\n** ERROR : Interrupted\n\n" + PROMPT), "interrupted");
  const status = await page.status();
  expect(/The 2949 lines typed ahead were not read/.test(status),
         `the status said ${JSON.stringify(status)}`);
  expect(await page.js(() => document.getElementById("ahead").hidden), "lines still shown waiting");
}

// A line that gives thousands of errors at once: the transcript keeps
// them all, folded behind a button but for the first few.
async function flood_of_errors(page) {
  const lines = [")".repeat(5001), "(+ 1 2)"];
  await page.session(lines);
  const [output] = native(lines);
  expect_equal("transcript", await page.transcript(), as_typed(output, lines, false));
  const shown = await page.js(() => document.getElementById("transcript").innerText.split("\n").length);
  expect(shown < 200, `${shown} lines shown`);
  // A fold in each piece of 999 characters of the line that repeats the
  // error more than five times after the prompt that read it.
  const folds = await page.js(() => document.querySelectorAll("#transcript .fold").length);
  expect(folds === 5, `${folds} folds`);
  await page.js(() => { for (const f of document.querySelectorAll("#transcript .fold")) f.click(); });
  const opened = await page.js(() => document.getElementById("transcript").innerText.split("\n").length);
  expect(opened > 10000, `${opened} lines shown once unfolded`);
}

// The tutorial's sessions each type their lines and show what the program
// shows.
async function tutorial(page) {
  const markdown = await page.js(() => fetch("tutorial.md").then((r) => r.text()));
  const blocks = sessions_of(markdown);
  const buttons = await page.js(() => document.querySelectorAll("#tutorial .try").length);
  expect(blocks.length > 0 && buttons === blocks.length,
         `${blocks.length} sessions, ${buttons} buttons`);
  for (let i = 0; i < blocks.length; i += 1) {
    await page.open();
    await page.wait_for("the tutorial's buttons", async () =>
      (await page.js(() => document.querySelectorAll("#tutorial .try").length)) === blocks.length);
    await page.js(() => document.getElementById("tutorial").scrollIntoView());
    await page.js((n) => document.querySelectorAll("#tutorial .try")[n].click(), i);
    const lines = await page.js((n) => document.querySelectorAll("#tutorial .try")[n].dataset.lines, i);
    const typed = JSON.parse(lines);
    await page.wait_for("the session", async () => {
      const [state, read] = await page.state();
      return state === "ended" || (state === "reading" && read === typed.length);
    });
    const [output] = native(typed);
    expect_equal(`session ${i + 1} of the tutorial`, await page.transcript(),
                 as_typed(output, typed, false));
  }
}

// The page loads its own files only, and a new session loads none.
async function nothing_but_its_own_files(page) {
  const loaded = () => page.js(() => performance.getEntriesByType("resource").map((e) => e.name));
  const first = await loaded();
  expect(first.length > 0 && first.every((u) => u.startsWith(page.url)), JSON.stringify(first));
  await page.click("reset");
  await page.wait_until_reading(0);
  await page.session(["(+ 1 2)"]);
  expect_equal("loaded", JSON.stringify(await loaded()), JSON.stringify(first));
}

// A server that sends the module as bytes of no type will do too.
async function any_static_server(page) {
  const server = await serve("application/octet-stream");
  try {
    const other = new Page(page.p, server.url);
    await other.open();
    await other.session(["(+ 1 2)"]);
    expect_equal("transcript", await other.transcript(), PROMPT + "(+ 1 2)\n3\n" + PROMPT);
  } finally {
    server.stop();
  }
}

// Opened from disk, the page says how to serve it instead.
async function opened_from_disk(page) {
  await page.p.goto(pathToFileURL(join(SITE, "index.html")).href);
  await page.wait_for("the note", async () =>
    (await page.text_of("ended-message")).includes("opened from a file on disk"));
}

// The stepper.  The tutorial's factorial, and what its steps show.
const FACT = "(setq fact (lambda (n) (cond ((= n 0) 1) (t (* n (fact (- n 1)))))))";

// Steps text: puts it in the console's input and presses Step; returns
// once the steps are shown and the console reads again.
async function step_line(page, text) {
  const before = await page.js(() => Number(document.getElementById("stepper").dataset.recordings ?? 0));
  const [, read] = await page.state();
  await page.js((t) => { document.getElementById("line").value = t; }, text);
  await page.click("step");
  await page.wait_for("the recording", async () => {
    const [state, now] = await page.state();
    const recordings = await page.js(() => Number(document.getElementById("stepper").dataset.recordings ?? 0));
    return state !== "running" && now === read + text.split("\n").length && recordings === before + 1;
  });
}

// What the stepper shows now.
function step_shown(page) {
  return page.js(() => {
    const $ = (id) => document.getElementById(id);
    return {
      at: Number($("step-position").value),
      last: Number($("step-position").max),
      form: $("step-form").textContent,
      value: $("step-value").textContent,
      pairs: $("step-pairs").textContent,
      frames: [...$("step-frames").children].filter((c) => c.classList.contains("frame"))
        .map((f) => f.querySelector(".frame-call").textContent),
      bindings: [...$("step-environment").children].filter((c) => c.classList.contains("binding"))
        .map((b) => b.textContent),
      back: $("step-back").disabled,
      forward: $("step-forward").disabled,
    };
  });
}

// (fact 3), stepped forward to its value and back to its start: the four
// calls of fact, 3 to 0, are the frames of the deepest step, and the
// environment there has the four bindings of n, innermost first.
async function stepper_factorial(page) {
  await page.session([FACT]);
  await step_line(page, "(fact 3)");
  const [output] = native([FACT, "(fact 3)"]);
  expect_equal("transcript", await page.transcript(), as_typed(output, [FACT, "(fact 3)"], false));
  let shown = await step_shown(page);
  expect(shown.at === 0 && shown.form === "(fact 3)" && shown.back && shown.frames.length === 0,
         `the first step: ${JSON.stringify(shown)}`);
  let deepest = null;
  const visited = [];
  while (!shown.forward) {
    await page.click("step-forward");
    shown = await step_shown(page);
    visited.push(shown.at);
    const calls = shown.frames.filter((f) => f.startsWith("fact "));
    const depth = calls.length + shown.bindings.length;
    if (deepest === null || depth > deepest.depth) deepest = { ...shown, calls, depth };
  }
  expect(visited.every((at, i) => at === i + 1), "forward skipped a step");
  expect(shown.form === "(fact 3)" && shown.value === "6" && shown.frames.length === 0,
         `the last step: ${JSON.stringify(shown)}`);
  expect_equal("the calls of the deepest step", JSON.stringify(deepest.calls),
               JSON.stringify(["fact 3", "fact 2", "fact 1", "fact 0"]));
  expect_equal("the bindings of n there",
               JSON.stringify(deepest.bindings.filter((b) => b.startsWith("n "))),
               JSON.stringify(["n 0", "n 1", "n 2", "n 3"]));
  expect(deepest.bindings.some((b) => b.startsWith("fact (lambda (n)")),
         `no global binding of fact: ${JSON.stringify(deepest.bindings)}`);
  // Back with the buttons, and with the keys.
  await page.click("step-back");
  expect((await step_shown(page)).at === shown.last - 1, "back did not move back");
  await page.p.focus("#step-back");
  await page.p.keyboard.press("Home");
  shown = await step_shown(page);
  expect(shown.at === 0 && shown.form === "(fact 3)" && shown.value === "", `Home: ${JSON.stringify(shown)}`);
  await page.p.keyboard.press("ArrowRight");
  expect((await step_shown(page)).at === 1, "the arrow key did not move on");
  await page.p.keyboard.press("ArrowLeft");
  expect((await step_shown(page)).at === 0, "the arrow key did not move back");
}

// Where a step's form was read: a form of a loaded file is shown with its
// file's name and line, and that line is marked in the editor; a form of
// the console's, its line is marked in the transcript.
async function stepper_places(page) {
  await page.write_file("mine", "; factorial\n" + FACT + "\n(fact 2)\n");
  await step_line(page, "\\f mine");
  const at_form = (printed) => page.js((p) => {
    const position = document.getElementById("step-position");
    for (let i = 0; i <= Number(position.max); i += 1) {
      position.value = String(i);
      position.dispatchEvent(new Event("input"));
      if (document.getElementById("step-form").textContent === p) return i;
    }
    return -1;
  }, printed);
  expect(await at_form("(fact 2)") >= 0, "no step of (fact 2)");
  const shown = await page.js(() => ({
    where: document.querySelector("#step-source .step-where")?.textContent,
    marked: [...document.querySelectorAll("#editor .step-mark")].map((l) => l.textContent),
  }));
  expect_equal("the place of (fact 2)", JSON.stringify(shown),
               JSON.stringify({ where: "mine.lisp, line 3", marked: ["(fact 2)"] }));
  await step_line(page, "(fact 1)");
  expect(await at_form("(fact 1)") >= 0, "no step of (fact 1)");
  const marked = await page.js(() => [...document.querySelectorAll("#transcript .step-line")]
    .map((l) => l.textContent.trim()).concat([...document.querySelectorAll("#editor .step-mark")].length));
  expect_equal("the console line marked", JSON.stringify(marked), JSON.stringify(["(fact 1)", 0]));
}

// The pairs drawn in the diagram: their store indexes.
function drawn_pairs(page) {
  return page.js(() => [...document.querySelectorAll("#diagram .pair")].map((p) => p.dataset.pair));
}

async function wait_for_picture(page, value) {
  await page.wait_for(`the picture of ${value}`, () => page.js((v) => {
    const d = document.getElementById("diagram");
    return d.dataset.value === v && d.getAttribute("aria-busy") === null &&
      (d.querySelector("svg") !== null || d.dataset.pairs === "0");
  }, value));
}

// (list a b), where b is (cons 0 a): five pairs, a's two drawn once, with
// two arrows to the first of them; the same when the value is clicked in
// the transcript.
async function stepper_diagram_sharing(page) {
  const lines = ["(setq a '(1 2))", "(setq b (cons 0 a))"];
  await page.session(lines);
  await step_line(page, "(list a b)");
  await page.js(() => document.getElementById("step-position").focus());
  await page.p.keyboard.press("End");
  expect((await step_shown(page)).value === "((1 2) (0 1 2))", "the last step's value");
  await wait_for_picture(page, "((1 2) (0 1 2))");
  let pairs = await drawn_pairs(page);
  expect(pairs.length === 5 && new Set(pairs).size === 5, `pairs drawn: ${JSON.stringify(pairs)}`);
  const said = await page.text_of("diagram-text");
  expect(said.includes("5 pairs") && said.includes("1 of them shared"), `the text: ${said}`);
  // A click on the value of b in the transcript draws it: three pairs.
  await page.session(["b"]);
  const clicked = await page.js(() => {
    const t = document.getElementById("transcript");
    const walker = document.createTreeWalker(t, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n !== null; n = walker.nextNode()) {
      const at = n.data.indexOf("(0 1 2)\n");
      if (at >= 0 && n.parentElement.closest(".typed") === null && !n.data.includes("((1 2)")) {
        const range = document.createRange();
        range.setStart(n, at + 1);
        range.setEnd(n, at + 2);
        const r = range.getBoundingClientRect();
        return [r.left + r.width / 2, r.top + r.height / 2];
      }
    }
    return null;
  });
  expect(clicked !== null, "the value of b is not in the transcript");
  await page.p.mouse.click(clicked[0], clicked[1]);
  await wait_for_picture(page, "(0 1 2)");
  pairs = await drawn_pairs(page);
  expect(pairs.length === 3, `pairs of b: ${JSON.stringify(pairs)}`);
}

// A closure made twice from one lambda form: both closures share the rest
// of that form, which the picture draws once, with two arrows to it.
async function stepper_closure_sharing(page) {
  const lines = ["(setq adder (lambda (n) (lambda (x) (+ x n))))", "(setq add5 (adder 5))",
                 "(setq add1 (adder 1))"];
  await page.session(lines);
  await step_line(page, "(list add5 add1)");
  await page.js(() => document.getElementById("step-position").focus());
  await page.p.keyboard.press("End");
  const value = (await step_shown(page)).value;
  await wait_for_picture(page, value);
  const pairs = await drawn_pairs(page);
  expect(pairs.length > 0 && new Set(pairs).size === pairs.length, `pairs drawn twice: ${pairs}`);
  const said = await page.text_of("diagram-text");
  const shared = /(\d+) of them shared/.exec(said);
  expect(shared !== null && Number(shared[1]) >= 1, `the text: ${said}`);
  // The two closures' first pairs differ, and their rests are one pair.
  const rests = await page.js(() => {
    const svg = document.querySelector("#diagram svg");
    return svg.querySelectorAll(".pair").length;
  });
  expect(rests === pairs.length, "pairs");
}

// The events of the browser build are the native build's, line by line,
// on sessions of every kind of step.
async function stepper_events_as_native(page) {
  const lines = [FACT, "(fact 3)", "(setq adder (lambda (n) (lambda (x) (+ x n))))",
                 "(setq add5 (adder 5))", "(add5 10)",
                 "(setq defun (macro (name params body) (list 'setq name (list 'lambda params body))))",
                 "(defun sq (x) (* x x))", "(sq 7)", "(car 1)", "(undefined 1 2)",
                 "(cond ((eq 1 2) 'a) (t 'b))", "'(1 2 3)", "\\f closures"];
  await page.js(() => { document.getElementById("stepper").dataset.eventText = "on"; });
  let events = "";
  for (const text of lines) {
    await step_line(page, text);
    events += await page.text_of("step-events");
  }
  const work = mkdtempSync(join(tmpdir(), "lisp-events-"));
  try {
    copy_examples(work);
    const file = join(work, "events.txt");
    const p = spawnSync(join(dirname(LISP), "print_events"), [file],
                        { input: lines.map((l) => l + "\n").join(""), cwd: work, timeout: TIMEOUT });
    expect(p.status === 1, `print_events: status ${p.status} ${p.error ?? ""}`);
    const expected = readFileSync(file, "utf8");
    expect(expected.split("\n").length > 100, "too few events natively");
    expect_equal("the events", events, expected);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

// A run of more steps than are kept: the page says where recording
// stopped and gives the value; moving to any step is timed (for the
// report: no check depends on the machine's speed).
async function stepper_long_run(page) {
  await page.session([...ENDLESS, "(setq d 12)"]);
  let started = Date.now();
  await page.session(["(f)"]);
  const plain = Date.now() - started;
  started = Date.now();
  await step_line(page, "(f)");
  const recorded = Date.now() - started;
  const [output] = native([...ENDLESS, "(setq d 12)", "(f)", "(f)"]);
  expect(output.endsWith("4096\n" + PROMPT), "the native value");
  expect_equal("transcript", await page.transcript(),
               as_typed(output, [...ENDLESS, "(setq d 12)", "(f)", "(f)"], false));
  const last = Number(await page.value_of("step-position").then((v) => page.js(() =>
    document.getElementById("step-position").max)));
  const note = await page.text_of("step-note");
  expect(last === 99999 && note.includes("100,000 steps") && note.includes("its value is 4096"),
         `${last}: ${note}`);
  const ms = await page.js(() => {
    const position = document.getElementById("step-position");
    const times = [];
    for (const at of [99999, 0, 50000, 99998, 12345, 77777, 1, 99999, 31415, 65432]) {
      const started = performance.now();
      position.value = String(at);
      position.dispatchEvent(new Event("input"));
      void document.getElementById("step-frames").offsetHeight;  // laid out
      times.push(performance.now() - started);
    }
    return times;
  });
  expect((await step_shown(page)).at === 65432, "the slider did not move");
  return `(f), of value 4096, in ${plain} ms with Enter, ${recorded} ms with Step (the first ` +
    `100,000 of its steps kept and read); a step shown in at most ${Math.max(...ms).toFixed(1)} ms ` +
    `(mean ${(ms.reduce((a, b) => a + b) / ms.length).toFixed(1)} ms)`;
}

// A value of 2,000 pairs, clicked in the transcript, is drawn whole; the
// time it takes is said.
async function stepper_big_picture(page) {
  const rows = Array.from({ length: 40 }, () =>
    "(" + Array.from({ length: 49 }, (_, i) => i).join(" ") + ")");
  const text = "(setq big '(" + rows.join(" ") + "))";
  await page.session([text, "big"]);
  const point = await page.js(() => {
    const t = document.getElementById("transcript");
    const walker = document.createTreeWalker(t, NodeFilter.SHOW_TEXT);
    let found = null;
    for (let n = walker.nextNode(); n !== null; n = walker.nextNode()) {
      if (n.parentElement.closest(".typed") === null && n.data.startsWith("((0 1 2")) found = n;
    }
    const range = document.createRange();
    range.setStart(found, 2);
    range.setEnd(found, 3);
    // The console scrolls inside the page: the value brought into its view.
    const scroller = document.getElementById("console");
    const box = scroller.getBoundingClientRect();
    scroller.scrollTop += range.getBoundingClientRect().top - box.top - box.height / 2;
    const r = range.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  });
  const started = await page.js(() => performance.now());
  await page.p.mouse.click(point[0], point[1]);
  await page.wait_for("the big picture", () => page.js(() =>
    document.getElementById("diagram").dataset.pairs === "2000" &&
    document.getElementById("diagram").getAttribute("aria-busy") === null));
  const took = await page.js((s) => performance.now() - s, started);
  const pairs = await drawn_pairs(page);
  expect(pairs.length === 2000, `${pairs.length} pairs drawn`);
  const layout = await page.js(() => document.getElementById("diagram").dataset.ms);
  return `2,000 pairs drawn ${Math.round(took)} ms after the click (layout ${layout} ms), ` +
    "the layout library's loading included";
}

// A closure whose variable is set to the closure itself holds a cycle:
// its picture draws each of its pairs once, the way back as an arrow to a
// box already drawn, however long the printed form runs.
async function stepper_cycle(page) {
  await page.session(["(setq r (lambda (n) (lambda () (cond ((setq n tick) n)))))",
                      "(setq tick (r 0))"]);
  await step_line(page, "(tick)");
  await page.js(() => document.getElementById("step-position").focus());
  await page.p.keyboard.press("End");
  const value = (await step_shown(page)).value;
  expect(value.startsWith("(lambda nil (cond ((setq n tick) n)) ((n lambda nil"), value.slice(0, 80));
  await wait_for_picture(page, value);
  const pairs = await drawn_pairs(page);
  const edges = await page.js(() => document.querySelectorAll("#diagram .edge").length);
  // The closure, its body and the one binding of n: 13 pairs, and one
  // arrow more than a tree of them would have, the one back to the start.
  expect(pairs.length === 13 && new Set(pairs).size === 13 && edges === 13,
         `${pairs.length} pairs, ${edges} arrows: ${pairs}`);
  expect((await page.text_of("diagram-text")).includes("1 of them shared"), "the text");
}

// Nesting without end, stepped: the evaluator that tells each step takes
// more of the stack for each level, and still stops with "Stack overflow"
// before the browser's own stack runs out; the steps up to there are shown.
async function stepper_stack_overflow(page) {
  for (const [kind, [lines, expected]] of Object.entries(ENDLESS_NESTING)) {
    if (kind === "reading") continue;
    await page.open();
    await page.session(lines.slice(0, -1));
    await step_line(page, lines[lines.length - 1]);
    expect((await page.transcript()).endsWith(expected), `${kind}: ${(await page.transcript()).slice(-80)}`);
    const steps = await page.js(() => Number(document.getElementById("stepper").dataset.steps));
    expect(steps > 100, `${kind}: ${steps} steps`);
    await page.js(() => document.getElementById("step-position").focus());
    await page.p.keyboard.press("End");
    const what = await page.text_of("step-what");
    expect(what.startsWith("An error stops"), `${kind}: the last step says ${what}`);
  }
}

// The step of the evaluation shown with the most calls and bindings in
// progress, found by moving the slider through every step.
function deepest_step(page) {
  return page.js(() => {
    const $ = (id) => document.getElementById(id);
    const position = $("step-position");
    let deepest = null;
    for (let i = 0; i <= Number(position.max); i += 1) {
      position.value = String(i);
      position.dispatchEvent(new Event("input"));
      const frames = [...$("step-frames").querySelectorAll(".frame .frame-call")].map((f) => f.textContent);
      const bindings = [...$("step-environment").querySelectorAll(".binding")].map((b) => b.textContent);
      if (deepest === null || frames.length + bindings.length > deepest.frames.length + deepest.bindings.length) {
        deepest = { at: i, frames, bindings };
      }
    }
    return deepest;
  });
}

// The tutorial's step on the stepper: each session typed, its last line
// stepped, and what the text says to look at is there.
async function stepper_tutorial(page) {
  const markdown = await page.js(() => fetch("tutorial.md").then((r) => r.text()));
  const start = markdown.indexOf("## Watching the evaluator");
  if (start < 0) return "the site's tutorial has no step on the stepper";
  const section = markdown.slice(start, markdown.indexOf("\n## ", start + 1));
  const blocks = sessions_of(section);
  expect(blocks.length === 2, `${blocks.length} sessions`);
  const lines_of = (block) => block.split("\n").filter((l) => l.startsWith(PROMPT))
    .map((l) => l.slice(PROMPT.length));
  // The recursion: the four calls of fact and the four bindings of n.
  let lines = lines_of(blocks[0]);
  await page.session(lines.slice(0, -1));
  await step_line(page, lines[lines.length - 1]);
  expect_equal("the first session", await page.transcript(), blocks[0].replace(/\n$/, "\n" + PROMPT));
  const deepest = await deepest_step(page);
  expect_equal("its calls", JSON.stringify(deepest.frames.filter((f) => f.startsWith("fact "))),
               JSON.stringify(["fact 3", "fact 2", "fact 1", "fact 0"]));
  expect_equal("its bindings of n", JSON.stringify(deepest.bindings.filter((b) => b.startsWith("n "))),
               JSON.stringify(["n 0", "n 1", "n 2", "n 3"]));
  // The two closures of one form: one list drawn once, two arrows to it.
  await page.open();
  lines = lines_of(blocks[1]);
  await page.session(lines.slice(0, -1));
  await step_line(page, lines[lines.length - 1]);
  expect_equal("the second session", await page.transcript(), blocks[1].replace(/\n$/, "\n" + PROMPT));
  await page.js(() => document.getElementById("step-position").focus());
  await page.p.keyboard.press("End");
  const value = (await step_shown(page)).value;
  expect(blocks[1].includes("\n" + value + "\n"), `the last step's value ${value}`);
  await wait_for_picture(page, value);
  const said = await page.text_of("diagram-text");
  const pairs = await drawn_pairs(page);
  const closures = await page.js(() => [...document.querySelectorAll("#diagram .pair")]
    .filter((p) => [...p.querySelectorAll("text")].some((t) => t.textContent === "lambda")).length);
  expect(closures === 2 && new Set(pairs).size === pairs.length && /[1-9]\d* of them shared/.test(said),
         `${closures} closures drawn, pairs ${pairs}, the text: ${said}`);
}

// What a share link holds, read as the page reads it.
function link_content(link) {
  const packed = link.slice(link.indexOf("#share=") + "#share=".length);
  return JSON.parse(inflateRawSync(Buffer.from(packed, "base64url")).toString("utf8"));
}

// A share link that holds content, for the page at url.
function link_for(url, content) {
  return url + "#share=" + deflateRawSync(Buffer.from(JSON.stringify({ v: 1, ...content })))
    .toString("base64url");
}

function note(page) {
  return page.js(() => {
    const n = document.getElementById("console-note");
    return n.hidden ? "" : n.textContent;
  });
}

// The editor's marks: [class, line number, text] of each.
function editor_marks(page) {
  return page.js(() => {
    const lines = [...document.querySelectorAll("#editor .cm-line")];
    const marks = [];
    for (const e of document.querySelectorAll("#editor .unmatched, #editor .error-mark")) {
      const line = e.classList.contains("cm-line") ? e : e.closest(".cm-line");
      marks.push([e.classList.contains("unmatched") ? "unmatched" : "error-mark",
                  lines.indexOf(line) + 1, e.classList.contains("unmatched") ? e.textContent
                    : e.querySelector(".error-message")?.textContent ?? ""]);
    }
    return marks;
  });
}

// An expression left open at the prompt: the note beside the console says
// how many parentheses it waits for and how to leave it; the transcript
// holds the program's bytes only.
async function open_expression_note(page) {
  await page.session(["(+ 1 2"]);
  const said = await note(page);
  expect(/1 parenthesis/.test(said) && /Ctrl-C/.test(said), `the note said ${JSON.stringify(said)}`);
  await page.session(["(list (car '(a"]);
  expect(/4 parentheses/.test(await note(page)), `the note said ${JSON.stringify(await note(page))}`);
  await page.session([")))) )"]);
  expect_equal("the note once closed", await note(page), "");
  const lines = ["(+ 1 2", "(list (car '(a", ")))) )"];
  expect_equal("transcript", await page.transcript(), as_typed(native(lines)[0], lines, false));
}

// The editor marks a bracket the reader will never pair as it is typed,
// and puts in no bracket of its own; a load of that file says where the
// open expression began, and marks that line.
async function unmatched_brackets(page) {
  const text = "(setq a 1)\n(setq cube (lambda (x) (* x x x))\n(cube 3)\n";
  await page.write_file("open", text);
  // Enter indents the next line, and puts in nothing else.
  const stored = await page.stored("open.lisp");
  expect_equal("the file as typed", stored.replace(/^ +/gm, ""), text);
  let marks = await editor_marks(page);
  expect(JSON.stringify(marks) === JSON.stringify([["unmatched", 2, "("]]), JSON.stringify(marks));
  expect((await page.text_of("bracket-note")).includes("line 2"), "the bracket note");
  await page.session(["\\f open", "(+ 1 1)"]);
  const lines = ["\\f open", "(+ 1 1)"];
  expect_equal("transcript", await page.transcript(),
               as_typed(native(lines, { "open.lisp": stored })[0], lines, false));
  const said = await note(page);
  expect(/open\.lisp ended inside an expression that began on line 2/.test(said),
         `the note said ${JSON.stringify(said)}`);
  marks = await editor_marks(page);
  expect(marks.some(([kind, line]) => kind === "error-mark" && line === 2), JSON.stringify(marks));
  // A ")" that closes nothing, typed on a line of its own.
  await page.p.click("#editor");
  await page.p.keyboard.down("Control");
  await page.p.keyboard.press("End");
  await page.p.keyboard.up("Control");
  await page.p.keyboard.type(")\n");
  marks = await editor_marks(page);
  expect(!marks.some(([kind]) => kind === "unmatched"), `the ")" closes the "(": ${JSON.stringify(marks)}`);
  await page.p.keyboard.type(")\n");
  marks = (await editor_marks(page)).filter(([kind]) => kind === "unmatched");
  expect(JSON.stringify(marks) === JSON.stringify([["unmatched", 5, ")"]]), JSON.stringify(marks));
}

// An error in a load file: its line beside the console, never in the
// transcript, that line marked in the editor with the message, and a
// click on the note goes there.
async function error_place(page) {
  const text = "(setq a 1)\n\n(car a)\n(+ a 1)\n";
  await page.write_file("wrong", text);
  await page.write_file("other", "(+ 2 2)\n");   // the editor shows another file
  await page.session(["\\f wrong"]);
  expect_equal("transcript", await page.transcript(),
               as_typed(native(["\\f wrong"], { "wrong.lisp": text })[0], ["\\f wrong"], false));
  const said = await note(page);
  expect(/line 3 of wrong\.lisp/.test(said), `the note said ${JSON.stringify(said)}`);
  await page.click("#console-note .go-to");
  await page.wait_for("the file", async () => (await page.value_of("file-name")) === "wrong.lisp");
  const marks = await editor_marks(page);
  expect(marks.length === 1 && marks[0][0] === "error-mark" && marks[0][1] === 3 &&
         marks[0][2].startsWith("** ERROR"), JSON.stringify(marks));
  const cursor = await page.js(() => {
    const s = window.getSelection();
    const line = (s.anchorNode?.nodeType === Node.TEXT_NODE ? s.anchorNode.parentElement
      : s.anchorNode)?.closest(".cm-line");
    return [...document.querySelectorAll("#editor .cm-line")].indexOf(line) + 1;
  });
  expect(cursor === 3, `the cursor went to line ${cursor}`);
  // An error in a console line names no file.
  await page.session(["(car 1)"]);
  expect(!/ of /.test(await note(page)), `the note said ${JSON.stringify(await note(page))}`);
}

// The tutorial beside the console on a laptop and on a phone: after
// "Type these lines" the step's button and the console are both in view,
// and the page is no wider than the screen.
async function tutorial_beside_console(page) {
  for (const [width, height] of [[1366, 768], [390, 844]]) {
    await page.p.setViewport({ width, height });
    await page.open();
    const button = "#tutorial .try:nth-of-type(1)";
    await page.wait_for("the tutorial", async () => (await page.js(() =>
      document.querySelectorAll("#tutorial .try").length)) > 5);
    await page.js(() => document.querySelectorAll("#tutorial .try")[5].scrollIntoView({ block: "center" }));
    const lines = JSON.parse(await page.js(() => document.querySelectorAll("#tutorial .try")[5].dataset.lines));
    await page.js(() => document.querySelectorAll("#tutorial .try")[5].click());
    await page.wait_until_reading(lines.length);
    const seen = await page.js(() => {
      const inside = (e) => {
        const r = e.getBoundingClientRect();
        return r.height > 0 && r.top >= 0 && r.bottom <= innerHeight && r.left >= 0 && r.right <= innerWidth;
      };
      return { step: inside(document.querySelectorAll("#tutorial .try")[5]),
               input: inside(document.getElementById("line")),
               console: document.getElementById("console").getBoundingClientRect().height,
               wide: document.documentElement.scrollWidth };
    });
    expect(seen.step && seen.input && seen.console > 80 && seen.wide <= width,
           `${width}x${height}: ${JSON.stringify(seen)}`);
    expect_equal("transcript", await page.transcript(), as_typed(native(lines)[0], lines, false));
    void button;
  }
  // A table wider than the phone scrolls inside its box.
  const table = await page.js(() => {
    const box = document.querySelector("#tutorial .table-box");
    document.getElementById("tab-tutorial").click();
    return box === null ? null : [box.scrollWidth > box.clientWidth, box.getBoundingClientRect().right <= innerWidth];
  });
  expect(table === null || (table[1]), `the table: ${JSON.stringify(table)}`);
}

// Share holds the file in the editor alone, unless asked for more, says
// the link's size, and Escape closes its box; New file keeps no empty file.
async function share_the_current_file(page) {
  await page.write_file("first", "(+ 1 2)\n");
  await page.write_file("second", "(* 6 7)\n");
  await page.click("share");
  await page.wait_for("the link", async () => (await page.value_of("share-link")) !== "");
  const link = await page.value_of("share-link");
  const content = link_content(link);
  expect_equal("the files in the link", JSON.stringify(content.files), JSON.stringify({ "second.lisp": "(* 6 7)\n" }));
  expect((await page.text_of("share-size")).includes(link.length.toLocaleString("en")),
         `the size said ${await page.text_of("share-size")}`);
  await page.p.keyboard.press("Escape");
  expect(await page.js(() => document.getElementById("share-box").hidden), "Escape left the box open");
  expect(await page.js(() => document.activeElement.id) === "share", "the focus is not back on Share");
  await page.click("new-file");
  await page.p.keyboard.type("third");
  await page.p.keyboard.press("Enter");
  const kept = await page.js(() => Object.keys(localStorage).filter((k) => k.includes(":file:")).sort());
  expect_equal("the files kept", JSON.stringify(kept),
               JSON.stringify(["lisp-playground:file:first.lisp", "lisp-playground:file:second.lisp"]));
}

// After the first visit the page opens and runs with no server at all.
async function offline(page) {
  const server = await serve();
  try {
    await page.open(server.url);
    await page.wait_for("the files kept", () => page.js(async () => {
      await navigator.serviceWorker.ready;
      const names = await caches.keys();
      for (const name of names) {
        const cache = await caches.open(name);
        if (await cache.match("lisp.wasm") && await cache.match("tutorial.md")) return true;
      }
      return false;
    }));
  } finally {
    server.stop();
  }
  await page.p.reload();
  await page.wait_until_reading(0);
  await page.session(["(+ 1 2)"]);
  expect_equal("transcript offline", await page.transcript(), PROMPT + "(+ 1 2)\n3\n" + PROMPT);
  await page.wait_for("the tutorial", async () =>
    (await page.js(() => document.querySelectorAll("#tutorial .try").length)) > 0);
}

// The embed form runs the file its link holds, with no side panels, and
// keeps nothing of it in the browser.
async function embed(page) {
  const text = "(setq sq (lambda (x) (* x x)))\n(sq 12)\n";
  await page.p.goto(link_for(page.url + "embed.html", { files: { "course.lisp": text }, open: "course.lisp" }));
  await page.wait_until_reading(1);
  expect_equal("transcript", await page.transcript(),
               as_typed(native(["\\f course"], { "course.lisp": text })[0], ["\\f course"], false));
  const panels = await page.js(() => document.querySelectorAll(".tabs, #tutorial, #examples").length);
  expect(panels === 0, `${panels} side panels`);
  expect(await page.stored("course.lisp") === null, "the file was kept in the browser");
  await page.session(["(sq 3)"]);
  expect((await page.transcript()).endsWith("(sq 3)\n9\n" + PROMPT), "the file's definitions");
  // In an iframe of a course's page: made of a document of the site's
  // own origin (any one of its files), so that the test may read the
  // frame's transcript.
  const framed = link_for(page.url + "embed.html", { files: { "course.lisp": text }, open: "course.lisp" });
  await page.p.goto(page.url + "tutorial.md");
  await page.js((src) => {
    document.documentElement.innerHTML = "";
    const frame = document.createElement("iframe");
    frame.src = src;
    frame.width = "700";
    frame.height = "400";
    document.body.append(frame);
  }, framed);
  await page.wait_for("the file run in the frame", () => page.js(() => {
    const t = document.querySelector("iframe")?.contentDocument?.getElementById("transcript");
    return t !== null && t !== undefined && t.textContent.endsWith("144\n" + "lisp> ");
  }));
}

// axe-core's rules of WCAG 2 A and AA, in the page as a learner finds it,
// after an error and an open expression, with the Share box open, after
// the end of a session, and in the embed form.
const AXE = readFileSync(join(here, "node_modules", "axe-core", "axe.min.js"), "utf8");

async function axe_check(page, what) {
  await page.js(AXE);
  const found = await page.js(async () => {
    const result = await window.axe.run(document, {
      runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"] },
      resultTypes: ["violations"],
    });
    return result.violations.map((v) => `${v.id}: ${v.nodes.slice(0, 3).map((n) =>
      n.target.join(" ") + " " + (n.failureSummary ?? "").split("\n").slice(1, 2).join("")).join("; ")}`);
  });
  expect(found.length === 0, `${what}: ${found.join(" | ")}`);
}

async function accessibility(page) {
  await page.wait_for("the tutorial", async () =>
    (await page.js(() => document.querySelectorAll("#tutorial .try").length)) > 0);
  await page.write_file("mine", "(car 1)\n(+ 1\n");
  await page.session(["\\f mine", "(+ 1"]);
  for (const scheme of ["light", "dark"]) {
    await page.p.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]).catch(() => {});
    await axe_check(page, `the page (${scheme})`);
  }
  await page.p.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "light" }]).catch(() => {});
  await page.click("share");
  await page.wait_for("the link", async () => (await page.value_of("share-link")) !== "");
  await axe_check(page, "the Share box");
  await page.p.keyboard.press("Escape");
  await page.press("c", true);               // the open expression abandoned
  await page.click("tab-examples");
  await axe_check(page, "the examples");
  await page.click("#examples button[data-example='limits']");
  await expect_ended(page, "ran out of the 10,000 pairs");
  await axe_check(page, "the end of a session");
  await page.p.setViewport({ width: 390, height: 844 });
  await axe_check(page, "a phone's screen");
  await page.p.goto(link_for(page.url + "embed.html", { files: { "a.lisp": "(+ 1 2)\n" }, open: "a.lisp" }));
  await page.wait_until_reading(1);
  await axe_check(page, "the embed form");
}

// A loop of two million steps in tail position, which binds no parameter,
// runs as at a terminal; a recursion too deep for the browser says beside
// the console how much less it nests than a terminal.  Prints the depth
// of calls nested in an argument of a built-in that the browser reaches.
async function depth(page) {
  const loop = ["(setq n 0)", "(setq loop (lambda () (cond ((= n 2000000) n) ((setq n (+ n 1)) (loop)))))",
    "(loop)"];
  await page.session(loop);
  expect_equal("transcript", await page.transcript(), as_typed(native(loop)[0], loop, false));
  await page.session(["(setq d 0)", "(setq down (lambda () (cond ((setq d (+ d 1)) (+ 1 (down))))))",
    "(down)"]);
  const said = await note(page);
  await page.session(["d"]);
  const shown = await page.transcript();
  expect(shown.includes(OVERFLOW), "no Stack overflow");
  const deepest = Number(shown.split("\n").slice(-2)[0]);
  expect(/less deeply than a terminal/.test(said), `the note said ${JSON.stringify(said)}`);
  const [natively] = native(["(setq d 0)", "(setq down (lambda () (cond ((setq d (+ d 1)) (+ 1 (down))))))",
    "(down)", "d"]);
  const at_terminal = Number(/(\d+)\n[^\n]*$/.exec(natively)?.[1]);
  return `calls nested in an argument of a built-in: ${deepest} here, ${at_terminal} at a terminal`;
}

// A pasted batch that runs out of pairs: the end says how many of its
// lines were never read.
async function unread_lines(page) {
  const lines = ["(setq grow (lambda (l) (grow (cons 'x l))))", "(grow nil)",
    ...Array(40).fill("(+ 1 2)")];
  await page.paste(lines.join("\n") + "\n");
  await expect_ended(page, "The 40 lines typed or pasted after it were never read.");
}

// The page's order and names: the tutorial's headings under the panel's,
// a name of its own for each of the tutorial's buttons, the side panel,
// the editor and the console in the order the keyboard reaches them at
// every width, and on a touch screen a Share button whose label fits.
async function page_structure(page) {
  await page.wait_for("the tutorial", async () =>
    (await page.js(() => document.querySelectorAll("#tutorial .try").length)) > 0);
  const headings = await page.js(() => [...document.querySelectorAll("#tutorial h1, #tutorial h2")].length);
  expect(headings === 0, `${headings} headings of the tutorial at the page's levels`);
  const names = await page.js(() => [...document.querySelectorAll("#tutorial .try")]
    .map((b) => b.getAttribute("aria-label") ?? b.textContent));
  expect(new Set(names).size === names.length, `names shared by buttons: ${names.length - new Set(names).size}`);
  expect(names.every((n) => /1\. Numbers|[0-9]+\. |“/.test(n)), `a button named without its step`);
  for (const [width, height] of [[1366, 768], [1920, 1080]]) {
    await page.p.setViewport({ width, height });
    const order = await page.js(() => {
      const r = (id) => document.getElementById(id).getBoundingClientRect();
      const [side, editor, console_] = [r("tutorial-panel"), r("editor-panel"), r("console-panel")];
      const before = (a, b) => Boolean(document.getElementById(a).compareDocumentPosition(
        document.getElementById(b)) & Node.DOCUMENT_POSITION_FOLLOWING);
      return { dom: before("tab-tutorial", "tutorial-panel") && before("tutorial-panel", "editor-panel") &&
                    before("editor-panel", "console-panel"),
               side_first: side.right <= editor.left,
               editor_then_console: editor.bottom <= console_.top || editor.right <= console_.left };
    });
    expect(order.dom && order.side_first && order.editor_then_console, `${width}x${height}: ${JSON.stringify(order)}`);
  }
  // The tabs by the keyboard: the arrows move to the next one and choose it.
  await page.p.focus("#tab-tutorial");
  await page.p.keyboard.press("ArrowRight");
  const chosen = await page.js(() => [document.activeElement.id,
    document.getElementById("examples-panel").classList.contains("chosen"),
    document.getElementById("tutorial-panel").getClientRects().length]);
  expect(JSON.stringify(chosen) === JSON.stringify(["tab-examples", true, 0]), JSON.stringify(chosen));
  await page.p.setViewport({ width: 390, height: 844, hasTouch: true, isMobile: true }).catch(() =>
    page.p.setViewport({ width: 390, height: 844 }));
  await page.open();
  const share = await page.js(() => {
    const b = document.getElementById("share");
    const r = b.getBoundingClientRect();
    return { right: r.right, width: r.width, fits: b.scrollWidth <= b.clientWidth + 1,
             page: document.documentElement.scrollWidth };
  });
  expect(share.right <= 390 && share.width >= 44 && share.fits && share.page <= 390,
         `the Share button: ${JSON.stringify(share)}`);
}

const CHECKS = [typed_session, tour, examples, example_copy, after_the_end, recall, terminal_keys,
  ctrl_c_copies_a_selection, ctrl_c_at_the_prompt, stop_button, ctrl_c_stops_an_evaluation,
  stop_on_a_phone, stop_deep_inside, stack_overflow, fatal_stop_and_reset, reset_at_any_time,
  editor_file_loads, two_tabs, leaving_asks_first, share_link_round_trip, meters, paste_2000_lines, stop_a_paste,
  flood_of_errors, tutorial, nothing_but_its_own_files, any_static_server,
  open_expression_note, unmatched_brackets, error_place, tutorial_beside_console,
  share_the_current_file, offline, embed, accessibility, depth, unread_lines, page_structure,
  stepper_factorial, stepper_places, stepper_diagram_sharing, stepper_closure_sharing, stepper_events_as_native,
  stepper_long_run, stepper_big_picture, stepper_tutorial, stepper_cycle, stepper_stack_overflow];
const UNOPENED = new Set([opened_from_disk]);

// WEB_CHECKS=name,name... runs only those checks.
function chosen(check) {
  const names = process.env.WEB_CHECKS;
  return names === undefined || names.split(",").includes(check.name);
}

async function run_engine(name, url) {
  const engine = ENGINES[name];
  let browser;
  try {
    browser = await puppeteer.launch({ ...engine, headless: true, protocolTimeout: 120000 });
  } catch (error) {
    console.log(`${name}: the browser did not start (${error.message.split("\n")[0]})`);
    return [0, 1];
  }
  let passed = 0;
  let failed = 0;
  try {
    for (const check of [...CHECKS, opened_from_disk].filter(chosen)) {
      const context = await browser.createBrowserContext();
      try {
        const page = new Page(await context.newPage(), url);
        await page.p.setViewport({ width: 1280, height: 900 });
        if (!UNOPENED.has(check)) await page.open();
        if (check === typed_session) {
          const ms = await page.js(() => performance.getEntriesByName("first-prompt")[0].startTime);
          // How long a learner waits for the page, shown for information.
          console.log(`${name}: start-up: first prompt ${Math.round(ms)} ms after the page was opened`);
        }
        const said = await check(page, name);
        if (typeof said === "string") console.log(`${name}: ${check.name}: ${said}`);
        passed += 1;
      } catch (error) {
        failed += 1;
        console.log(`FAIL ${name} ${check.name}: ${error.message}`);
      } finally {
        await context.close().catch(() => {});
      }
    }
  } finally {
    await browser.close().catch(() => {});
  }
  console.log(`${name}: ${passed} passed, ${failed} failed`);
  return [passed, failed];
}

async function main() {
  const wanted = process.argv.length > 5 ? process.argv.slice(5) : Object.keys(ENGINES);
  // A placeholder tutorial, where the site was built without one.
  const extra = existsSync(join(SITE, "tutorial.md")) ? {}
    : { "/tutorial.md": join(here, "tutorial_fixture.md") };
  const server = await serve("application/wasm", extra);
  let passed = 0;
  let failed = 0;
  try {
    for (const name of wanted) {
      if (!existsSync(ENGINES[name].executablePath)) {
        console.log(`${name}: skipped, ${ENGINES[name].executablePath} is not installed`);
        continue;
      }
      const [p, f] = await run_engine(name, server.url);
      passed += p;
      failed += f;
    }
  } finally {
    server.stop();
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed > 0 ? 1 : 0);
}

await main();
