// The tutorial panel: docs/tutorial.md of the source tree, which the build
// copies into the site as tutorial.md, rendered from its markdown.  Every
// code block that begins with the prompt is a session, and gets a button
// that types its input lines into the console.
//
// The input lines of a session are the text after "lisp> " on each line
// that begins with the prompt, and the lines that continue an expression
// still open at the end of such a line (its parentheses not yet closed):
// those come before the expression's output.  Where an expression is still
// open at the end of the block, which lines continue it cannot be told,
// and only the lines after a prompt are typed.

import { marked } from "marked";

const prompt = "lisp> ";

// How far a line of input opens lists: its "(" less its ")".  A comment
// line opens none.
function depth_of(text) {
  if (text.startsWith(";")) return 0;
  let depth = 0;
  for (const ch of text) {
    if (ch === "(") depth += 1;
    else if (ch === ")") depth -= 1;
  }
  return depth;
}

// The lines to type for a session's text.
export function session_input(text) {
  const lines = text.replace(/\n$/, "").split("\n");
  const after_prompts = [];
  const input = [];
  let depth = 0;
  for (const l of lines) {
    if (l.startsWith(prompt)) {
      const typed = l.slice(prompt.length);
      after_prompts.push(typed);
      input.push(typed);
      depth = Math.max(0, depth + depth_of(typed));
    } else if (depth > 0) {
      input.push(l);
      depth = Math.max(0, depth + depth_of(l));
    }
  }
  const chosen = depth > 0 ? after_prompts : input;
  // The prompt that ends a session is no line to type.
  if (chosen.length > 0 && chosen[chosen.length - 1].trim() === "" &&
      lines[lines.length - 1].trim() === prompt.trim()) {
    chosen.pop();
  }
  return chosen;
}

// The tutorial's headings go two levels down, under the page's h1 and the
// panel's h2; a table scrolls inside a box of its own, so that a wide one
// never widens the page.
function fit_into_panel(body) {
  for (const heading of body.querySelectorAll("h1, h2, h3, h4")) {
    const level = Math.min(6, Number(heading.tagName[1]) + 2);
    const moved = document.createElement(`h${level}`);
    for (const a of heading.attributes) moved.setAttribute(a.name, a.value);
    moved.append(...heading.childNodes);
    heading.replaceWith(moved);
  }
  for (const table of body.querySelectorAll("table")) {
    const box = document.createElement("div");
    box.className = "table-box";
    box.tabIndex = 0;  // a box that scrolls is reached by the keyboard too
    box.setAttribute("role", "region");
    box.setAttribute("aria-label", "table, scrolls sideways");
    table.replaceWith(box);
    box.append(table);
  }
}

// The step a block of the tutorial belongs to: the text of the heading
// before it ("1. Numbers and sums").
function step_of(element, body) {
  let top = element;
  while (top.parentElement !== null && top.parentElement !== body) top = top.parentElement;
  // The nearest heading, and the step's own (an h4, once moved down) when
  // that is a part of a step ("Exercises").
  let part = null;
  for (let e = top; e !== null; e = e.previousElementSibling) {
    if (!/^H[3-6]$/.test(e.tagName)) continue;
    const text = e.textContent.trim();
    if (e.tagName === "H5" || e.tagName === "H6") {
      part ??= text;
      continue;
    }
    return part === null ? text : `${text}, ${part}`;
  }
  return part;
}

// Fetches the tutorial and shows it; type_lines types a session's lines.
// Resolves to whether there is a tutorial to show.
export async function show_tutorial(type_lines) {
  const panel = document.getElementById("tutorial-panel");
  const tab = document.getElementById("tab-tutorial");
  const body = document.getElementById("tutorial");
  let text;
  try {
    const response = await fetch("tutorial.md");
    if (!response.ok) throw new Error(String(response.status));
    text = await response.text();
  } catch (error) {
    panel.hidden = true;  // a build without the tutorial
    if (tab !== null) tab.hidden = true;
    return false;
  }
  body.innerHTML = marked.parse(text, { gfm: true });
  fit_into_panel(body);
  // A link to a file of the source tree leads nowhere from the site: its
  // words stay, as the file's name.
  for (const link of body.querySelectorAll("a[href]")) {
    const href = link.getAttribute("href");
    if (/^(https?:|mailto:|#)/.test(href)) continue;
    const name = document.createElement("span");
    name.className = "source-file";
    name.title = `${href} in the source tree`;
    name.append(...link.childNodes);
    link.replaceWith(name);
  }
  const in_step = new Map();  // step -> sessions so far
  for (const code of body.querySelectorAll("pre > code")) {
    if (!code.textContent.startsWith(prompt)) continue;
    const lines = session_input(code.textContent);
    if (lines.length === 0) continue;
    const button = document.createElement("button");
    button.type = "button";
    button.className = "try";
    button.textContent = lines.length === 1 ? "Type this line in the console"
      : `Type these ${lines.length} lines in the console`;
    const step = step_of(code.parentElement, body);
    if (step !== null) {
      const n = (in_step.get(step) ?? 0) + 1;
      in_step.set(step, n);
      button.setAttribute("aria-label", `${button.textContent}: session ${n} of “${step}”`);
    }
    button.dataset.lines = JSON.stringify(lines);
    button.addEventListener("click", () => type_lines(lines));
    code.parentElement.after(button);
  }
  panel.hidden = false;
  return true;
}
