// The stepper: Step evaluates the console's input line as Enter does while
// the module records every step of the evaluation (stepper_trace.js), then
// shows the steps one at a time: the form and the value of the step, where
// the form came from, the calls in progress, the environment as the list
// of bindings it is, the pairs in use, and a picture of the step's value
// (diagram.js).  The values the console prints are noted for every line,
// so that a value clicked in the transcript is drawn too.

import { hooks, session_idle, session_lines, enter_input, focus_console } from "./console.js";
import { store_view, word_class } from "./diagram_store.js";
import { draw } from "./diagram.js";
import { choose_tab } from "./tabs.js";
import { mark_step_line } from "./editor.js";
import { find_source, find_within, show_source } from "./stepper_source.js";
import { trace, kind, kinds } from "./stepper_trace.js";

const $ = (id) => document.getElementById(id);

const panel = $("stepper");
const step_button = $("step");
const back = $("step-back");
const forward = $("step-forward");
const position = $("step-position");
const count = $("step-count");
const what = $("step-what");
const form_out = $("step-form");
const value_out = $("step-value");
const pairs_out = $("step-pairs");
const symbols_out = $("step-symbols");
const frames_out = $("step-frames");
const environment_out = $("step-environment");
const startup_out = $("step-startup");
const source_out = $("step-source");
const diagram = $("diagram");
const diagram_text = $("diagram-text");
const note = $("step-note");
const note_at_start = note.textContent;

let view = null;          // the store of the current session
let startup = null;       // the global environment at start, its word
let recording = null;     // { line, text } while a step is recorded
let armed = false;        // the next line given is the stepped one
let shown = null;         // the trace shown
let at = 0;               // its current step
let lines_given = [];     // each line read: { text, values: [words] }
let draw_timer = 0;
let marked_line = null;    // the transcript line marked as the step's place

function supported(exports) {
  return store_view.readable(exports) && typeof exports.lisp_events_start === "function" &&
    typeof exports.lisp_top_values === "function";
}

hooks.session_started = () => {
  view = null;
  startup = null;
  recording = null;
  armed = false;
  shown = null;
  lines_given = [];
  clear_steps("");
  note.textContent = note_at_start;
  diagram.replaceChildren();
  diagram_text.textContent = "";
  update_step_button();
};

hooks.line_given = (exports, text) => {
  if (!supported(exports)) return;
  if (view === null) view = new store_view(exports);
  collect_values(exports);
  lines_given.push({ text, values: [] });
  if (armed) {
    armed = false;
    recording = { line: lines_given.length - 1, text };
    exports.lisp_events_start(panel.dataset.eventText === "on" ? 1 : 0);
  }
  update_step_button();
};

hooks.reading = (exports, more) => {
  if (!supported(exports)) return;
  if (view === null) view = new store_view(exports);
  if (startup === null) startup = view.global_environment();
  view.forget_made();
  collect_values(exports);
  if (recording !== null && !more) {  // else the stepped text has lines to be read
    exports.lisp_events_stop();
    finish_recording(exports);
  }
  setTimeout(update_step_button, 0);
};

// The values the console printed for the last line given: those of the
// expressions it completed (host/top_values.cpp).
function collect_values(exports) {
  const kept = exports.lisp_top_values_kept();
  if (kept > 0 && lines_given.length > 0) {
    const words = new Uint32Array(exports.memory.buffer, exports.lisp_top_values(), kept);
    lines_given[lines_given.length - 1].values.push(...words);
  }
  exports.lisp_top_values_taken();
}

function finish_recording(exports) {
  const t = new trace(exports);
  const values = lines_given[lines_given.length - 1].values;
  t.gave_value = values.length > 0;
  t.last_value = values[values.length - 1];
  t.text = exports.lisp_events_text === undefined ? ""
    : view.string_at(exports.lisp_events_text());
  t.line = recording.text;
  t.line_number = recording.line;
  $("step-events").textContent = t.text;
  recording = null;
  shown = t;
  show_recording();
  // Counts the recordings shown, for tools that drive the page.
  panel.dataset.recordings = String(Number(panel.dataset.recordings ?? 0) + 1);
}

// Step waits for the prompt, and for a module that can record.
function update_step_button() {
  step_button.disabled = view === null || !session_idle() || recording !== null;
}

function clear_steps(message) {
  for (const control of [back, forward, position]) control.disabled = true;
  position.max = "0";
  position.value = "0";
  count.textContent = "";
  what.textContent = message;
  form_out.textContent = "";
  value_out.textContent = "";
  pairs_out.textContent = "";
  symbols_out.textContent = "";
  frames_out.replaceChildren();
  environment_out.replaceChildren();
  startup_out.hidden = true;
  source_out.hidden = true;
  mark_place(null, 0);
  panel.dataset.steps = "0";
}

function show_recording() {
  const t = shown;
  panel.dataset.steps = String(t.length);
  const limit = t.limit.toLocaleString("en");
  if (t.length === 0) {
    clear_steps("That line evaluated nothing: there are no steps to show.");
    return;
  }
  let said = `${t.length.toLocaleString("en")} steps recorded.`;
  if (t.not_kept > 0) {
    said = `Recording stopped at its limit of ${limit} steps; the evaluation went on ` +
      `for ${t.not_kept.toLocaleString("en")} more` +
      (t.gave_value ? `, and its value is ${view.printed(t.last_value)}.`
        : t.kind(t.length - 1) === kind.error_raised ? ", to the error shown as the last step." : ".");
  }
  note.textContent = said;
  position.max = String(t.length - 1);
  for (const control of [back, forward, position]) control.disabled = false;
  go_to(0);
}

// The words of step i.
function step_words(t, i) {
  const k = t.kind(i);
  const form = t.form_of(i);
  const printed = (w) => view.printed(w);
  switch (k) {
    case kind.form_entered: return `Evaluating ${printed(form)}.`;
    case kind.operator_value: return `The operator of ${printed(form)} is ${printed(t.value(i))}.`;
    case kind.argument_value:
      return `Argument ${t.index(i) + 1}, ${printed(form)}, is ${printed(t.value(i))}.`;
    case kind.binding_made:
      return `${printed(t.symbol(i))} is bound to ${printed(t.value(i))}` +
        ` (${t.index(i)} ${t.index(i) === 1 ? "pair" : "pairs"}).`;
    case kind.clause_chosen:
      return `cond chooses clause ${t.index(i) + 1}, ${printed(t.value(i))}.`;
    case kind.macro_expanded: return `${printed(form)} expands to ${printed(t.value(i))}.`;
    case kind.closure_made: return `${printed(form)} makes ${printed(t.value(i))}.`;
    case kind.value_returned: return `${printed(form)} gives ${printed(t.value(i))}.`;
    default: return `An error stops the evaluation of ${printed(form)}.`;
  }
}

// The name a call is known by: the operator expression when it is a name,
// else the operator's value.
function call_name(form, operator) {
  if (view.class_of(form) === word_class.pair) {
    const head = view.first(view.pair_index(form));
    if (view.class_of(head) === word_class.symbol) return view.atom_text(head);
  }
  const text = view.printed(operator);
  return text.length > 40 ? text.slice(0, 39) + "…" : text;
}

function binding_item(symbol, value, class_name) {
  const item = document.createElement("li");
  item.className = class_name;
  const name = document.createElement("span");
  name.className = "binding-name";
  name.textContent = view.atom_text(symbol);
  const shown_value = document.createElement("span");
  shown_value.className = "binding-value";
  shown_value.textContent = view.printed(value);
  item.append(name, " ", shown_value);
  return item;
}

// The sources a form may have come from: the stepped line, the console's
// earlier lines, newest first, and the editor's files.
// A stepped load command puts its file first.
function sources(t) {
  const list = [{ name: "the stepped line", text: t.line }];
  const files = all_files();
  const load = /^\\f (.+)$/.exec(t.line);
  if (load !== null) {
    const name = load[1].includes(".") ? load[1] : load[1] + ".lisp";
    if (files.has(name)) list.push({ name, text: files.get(name), file: true });
  }
  const lines = session_lines();
  for (let i = lines.length - 1; i >= 0; i -= 1) {
    if (i !== t.line_number) list.push({ name: `console line ${i + 1}`, text: lines[i] });
  }
  for (const [name, text] of files) list.push({ name, text, file: true });
  return list;
}

function all_files() {
  return new Map([...hooks.originals, ...hooks.files()]);
}

// The text the reader read the outermost form of step i from, as a
// source starting at its line: the console's lines from that one on, or
// the load file (an example loaded from examples/ is the example's own
// text); null when the place is unknown or its text is not at hand.
function source_of_place(t, i) {
  const place = t.place_at(i);
  if (place === null) return null;
  if (place.file === null) {
    const lines = session_lines();
    if (place.line > lines.length) return null;
    return { name: `console line ${place.line}`, text: lines.slice(place.line - 1).join("\n"),
             from: 0, line: place.line };
  }
  const files = all_files();
  const base = place.file.slice(place.file.lastIndexOf("/") + 1);
  const text = place.file.startsWith("examples/") ? hooks.originals.get(base) : files.get(base);
  if (text === undefined) return null;
  let from = 0;
  for (let n = 1; n < place.line && from >= 0; n += 1) from = text.indexOf("\n", from) + 1 || -1;
  if (from < 0) return null;
  return { name: place.file, text, file: true, from, line: place.line, key: base };
}

// Where the form of step i came from: looked for first from the line the
// reader found its outermost form on, then anywhere.  A name or a number
// is found inside the call it is an argument of, or the form it is
// evaluated in.
function place_of(t, i, form) {
  if (form === null) return null;
  const at_place = source_of_place(t, i);
  const lists = at_place === null ? [sources(t)] : [[at_place], sources(t)];
  for (const list of lists) {
    if (view.class_of(form) === word_class.pair) {
      const found = find_source(view.printed(form), list);
      if (found !== null) return found;
      continue;
    }
    const around = t.frames[i] ?? t.forms[i];
    if (around === null) return null;
    const outer = find_source(view.printed(around.form), list);
    if (outer !== null) return find_within(view.printed(form), outer) ?? outer;
  }
  return null;
}

// Marks the line the outermost form of step i was read from: its console
// line in the transcript, or its line in the editor when its file is open
// there.
function mark_place(t, i) {
  const place = t === null ? null : t.place_at(i);
  const typed = place === null || place.file !== null ? null
    : $("transcript").querySelectorAll(".typed")[place.line - 1] ?? null;
  if (marked_line !== typed) {
    marked_line?.classList.remove("step-line");
    typed?.classList.add("step-line");
    marked_line = typed;
  }
  if (place === null || place.file === null || place.file.startsWith("examples/")) {
    mark_step_line(null, 0);
  } else {
    mark_step_line(place.file, place.line);
  }
}

// Shows step i.
export function go_to(i) {
  const t = shown;
  if (t === null || t.length === 0) return;
  i = Math.max(0, Math.min(t.length - 1, i));
  at = i;
  position.value = String(i);
  position.setAttribute("aria-valuetext", `step ${i} of ${t.length - 1}`);
  count.textContent = `step ${i.toLocaleString("en")} of ${(t.length - 1).toLocaleString("en")}`;
  const focused = document.activeElement;
  back.disabled = i === 0;
  forward.disabled = i === t.length - 1;
  // A button that has just been disabled would drop the focus, and with it
  // the arrow keys: the slider takes it.
  if ((focused === back || focused === forward) && focused.disabled) position.focus();
  what.textContent = step_words(t, i);
  const form = t.form_of(i);
  form_out.textContent = form === null ? "" : view.printed(form);
  value_out.textContent = t.gives_value(i) ? view.printed(t.value(i)) : "";
  pairs_out.textContent = String(t.pairs(i));
  symbols_out.textContent = String(t.symbols(i));
  panel.dataset.kind = kinds[t.kind(i)];

  const frames = document.createDocumentFragment();
  for (const f of t.frames_at(i)) {
    const item = document.createElement("li");
    item.className = "frame";
    const call = document.createElement("code");
    call.className = "frame-call";
    const args = Array.from(f.args, (a) => (a === undefined ? "…" : view.printed(a)));
    call.textContent = [call_name(f.form, f.operator), ...args].join(" ");
    const of = document.createElement("span");
    of.className = "frame-form";
    of.textContent = view.printed(f.form);
    item.append(call, " ", of);
    frames.append(item);
  }
  frames_out.replaceChildren(frames);

  const bindings = document.createDocumentFragment();
  for (const b of t.bindings_at(i)) bindings.append(binding_item(b.symbol, b.value, "binding"));
  const start_up = document.createDocumentFragment();
  let folded = 0;
  let in_startup = false;
  for (let e = t.global(i), n = 0; view.class_of(e) === word_class.pair && n < 20000; n += 1) {
    if (e === startup) in_startup = true;
    const index = view.pair_index(e);
    const entry = view.first(index);
    if (view.class_of(entry) === word_class.pair) {
      const p = view.pair_index(entry);
      const item = binding_item(view.first(p), view.rest(p), "binding");
      if (in_startup) {
        start_up.append(item);
        folded += 1;
      } else {
        bindings.append(item);
      }
    }
    e = view.rest(index);
  }
  environment_out.replaceChildren(bindings);
  startup_out.hidden = folded === 0;
  startup_out.querySelector("summary").textContent =
    `and the ${folded} bindings every session starts with`;
  startup_out.querySelector("ol").replaceChildren(start_up);

  show_source(source_out, place_of(t, i, form));
  mark_place(t, i);

  // The picture follows once the step's text is on the page.
  clearTimeout(draw_timer);
  const word = t.gives_value(i) ? t.value(i) : form;
  draw_timer = setTimeout(() => {
    if (word !== null) draw(view, word, diagram, diagram_text);
  }, 0);
}

step_button.addEventListener("click", () => {
  if (!session_idle()) {
    note.textContent = "The console is busy: Step waits until it shows its prompt.";
    return;
  }
  if ($("line").value.trim() === "") {
    note.textContent = "Type an expression in the console's input first, then press Step.";
    focus_console();
    return;
  }
  armed = true;
  note.textContent = "Recording…";
  choose_tab("stepper");
  clear_steps("");
  if (!enter_input()) armed = false;
  update_step_button();
});

back.addEventListener("click", () => go_to(at - 1));
forward.addEventListener("click", () => go_to(at + 1));
position.addEventListener("input", () => go_to(Number(position.value)));

// The arrow keys move through the steps anywhere in the panel but in the
// slider, which moves by them itself.
panel.addEventListener("keydown", (event) => {
  if (shown === null || event.target === position || event.altKey || event.ctrlKey ||
      event.metaKey) return;
  const moves = { ArrowLeft: -1, ArrowUp: -1, ArrowRight: 1, ArrowDown: 1 };
  if (event.key in moves) {
    go_to(at + moves[event.key]);
  } else if (event.key === "Home") {
    go_to(0);
  } else if (event.key === "End") {
    go_to(shown.length - 1);
  } else {
    return;
  }
  event.preventDefault();
});

// A value clicked in the transcript: the value of the line it follows,
// the one printed on the clicked line when that line gave several.
function clicked_line_text(event) {
  let node = null;
  let offset = 0;
  if (document.caretPositionFromPoint) {
    const p = document.caretPositionFromPoint(event.clientX, event.clientY);
    if (p !== null) [node, offset] = [p.offsetNode, p.offset];
  } else if (document.caretRangeFromPoint) {
    const r = document.caretRangeFromPoint(event.clientX, event.clientY);
    if (r !== null) [node, offset] = [r.startContainer, r.startOffset];
  }
  if (node === null || node.nodeType !== Node.TEXT_NODE) return [event.target, ""];
  const text = node.data;
  const start = text.lastIndexOf("\n", offset - 1) + 1;
  let end = text.indexOf("\n", offset);
  if (end < 0) end = text.length;
  return [node, text.slice(start, end)];
}

$("transcript").addEventListener("click", (event) => {
  if (view === null || recording !== null || !window.getSelection().isCollapsed) return;
  const [node, text] = clicked_line_text(event);
  const typed = [...$("transcript").querySelectorAll(".typed")];
  let line = -1;
  for (let i = typed.length - 1; i >= 0; i -= 1) {
    const span = typed[i];
    if (span === node || span.contains(node) ||
        (span.compareDocumentPosition(node) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0) {
      line = i;
      break;
    }
  }
  if (line < 0 || line >= lines_given.length) return;
  const values = lines_given[line].values;
  if (values.length === 0) return;
  const value = values.find((w) => view.printed(w) === text) ?? values[values.length - 1];
  choose_tab("stepper");
  draw(view, value, diagram, diagram_text);
});

update_step_button();
