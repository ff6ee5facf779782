// The dialect for the editor: its tokens, as the interpreter's reader cuts
// them, and the indentation of its lists.
//
// A comment is a whole line whose first character is ";" (elsewhere ";" is
// part of a name).  The delimiters are "(", ")", "." and "'"; a number is
// digits, or "-" and digits; every other run of characters up to white
// space or a delimiter is a name.  The special forms and the built-in
// functions are highlighted apart from other names, and the name that a
// setq binds as a definition.
//
// Inside a list, a line is indented under the list's first argument when
// that is on the operator's line; the bodies of lambda and macro, and
// lists that begin with a list, by two; anything else by one.
//
// The reader takes one expression from a line and drops the rest of it, so
// the text after an expression that ends on its line (as the examples'
// comments on what each line prints) is shown as a comment.

import { StreamLanguage, HighlightStyle } from "@codemirror/language";
import { tags } from "@lezer/highlight";

const special_forms = new Set(["quote", "lambda", "macro", "setq", "cond"]);
const built_ins = new Set(["car", "cdr", "cons", "eq", "+", "-", "*", "/", "=", ">",
  "assoc", "acons", "list", "eval"]);
const atoms = new Set(["t", "nil"]);
const body_forms = new Set(["lambda", "macro"]);

const white = /\s/;
const ends_name = /[\s().']/;

function copy_frame(f) {
  return { column: f.column, operator: f.operator, argument: f.argument,
           items: f.items, line: f.line };
}

export const lisp_language = StreamLanguage.define({
  name: "lisp",

  startState() {
    // One frame for each list open: the column of its "(", its operator's
    // name, the column of its first argument if on the operator's line,
    // how many items it holds so far and the line it began on.
    return { frames: [], line: 0, after_setq: false, done: false };
  },

  copyState(state) {
    return { frames: state.frames.map(copy_frame), line: state.line,
             after_setq: state.after_setq, done: state.done };
  },

  blankLine(state) {
    state.line += 1;
  },

  token(stream, state) {
    if (stream.sol()) {
      state.line += 1;
      state.done = false;
      if (stream.peek() === ";") {
        stream.skipToEnd();
        return "comment";
      }
      if (stream.match(/^\\f /)) {
        stream.skipToEnd();
        return "meta";
      }
    }
    if (stream.eatSpace()) return null;
    if (state.done) {
      stream.skipToEnd();
      return "comment";
    }
    const top = state.frames[state.frames.length - 1];
    const ch = stream.next();
    if (ch === "(") {
      if (top !== undefined) note_item(top, stream, state);
      state.frames.push({ column: stream.column(), operator: null, argument: null,
                          items: 0, line: state.line });
      return "bracket";
    }
    if (ch === ")") {
      if (state.frames.pop() !== undefined && state.frames.length === 0) state.done = true;
      state.after_setq = false;
      return "bracket";
    }
    if (ch === "'") return "meta";
    if (ch === ".") {
      if (top !== undefined) top.items += 1;
      return "punctuation";
    }
    let text = ch;
    while (!stream.eol() && !ends_name.test(stream.peek())) text += stream.next();
    if (top !== undefined) {
      if (top.items === 0) top.operator = text;
      note_item(top, stream, state);
    } else {
      state.done = true;
    }
    if (/^-?[0-9]/.test(text)) {
      // A number ends at its first character that is no digit; the rest
      // of the run is a name of its own.
      const digits = /^-?[0-9]+/.exec(text)[0];
      stream.backUp(text.length - digits.length);
      return "number";
    }
    if (state.after_setq) {
      state.after_setq = false;
      return "def";
    }
    if (text === "setq" && top !== undefined && top.items === 1) state.after_setq = true;
    if (special_forms.has(text)) return "keyword";
    if (built_ins.has(text)) return "builtin";
    if (atoms.has(text)) return "atom";
    return "variable";
  },

  indent(state, text_after, context) {
    const top = state.frames[state.frames.length - 1];
    if (top === undefined) return 0;
    if (top.items === 0) return top.column + 1;
    if (top.operator === null || body_forms.has(top.operator)) {
      return top.column + context.unit;
    }
    if (top.argument !== null) return top.argument;
    return top.column + 1;
  },

  languageData: {
    commentTokens: { line: ";" },
  },
});

// An item of the list in frame begins at the stream's current token: the
// first argument on the operator's line gives the column to align under.
function note_item(frame, stream, state) {
  frame.items += 1;
  if (frame.items === 2 && frame.line === state.line) frame.argument = stream.column();
}

// The classes the editor's tokens take, styled in playground.css for the
// light and the dark scheme alike.
export const lisp_highlight = HighlightStyle.define([
  { tag: tags.comment, class: "lisp-comment" },
  { tag: tags.keyword, class: "lisp-keyword" },
  { tag: tags.standard(tags.variableName), class: "lisp-builtin" },
  { tag: tags.definition(tags.variableName), class: "lisp-definition" },
  { tag: tags.atom, class: "lisp-atom" },
  { tag: tags.number, class: "lisp-number" },
  { tag: tags.meta, class: "lisp-quote" },
  { tag: [tags.bracket, tags.paren, tags.squareBracket], class: "lisp-paren" },
  { tag: tags.punctuation, class: "lisp-dot" },
]);
