// A recorded evaluation, as the stepper plays it back: the events the
// module recorded (web/host/event_recorder.cpp), one step each, and the
// state of the evaluation after each step, computed once, as it is read,
// so that any step is shown at once, wherever it lies.
//
// The state after a step is the evaluations in progress (the forms, the
// innermost last), the calls in progress (each its form, its operator's
// value and the argument values so far, by position: arguments may be
// evaluated last first) and the local bindings made by the
// calls in progress, innermost first.  Each is an immutable linked list
// whose nodes are shared between steps: a step makes at most one new node,
// so a run of 100,000 steps keeps 100,000 small nodes, and a step's state
// is three references.

// The kinds of events, in the order of eval/events.h.
export const kinds = ["form_entered", "operator_value", "argument_value", "binding_made",
  "clause_chosen", "macro_expanded", "closure_made", "value_returned", "error_raised"];
export const kind = Object.fromEntries(kinds.map((k, i) => [k, i]));

const fields = 9;  // the 32-bit numbers of one record

// Drops the nodes of list whose depth is at least depth.
function drop_from(list, depth) {
  while (list !== null && list.depth >= depth) list = list.next;
  return list;
}

// Drops the nodes of list whose depth is more than depth.
function drop_above(list, depth) {
  while (list !== null && list.depth > depth) list = list.next;
  return list;
}

export class trace {
  // exports: the module's; the records are copied out of its memory.
  constructor(exports) {
    const kept = exports.lisp_events_kept();
    const at = exports.lisp_events_records();
    this.not_kept = exports.lisp_events_not_kept();
    this.limit = exports.lisp_events_limit();
    this.length = kept;
    this.data = new Uint32Array(exports.memory.buffer, at, kept * fields).slice();
    // Where each outermost form came from: { step, line, file } in the
    // order of the steps, file null for the console.
    this.places = [];
    if (typeof exports.lisp_events_places === "function") {
      const n = exports.lisp_events_places();
      const p = new Int32Array(exports.memory.buffer, exports.lisp_events_place_records(), n * 3);
      const names = new Map();
      const name = (k) => {
        if (!names.has(k)) {
          const bytes = new Uint8Array(exports.memory.buffer, exports.lisp_events_file_name(k));
          names.set(k, new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0))));
        }
        return names.get(k);
      };
      for (let k = 0; k < n; k += 1) {
        this.places.push({ step: p[3 * k], line: p[3 * k + 1], file: p[3 * k + 2] < 0 ? null : name(p[3 * k + 2]) });
      }
    }
    this.forms = new Array(kept);     // the evaluations in progress
    this.frames = new Array(kept);    // the calls in progress
    this.bindings = new Array(kept);  // the local bindings visible
    this.build();
  }

  // The place of the outermost form step i is part of, or null.
  place_at(i) {
    let low = 0;
    let high = this.places.length - 1;
    let found = null;
    while (low <= high) {
      const mid = (low + high) >> 1;
      if (this.places[mid].step <= i) {
        found = this.places[mid];
        low = mid + 1;
      } else {
        high = mid - 1;
      }
    }
    return found;
  }

  kind(i) { return this.data[i * fields]; }
  depth(i) { return this.data[i * fields + 1] | 0; }
  form(i) { return this.data[i * fields + 2]; }
  value(i) { return this.data[i * fields + 3]; }
  symbol(i) { return this.data[i * fields + 4]; }
  index(i) { return this.data[i * fields + 5] | 0; }
  pairs(i) { return this.data[i * fields + 6] | 0; }
  symbols(i) { return this.data[i * fields + 7] | 0; }
  global(i) { return this.data[i * fields + 8]; }

  build() {
    let forms = null;
    let frames = null;
    let bindings = null;
    let global = this.length > 0 ? this.global(0) : 0;
    for (let i = 0; i < this.length; i += 1) {
      const k = this.kind(i);
      const d = this.depth(i);
      switch (k) {
        case kind.form_entered:
          forms = { depth: d, form: this.form(i), next: drop_from(forms, d) };
          frames = drop_from(frames, d);
          bindings = drop_above(bindings, d);
          break;
        case kind.operator_value:
          frames = { depth: d, form: this.form(i), operator: this.value(i), args: [],
                     next: drop_from(frames, d) };
          break;
        case kind.argument_value: {
          // The call whose argument it is: the innermost at this depth or
          // outside it.
          let inner = frames;
          const skipped = [];
          while (inner !== null && inner.depth > d) {
            skipped.push(inner);
            inner = inner.next;
          }
          if (inner !== null && skipped.length === 0) {
            const args = inner.args.slice();  // by position: the last may come first
            args[this.index(i)] = this.value(i);
            frames = { ...inner, args };
          }
          break;
        }
        case kind.binding_made:
          // A binding that the global environment took is shown there.
          if (this.global(i) === global) {
            bindings = { depth: d, symbol: this.symbol(i), value: this.value(i), next: bindings };
          }
          break;
        case kind.value_returned:
          forms = drop_from(forms, d);
          frames = drop_from(frames, d);
          bindings = drop_from(bindings, d);
          break;
        default:
          break;
      }
      global = this.global(i);
      this.forms[i] = forms;
      this.frames[i] = frames;
      this.bindings[i] = bindings;
    }
  }

  // The form of step i: the one the event names, or for a binding the
  // form of the evaluation in progress.
  form_of(i) {
    if (this.kind(i) === kind.binding_made) {
      const f = this.forms[i];
      return f === null ? null : f.form;
    }
    return this.form(i);
  }

  // Whether step i gave a value.
  gives_value(i) {
    const k = this.kind(i);
    return k !== kind.form_entered && k !== kind.error_raised;
  }

  // The calls in progress after step i, outermost first.
  frames_at(i) {
    const list = [];
    for (let f = this.frames[i]; f !== null; f = f.next) list.push(f);
    return list.reverse();
  }

  // The local bindings visible after step i, innermost first.
  bindings_at(i) {
    const list = [];
    for (let b = this.bindings[i]; b !== null; b = b.next) list.push(b);
    return list;
  }

}
