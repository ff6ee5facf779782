// The console's transcript: what a terminal would show, the program's
// output and each typed line after the prompt that read it.  Its text
// (textContent) is exactly that, byte for byte; the input and the buttons
// inside it add none.
//
// Text is appended in time linear in its size.  Completed lines go into
// blocks of at most block_lines shown lines, each laid out on its own, so
// that a new line never makes the browser lay out the whole transcript
// again; the unfinished last line, usually the prompt, stays in the row
// of the input.  Appends are gathered and put on the page at most once a
// frame, or at once by flush(), and the console then scrolls down, unless
// the person has scrolled up to read.
//
// A run of the same output line many times over (an error that one long
// line repeats thousands of times) shows its first shown_repeats copies;
// the rest are folded behind a button that says how many there are, and
// unfolds them.  The folded text stays in the page, hidden, so that the
// transcript's text is still the program's output as it was.

const block_lines = 200;
const shown_repeats = 5;

export class transcript {
  // root: the transcript element; partial: the element, inside root, for
  // the unfinished last line; scroller: the element that scrolls.
  constructor(root, partial, scroller) {
    this.root = root;
    this.partial = partial;
    this.scroller = scroller;
    this.pending = [];        // [text, class name or undefined], not yet shown
    this.scheduled = false;
    this.after_flush = () => {};
    this.clear();
  }

  clear() {
    this.pending = [];
    for (const block of this.root.querySelectorAll(".block")) block.remove();
    this.partial.textContent = "";
    this.partial_text = "";     // the text of the unfinished line
    this.partial_typed = false; // whether a typed line is part of it
    this.block = null;
    this.block_count = 0;
    this.repeated = null;       // the output line that is repeating
    this.repeats = 0;
    this.fold = null;           // the open fold: { button, body, count }
    this.last_output_line = "";
  }

  // Appends text, of class_name ("typed" for a typed line) if given.
  add(text, class_name) {
    if (text === "") return;
    this.pending.push([text, class_name]);
    if (!this.scheduled) {
      this.scheduled = true;
      // A frame, or a moment where frames are not drawn (a hidden page).
      const go = () => { if (this.scheduled) this.flush(); };
      requestAnimationFrame(go);
      setTimeout(go, 100);
    }
  }

  // Puts every pending append on the page now.
  flush() {
    this.scheduled = false;
    if (this.pending.length === 0) {
      this.after_flush();
      return;
    }
    const s = this.scroller;
    const at_bottom = s.scrollHeight - s.scrollTop - s.clientHeight < 40;
    const pending = this.pending;
    this.pending = [];
    for (const [text, class_name] of pending) this.append(text, class_name);
    if (this.fold !== null) this.label_fold();
    if (at_bottom) s.scrollTop = s.scrollHeight;
    this.after_flush();
  }

  append(text, class_name) {
    let start = 0;
    for (;;) {
      const end = text.indexOf("\n", start);
      if (end < 0) break;
      this.add_to_partial(text.slice(start, end + 1), class_name);
      this.complete_line();
      start = end + 1;
    }
    if (start < text.length) this.add_to_partial(text.slice(start), class_name);
  }

  add_to_partial(text, class_name) {
    if (class_name === undefined) {
      this.partial.append(text);
    } else {
      const span = document.createElement("span");
      span.className = class_name;
      span.textContent = text;
      this.partial.append(span);
      this.partial_typed = true;
    }
    this.partial_text += text;
  }

  // The unfinished line has been finished: it moves into a block, or into
  // the fold of a repeating line.
  complete_line() {
    const line = this.partial_text;
    let into;
    if (this.partial_typed) {
      this.close_fold();
      this.repeated = null;
      into = this.shown_block();
    } else if (line === "\n") {
      into = this.fold !== null ? this.fold.body : this.shown_block();
    } else {
      this.last_output_line = line.slice(0, -1);
      if (line === this.repeated) {
        this.repeats += 1;
      } else {
        this.close_fold();
        this.repeated = line;
        this.repeats = 1;
      }
      if (this.repeats > shown_repeats) {
        if (this.fold === null) this.open_fold();
        this.fold.count += 1;
        into = this.fold.body;
      } else {
        into = this.shown_block();
      }
    }
    const nodes = this.partial.childNodes;
    if (nodes.length === 1 && nodes[0].nodeType === Node.TEXT_NODE) {
      into.append(nodes[0]);
    } else {
      const moved = document.createDocumentFragment();
      while (this.partial.firstChild) moved.append(this.partial.firstChild);
      into.append(moved);
    }
    this.partial_text = "";
    this.partial_typed = false;
  }

  // The block that takes the next shown line.
  shown_block() {
    if (this.block === null || this.block_count >= block_lines) {
      this.block = document.createElement("div");
      this.block.className = "block";
      this.root.insertBefore(this.block, this.partial.parentNode);
      this.block_count = 0;
    }
    this.block_count += 1;
    return this.block;
  }

  open_fold() {
    const button = document.createElement("button");
    button.type = "button";
    button.className = "fold";
    button.setAttribute("aria-expanded", "false");
    const body = document.createElement("span");
    body.className = "folded";
    button.addEventListener("click", () => {
      const open = button.getAttribute("aria-expanded") !== "true";
      button.setAttribute("aria-expanded", String(open));
      body.classList.toggle("open", open);
      this.label(button, Number(button.dataset.count), open);
    });
    const block = this.shown_block();
    block.append(button, body);
    this.fold = { button, body, count: 0 };
  }

  close_fold() {
    if (this.fold === null) return;
    this.label_fold();
    this.fold = null;
  }

  label_fold() {
    this.fold.button.dataset.count = this.fold.count;
    this.label(this.fold.button, this.fold.count,
               this.fold.button.getAttribute("aria-expanded") === "true");
  }

  // The button's words come from its style sheet (data-label), so that they
  // are no part of the transcript's text.
  label(button, count, open) {
    const lines = count === 1 ? "line" : "lines";
    const text = open
      ? `▾ hide the ${count.toLocaleString("en")} repeated ${lines}`
      : `▸ the same line ${count.toLocaleString("en")} more times (show)`;
    button.dataset.label = text;
    button.setAttribute("aria-label", text);
  }
}
