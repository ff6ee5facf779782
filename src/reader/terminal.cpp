#include "reader/terminal.h"

#include <histedit.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "base/interrupt.h"
#include "base/limits.h"

namespace lisp {

namespace {

EditLine* editor = nullptr;
History* recall = nullptr;
const char* shown_prompt = "";

// Set by the Ctrl-C key while a line is being typed: the line that the
// editor returns is then dropped.
bool line_cancelled = false;

// The part of the last edited line not yet handed out, or null.  It points
// into the editor's own buffer, which stays as it is until the next edit.
const char* pending = nullptr;

char* editor_prompt(EditLine*) { return const_cast<char*>(shown_prompt); }

// The Ctrl-C key: leaves the line on the screen as typed, ends it as Enter
// would, and marks it to be dropped.
unsigned char cancel_line(EditLine* el, int) {
  line_cancelled = true;
  const LineInfo* line = el_line(el);
  el_cursor(el, static_cast<int>(line->lastchar - line->cursor));
  el_push(el, "\n");
  return CC_NORM;
}

bool start_editor() {
  // The editor decodes what is typed by the person's character set.  The
  // reader itself classifies characters without the locale.
  std::setlocale(LC_CTYPE, "");
  // Errors of the editor, if any, go to standard output like everything else.
  editor = el_init("lisp", stdin, stdout, stdout);
  recall = history_init();
  if (editor == nullptr || recall == nullptr) return false;
  HistEvent event;
  history(recall, &event, H_SETSIZE, terminal_history_size);
  history(recall, &event, H_SETUNIQUE, 1);
  el_set(editor, EL_EDITOR, "emacs");
  el_set(editor, EL_PROMPT, editor_prompt);
  el_set(editor, EL_HIST, history, recall);
  // Resizing and suspending are handled while a line is edited.
  el_set(editor, EL_SIGNAL, 1);
  // While a line is edited Ctrl-C is a key, not a signal.
  el_set(editor, EL_SETTY, "-d", "-intr", static_cast<char*>(nullptr));
  el_set(editor, EL_ADDFN, "lisp-cancel-line", "Discard the line being typed",
         cancel_line);
  el_set(editor, EL_BIND, "^C", "lisp-cancel-line",
         static_cast<char*>(nullptr));
  catch_interrupts();
  return true;
}

// Copies the next piece of the pending line into buffer, as fgets would
// take it from a longer line.
void hand_out_piece(char* buffer, int size) {
  std::size_t n = std::strcspn(pending, "\n");
  if (pending[n] == '\n') ++n;
  n = std::min(n, static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, pending, n);
  buffer[n] = 0;
  pending = pending[n] == 0 ? nullptr : pending + n;
}

}  // namespace

bool console_is_terminal() {
  static const bool terminal =
      isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && start_editor();
  return terminal;
}

bool read_edited_line(const char* prompt, char* buffer, int size) {
  if (pending != nullptr) {
    std::fputs(prompt, stdout);
    std::fflush(stdout);
  } else {
    shown_prompt = prompt;
    std::fflush(stdout);  // results written so far show before the prompt
    for (;;) {
      line_cancelled = false;
      int count = 0;
      const char* line = el_gets(editor, &count);
      if (line == nullptr || count <= 0) {
        std::fputs("\n", stdout);  // what follows the program starts a line
        return false;
      }
      if (!line_cancelled) {
        pending = line;
        break;
      }
    }
    // A Ctrl-C that came as a signal while the person typed is not for the
    // evaluation that follows.
    clear_interrupt();
    if (pending[0] != '\n') {
      HistEvent event;
      history(recall, &event, H_ENTER, pending);
    }
  }
  hand_out_piece(buffer, size);
  return true;
}

}  // namespace lisp
