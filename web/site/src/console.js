// The playground's console: a terminal for the interpreter in lisp.js.
//
// Each session is a fresh instance of the module (module.js); Reset drops
// the current one and starts another.  The interpreter asks its session
// for console lines, lets it run now and then during an evaluation, and
// tells it when it has ended (web/platform.js); what it writes to standard
// output comes byte by byte.
//
// The transcript shows what a terminal would: the interpreter's output, and
// each typed line after the prompt that read it (transcript.js).  Lines
// typed while the interpreter is busy wait, shown below the input, and show
// in the transcript when it reads them.  Before each line is handed over,
// the editor's files are written into the session's own file system, so
// that "\f NAME" loads them as the program loads a file from disk.

import { instantiate, opened_from_disk } from "./module.js";
import { transcript } from "./transcript.js";
import { show_note, clear_note } from "./console_note.js";
import { overflow_words, stack_budget } from "./depth.js";

const history_size = 1000;  // lines kept for recall, as at a terminal
const ahead_shown = 12;     // lines typed ahead that are listed
const slice_ms = 30;        // lines typed ahead are read for this long at a time
const pairs_in_store = 10000;
const symbols_in_store = 1000;
const places_kept = 1000;   // error places matched with their lines, between two lines
const encoder = new TextEncoder();

const $ = (id) => document.getElementById(id);

// The names every session binds at start, for completion when the module
// cannot tell the names bound now.
const startup_names = ["car", "cdr", "cons", "eq", "+", "-", "*", "/", "=", ">",
  "assoc", "acons", "list", "eval", "quote", "lambda", "macro", "setq", "cond",
  "t", "nil"];

// What the page around the console provides: the editor's files, written
// into each session before it reads a line, and where the module's example
// files go once a session has found them.
export const hooks = {
  files: () => new Map(),     // file name -> text
  originals: new Map(),       // the module's own files (the examples)
  on_examples: () => {},      // called once with the module's example files
  on_error_place: () => {},   // (file, line, message): an error raised in a load file
  on_unfinished_load: () => {},  // (file, line): a load ended inside an expression
  on_load_line: () => {},     // (file): a load command is read
  go_to: () => false,         // (file, line): shows that line in the editor
  // For the stepper (stepper.js): a new session has started; a line is
  // about to be handed to the interpreter (its exports, the line); the
  // interpreter asks for a new line, with more lines typed ahead or not,
  // or its session has ended (more: false).
  session_started: () => {},
  line_given: () => {},
  reading: () => {},
};

const view = $("console");
const log = new transcript($("transcript"), $("partial"), view);
const line = $("line");
const stop_button = $("stop");
const reset_button = $("reset");
const status = $("status");
const ahead = $("ahead");
const ended_banner = $("ended");
const choices = $("choices");
const meter_pairs = $("meter-pairs");
const meter_symbols = $("meter-symbols");

function show_status(text, ended) {
  status.textContent = text;
  status.classList.toggle("session-ended", ended === true);
}

// What the session is doing, for the page's look and for tools that drive
// it: loading, reading (waiting for a line), running or ended.  The
// console's data-read counts the lines the session has read.
function set_state(state) {
  if (state !== "running") log.flush();
  view.dataset.state = state;
  stop_button.disabled = state !== "running";
}

function show_meters(exports) {
  if (exports === null) return;
  const pairs = exports.lisp_pairs_used;
  const symbols = exports.lisp_symbols_used;
  if (typeof pairs === "function") show_meter(meter_pairs, pairs(), pairs_in_store);
  if (typeof symbols === "function") show_meter(meter_symbols, symbols(), symbols_in_store);
}

function show_meter(element, used, size) {
  if (element.textContent === String(used)) return;
  element.textContent = String(used);
  const bar = element.closest(".meter").querySelector("meter");
  bar.value = used;
  bar.max = size;
}

// Why a session ended, in plain words, from the last line it wrote.
function end_message(last_line, end_of_input, exit_status) {
  if (last_line === "No memory") {
    return "The session has ended: it ran out of the 10,000 pairs that every " +
      "list, binding and call takes, and that are never given back (No memory). " +
      "A new session has all of them again.";
  }
  if (last_line === "Symbol overflow") {
    return "The session has ended: it ran out of the 1,000 symbols that " +
      "every new name takes (Symbol overflow). A new session has all of them again.";
  }
  if (end_of_input) {
    return "The session has ended: Ctrl-D on an empty line ended its input, " +
      `as at a terminal (exit status ${exit_status}).`;
  }
  return `The session has ended, with exit status ${exit_status}` +
    (last_line !== "" ? `, after "${last_line}".` : ".");
}

// One run of the interpreter.
class session {
  constructor() {
    this.alive = true;      // false once Reset has dropped it
    this.ended = false;     // the interpreter has ended it
    this.typed = [];        // lines typed and not yet read; null: end of input
    this.rest = null;       // the bytes of the current line not yet read
    this.reader = null;     // the interpreter's wait for a line
    this.waiting = false;   // a wait for the next slice is due
    this.stop_requested = false;
    this.end_of_input = false;
    this.output = [];       // bytes written and not yet shown
    this.decoder = new TextDecoder();
    this.channel = new MessageChannel();
    this.later = [];        // what is to run in the next task
    this.channel.port1.onmessage = () => {
      const go = this.later.shift();
      if (this.alive && go !== undefined) go();
    };
    this.paused = null;
    this.slice_start = performance.now();
    this.lines = [];           // the console lines read
    this.written = new Map();  // file name -> text written into this instance
    this.defined = new Set();  // names seen bound by setq, when the module cannot tell
    // What the note beside the console says (console_note.js), gathered
    // between two lines read.
    this.output_line = "";     // the output's unfinished last line
    this.last_error = null;    // the last "** ERROR" line since the line before
    this.error_lines = [];     // the "** ERROR" lines since then, in order
    this.places = [];          // the place of each, { file, line } or null
    this.unfinished = null;    // { file, line }: a load ended inside an expression
    this.instance = instantiate(this);
    this.instance.ready.then(() => {
      if (this.alive) hooks.on_examples(this.example_files());
    });
  }

  // The module asks how deep it may nest in this browser.
  stack_budget() {
    return stack_budget();
  }

  // Runs go_on in a task of its own, after whatever input and drawing is due.
  in_next_task(go_on) {
    this.later.push(go_on);
    this.channel.port2.postMessage(0);
  }

  failed(error) {
    this.finish(`The interpreter could not be loaded: ${error}.`);
  }

  // Standard output, one byte at a time.
  write(byte) {
    this.output.push(byte);
  }

  show_output() {
    if (!this.alive || this.output.length === 0) return;
    const bytes = new Uint8Array(this.output);
    this.output = [];
    const text = this.decoder.decode(bytes, { stream: true });
    log.add(text);
    this.note_errors(text);
  }

  // The error lines of the output, for the note beside the console.
  note_errors(text) {
    const lines = (this.output_line + text).split("\n");
    this.output_line = lines.pop();
    if (this.output_line.length > 4096) this.output_line = "";
    for (const l of lines) {
      if (!l.startsWith("** ERROR : ")) continue;
      this.last_error = l;
      if (this.error_lines.length < places_kept) this.error_lines.push(l);
    }
  }

  // Called by the module (web/host/page.js) when an error is raised in a
  // load file (file null: in a console line), and when a load file ends
  // inside an expression, with the line where that expression began.
  error_place(file, line) {
    const place = file === null || file === undefined ? null : { file: file_name(file), line };
    if (this.places.length < places_kept) this.places.push(place);
  }

  unfinished_load(file, line) {
    if (file === null || file === undefined) return;
    this.unfinished = { file: file_name(file), line };
    hooks.on_unfinished_load(this.unfinished.file, line);
  }

  // The note beside the console, as the session waits for a new line.
  show_note() {
    const x = this.instance.exports;
    const open = x !== null && typeof x.lisp_open_parentheses === "function"
      ? x.lisp_open_parentheses() : 0;
    // An expression open with no parenthesis: a quote waits for its expression.
    const quote = open === 0 && x !== null && typeof x.lisp_expression_open === "function" &&
      x.lisp_expression_open() !== 0;
    if (open === 0 && !quote) this.unfinished = null;
    // The k-th place told is that of the k-th error line written.
    let error = null;
    this.places.forEach((place, k) => {
      const said = this.error_lines[k];
      if (place === null || said === undefined) return;
      hooks.on_error_place(place.file, place.line, said);
      error = { ...place, message: said.slice("** ERROR : ".length) };
    });
    if (this.places.length > 0 && this.places[this.places.length - 1] === null) error = null;
    this.places = [];
    this.error_lines = [];
    const overflow = this.last_error === "** ERROR : Stack overflow" ? overflow_words() : null;
    show_note({ open, quote, unfinished: this.unfinished, error, overflow },
              (file, line) => hooks.go_to(file, line), view);
  }

  // The interpreter waits for the next piece of a console line.
  read_line(size, deliver) {
    if (!this.alive) return;  // a dropped session waits for good
    this.show_output();
    show_meters(this.instance.exports);
    if (performance.getEntriesByName("first-prompt").length === 0) {
      performance.mark("first-prompt");  // how long the page takes to start
    }
    if (this.rest !== null) {
      deliver(this.take_piece(size));  // the rest of a long line
      return;
    }
    hooks.reading(this.instance.exports, this.typed.length > 0);
    this.show_note();
    this.reader = { size, deliver };
    this.serve_typed();
  }

  serve_typed() {
    if (this.reader === null || this.waiting) return;
    if (this.typed.length === 0) {
      set_state("reading");
      show_ahead(this);
      if (!this.ended && status.dataset.keep !== "yes") show_status("");
      return;
    }
    // Lines typed ahead are read a slice of time at a time, so that the page
    // draws what they give and takes a click on Stop between slices.
    if (performance.now() - this.slice_start > slice_ms) {
      this.waiting = true;
      this.in_next_task(() => {
        this.waiting = false;
        this.slice_start = performance.now();
        this.serve_typed();
      });
      return;
    }
    const text = this.typed.shift();
    const reader = this.reader;
    this.reader = null;
    if (text === null) {
      this.end_of_input = true;
      this.wake(() => reader.deliver(null));
      return;
    }
    this.write_files();
    this.last_error = null;
    this.places = [];
    this.error_lines = [];
    this.output_line = "";  // the prompt's line, which the typed line ends
    const load = /^\\f (.+)$/.exec(text);
    if (load !== null) hooks.on_load_line(load[1]);
    log.add(text + "\n", "typed");
    view.dataset.read = Number(view.dataset.read) + 1;
    this.lines.push(text);
    this.note_names(text);
    this.rest = encoder.encode(text + "\n");
    hooks.line_given(this.instance.exports, text);
    this.stop_requested = false;
    if (view.dataset.state !== "running") {
      set_state("running");
      show_status("Running…");
    }
    this.wake(() => reader.deliver(this.take_piece(reader.size)));
  }

  // The next piece of the current line, as fgets would take it.
  take_piece(size) {
    const piece = this.rest.subarray(0, size);
    this.rest = this.rest.length > size ? this.rest.subarray(size) : null;
    return piece;
  }

  // The editor's files, into this instance's file system wherever they
  // changed since they were last written; a file that is gone from the
  // editor goes from the file system too, or an example's own file comes
  // back in its place.
  write_files() {
    const fs = this.instance.fs;
    if (fs === null) return;
    const files = hooks.files();
    for (const [name, text] of files) {
      if (this.written.get(name) === text) continue;
      try {
        fs.writeFile("/" + name, text);
        this.written.set(name, text);
      } catch (error) {
        show_status(`The file ${name} could not be handed to the session: ${error}.`);
      }
    }
    for (const name of this.written.keys()) {
      if (files.has(name)) continue;
      this.written.delete(name);
      try {
        const original = hooks.originals.get(name);
        if (original !== undefined) fs.writeFile("/" + name, original);
        else fs.unlink("/" + name);
      } catch (error) {
        // The file is gone already.
      }
    }
  }

  // The example files of the module: name -> text.
  example_files() {
    const fs = this.instance.fs;
    const files = new Map();
    if (fs === null) return files;
    for (const name of fs.readdir("/").filter((n) => n.endsWith(".lisp")).sort()) {
      files.set(name, fs.readFile("/" + name, { encoding: "utf8" }));
    }
    return files;
  }

  // The names a line binds with setq, for completion where the module
  // cannot list the names bound now.
  note_names(text) {
    for (const m of text.matchAll(/\(\s*setq\s+([^\s().']+)/g)) this.defined.add(m[1]);
    const load = /^\\f (.+)$/.exec(text);
    if (load !== null) {
      const name = load[1].includes(".") ? load[1] : load[1] + ".lisp";
      // examples/NAME is the example's own file, in a folder of the module's.
      const file = name.startsWith("examples/") ? hooks.originals.get(name.slice("examples/".length))
        : hooks.files().get(name) ?? hooks.originals.get(name);
      if (file !== undefined) this.note_names(file);
    }
  }

  // What may follow the word before the cursor: { typed: the word, names:
  // the candidates, sorted }.  In a load command they are the editor's files
  // and the examples; elsewhere the names bound now, as the module tells
  // them (web/host/completion.cpp), or, from a module that cannot, the
  // names bound at start and by the setq lines read.
  completions(before_cursor) {
    const load = /^\\f (.*)$/.exec(before_cursor);
    if (load !== null) {
      const names = new Set([...hooks.originals.keys(), ...hooks.files().keys()]);
      return { typed: load[1], names: [...names].filter((n) => n.startsWith(load[1])).sort() };
    }
    const word = /[^\s().']*$/.exec(before_cursor)[0];
    if (/^-?[0-9]/.test(word)) return { typed: word, names: [] };
    const found = new Set();
    for (const name of this.bound_now()) {
      if (name.startsWith(word)) found.add(name);
    }
    return { typed: word, names: [...found].sort() };
  }

  bound_now() {
    const x = this.instance.exports;
    if (x === null || typeof x.lisp_bound_names !== "function" || this.ended) {
      return [...startup_names, ...this.defined];
    }
    const at = x.lisp_bound_names();
    const heap = new Uint8Array(x.memory.buffer);
    const names = new TextDecoder().decode(heap.subarray(at, heap.indexOf(0, at))).split("\n");
    names.pop();
    return names;
  }

  // Lines typed in the console (null: the end of input), all at once: the
  // interpreter reads them a slice of time at a time.
  type(lines) {
    if (this.ended) return;
    this.typed.push(...lines);
    if (this.reader !== null && !this.waiting) this.slice_start = performance.now();
    this.serve_typed();
    show_ahead(this);
  }

  // Stop, or Ctrl-C: stops the evaluation or load, and drops the lines
  // typed ahead of it, as a terminal does, saying how many; at the prompt,
  // abandons the expression being read, and the line being typed stays in
  // the transcript as typed.
  interrupt() {
    if (this.ended) return;
    const dropped = this.typed.length;
    this.typed = [];
    show_ahead(this);
    if (dropped > 0) {
      status.dataset.keep = "yes";
      show_status(`Stopped. ${dropped === 1 ? "The line" : `The ${dropped} lines`} ` +
                  "typed ahead were not read (↑ recalls them).");
    }
    if (this.reader !== null) {
      log.add(line.value + "\n", "typed");
      line.value = "";
      fit_line();
      const reader = this.reader;
      this.reader = null;
      this.waiting = false;
      this.later = [];
      this.wake(() => reader.deliver(undefined));
    } else {
      this.stop_requested = true;
    }
  }

  // The interpreter lets the page run; it goes on from a task of its own,
  // after whatever input and drawing is due.
  pause(resume) {
    this.show_output();
    show_meters(this.instance.exports);
    this.paused = resume;
    this.in_next_task(() => this.resume());
  }

  resume() {
    const resume = this.paused;
    const stop = this.stop_requested;
    this.paused = null;
    this.stop_requested = false;
    this.slice_start = performance.now();
    this.wake(() => resume(stop));
  }

  // Lets the interpreter go on.  Should it fail in the browser's hands
  // (if the browser's stack ran out, say), the session cannot go on.
  wake(go_on) {
    try {
      go_on();
    } catch (error) {
      this.finish(`The session stopped: ${error}.`);
    }
  }

  end(exit_status) {
    this.show_output();
    log.add(this.decoder.decode());  // the end of an unfinished character
    log.flush();
    show_meters(this.instance.exports);
    hooks.reading(this.instance.exports, false);
    this.finish(end_message(log.last_output_line, this.end_of_input, exit_status));
  }

  finish(message) {
    if (!this.alive || this.ended) return;
    this.show_output();
    this.ended = true;
    const unread = this.typed.filter((t) => t !== null).length;
    if (unread > 0) {
      message += ` The ${unread === 1 ? "line" : `${unread.toLocaleString("en")} lines`} ` +
        "typed or pasted after it " + (unread === 1 ? "was" : "were") + " never read.";
    }
    this.typed = [];
    show_ahead(this);
    line.disabled = true;
    set_state("ended");
    delete status.dataset.keep;
    show_status("The session has ended.", true);
    ended_banner.hidden = false;
    $("ended-message").textContent = message + " The editor's files are kept.";
    view.scrollTop = view.scrollHeight;
    if (document.activeElement === line || document.activeElement === document.body) {
      $("new-session").focus();
    }
  }

  drop() {
    this.alive = false;
    this.later = [];
    this.channel.port1.close();
  }
}

// The lines typed ahead, below the input: the first few and how many more.
function show_ahead(s) {
  const waiting = s.typed.filter((t) => t !== null);
  if (waiting.length === 0) {
    if (!ahead.hidden) ahead.hidden = true;
    return;
  }
  const list = waiting.slice(0, ahead_shown).join("\n");
  const more = waiting.length - ahead_shown;
  ahead.textContent = list + (more > 0 ? `\n… and ${more.toLocaleString("en")} more lines` : "");
  ahead.hidden = false;
}

let current = null;

// The lines typed ahead shrink as the transcript grows.
log.after_flush = () => { if (current !== null) show_ahead(current); };

// A file's name as the module gives it, as the editor names it.
function file_name(path) {
  return String(path).replace(/^(\.?\/)+/, "");
}

export function start_session() {
  if (current !== null) current.drop();
  clear_note();
  ended_banner.hidden = true;
  log.clear();
  view.dataset.read = 0;
  line.value = "";
  fit_line();
  hide_choices();
  line.disabled = false;
  delete status.dataset.keep;
  meter_pairs.textContent = "…";
  meter_symbols.textContent = "…";
  set_state("loading");
  if (opened_from_disk) {
    current = null;
    set_state("ended");
    ended_banner.hidden = false;
    $("ended-message").textContent =
      "This page was opened from a file on disk, and a browser lets a page " +
      "from disk load no WebAssembly. Serve the folder instead: run " +
      "tools/web.sh in the source tree, or any static web server in this " +
      "folder (python3 -m http.server, say), and open the address it gives.";
    show_status("Opened from disk: see the note in the console.", true);
    line.disabled = true;
    return;
  }
  show_status("Loading…");
  current = new session();
  hooks.session_started();
}

// Whether the session waits for a line with nothing typed ahead.
export function session_idle() {
  return current !== null && !current.ended && current.reader !== null &&
    current.typed.length === 0;
}

export function session_active() {
  return current !== null && !current.ended;
}

// Recall of earlier lines with the arrows; the line being typed is kept
// while earlier ones are shown.
const history = [];
let history_pos = 0;
let draft = "";

function remember(text) {
  if (text !== "" && history[history.length - 1] !== text) {
    history.push(text);
    if (history.length > history_size) history.shift();
  }
  history_pos = history.length;
}

function recall(step) {
  const pos = history_pos + step;
  if (pos < 0 || pos > history.length) return;
  if (history_pos === history.length) draft = line.value;
  history_pos = pos;
  line.value = pos === history.length ? draft : history[pos];
  line.setSelectionRange(line.value.length, line.value.length);
  fit_line();
}

// Types lines into the console, as if each had been typed and Enter
// pressed.  After the session has ended nothing is typed or remembered:
// the console says so instead.  Returns whether the lines were typed.
export function submit_lines(lines) {
  if (current === null || current.ended) {
    ended_banner.classList.remove("nudge");
    void ended_banner.offsetWidth;  // restarts the banner's animation
    ended_banner.classList.add("nudge");
    show_status("Not run: the session has ended. Reset starts a new one.", true);
    $("new-session").focus();
    return false;
  }
  delete status.dataset.keep;
  for (const text of lines) remember(text);
  current.type(lines);
  return true;
}

// The lines the session has read, for a link to share.
export function session_lines() {
  return current === null ? [] : current.lines.slice();
}

// Puts lines in the input, to be run with Enter.
export function put_in_input(lines) {
  line.value = lines.join("\n");
  fit_line();
}

export function focus_console() {
  if (!line.disabled) line.focus({ preventScroll: true });
}

// The input grows with what is typed, as wide as the console.
function fit_line() {
  line.style.height = "auto";
  line.style.height = line.scrollHeight + "px";
}

// Completion of the name before the cursor, as at a terminal: the common
// beginning of the candidates is put in, and when that adds nothing, the
// candidates are listed below the input.
function complete() {
  hide_choices();
  if (current === null || current.ended) return;
  const at = line.selectionEnd;
  const found = current.completions(line.value.slice(0, at));
  if (found === null || found.names.length === 0) return;
  let common = found.names[0];
  for (const name of found.names) {
    while (!name.startsWith(common)) common = common.slice(0, -1);
  }
  if (common.length > found.typed.length) {
    // A whole name is followed by a blank, but a file name is not: the
    // load command takes the rest of its line.
    const whole = found.names.length === 1 && !line.value.startsWith("\\f ");
    const added = common.slice(found.typed.length) + (whole ? " " : "");
    line.setRangeText(added, at, at, "end");
    fit_line();
  } else if (found.names.length > 1) {
    choices.textContent = found.names.join("  ");
    choices.hidden = false;
  }
}

function hide_choices() {
  choices.hidden = true;
}

export function bound_names() {
  if (current === null) return startup_names;
  return current.completions("").names;
}

// What Enter does: the input's lines are typed into the console.
export function enter_input() {
  const lines = line.value.split(/\r\n|\r|\n/);
  line.value = "";
  draft = "";
  fit_line();
  return submit_lines(lines);
}

let kill = "";        // the text Ctrl-U or Ctrl-K took, for Ctrl-Y
let tab_leaves = false;  // after Escape, Tab moves the focus on

line.addEventListener("keydown", (event) => {
  if (event.isComposing) return;  // the keys of an input method
  const plain = !event.altKey && !event.metaKey && !event.shiftKey;
  const ctrl = event.ctrlKey && plain;
  const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  const start = line.selectionStart;
  const end = line.selectionEnd;
  if (key !== "Tab") hide_choices();
  if (key === "Escape") {
    tab_leaves = true;
    return;
  }
  if (key === "Tab" && plain && !event.ctrlKey && !tab_leaves) {
    complete();
  } else if (key === "Tab") {
    tab_leaves = false;
    return;
  } else if (key === "Enter" && !event.altKey && !event.metaKey && !event.ctrlKey) {
    enter_input();
  } else if (key === "ArrowUp" && plain && !event.ctrlKey) {
    recall(-1);
  } else if (key === "ArrowDown" && plain && !event.ctrlKey) {
    recall(1);
  } else if (ctrl && key === "c") {
    if (start !== end) return;  // copies the selection
    if (current !== null) current.interrupt();
  } else if (ctrl && key === "d") {
    // The end of input on an empty line, else the character at the cursor
    // goes, as at a terminal.
    if (line.value === "") {
      if (current !== null && !current.ended) current.type([null]);
    } else if (start === end) {
      line.setRangeText("", start, start + 1, "end");
    }
  } else if (ctrl && key === "a") {
    line.setSelectionRange(0, 0);
  } else if (ctrl && key === "e") {
    line.setSelectionRange(line.value.length, line.value.length);
  } else if (ctrl && key === "u") {
    kill = line.value.slice(0, end);
    line.setRangeText("", 0, end, "start");
    fit_line();
  } else if (ctrl && key === "k") {
    kill = line.value.slice(start);
    line.setRangeText("", start, line.value.length, "end");
    fit_line();
  } else if (ctrl && key === "y") {
    line.setRangeText(kill, start, end, "end");
    fit_line();
  } else {
    tab_leaves = false;
    return;
  }
  tab_leaves = false;
  event.preventDefault();
});

// Lines that come into the input some other way than a paste the page
// sees (dropped text, a phone keyboard's paste) are typed in the same way.
line.addEventListener("input", () => {
  if (/[\r\n]/.test(line.value)) {
    const lines = line.value.split(/\r\n|\r|\n/);
    line.value = lines.pop();
    submit_lines(lines);
  }
  fit_line();
});

// Pasted text of several lines is typed line by line; the last one stays
// in the input to be finished.
line.addEventListener("paste", (event) => {
  const text = event.clipboardData.getData("text");
  if (!/[\r\n]/.test(text)) return;
  event.preventDefault();
  const start = line.selectionStart;
  const lines = (line.value.slice(0, start) + text +
                 line.value.slice(line.selectionEnd)).split(/\r\n|\r|\n/);
  line.value = lines.pop();
  fit_line();
  submit_lines(lines);
});

function stop() {
  if (current !== null) current.interrupt();
  focus_console();
}

stop_button.addEventListener("click", stop);
reset_button.addEventListener("click", () => { start_session(); focus_console(); });
$("new-session").addEventListener("click", () => { start_session(); focus_console(); });

// The keys a phone's keyboard lacks.
for (const button of document.querySelectorAll("[data-key]")) {
  button.addEventListener("pointerdown", (event) => event.preventDefault());  // keeps the keyboard up
  button.addEventListener("click", () => {
    const key = button.dataset.key;
    if (key === "up") recall(-1);
    else if (key === "down") recall(1);
    else if (key === "tab") complete();
    focus_console();
  });
}

view.addEventListener("click", (event) => {
  if (event.target.closest("button") !== null) return;
  if (window.getSelection().isCollapsed && !line.disabled) focus_console();
});

// A reload, or leaving the page, ends the session, and asks nothing: the
// editor's files are kept, and ↑ recalls nothing of the old session, as a
// new process at a terminal would not.
