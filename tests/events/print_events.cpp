// The interpreter with a listener that writes every evaluation event of the
// session as its line of text (web/host/event_text.h) to the file given,
// for the playground's tests, which compare these lines with the ones the
// browser build records for the same session.  Otherwise it is the program
// itself: console input, standard output and the exit status are the same.
//
//   print_events FILE < input

#include <cstdio>
#include <string>

#include "base/host.h"
#include "event_text.h"
#include "eval/events.h"
#include "toplevel/repl.h"
#include "toplevel/session.h"

namespace {

std::FILE* events_file = nullptr;
std::string line;

void write_event(const lisp::eval_event& event) {
  line.clear();
  lisp::append_event_text(event, line);
  std::fputs(line.c_str(), events_file);
  std::fflush(events_file);  // the session ends by leaving the process
}

void run(void*) {
  lisp::init();
  lisp::eval_events = write_event;
  lisp::repl();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: print_events FILE < input\n", stderr);
    return 2;
  }
  events_file = std::fopen(argv[1], "w");
  if (events_file == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  lisp::run_on_own_stack(run, nullptr);
  return 1;
}
