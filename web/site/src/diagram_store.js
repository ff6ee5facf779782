// The interpreter's store as the page reads it, through the module's
// exports (web/host/store_view.cpp): what a word is, the elements of a pair
// by its store index, and the printed form of a value.  Words are the
// module's 32-bit cells, kept in the page as unsigned numbers.

const decoder = new TextDecoder();

export const word_class = { nil: 0, number: 1, symbol: 2, pair: 3, other: 4 };

export class store_view {
  constructor(exports) {
    this.x = exports;
    this.printed_cache = new Map();
    this.pictures = new Map();  // word -> its picture (diagram.js)
  }

  // Whether the module can be read this way (a module built without the
  // store's exports cannot).
  static readable(exports) {
    return exports !== null && typeof exports.lisp_word_class === "function";
  }

  class_of(word) { return this.x.lisp_word_class(word); }
  pair_index(word) { return this.x.lisp_word_pair(word); }
  first(index) { return this.x.lisp_pair_first(index) >>> 0; }
  rest(index) { return this.x.lisp_pair_rest(index) >>> 0; }
  pair_word(index) { return this.x.lisp_pair_word(index) >>> 0; }

  string_at(at) {
    const heap = new Uint8Array(this.x.memory.buffer);
    return decoder.decode(heap.subarray(at, heap.indexOf(0, at)));
  }

  // The text of a word that is no pair: a number, a name or "nil".
  atom_text(word) { return this.string_at(this.x.lisp_word_text(word)); }

  // The printed form of a value, as the console prints it, read once per
  // word: the store does not change while the page shows one recording.
  printed(word) {
    let text = this.printed_cache.get(word);
    if (text === undefined) {
      text = this.string_at(this.x.lisp_word_printed(word));
      this.printed_cache.set(word, text);
    }
    return text;
  }

  // Printed forms and pictures made before an evaluation may be out of
  // date after it.
  forget_made() {
    this.printed_cache.clear();
    this.pictures.clear();
  }

  // The global environment now.
  global_environment() { return this.x.lisp_global_environment() >>> 0; }
}
