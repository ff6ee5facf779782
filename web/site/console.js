// The playground's console: a terminal for the interpreter in lisp.js.
//
// Each session is a fresh instance of the module, as each run of the
// program is a fresh process; Reset drops the current one and starts
// another.  The module is compiled once, so a new session needs no network.
// The interpreter asks its session for console lines, lets it run now and
// then during an evaluation, and tells it when it has ended
// (web/platform.js); what it writes to standard output comes byte by byte.
//
// The transcript shows what a terminal would: the interpreter's output, and
// each typed line after the prompt that read it.  Lines typed while the
// interpreter is busy wait, and show when it reads them.
"use strict";

(() => {
  const view = document.getElementById("console");
  const transcript = document.getElementById("transcript");
  const line = document.getElementById("line");
  const stop_button = document.getElementById("stop");
  const reset_button = document.getElementById("reset");
  const status = document.getElementById("status");
  const example_list = document.getElementById("examples");

  const history_size = 1000;  // lines kept for recall, as at a terminal
  const encoder = new TextEncoder();

  // The module, compiled once for every session.  A server that does not
  // label the file as WebAssembly still serves it: it is then compiled
  // from its bytes.
  const compiled = fetch("lisp.wasm").then((response) => {
    if (!response.ok) throw new Error(`lisp.wasm: ${response.status}`);
    return WebAssembly.compileStreaming(response.clone())
      .catch(() => response.arrayBuffer().then((b) => WebAssembly.compile(b)));
  });

  function scroll_down() {
    view.scrollTop = view.scrollHeight;
  }

  function show(text, class_name) {
    if (text === "") return;
    if (class_name === undefined) {
      transcript.append(text);
    } else {
      const span = document.createElement("span");
      span.className = class_name;
      span.textContent = text;
      transcript.append(span);
    }
    scroll_down();
  }

  function show_status(text, ended) {
    status.textContent = text;
    status.classList.toggle("ended", ended === true);
  }

  // What the session is doing, for the page's look and for tools that
  // drive it: loading, reading (waiting for a line), running or ended.
  // The console's data-read counts the lines the session has read.
  function set_state(state) {
    view.dataset.state = state;
    stop_button.disabled = state !== "running";
  }

  // One run of the interpreter.
  class session {
    constructor() {
      this.alive = true;      // false once Reset has dropped it
      this.ended = false;     // the interpreter has ended it
      this.typed = [];        // lines typed and not yet read; null: end of input
      this.rest = null;       // the bytes of the current line not yet read
      this.reader = null;     // the interpreter's wait for a line
      this.stop_requested = false;
      this.output = [];       // bytes written and not yet shown
      this.decoder = new TextDecoder();
      this.channel = new MessageChannel();
      this.channel.port1.onmessage = () => this.resume();
      this.paused = null;
    }

    // Standard output, one byte at a time.
    write(byte) {
      this.output.push(byte);
    }

    show_output() {
      if (!this.alive || this.output.length === 0) return;
      const bytes = new Uint8Array(this.output);
      this.output = [];
      show(this.decoder.decode(bytes, { stream: true }));
    }

    // The interpreter waits for the next piece of a console line.
    read_line(size, deliver) {
      if (!this.alive) return;  // a dropped session waits for good
      this.show_output();
      if (performance.getEntriesByName("first-prompt").length === 0) {
        performance.mark("first-prompt");  // how long the page takes to start
      }
      if (this.rest !== null) {
        deliver(this.take_piece(size));  // the rest of a long line
        return;
      }
      this.reader = { size, deliver };
      set_state("reading");
      show_status("");
      this.serve_typed();
    }

    serve_typed() {
      if (this.reader === null || this.typed.length === 0) return;
      const text = this.typed.shift();
      const reader = this.reader;
      this.reader = null;
      if (text === null) {
        this.wake(() => reader.deliver(null));
        return;
      }
      show(text + "\n", "typed");
      view.dataset.read = Number(view.dataset.read) + 1;
      this.rest = encoder.encode(text + "\n");
      this.stop_requested = false;
      set_state("running");
      show_status("Running…");
      this.wake(() => reader.deliver(this.take_piece(reader.size)));
    }

    // The next piece of the current line, as fgets would take it.
    take_piece(size) {
      const piece = this.rest.subarray(0, size);
      this.rest = this.rest.length > size ? this.rest.subarray(size) : null;
      return piece;
    }

    // A line typed in the console (null: the end of input).
    type(text) {
      if (this.ended) return;
      this.typed.push(text);
      this.serve_typed();
    }

    // Stop, or Ctrl-C: stops the evaluation or load and drops the lines
    // typed ahead of it, as a terminal does; at the prompt, abandons the
    // expression being read, and the line being typed stays in the
    // transcript as typed.
    interrupt() {
      if (this.ended) return;
      if (this.reader !== null) {
        show(line.value + "\n", "typed");
        line.value = "";
        const reader = this.reader;
        this.reader = null;
        this.wake(() => reader.deliver(undefined));
      } else {
        this.typed = [];
        this.stop_requested = true;
      }
    }

    // The interpreter lets the page run; it goes on from a task of its own,
    // after whatever input and drawing is due.
    pause(resume) {
      this.show_output();
      this.paused = resume;
      this.channel.port2.postMessage(0);
    }

    resume() {
      if (!this.alive) return;
      const resume = this.paused;
      const stop = this.stop_requested;
      this.paused = null;
      this.stop_requested = false;
      this.wake(() => resume(stop));
    }

    // Lets the interpreter go on.  Should it fail in the browser's hands
    // (if the browser's stack ran out, say), the session cannot go on.
    wake(go_on) {
      try {
        go_on();
      } catch (error) {
        this.finish(`The session stopped: ${error}.`);
      }
    }

    end(exit_status) {
      this.finish(`The session has ended, with exit status ${exit_status}.`);
    }

    finish(message) {
      if (!this.alive || this.ended) return;
      this.show_output();
      show(this.decoder.decode());  // the end of an unfinished character
      this.ended = true;
      line.disabled = true;
      set_state("ended");
      show_status(message + " Reset starts a new one.", true);
      reset_button.focus();
    }

    drop() {
      this.alive = false;
      this.channel.port1.close();
    }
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

  let current = null;

  function start_session() {
    if (current !== null) current.drop();
    const s = new session();
    current = s;
    transcript.textContent = "";
    view.dataset.read = 0;
    line.value = "";
    line.disabled = false;
    set_state("loading");
    show_status("Loading…");
    line.focus();
    compiled.then((module) => s.alive && create_lisp({
      session: s,
      instantiateWasm(imports, receive) {
        let exports = null;
        keep_stack_across_suspensions(imports.env, () => exports);
        WebAssembly.instantiate(module, imports).then((instance) => {
          exports = instance.exports;
          receive(instance, module);
        });
        return {};
      },
      stdin: () => null,
      stdout: (byte) => s.write(byte),
      stderr: () => {},
      print: () => {},
      printErr: () => {},
    })).then((instance) => {
      if (instance && example_list.childElementCount === 0) list_examples(instance.FS);
    }).catch((error) => {
      show_status(`The interpreter could not be loaded: ${error}`, true);
    });
  }

  // The examples, from the module's own files: a button for each, which
  // types the line that loads it.
  function list_examples(fs) {
    const names = fs.readdir("/").filter((n) => n.endsWith(".lisp")).sort();
    for (const file of names) {
      const name = file.slice(0, -".lisp".length);
      const first_line = fs.readFile("/" + file, { encoding: "utf8" }).split("\n")[0];
      const item = document.createElement("li");
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = name;
      button.dataset.example = name;
      button.addEventListener("click", () => {
        submit("\\f " + name);
        line.focus();
      });
      item.append(button, " ", first_line.replace(/^;\s*/, ""));
      example_list.append(item);
    }
  }

  // Recall of earlier lines with the arrows; the line being typed is kept
  // while earlier ones are shown.
  const history = [];
  let history_pos = 0;
  let draft = "";

  function remember(text) {
    if (text !== "" && history[history.length - 1] !== text) {
      history.push(text);
      if (history.length > history_size) history.shift();
    }
    history_pos = history.length;
  }

  function recall(step) {
    const pos = history_pos + step;
    if (pos < 0 || pos > history.length) return;
    if (history_pos === history.length) draft = line.value;
    history_pos = pos;
    line.value = pos === history.length ? draft : history[pos];
    line.setSelectionRange(line.value.length, line.value.length);
  }

  function submit(text) {
    remember(text);
    current.type(text);
  }

  line.addEventListener("keydown", (event) => {
    if (event.isComposing) return;  // the keys of an input method
    const plain = !event.altKey && !event.metaKey && !event.shiftKey;
    if (event.key === "Enter" && plain && !event.ctrlKey) {
      const text = line.value;
      line.value = "";
      draft = "";
      submit(text);
    } else if (event.key === "ArrowUp" && plain && !event.ctrlKey) {
      recall(-1);
    } else if (event.key === "ArrowDown" && plain && !event.ctrlKey) {
      recall(1);
    } else if (event.ctrlKey && plain && (event.key === "c" || event.key === "C")) {
      current.interrupt();
    } else if (event.ctrlKey && plain && (event.key === "d" || event.key === "D")) {
      // The end of input on an empty line, else the character at the cursor
      // goes, as at a terminal.
      const at = line.selectionStart;
      if (line.value === "") {
        current.type(null);
      } else if (at === line.selectionEnd) {
        line.setRangeText("", at, at + 1, "end");
      }
    } else {
      return;
    }
    event.preventDefault();
  });

  // Pasted text of several lines is typed line by line; the last one stays
  // in the input to be finished.
  line.addEventListener("paste", (event) => {
    const text = event.clipboardData.getData("text");
    if (!/[\r\n]/.test(text)) return;
    event.preventDefault();
    const start = line.selectionStart;
    const lines = (line.value.slice(0, start) + text +
                   line.value.slice(line.selectionEnd)).split(/\r\n|\r|\n/);
    line.value = lines.pop();
    for (const l of lines) submit(l);
  });

  stop_button.addEventListener("click", () => {
    current.interrupt();
    line.focus();
  });
  reset_button.addEventListener("click", start_session);
  view.addEventListener("click", () => {
    if (window.getSelection().isCollapsed && !line.disabled) line.focus();
  });

  start_session();
})();
