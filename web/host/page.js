// The page's side of web/host/host.cpp, linked into the module.  Each call
// goes to the session object that the page hands the module as
// Module.session (see site/src/console.js); the calls that wait suspend the
// interpreter through Asyncify until the session calls back.  After the
// session's end the module's run returns, and the module does nothing more.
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
});
