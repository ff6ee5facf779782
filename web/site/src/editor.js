// The editor beside the console: one file at a time, named in the
// file-name field, kept as it is typed (files.js).  A name that no file has
// yet stands for a new, empty file.  Load types the load command for the
// file into the console; each example opens here as a copy of its own that
// can be changed, and put back as it was.
//
// The editor changes no bracket of its own accord (no closing bracket put
// in, no line indented again as it is typed): a file is balanced only as
// it is written.  A bracket that the reader will never pair is marked as
// it is typed (class "unmatched", see brackets.js), and a line where the
// console saw an error, or where a load left an expression open, is
// marked with what the console said (class "error-mark") until the line
// is changed or the file is loaded again.

import { EditorState, StateEffect, StateField, RangeSetBuilder } from "@codemirror/state";
import {
  EditorView, keymap, lineNumbers, highlightActiveLine, highlightActiveLineGutter,
  drawSelection, highlightSpecialChars, placeholder, Decoration, ViewPlugin, WidgetType,
} from "@codemirror/view";
import { defaultKeymap, history, historyKeymap, indentWithTab } from "@codemirror/commands";
import { bracketMatching, syntaxHighlighting, indentUnit } from "@codemirror/language";
import { autocompletion, completionKeymap } from "@codemirror/autocomplete";
import { searchKeymap, highlightSelectionMatches } from "@codemirror/search";
import { lisp_language, lisp_highlight } from "./lisp_language.js";
import { unmatched, line_of } from "./brackets.js";
import {
  all_files, file_key, has_file, read_file, write_file, delete_file,
  current_file, set_current_file, set_outside_change_handler,
} from "./files.js";

const $ = (id) => document.getElementById(id);
const name_field = $("file-name");
const file_list = $("file-list");
const note = $("file-note");
const restore_button = $("restore");

let originals = new Map();  // the examples as the module holds them
let key = null;             // the file being edited
let on_load = () => {};
let names_bound = () => [];
let on_change = () => {};

// Completion of the names bound now in the console's session, and the
// special forms.
function complete_names(context) {
  const word = context.matchBefore(/[^\s().']+/);
  if (word === null && !context.explicit) return null;
  const from = word === null ? context.pos : word.from;
  return {
    from,
    options: names_bound().map((label) => ({ label, type: "variable" })),
    validFor: /^[^\s().']*$/,
  };
}

// The brackets the reader will never pair, marked, and said below the
// editor (#bracket-note) for whoever cannot see the marks.
const unmatched_mark = {
  "(": Decoration.mark({ class: "unmatched",
    attributes: { title: "This ( is never closed: the lines after it are read as part of its expression" } }),
  ")": Decoration.mark({ class: "unmatched",
    attributes: { title: "This ) closes nothing: the reader stops at it with an error" } }),
};

function bracket_marks(state) {
  const text = state.doc.toString();
  const builder = new RangeSetBuilder();
  const found = unmatched(text);
  for (const b of found) builder.add(b.at, b.at + 1, unmatched_mark[b.ch]);
  show_bracket_note(text, found);
  return builder.finish();
}

function show_bracket_note(text, found) {
  const shown = $("bracket-note");
  if (shown === null) return;
  if (found.length === 0) {
    shown.textContent = "";
    return;
  }
  const first = found[0];
  const where = `line ${line_of(text, first.at)}`;
  shown.textContent = (first.ch === "("
    ? `Unbalanced: the "(" on ${where} is never closed, so every line after it is read as part of its expression.`
    : `Unbalanced: the ")" on ${where} closes nothing.`) +
    (found.length > 1 ? ` ${found.length} brackets in all are marked.` : "");
}

const bracket_checker = ViewPlugin.fromClass(class {
  constructor(v) { this.decorations = bracket_marks(v.state); }
  update(update) { if (update.docChanged) this.decorations = bracket_marks(update.state); }
}, { decorations: (plugin) => plugin.decorations });

// Marks of the console's errors, per file: file key -> [{ line, message }].
const error_places = new Map();
const set_error_marks = StateEffect.define();

class message_widget extends WidgetType {
  constructor(message) { super(); this.message = message; }
  eq(other) { return other.message === this.message; }
  toDOM() {
    const span = document.createElement("span");
    span.className = "error-message";
    span.textContent = this.message;
    return span;
  }
}

function error_decorations(doc, places) {
  const builder = new RangeSetBuilder();
  const sorted = [...places].filter((p) => p.line >= 1 && p.line <= doc.lines)
    .sort((a, b) => a.line - b.line);
  let last = 0;
  for (const p of sorted) {
    if (p.line === last) continue;
    last = p.line;
    const line = doc.line(p.line);
    builder.add(line.from, line.from, Decoration.line({
      class: "error-mark", attributes: { title: p.message } }));
    builder.add(line.to, line.to, Decoration.widget({ widget: new message_widget(p.message), side: 1 }));
  }
  return builder.finish();
}

const error_marks = StateField.define({
  create: (state) => error_decorations(state.doc, error_places.get(key) ?? []),
  update(marks, tr) {
    for (const e of tr.effects) {
      if (e.is(set_error_marks)) return error_decorations(tr.state.doc, e.value);
    }
    if (!tr.docChanged) return marks;
    // A mark goes with the first change to its line.
    const kept = [];
    const places = error_places.get(key) ?? [];
    for (const p of places) {
      if (p.line > tr.startState.doc.lines) continue;
      const line = tr.startState.doc.line(p.line);
      let touched = false;
      tr.changes.iterChangedRanges((from, to) => {
        if (from <= line.to && to >= line.from) touched = true;
      });
      if (!touched) kept.push({ ...p, line: tr.state.doc.lineAt(tr.changes.mapPos(line.from)).number });
    }
    if (key !== null) error_places.set(key, kept);
    return error_decorations(tr.state.doc, kept);
  },
  provide: (field) => EditorView.decorations.from(field),
});

// The line of the stepper's current step (stepper.js), while it is in the
// file open here: { key, line } or null.
let step_place = null;
const set_step_mark = StateEffect.define();

function step_decorations(doc) {
  const builder = new RangeSetBuilder();
  if (step_place !== null && step_place.key === key && step_place.line <= doc.lines) {
    builder.add(doc.line(step_place.line).from, doc.line(step_place.line).from,
                Decoration.line({ class: "step-mark" }));
  }
  return builder.finish();
}

const step_marks = StateField.define({
  create: (state) => step_decorations(state.doc),
  update(marks, tr) {
    if (tr.effects.some((e) => e.is(set_step_mark))) return step_decorations(tr.state.doc);
    // The mark goes with a change to the file.
    if (tr.docChanged) step_place = null;
    return tr.docChanged ? step_decorations(tr.state.doc) : marks;
  },
  provide: (field) => EditorView.decorations.from(field),
});

const view = new EditorView({
  parent: $("editor"),
  state: new_state(""),
});

function new_state(text) {
  return EditorState.create({
    doc: text,
    extensions: [
      lineNumbers(),
      highlightActiveLineGutter(),
      highlightSpecialChars(),
      history(),
      drawSelection(),
      indentUnit.of("  "),
      lisp_language,
      syntaxHighlighting(lisp_highlight),
      bracketMatching(),
      bracket_checker,
      error_marks,
      step_marks,
      autocompletion({ override: [complete_names] }),
      highlightActiveLine(),
      highlightSelectionMatches(),
      EditorView.lineWrapping,
      placeholder("Write expressions here, one to a line or over several, " +
                  "then press Load to load the file in the console."),
      EditorView.contentAttributes.of({ "aria-label": "file being edited", tabindex: "0" }),
      keymap.of([
        { key: "Mod-Enter", run: () => { load(); return true; } },
        ...defaultKeymap, ...searchKeymap, ...historyKeymap,
        ...completionKeymap, indentWithTab,
      ]),
      EditorView.updateListener.of((update) => {
        if (update.docChanged) save();
      }),
    ],
  });
}

// The text typed is kept at once: there is no step to save it.
function save() {
  if (key === null) return;
  write_file(key, view.state.doc.toString());
  show_restore();
  on_change();
  if (!file_list.querySelector(`option[value="${CSS.escape(key)}"]`)) list_files();
}

// Opens the file named key, or a new empty one under that name.
export function open_file(name, { focus = false } = {}) {
  const k = file_key(name);
  if (k === null) {
    note.textContent = name.trim() === "" ? "Name the file to keep it."
      : "A file name holds no \"/\" and no line break.";
    key = null;
    view.setState(new_state(""));
    list_files();
    return;
  }
  note.textContent = has_file(k) ? "" : "A new file: what you type here is kept.";
  if (k !== key || view.state.doc.toString() !== (read_file(k) ?? "")) {
    key = k;
    view.setState(new_state(read_file(k) ?? ""));
  }
  set_current_file(k);
  if (document.activeElement !== name_field) name_field.value = k;
  list_files();
  show_restore();
  if (focus) view.focus();
}

// An example: its own copy if there is one, else a fresh copy.
export function open_example(k) {
  if (!has_file(k) && originals.has(k)) write_file(k, originals.get(k));
  name_field.value = k;
  open_file(k);
}

export function set_originals(files) {
  originals = files;
  show_restore();
}

function show_restore() {
  restore_button.hidden = !(key !== null && originals.has(key) &&
                            read_file(key) !== originals.get(key));
}

function list_files() {
  const names = [...all_files().keys()].sort();
  file_list.textContent = "";
  const first = document.createElement("option");
  first.value = "";
  first.textContent = names.length === 0 ? "no files yet" : "open a file…";
  file_list.append(first);
  for (const n of names) {
    const option = document.createElement("option");
    option.value = n;
    option.textContent = n;
    file_list.append(option);
  }
  file_list.value = names.includes(key) ? key : "";
}

// The load command for the file being edited.
export function load_command() {
  if (key === null) return null;
  return "\\f " + (key.endsWith(".lisp") && !key.slice(0, -5).includes(".")
    ? key.slice(0, -5) : key);
}

function load() {
  if (key === null) return;
  if (!has_file(key)) write_file(key, view.state.doc.toString());
  on_load(load_command());
}

export function current_key() {
  return key;
}

export function editor_text() {
  return view.state.doc.toString();
}

export function setup({ load: load_line, bound_names, changed }) {
  on_load = load_line;
  names_bound = bound_names;
  on_change = changed;
  name_field.addEventListener("input", () => open_file(name_field.value));
  name_field.addEventListener("change", () => {
    const k = file_key(name_field.value);
    if (k === null) return;
    // A new name is a new file, kept once something is typed in it.
    if (!has_file(k) && view.state.doc.length > 0) write_file(k, view.state.doc.toString());
    name_field.value = k;
    open_file(k);
  });
  name_field.addEventListener("keydown", (event) => {
    if (event.key === "Enter") {
      event.preventDefault();
      name_field.dispatchEvent(new Event("change"));
      view.focus();
    }
  });
  file_list.addEventListener("change", () => {
    if (file_list.value === "") return;
    name_field.value = file_list.value;
    open_file(file_list.value, { focus: true });
  });
  $("load").addEventListener("click", load);
  $("new-file").addEventListener("click", () => {
    let n = 1;
    while (has_file(`untitled-${n}.lisp`)) n += 1;
    name_field.value = `untitled-${n}.lisp`;
    open_file(name_field.value);
    name_field.focus();
    name_field.select();
  });
  $("delete-file").addEventListener("click", () => {
    if (key === null || !has_file(key)) return;
    if (!window.confirm(`Delete the file ${key}? This cannot be undone.`)) return;
    delete_file(key);
    on_change();
    const rest = [...all_files().keys()].sort();
    name_field.value = rest[0] ?? "scratch.lisp";
    open_file(name_field.value);
  });
  restore_button.addEventListener("click", () => {
    if (key === null || !originals.has(key)) return;
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: originals.get(key) } });
  });
  // A click anywhere in the editor's box puts the keyboard there.
  $("editor").addEventListener("mousedown", (event) => {
    if (!view.hasFocus && event.target === $("editor")) {
      event.preventDefault();
      view.focus();
    }
  });
  $("editor").addEventListener("click", () => { if (!view.hasFocus) view.focus(); });
  set_outside_change_handler((name) => {
    if (name === key) {
      const text = read_file(name);
      if (text !== undefined && text !== view.state.doc.toString()) view.setState(new_state(text));
    }
    list_files();
  });
  const start = current_file();
  name_field.value = start !== null ? start : "scratch.lisp";
  open_file(name_field.value);
}

// Marks line of the file named name with message, as the console showed
// an error there; the file need not be the one being edited.
export function mark_error(name, line, message) {
  const k = file_key(name);
  if (k === null) return;
  const places = (error_places.get(k) ?? []).filter((p) => p.line !== line);
  places.push({ line, message });
  error_places.set(k, places);
  if (k === key) view.dispatch({ effects: set_error_marks.of(places) });
}

// Takes the marks off the file named name (it is being loaded again), or
// off every file.
export function clear_error_marks(name) {
  const k = name === undefined ? null : file_key(name);
  if (k === null) error_places.clear();
  else error_places.delete(k);
  if (k === null || k === key) view.dispatch({ effects: set_error_marks.of([]) });
}

// Marks line of the file named name while that file is open here, and
// brings it into view without taking the focus; null marks none.
export function mark_step_line(name, line) {
  const k = name === null ? null : file_key(name);
  step_place = k === null ? null : { key: k, line };
  const shown = step_place !== null && k === key && line >= 1 && line <= view.state.doc.lines;
  const effects = [set_step_mark.of(null)];
  if (shown) effects.push(EditorView.scrollIntoView(view.state.doc.line(line).from, { y: "nearest" }));
  view.dispatch({ effects });
  return shown;
}

// Opens the file named name, if the editor has it, with the cursor at the
// start of line, in view; returns whether it could.
export function go_to_line(name, line) {
  const k = file_key(name);
  if (k === null || !has_file(k)) return false;
  name_field.value = k;
  open_file(k);
  const doc = view.state.doc;
  const at = doc.line(Math.max(1, Math.min(line, doc.lines))).from;
  view.dispatch({ selection: { anchor: at }, effects: EditorView.scrollIntoView(at, { y: "center" }) });
  view.focus();
  return true;
}

// Puts files in, as a shared link brings them (share.js).
export function reload_current() {
  const k = key;
  key = null;
  open_file(k ?? name_field.value);
}
