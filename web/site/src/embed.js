// The playground's embed form (embed.html), for an iframe on a course
// page: the file that its link holds (a #share= link, as the page's Share
// makes it) in an editor, and a console that loads it as the page opens.
// The file is kept in the page only (files.js): the learner's own files,
// if they use the playground itself, stay as they were.

import { hooks, start_session, submit_lines, focus_console, bound_names } from "./console.js";
import {
  setup as setup_editor, open_file, mark_error, clear_error_marks, go_to_line, load_command,
} from "./editor.js";
import { all_files, file_key, write_file } from "./files.js";
import { shared_content, holds_link } from "./share.js";
import { keep_offline } from "./offline_setup.js";

const $ = (id) => document.getElementById(id);

hooks.files = all_files;
hooks.on_error_place = (file, line, message) => mark_error(file, line, message);
hooks.on_unfinished_load = (file, line) =>
  mark_error(file, line, "The expression that begins here is never closed: the file ends inside it");
hooks.on_load_line = (name) => clear_error_marks(name);
hooks.go_to = (file, line) => go_to_line(file, line);

setup_editor({
  load: (text) => { submit_lines([text]); focus_console(); },
  bound_names,
  changed: () => {},
});
$("open-whole").href = "index.html" + location.hash;

async function open_link() {
  if (!holds_link()) {
    $("file-note").textContent = "No file: this form shows the file that its link holds " +
      "(embed.html#share=…, as Share makes it in the playground).";
    return null;
  }
  let content;
  try {
    content = await shared_content();
  } catch (error) {
    $("file-note").textContent = `This link could not be read (${error.message}).`;
    return null;
  }
  const names = Object.keys(content.files).filter((n) => file_key(n) === n);
  for (const name of names) write_file(name, content.files[name]);
  const open = content.open !== null && names.includes(content.open) ? content.open : names[0];
  if (open === undefined) return null;
  $("file-name").value = open;
  open_file(open);
  return load_command();
}

start_session();
open_link().then((command) => {
  if (command !== null) submit_lines([command]);
});
keep_offline();
