// The playground's recorder of evaluation events (eval/events.h), for its
// stepper (site/src/stepper.js): while the page has it on, every event of
// the evaluation goes into a fixed buffer of records, which the page reads
// once the evaluation is over and plays back step by step.  A record holds
// words of the store, read afterwards through store_view.cpp.  Past the
// buffer's end events are counted, not kept, and the evaluation goes on to
// its value, which the console prints (top_values.cpp notes it).  Each
// outermost form entered also notes where the reader found it
// (reader/place.h): the console line, or the load file and its line.  On
// request each event is also written as its line of text (event_text.h),
// for the tests that compare the events of this build with those of the
// native one.

#include <emscripten.h>

#include <cstdint>
#include <string>

#include "event_text.h"
#include "eval/events.h"
#include "eval/lookup.h"
#include "memory/store.h"
#include "reader/place.h"

namespace {

// The steps kept of one evaluation; the page says so.
constexpr int step_limit = 100000;
// The text kept of one evaluation's events, a guarded end for the tests.
constexpr std::size_t text_limit = std::size_t{1} << 20;

// One event, as the page reads it: nine 32-bit numbers.
struct record {
  std::int32_t kind;
  std::int32_t depth;
  std::uint32_t form;
  std::uint32_t value;
  std::uint32_t symbol;
  std::int32_t index;
  std::int32_t pairs;    // in use after the event
  std::int32_t symbols;  // in use after the event
  std::uint32_t global;  // the global environment after the event
};
static_assert(sizeof(record) == 36);

// Where an outermost form came from, as the page reads it: three 32-bit
// numbers, the step that entered it, its line, and its file's index in
// file_names (-1 for the console).
struct place_record {
  std::int32_t step;
  std::int32_t line;
  std::int32_t file;
};
static_assert(sizeof(place_record) == 12);

// One more than the limit: an error raised past it is kept at the end, so
// that the last step shown says how the evaluation ended.
record records[step_limit + 1];
int recorded = 0;
int not_kept = 0;
bool text_wanted = false;
bool text_cut = false;
std::string text;
place_record places[step_limit];
int placed = 0;
// The load files' names the places name, each once; few in one evaluation.
constexpr std::size_t names_limit = 64;
std::string file_names[names_limit];
std::size_t named = 0;

// The index of name in file_names, added when new; -1 when they are full.
std::int32_t name_index(const char* name) {
  for (std::size_t i = 0; i < named; ++i) {
    if (file_names[i] == name) return static_cast<std::int32_t>(i);
  }
  if (named == names_limit) return -1;
  file_names[named] = name;
  return static_cast<std::int32_t>(named++);
}

// Notes where the outermost form entered at step came from.
void note_place(int step) {
  const lisp::source_place where = lisp::expression_place();
  if (where.line <= 0) return;
  std::int32_t file = -1;
  if (where.file != nullptr) {
    file = name_index(where.file);
    if (file < 0) return;  // a place unknown rather than a wrong one
  }
  places[placed++] = place_record{step, where.line, file};
}

void listen(const lisp::eval_event& event) {
  if (recorded < step_limit ||
      (recorded == step_limit && event.kind == lisp::eval_event_kind::error_raised)) {
    records[recorded++] = record{
        static_cast<std::int32_t>(event.kind), event.depth,
        static_cast<std::uint32_t>(event.form), static_cast<std::uint32_t>(event.value),
        static_cast<std::uint32_t>(event.symbol), event.index, lisp::cons_pt,
        lisp::symbol_pt, static_cast<std::uint32_t>(lisp::top_env)};
    if (event.kind == lisp::eval_event_kind::form_entered && event.depth == 1) {
      note_place(recorded - 1);
    }
  } else {
    ++not_kept;
  }
  if (text_wanted && !text_cut) {
    if (text.size() < text_limit) {
      lisp::append_event_text(event, text);
    } else {
      text_cut = true;
      text += "(no more)\n";
    }
  }
}

void forget() {
  recorded = 0;
  not_kept = 0;
  text_cut = false;
  text.clear();
  placed = 0;
  named = 0;
}

}  // namespace

extern "C" {

// Starts recording the events from the next evaluation on, forgetting those
// recorded before; with_text: each also as its line of text.
EMSCRIPTEN_KEEPALIVE void lisp_events_start(int with_text) {
  forget();
  text_wanted = with_text != 0;
  lisp::eval_events = listen;
}


// Stops recording; what was recorded stays until the next start.
EMSCRIPTEN_KEEPALIVE void lisp_events_stop() { lisp::eval_events = nullptr; }

// The records kept, step_limit at most and an error after them, and where
// they are in memory.
EMSCRIPTEN_KEEPALIVE int lisp_events_kept() { return recorded; }
EMSCRIPTEN_KEEPALIVE const record* lisp_events_records() { return records; }

// The events that came after the buffer was full.
EMSCRIPTEN_KEEPALIVE int lisp_events_not_kept() { return not_kept; }

// The places of the outermost forms entered, in the order of their steps,
// and where they are in memory; the name of a place's file by its index.
EMSCRIPTEN_KEEPALIVE int lisp_events_places() { return placed; }
EMSCRIPTEN_KEEPALIVE const place_record* lisp_events_place_records() { return places; }
EMSCRIPTEN_KEEPALIVE const char* lisp_events_file_name(int index) {
  return index >= 0 && static_cast<std::size_t>(index) < named
             ? file_names[index].c_str() : "";
}

// The most steps one recording keeps.
EMSCRIPTEN_KEEPALIVE int lisp_events_limit() { return step_limit; }

// The lines of the events recorded with text, ended by a NUL.
EMSCRIPTEN_KEEPALIVE const char* lisp_events_text() { return text.c_str(); }

}  // extern "C"
