// The playground's page: the editor, the console, the examples, links to
// share and the tutorial, put together.  embed.js puts together the embed
// form (embed.html) from the same parts.

import {
  hooks, start_session, submit_lines, focus_console, bound_names, session_lines,
  put_in_input,
} from "./console.js";
import {
  setup as setup_editor, open_example, set_originals, open_file, reload_current,
  mark_error, clear_error_marks, go_to_line, current_key,
} from "./editor.js";
import {
  all_files, file_key, has_file, read_file, write_file, set_trouble_handler,
} from "./files.js";
import { share_link, shared_content, holds_link, forget_link } from "./share.js";
import { show_tutorial } from "./tutorial.js";
import "./stepper.js";
import { setup_tabs, choose_tab } from "./tabs.js";
import { keep_offline } from "./offline_setup.js";

const $ = (id) => document.getElementById(id);
const status = $("status");

set_trouble_handler((text) => { $("file-note").textContent = text; });

hooks.files = all_files;

setup_tabs();
const narrow = window.matchMedia("(max-width: 59.99rem)");

// The console's errors and open expressions, marked in the editor's files.
hooks.on_error_place = (file, line, message) => mark_error(file, line, message);
hooks.on_unfinished_load = (file, line) =>
  mark_error(file, line, "The expression that begins here is never closed: the file ends inside it");
hooks.on_load_line = (name) => clear_error_marks(name);
hooks.go_to = (file, line) => {
  if (narrow.matches) choose_tab("editor-panel");
  return go_to_line(file, line);
};

// Types a line into the console, which comes into view (on a phone it is
// far above the buttons).
function type_line(text) {
  submit_lines([text]);
  $("console").scrollIntoView({ block: "nearest" });
  focus_console();
}

setup_editor({
  load: type_line,
  bound_names,
  changed: forget_link,
});

// The examples, from the module's own files: a button for each opens the
// file in the editor and types the line that loads it.
let listed = false;
hooks.on_examples = (files) => {
  hooks.originals = files;
  set_originals(files);
  if (listed) return;
  listed = true;
  const list = $("examples");
  for (const [file, text] of files) {
    const name = file.slice(0, -".lisp".length);
    const item = document.createElement("li");
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = name;
    button.dataset.example = name;
    button.addEventListener("click", () => {
      open_example(file);
      type_line("\\f " + name);
    });
    const about = document.createElement("span");
    about.textContent = text.split("\n")[0].replace(/^;\s*/, "");
    item.append(button, about);
    list.append(item);
  }
};

// Share: the link goes into the address bar, and into a box to copy it.
const share_box = $("share-box");
const share_field = $("share-link");

// What a link holds: the file in the editor, and if asked every other
// file the editor keeps (none empty) and the lines the console has read.
function link_content() {
  const open = current_key();
  const files = {};
  if (open !== null && has_file(open)) files[open] = read_file(open);
  if ($("share-all").checked) {
    for (const [name, text] of all_files()) {
      if (text !== "" && files[name] === undefined) files[name] = text;
    }
  }
  const content = { files, open };
  if ($("share-lines").checked) content.lines = session_lines();
  return content;
}

async function make_link() {
  const content = link_content();
  const count = Object.keys(content.files).length;
  const link = await share_link(content);
  history.replaceState(null, "", link);
  share_field.value = link;
  $("share-what").textContent = count === 1 ? `the file ${content.open}`
    : `${count} files`;
  if (content.lines !== undefined) $("share-what").textContent += " and the console's lines";
  $("share-size").textContent = `${link.length.toLocaleString("en")} characters`;
}

function close_share_box() {
  if (share_box.hidden) return;
  share_box.hidden = true;
  $("share-copied").textContent = "";
  $("share").focus();
}

$("share").addEventListener("click", async () => {
  const open = current_key();
  if (open === null || !has_file(open) || read_file(open) === "") {
    $("file-note").textContent = "There is nothing to share yet: a link holds the " +
      "file in the editor, and it is empty.";
    return;
  }
  try {
    await make_link();
    share_box.hidden = false;
    share_field.focus();
    share_field.select();
  } catch (error) {
    status.textContent = `No link could be made: ${error}.`;
  }
});
for (const option of ["share-lines", "share-all"]) {
  $(option).addEventListener("change", () => make_link().catch(() => {}));
}
$("share-copy").addEventListener("click", async () => {
  try {
    await navigator.clipboard.writeText(share_field.value);
    $("share-copied").textContent = "Copied.";
  } catch (error) {
    share_field.select();
    $("share-copied").textContent = "Press Ctrl-C to copy the selected link.";
  }
});
$("share-close").addEventListener("click", close_share_box);
share_box.addEventListener("keydown", (event) => {
  if (event.key === "Escape") {
    event.preventDefault();
    close_share_box();
  }
});

// A shared link: its files go into the editor.  A file of the same name
// that holds something else is kept under a name of its own.
async function open_link() {
  if (!holds_link()) return;
  let content;
  try {
    content = await shared_content();
  } catch (error) {
    $("file-note").textContent = `This link could not be read (${error.message}); ` +
      "the editor's files are as they were.";
    return;
  }
  const kept = [];
  const refused = [];
  for (const [name, text] of Object.entries(content.files)) {
    if (file_key(name) !== name) {  // no name a file of the editor can have
      refused.push(name);
      continue;
    }
    if (has_file(name) && read_file(name) !== text) {
      const dot = name.lastIndexOf(".");
      const [stem, suffix] = dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, ""];
      let other = `${stem}-before-link${suffix}`;
      for (let n = 2; has_file(other); n += 1) other = `${stem}-before-link-${n}${suffix}`;
      write_file(other, read_file(name));
      kept.push(`${name} as ${other}`);
    }
    write_file(name, text);
  }
  const names = Object.keys(content.files).filter((n) => !refused.includes(n));
  const open = content.open !== null && names.includes(content.open) ? content.open : names[0];
  if (open !== undefined) {
    $("file-name").value = open;
    open_file(open);
  } else {
    reload_current();
  }
  if (content.lines.length > 0) put_in_input(content.lines);
  $("file-note").textContent = `The link brought ${names.length === 1 ? "1 file" : `${names.length} files`}` +
    (content.lines.length > 0 ? " and console lines, in the input: Enter runs them" : "") +
    (kept.length > 0 ? `; your own ${kept.join(", ")} are kept` : "") +
    (refused.length > 0 ? `; ${refused.length} with names no file can have were left out` : "") +
    ".";
  forget_link();
}

window.addEventListener("hashchange", () => { open_link(); });

start_session();
focus_console();
open_link().finally(() => {
  show_tutorial((lines) => {
    if (submit_lines(lines)) {
      $("console").scrollIntoView({ block: "nearest" });
      focus_console();
    }
  }).then((shown) => { if (!shown) choose_tab("examples-panel"); });
});
keep_offline();

