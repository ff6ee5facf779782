// The editor beside the console: one file at a time, named in the
// file-name field, kept as it is typed (files.js).  A name that no file has
// yet stands for a new, empty file.  Load types the load command for the
// file into the console; each example opens here as a copy of its own that
// can be changed, and put back as it was.

import { EditorState } from "@codemirror/state";
import {
  EditorView, keymap, lineNumbers, highlightActiveLine, highlightActiveLineGutter,
  drawSelection, highlightSpecialChars, placeholder,
} from "@codemirror/view";
import { defaultKeymap, history, historyKeymap, indentWithTab } from "@codemirror/commands";
import {
  bracketMatching, indentOnInput, syntaxHighlighting, indentUnit,
} from "@codemirror/language";
import {
  autocompletion, completionKeymap, closeBrackets, closeBracketsKeymap,
} from "@codemirror/autocomplete";
import { searchKeymap, highlightSelectionMatches } from "@codemirror/search";
import { lisp_language, lisp_highlight } from "./lisp_language.js";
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
      closeBrackets(),
      indentOnInput(),
      autocompletion({ override: [complete_names] }),
      highlightActiveLine(),
      highlightSelectionMatches(),
      EditorView.lineWrapping,
      placeholder("Write expressions here, one to a line or over several, " +
                  "then press Load to load the file in the console."),
      EditorView.contentAttributes.of({ "aria-label": "file being edited" }),
      keymap.of([
        { key: "Mod-Enter", run: () => { load(); return true; } },
        ...closeBracketsKeymap, ...defaultKeymap, ...searchKeymap, ...historyKeymap,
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
    if (!has_file(k)) write_file(k, view.state.doc.toString());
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
    write_file(name_field.value, "");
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

// Puts files in, as a shared link brings them (share.js).
export function reload_current() {
  const k = key;
  key = null;
  open_file(k ?? name_field.value);
}
