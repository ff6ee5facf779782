// How deep the playground nests, browser by browser.
//
// The module's stack guard stops nesting by a budget of the module's own
// stack (web/host/host.cpp), while what runs out first is the browser's
// stack for WebAssembly, which the page cannot see or enlarge: about 1 MiB
// in Chromium, more in Firefox.  The budget for each engine is a quarter
// short of the smallest figure measured for it (web/CMakeLists.txt); an
// engine not measured gets the one built in, Chromium's.
//
// The depths are those of a call nested in an argument of a built-in,
// (setq down (lambda () (cond ((setq d (+ d 1)) (+ 1 (down)))))), the
// commonest deep recursion, as measured in each (tests/web/web_test.mjs
// prints them).  man/lisp.1 gives the same figures.
const engines = {
  firefox: { budget: 160 << 10, name: "Firefox", calls: 5100 },
  chromium: { budget: 0, name: "this browser", calls: 2000 },
};
const terminal_calls = 200000;

function engine() {
  return /\bFirefox\//.test(navigator.userAgent) ? engines.firefox : engines.chromium;
}

// The budget to hand the module, in bytes, or 0 for its own.
export function stack_budget() {
  return engine().budget;
}

// What the note beside the console says after "Stack overflow".
export function overflow_words() {
  const e = engine();
  return `${e.name === "Firefox" ? "Firefox" : "A browser"} nests far less deeply than a ` +
    `terminal: about ${e.calls.toLocaleString("en")} calls here, about ` +
    `${terminal_calls.toLocaleString("en")} at a terminal. A recursion that goes deeper ` +
    "than that ends with Stack overflow here, even if it would end at a terminal.";
}
