// The note beside the console (#console-note): what a terminal leaves the
// person to infer, said in words, outside the transcript, whose text stays
// the program's own output byte for byte.
//
// It is drawn each time the session waits for a line, from what the
// session saw since the line before: whether an expression is still open
// and how many parentheses it waits for, where a load file ended inside an
// expression, the place of an error raised in a load file, and, after
// "Stack overflow", how much less the browser nests than a terminal.

const element = document.getElementById("console-note");
let shown = "";

function plural(n, one, many) {
  return n === 1 ? `1 ${one}` : `${n.toLocaleString("en")} ${many}`;
}

// A paragraph of text, with a button that goes to a place of the editor's
// file if go is given.
function paragraph(text, class_name, go) {
  const p = document.createElement("p");
  p.className = class_name;
  p.append(text);
  if (go !== undefined) {
    const button = document.createElement("button");
    button.type = "button";
    button.className = "go-to";
    button.textContent = go.label;
    button.dataset.file = go.file;
    button.dataset.line = String(go.line);
    button.addEventListener("click", go.run);
    p.append(" ", button);
  }
  return p;
}

// what: { open: parentheses open, or 0; quote: whether a quote waits for
// its expression; unfinished: { file, line } or
// null; error: { file, line, message } or null; overflow: the words on
// the browser's depth, or null }; go_to(file, line) shows a place.  The
// note takes room from the transcript's box, scroller: where that shows
// its end, the end stays in view.  Nothing is drawn or measured while the
// note stays the same (a pasted batch asks at every line).
export function show_note(what, go_to, scroller = null) {
  const key = JSON.stringify(what);
  if (key === shown) return;
  shown = key;
  const at_end = scroller !== null &&
    scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight < 40;
  const parts = [];
  const place = (file, line) => ({
    file, line, label: `go to line ${line} of ${file}`,
    run: () => go_to(file, line),
  });
  if (what.error !== null) {
    const e = what.error;
    parts.push(paragraph(`${e.message}: raised on line ${e.line} of ${e.file}.`,
                         "place-error", place(e.file, e.line)));
  }
  if (what.overflow !== null) parts.push(paragraph(what.overflow, "overflow"));
  const leave = "Close them to end it, or press Ctrl-C in the console to abandon it.";
  if (what.unfinished !== null) {
    const u = what.unfinished;
    const waits = what.open > 0
      ? ` (${plural(what.open, "parenthesis", "parentheses")} to close)` : "";
    parts.push(paragraph(`${u.file} ended inside an expression that began on line ` +
      `${u.line}${waits}: the lines typed now go on with it. ${what.open > 0 ? leave
        : "Ctrl-C in the console abandons it."}`, "unfinished open", place(u.file, u.line)));
  } else if (what.quote) {
    parts.push(paragraph("An expression is open: a quote waits for the expression it " +
      "quotes. Type it, or press Ctrl-C to abandon it.", "open"));
  } else if (what.open > 0) {
    parts.push(paragraph(`An expression is open: ${plural(what.open, "parenthesis", "parentheses")} ` +
      `to close. ${leave}`, "open"));
  }
  element.replaceChildren(...parts);
  element.hidden = parts.length === 0;
  if (at_end) scroller.scrollTop = scroller.scrollHeight;
}

export function clear_note() {
  show_note({ open: 0, quote: false, unfinished: null, error: null, overflow: null }, () => {});
}
