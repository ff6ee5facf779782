// The interpreter's module (lisp.js and lisp.wasm): compiled once, and
// instantiated afresh for each session, as each run of the program is a
// fresh process.  A new session needs no network.

// Opened from disk, the page cannot fetch the module: browsers refuse
// file: addresses to scripts.
export const opened_from_disk = location.protocol === "file:";

let compiled = null;

// The compiled module.  A server that does not label the file as
// WebAssembly still serves it: it is then compiled from its bytes.
function compile() {
  if (compiled === null) {
    compiled = fetch("lisp.wasm").then((response) => {
      if (!response.ok) throw new Error(`lisp.wasm: ${response.status}`);
      return WebAssembly.compileStreaming(response.clone())
        .catch(() => response.arrayBuffer().then((b) => WebAssembly.compile(b)));
    });
  }
  return compiled;
}

// A call made inside a C++ try block goes through one of emscripten's
// invoke_ functions, which puts the module's stack pointer back where it
// was at the call when the block catches an exception.  A call that
// Asyncify suspended is made again when the interpreter is resumed, while
// the stack pointer stands where the interpreter was suspended: the catch
// would leave it there, and every error after a pause of the interpreter
// would take stack for good.  These invoke_ functions do as emscripten's
// own, but keep the stack pointer of each suspended call for its resumption.
function keep_stack_across_suspensions(env, exports) {
  const unwinding = 1;
  const rewinding = 2;
  const suspended = [];  // stack pointers of suspended calls, innermost first
  for (const name of Object.keys(env)) {
    if (!name.startsWith("invoke_")) continue;
    const signature = name.slice("invoke_".length);
    env[name] = (index, ...args) => {
      const x = exports();
      const sp = x.asyncify_get_state() === rewinding ? suspended.pop()
                                                      : x.stackSave();
      try {
        const result = x["dynCall_" + signature](index, ...args);
        if (x.asyncify_get_state() === unwinding) suspended.push(sp);
        return result;
      } catch (e) {
        x.stackRestore(sp);
        if (e !== e + 0) throw e;  // a C++ exception is a number
        x.setThrew(1, 0);
        return undefined;
      }
    };
  }
}

// Starts one instance of the interpreter for session, which receives its
// calls (web/platform.js) and its standard output byte by byte.  Returns
// the instance's handle at once: its file system (fs) and its exported
// functions (exports) are there once ready() has resolved.
export function instantiate(session) {
  const handle = { fs: null, exports: null, ready: null };
  const config = {
    session,
    instantiateWasm(imports, receive) {
      keep_stack_across_suspensions(imports.env, () => handle.exports);
      compile().then((module) => WebAssembly.instantiate(module, imports))
        .then((instance) => {
          handle.exports = instance.exports;
          receive(instance);
        }).catch((error) => session.failed(error));
      return {};
    },
    preRun: [() => { handle.fs = config.FS; }],
    stdin: () => null,
    stdout: (byte) => session.write(byte),
    stderr: () => {},
    print: () => {},
    printErr: () => {},
  };
  handle.ready = compile().then(() => create_lisp(config)).then(() => {
    handle.fs = config.FS;
    return handle;
  });
  return handle;
}
