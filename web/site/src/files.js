// The editor's files, kept in the browser's local storage, one entry per
// file, so that they outlive a reload and a new session.  A file is named
// as the load command names it: a name without a dot stands for the name
// with ".lisp" added, so "hello" and "hello.lisp" are the same file.
//
// Where the browser keeps nothing (storage switched off, or full), the
// files live in the page only, and the page says so (on_trouble).

const prefix = "lisp-playground:file:";
const current_key = "lisp-playground:current";

const memory = new Map();  // every file, name -> text
let storage = null;
export let on_trouble = () => {};
export function set_trouble_handler(handler) { on_trouble = handler; }

// The embed form (embed.html) keeps its file in the page only: a course
// page that embeds it leaves the learner's own files as they were.
const in_page_only = document.documentElement.dataset.files === "page";

try {
  if (in_page_only) throw new Error("the files are kept in the page");
  storage = window.localStorage;
  for (let i = 0; i < storage.length; i += 1) {
    const key = storage.key(i);
    if (key.startsWith(prefix)) memory.set(key.slice(prefix.length), storage.getItem(key));
  }
} catch (error) {
  storage = null;
}

// Another tab of the page changed a file: the change is taken in here too,
// and told to on_outside_change (name), so that the tabs do not write over
// each other's files with what they held before.
let on_outside_change = () => {};
export function set_outside_change_handler(handler) { on_outside_change = handler; }
window.addEventListener("storage", (event) => {
  if (event.storageArea !== storage || event.key === null || !event.key.startsWith(prefix)) return;
  const name = event.key.slice(prefix.length);
  if (event.newValue === null) memory.delete(name);
  else memory.set(name, event.newValue);
  on_outside_change(name);
});

// The name a file is kept under, or null for a name no file can have.
export function file_key(name) {
  const n = name.trim();
  if (n === "" || n.includes("/") || /[\r\n\0]/.test(n) || n.length > 200) return null;
  return n.includes(".") ? n : n + ".lisp";
}

export function all_files() {
  return memory;
}

export function has_file(key) {
  return memory.has(key);
}

export function read_file(key) {
  return memory.get(key);
}

export function write_file(key, text) {
  memory.set(key, text);
  keep(() => storage.setItem(prefix + key, text));
}

export function delete_file(key) {
  memory.delete(key);
  keep(() => storage.removeItem(prefix + key));
}

export function current_file() {
  try {
    return storage?.getItem(current_key) ?? null;
  } catch (error) {
    return null;
  }
}

export function set_current_file(key) {
  keep(() => storage.setItem(current_key, key));
}

function keep(store) {
  if (in_page_only) return;
  if (storage === null) {
    on_trouble("This browser keeps no files for the page: they last until it is closed.");
    return;
  }
  try {
    store();
  } catch (error) {
    on_trouble(`The browser could not keep the files (${error.name}): ` +
               "they last until the page is closed.");
  }
}
