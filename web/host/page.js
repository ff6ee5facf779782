// The page's side of web/host/host.cpp, linked into the module.  Each call
// goes to the session object that the page hands the module as
// Module.session (see site/src/console.js); the calls that wait suspend the
// interpreter through Asyncify until the session calls back.  After the
// session's end the module's run returns, and the module does nothing more.
//
// What the session is called with:
//   read_line(size, deliver)   waits for a piece of a console line
//   pause(resume)              lets the page run during an evaluation
//   end(status)                the session has ended
//   error_place(file, line)    optional: after an error's lines have been
//       written, where the expression whose reading or evaluation raised it
//       began
//   unfinished_load(file, line)  optional: a load file has ended inside an
//       expression, which began there; reading goes on with console lines
// In the last two, file is the load file's name as it was opened (".lisp"
// added as "\f" adds it, so "\f mywork" gives "mywork.lisp"), or null for
// the console, and line counts from 1 in that file, or through the
// session's console lines (each piece that read_line delivers ending in
// "\n" ends one; an abandoned line is none).
//
// What the page may call on the module, such as before it hands over each
// console line: the functions that web/host/host.cpp exports, among the
// instance's exports without the leading underscore (as site/src/module.js
// keeps them) or on the module object with it:
//   lisp_open_parentheses()  the parentheses open in the expression being
//       read, 0 between expressions
//   lisp_expression_open()   1 while an expression is being read and its
//       first token has begun (a load file or console line that ends now
//       ends inside it), else 0
//   lisp_expression_file(), lisp_expression_line()  where that expression
//       began, or the last one read did: the file's name as a pointer to
//       its NUL-terminated bytes in the module's memory (exports.memory),
//       0 for the console, and the line as above
//   lisp_pairs_used(), lisp_symbols_used()  the store meters' counts
mergeInto(LibraryManager.library, {
  lisp_page_read_line__deps: ['$Asyncify'],
  lisp_page_read_line: function (buffer, size) {
    return Asyncify.handleSleep((wake_up) => {
      Module.session.read_line(size - 1, (piece) => {
        if (piece === null) {
          wake_up(0);  // the end of console input
        } else if (piece === undefined) {
          wake_up(-1);  // the line was abandoned
        } else {
          HEAPU8.set(piece, buffer);
          HEAPU8[buffer + piece.length] = 0;
          wake_up(piece.length);
        }
      });
    });
  },

  lisp_page_yield__deps: ['$Asyncify'],
  lisp_page_yield: function () {
    return Asyncify.handleSleep((wake_up) => {
      Module.session.pause((stop) => wake_up(stop ? 1 : 0));
    });
  },

  lisp_page_end: function (status) {
    Module.session.end(status);
  },

  lisp_page_error_place: function (file, line) {
    // Optional, as the next: a page may leave it out.  (The module's
    // minifier knows no optional call, ?.() .)
    if (Module.session.error_place) {
      Module.session.error_place(file ? UTF8ToString(file) : null, line);
    }
  },

  lisp_page_unfinished_load: function (file, line) {
    if (Module.session.unfinished_load) {
      Module.session.unfinished_load(file ? UTF8ToString(file) : null, line);
    }
  },

  // (The build's optimizer is older than optional calls: none here.)
  lisp_page_stack_budget: function () {
    var session = Module.session;
    var budget = typeof session.stack_budget === "function" ? session.stack_budget() : 0;
    return typeof budget === "number" ? budget : 0;
  },
});
