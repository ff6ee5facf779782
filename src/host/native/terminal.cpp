#include "host/native/terminal.h"

#include <histedit.h>
#include <sys/select.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "base/interrupt.h"
#include "base/limits.h"
#include "host/native/completion.h"
#include "host/native/exit.h"
#include "host/native/history_file.h"
#include "host/native/notes.h"
#include "host/native/signals.h"
#include "host/native/wide_text.h"

namespace lisp {

namespace {

EditLine* editor = nullptr;
HistoryW* recall = nullptr;
const char* shown_prompt = "";

// Set by the Ctrl-C key while a line is being typed: the line that the
// editor returns is then abandoned.
bool line_cancelled = false;

// The last edited line, as the editor holds it until it reads the next
// one, and the next of its characters to hand out; the bytes of the
// character being handed out are in `carry`, from carry_pt on.  The line
// is handed out from there, piece by piece, so that a line the editor
// could read always reaches the reader, however little memory is left.
const wchar_t* pending = nullptr;
std::size_t pending_count = 0;
std::size_t pending_pt = 0;
char carry[most_bytes_per_wide];
std::size_t carry_count = 0;
std::size_t carry_pt = 0;

// The last line added to the history, so that a line typed again at once
// is not added twice.
std::string last_line;

char* editor_prompt(EditLine*) { return const_cast<char*>(shown_prompt); }

// While parentheses are open, the right-hand prompt says how many.
char* editor_right_prompt(EditLine*) {
  return const_cast<char*>(open_expression_prompt());
}

// ---- Signals while a line is edited ----
//
// The editor could handle these itself (EL_SIGNAL), but it changes the
// terminal's modes inside its handlers, which races with the editor's own
// work and can leave keys bound to other commands.  Here a handler only
// records the signal, and the wait for the next key, where the editor is
// at rest, acts on it.  Outside `read_edited_line` the signals keep the
// actions they had.

constexpr int editing_signals[] = {SIGWINCH, SIGTSTP, SIGCONT,
                                   SIGHUP,   SIGQUIT, SIGTERM};
struct sigaction actions_before[std::size(editing_signals)];
volatile std::sig_atomic_t arrived[NSIG];

void on_editing_signal(int signal_number) { arrived[signal_number] = 1; }

void catch_editing_signals() {
  struct sigaction action {};
  action.sa_handler = on_editing_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // the wait for input is cut short all the same
  for (std::size_t i = 0; i < std::size(editing_signals); ++i) {
    sigaction(editing_signals[i], &action, &actions_before[i]);
    // One that whoever started the program ignores stays ignored.
    if (actions_before[i].sa_handler == SIG_IGN) {
      sigaction(editing_signals[i], &actions_before[i], nullptr);
    }
  }
}

// Lets a signal that came after the editor's last wait for a key, and so
// was only recorded, take its course now, with the actions the signals
// have outside editing.
void pass_on_late_signals() {
  for (const int late : {SIGHUP, SIGQUIT, SIGTERM, SIGTSTP}) {
    if (arrived[late] != 0) {
      arrived[late] = 0;
      raise(late);
    }
  }
}

void release_editing_signals() {
  for (std::size_t i = 0; i < std::size(editing_signals); ++i) {
    sigaction(editing_signals[i], &actions_before[i], nullptr);
  }
}

// Takes the signal's own action, ending or stopping the process, even
// from the signal's handler (only async-signal-safe calls); back here
// after a stop, or when no stop comes (the process group is orphaned).
void raise_with_default_action(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  struct sigaction ours;
  sigaction(signal_number, &action, &ours);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigset_t mask;
  pthread_sigmask(SIG_UNBLOCK, &just_this, &mask);
  raise(signal_number);
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  sigaction(signal_number, &ours, nullptr);
}

void set_usual_modes();
void take_modes_as_usual();
void editing_again();

// Takes the signal's own action with the terminal in the modes it had
// before editing.
void take_default_action(int signal_number) {
  el_set(editor, EL_PREP_TERM, 0);
  set_usual_modes();
  std::fflush(stdout);
  raise_with_default_action(signal_number);
}

// Acts on the signals recorded since the last call.
void act_on_signals() {
  if (arrived[SIGWINCH] != 0) {
    arrived[SIGWINCH] = 0;
    el_resize(editor);
  }
  for (const int ending : {SIGHUP, SIGQUIT, SIGTERM}) {
    if (arrived[ending] != 0) take_default_action(ending);
  }
  if (arrived[SIGTSTP] != 0) {
    // Stopped, unless nobody could continue the process (an orphaned
    // process group); the SIGCONT that continues it comes next.
    arrived[SIGTSTP] = 0;
    take_default_action(SIGTSTP);
    take_modes_as_usual();
    editing_again();
  }
  if (arrived[SIGCONT] != 0) {
    // Whoever had the terminal meanwhile may have changed its modes: they
    // are taken as they are now, and the line is shown again.
    arrived[SIGCONT] = 0;
    take_modes_as_usual();
    el_set(editor, EL_PREP_TERM, 0);
    set_usual_modes();
    editing_again();
    el_set(editor, EL_REFRESH);
  }
}

// ---- The terminal while an evaluation runs ----
//
// In its usual modes the kernel echoes what is typed and collects it in
// lines of at most 4095 bytes: what is typed ahead during an evaluation
// would show in the middle of its output, and the end of a longer line
// pasted then be lost.  So from the start of editing and between lines,
// until the editor reads the next line, the terminal is quiet:
// it neither echoes nor collects lines, what is typed waits whole in the
// kernel (a writer of more than it holds waits for room), and the editor
// shows it when it reads it, as if typed then.  The keys that send
// signals still do: Ctrl-C interrupts the evaluation, Ctrl-Z stops the
// program and the quit key (Ctrl-backslash) ends it.
//
// The editor itself, after each line, gives the terminal what it takes
// for the modes to run a program in: those are made the quiet ones (see
// `start_editor`), so that the terminal is never in its usual modes, not
// even for a moment, from one line to the next, and a paste that runs on
// over many lines is never echoed by the kernel in between.
//
// Whenever the terminal is not in its usual modes, quiet or in the
// editor's, the end of the program (`exit_process`) and a signal that
// ends it first give it back those modes; a stop during an evaluation
// too, and continuing makes the terminal quiet again.  While a line is
// edited the editing signals above are taken as they say instead.

enum terminal_modes : int { usual, editing, quiet };
volatile std::sig_atomic_t modes_now = usual;
termios usual_modes;  // as the program found them, or as a stop left them
termios quiet_modes;  // the usual ones without echo and lines

// The signals that end the process by default and come from outside it.
// SIGABRT is here for an abort.  Those of the program's own faults come
// after them.
constexpr int ending_signals[] = {SIGHUP,  SIGQUIT, SIGTERM, SIGUSR1,   SIGUSR2,
                                  SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ,   SIGVTALRM,
                                  SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT, SIGABRT};

// Calls f with each signal whose handler is on_modes_signal: the ending
// ones, the real-time ones, the stop of Ctrl-Z and the continue after it.
template <typename F>
void for_each_modes_signal(F f) {
  for (const int signal_number : ending_signals) f(signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    f(signal_number);
  }
  f(SIGTSTP);
  f(SIGCONT);
}

bool in_foreground() { return tcgetpgrp(STDIN_FILENO) == getpgrp(); }

// The signals of a fault of the program's own (a bad address, an illegal
// instruction...), which may also be sent by another process.  Sent
// (their si_code says so), they end the program as the signals above do;
// a real fault keeps its usual course, the end by that signal with a core
// where core files are made, and the terminal as it is.
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

// Makes the terminal quiet again, if it is meant to be and the program
// has it: one continued in the background leaves it to the shell.
void quiet_again() {
  if (modes_now == quiet && in_foreground()) {
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet_modes);
  }
}

void on_modes_signal(int signal_number) {
  const int saved_errno = errno;
  if (signal_number != SIGCONT) {
    if (modes_now != usual) tcsetattr(STDIN_FILENO, TCSANOW, &usual_modes);
    raise_with_default_action(signal_number);
  }
  quiet_again();
  errno = saved_errno;
}

void on_fault_signal(int signal_number, siginfo_t* info, void*) {
  if (info->si_code > 0) {
    // A fault of the program's own: with the default action back, the
    // faulting instruction runs again and faults again, or, after a trap,
    // the signal pending here takes effect as the handler returns.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    if (signal_number == SIGTRAP || signal_number == SIGSYS) raise(signal_number);
    return;
  }
  on_modes_signal(signal_number);
}

// Installs on_modes_signal for the signals above, and on_fault_signal for
// the fault signals, where they have their default action; one that
// whoever started the program ignores stays ignored, and a handler of
// its own (a sanitizer's) stays.
void catch_modes_signals() {
  struct sigaction action {};
  action.sa_handler = on_modes_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  const auto install = [](int signal_number, const struct sigaction& handler) {
    struct sigaction before;
    if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_DFL) {
      sigaction(signal_number, &handler, nullptr);
    }
  };
  for_each_modes_signal([&](int signal_number) { install(signal_number, action); });
  struct sigaction fault {};
  fault.sa_sigaction = on_fault_signal;
  sigemptyset(&fault.sa_mask);
  fault.sa_flags = SA_RESTART | SA_SIGINFO;
  for (const int signal_number : fault_signals) install(signal_number, fault);
}

// Says that the terminal now has, or is about to have, the modes modes,
// with the signals above blocked meanwhile, so that their handler never
// sees the modes half changed; with set, also sets them.
void set_modes(terminal_modes modes, bool set) {
  sigset_t blocked;
  sigemptyset(&blocked);
  for_each_modes_signal([&](int signal_number) { sigaddset(&blocked, signal_number); });
  for (const int signal_number : fault_signals) sigaddset(&blocked, signal_number);
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, &blocked, &mask);
  modes_now = modes;
  if (set) tcsetattr(STDIN_FILENO, TCSANOW, modes == quiet ? &quiet_modes : &usual_modes);
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
}

// Takes modes as the usual ones, and the same without echo and lines as
// the quiet ones.
void take_as_usual(const termios& modes) {
  usual_modes = modes;
  quiet_modes = modes;
  quiet_modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
  quiet_modes.c_cc[VMIN] = 1;
  quiet_modes.c_cc[VTIME] = 0;
}

// Takes the terminal's modes now as the usual ones, when they are a
// program's usual modes (they collect lines): whoever had the terminal
// while the program was stopped may have changed them.
void take_modes_as_usual() {
  termios now;
  if (tcgetattr(STDIN_FILENO, &now) == 0 && (now.c_lflag & ICANON) != 0) take_as_usual(now);
}

void set_usual_modes() { set_modes(usual, true); }

// Gives the terminal to the editor again, after a stop during editing: in
// the modes the terminal has now, the editor takes what it needs.
void editing_again() {
  set_modes(editing, false);
  el_set(editor, EL_PREP_TERM, 1);
}

// Makes the terminal quiet for the evaluation that follows a line: the
// editor has just given it the quiet modes, or close to them.
void quiet_while_evaluating() { set_modes(quiet, true); }

// Gives the terminal its usual modes, if it does not have them: the
// program ends.
void give_terminal_back() {
  if (modes_now != usual) set_modes(usual, true);
}

// ---- Reading keys ----

// A terminal in bracketed-paste mode, as an earlier program may have left
// it, sends these around pasted text.  They are not input: they are taken
// out of what is read, and the pasted text is taken as typed.
constexpr std::string_view paste_markers[] = {"\x1b[200~", "\x1b[201~"};

// Takes paste markers out of the bytes read, one byte at a time.
class marker_filter {
 public:
  // Takes the next byte and appends to out the bytes that are input: none
  // while it may still begin a marker.
  void put(unsigned char byte, std::string& out) {
    held += static_cast<char>(byte);
    bool begins_marker = false;
    for (const std::string_view marker : paste_markers) {
      if (held == marker) {
        held.clear();
        return;
      }
      begins_marker = begins_marker || marker.starts_with(held);
    }
    if (!begins_marker) flush(out);
  }

  // Appends the bytes held back: the input has ended.
  void flush(std::string& out) {
    out += held;
    held.clear();
  }

  // Forgets the bytes held back.
  void clear() { held.clear(); }

 private:
  std::string held;  // at most a marker's length, which needs no allocation
};

// The most bytes that one call of marker_filter::put passes on.
constexpr std::size_t most_unmarked = paste_markers[0].size();

// What the editor reads is decoded here rather than by the editor, which
// would drop every byte that is not a character of the locale's character
// set (host/native/wide_text.h).
marker_filter markers;
std::string unmarked;  // bytes that passed the filter, for the decoder
wide_decoder decoder;
std::wstring decoded;        // characters decoded and not yet handed out
std::size_t decoded_pt = 0;  // the next of them

constexpr wchar_t cancel_key = 3;  // Ctrl-C, bound to `cancel_line`

enum class wait_result { byte, interrupt, end, error };

// Waits for the next byte of standard input.  SIGINT and the signals
// above are blocked except while the wait itself goes on, so that one that
// comes just before the wait begins is seen rather than slept through.
wait_result wait_for_byte(unsigned char* byte) {
  sigset_t seen;
  sigemptyset(&seen);
  sigaddset(&seen, SIGINT);
  for (const int s : editing_signals) sigaddset(&seen, s);
  sigset_t others;
  pthread_sigmask(SIG_BLOCK, &seen, &others);
  wait_result result = wait_result::error;
  for (;;) {
    if (interrupt_pending != 0) {
      result = wait_result::interrupt;
      break;
    }
    act_on_signals();
    // select rather than poll, which fails where the limit on open files
    // is below the one descriptor waited for (ulimit -n 0).
    fd_set input;
    FD_ZERO(&input);
    FD_SET(STDIN_FILENO, &input);
    const int ready = pselect(STDIN_FILENO + 1, &input, nullptr, nullptr, nullptr, &others);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    const ssize_t n = read(STDIN_FILENO, byte, 1);
    if (n == 1) {
      result = wait_result::byte;
      break;
    }
    if (n == 0) {
      result = wait_result::end;
      break;
    }
    // Interrupted, or input left non-blocking by whoever started us.
    if (errno != EINTR && errno != EAGAIN) break;
  }
  pthread_sigmask(SIG_SETMASK, &others, nullptr);
  return result;
}

enum class key_result { key, interrupt, end, error };

// Reads the next character typed into *key.  It allocates nothing:
// `decoded` has room for all that one byte can complete (see
// `start_editor`).
key_result next_key(wchar_t* key) {
  while (decoded_pt == decoded.size()) {
    decoded.clear();
    decoded_pt = 0;
    unsigned char byte = 0;
    switch (wait_for_byte(&byte)) {
      case wait_result::byte:
        unmarked.clear();
        markers.put(byte, unmarked);
        for (const char b : unmarked) decoder.put(static_cast<unsigned char>(b), decoded);
        break;
      case wait_result::interrupt:
        clear_interrupt();
        markers.clear();
        decoder.clear();
        return key_result::interrupt;
      case wait_result::end:
        unmarked.clear();
        markers.flush(unmarked);
        for (const char b : unmarked) decoder.put(static_cast<unsigned char>(b), decoded);
        decoder.finish(decoded);
        if (decoded.empty()) return key_result::end;
        break;
      case wait_result::error:
        return key_result::error;
    }
  }
  *key = decoded[decoded_pt++];
  return key_result::key;
}

// Set by read_key when the line being edited can grow no further in the
// memory left: the editor hands it over, and its rest is read plainly
// (see `hand_out_piece`).
bool handing_over = false;

bool editor_has_room(EditLine* el);

// The editor's way of reading a character: 1 with the next one in *key, 0
// at the end of input, -1 on a read error.  A SIGINT while the editor
// waits reads as the Ctrl-C key, and so does a character for which the
// line has no room, which is then kept for the plain reading.
int read_key(EditLine* el, wchar_t* key) {
  switch (next_key(key)) {
    case key_result::key:
      if (!editor_has_room(el)) {
        --decoded_pt;
        handing_over = true;
        *key = cancel_key;
      }
      return 1;
    case key_result::interrupt:
      *key = cancel_key;
      return 1;
    case key_result::end:
      return 0;
    case key_result::error:
      return -1;
  }
  return -1;
}

// ---- Keys ----

// The Ctrl-C key: leaves the line on the screen as typed, ends it as Enter
// would, and marks it to be abandoned.  When read_key hands the line
// over, the line ends there instead, without a newline, and is kept.
unsigned char cancel_line(EditLine* el, int) {
  const LineInfoW* line = el_wline(el);
  el_cursor(el, static_cast<int>(line->lastchar - line->cursor));
  if (handing_over) return CC_NEWLINE;
  line_cancelled = true;
  el_push(el, "\n");
  return CC_NORM;
}

// The line and cursor that the last Tab left when it found several
// candidates; a Tab on the very same line lists them.
std::wstring tab_line;
long tab_cursor = -1;

// The Tab key: completes the word before the cursor as far as its
// candidates agree, adds a blank after a name that is complete, and lists
// the candidates when a Tab has already done all it can.  Among blanks at
// the start of a line it is a tab, so that indented text can be pasted.
unsigned char complete_or_list(EditLine* el) {
  const LineInfoW* line = el_wline(el);
  const std::string before = bytes_from_wide(
      std::wstring_view(line->buffer, static_cast<std::size_t>(line->cursor - line->buffer)));
  if (before.find_first_not_of(" \t") == std::string::npos) {
    el_winsertstr(el, L"\t");
    return CC_REFRESH;
  }
  const completions found = complete(before);
  if (found.names.empty()) return CC_REFRESH_BEEP;
  std::string addition = common_prefix(found.names).substr(found.typed.size());
  const bool unique = found.names.size() == 1;
  if (unique && !found.file_names) {
    // A file name runs to the end of the line: nothing may follow it.
    const wchar_t next = line->cursor < line->lastchar ? *line->cursor : L'\0';
    if (next != L' ' && next != L'\t' && next != L')') addition += ' ';
  }
  if (!addition.empty()) el_winsertstr(el, wide_from_bytes(addition).c_str());
  if (unique) {
    tab_cursor = -1;
    return CC_REFRESH;
  }
  const LineInfoW* now = el_wline(el);
  const std::wstring text(now->buffer, static_cast<std::size_t>(now->lastchar - now->buffer));
  const long cursor = now->cursor - now->buffer;
  if (addition.empty() && cursor == tab_cursor && text == tab_line) {
    int width = 80;
    el_get(el, EL_GETTC, "co", &width);
    std::fputs("\n", stdout);
    std::fputs(in_columns(found.names, width).c_str(), stdout);
    return CC_REDISPLAY;
  }
  tab_line = text;
  tab_cursor = cursor;
  return addition.empty() ? CC_REFRESH_BEEP : CC_REFRESH;
}

// The editor calls the Tab key's function from C, which no exception may
// pass through: when the memory for the candidates or their listing
// cannot be had, the key only beeps, and the line stays as it was or as
// far as it was completed.
unsigned char complete_word(EditLine* el, int) {
  try {
    return complete_or_list(el);
  } catch (...) {
    tab_cursor = -1;
    return CC_REFRESH_BEEP;
  }
}

// ---- History ----
//
// The history in memory may take only what editing does not need.  Once a
// line is added, there must still be room for the editor to read a line
// as long again and for what is done with it; where there is not, the
// oldest half of the history is dropped, and all of it if that is not
// enough.  A line that cannot be added for want of memory is not
// recalled and not written to the history file, and is read all the same.

// The room kept free for editing: the editor's own buffers for a line of
// 1024 characters, the copies made of it here, and as much again; and
// for each character of a longer line its four buffers of wide characters.
constexpr std::size_t editing_room = std::size_t{64} << 10;
constexpr std::size_t editing_room_per_character = 4 * sizeof(wchar_t);

// Called through a volatile pointer, so that the compiler cannot take a
// block that is freed at once for one that was had.
void* (*volatile allocate)(std::size_t) = std::malloc;

// True when size bytes can still be had.
bool room_for(std::size_t size) {
  void* block = allocate(size);
  std::free(block);
  return block != nullptr;
}

int history_length() {
  HistEventW event;
  return history_w(recall, &event, H_GETSIZE) == 0 ? event.num : 0;
}

// Drops the whole history in memory.
void forget_history() {
  HistEventW event;
  history_w(recall, &event, H_CLEAR);
  last_line.clear();
  last_line.shrink_to_fit();
}

// Adds text to the history in memory, and drops its oldest lines while
// less than room is free.  The history drops its oldest lines beyond its
// size as a line is added, which is how they are dropped here.
void enter_keeping_room(const wchar_t* text, std::size_t room) {
  HistEventW event;
  if (!room_for(room)) {
    history_w(recall, &event, H_SETSIZE, std::max(1, history_length() / 2));
  }
  const bool entered = history_w(recall, &event, H_ENTER, text) >= 0;
  history_w(recall, &event, H_SETSIZE, terminal_history_size);
  if (!entered || !room_for(room)) forget_history();
}

// The length of line up to which the editor has been found to have room,
// checked again each time the line grows near it; the editor's buffers
// start with room for 1024 characters and double.
constexpr std::size_t editor_first_room = 1024;
constexpr std::size_t editor_room_margin = 64;
std::size_t editor_room = editor_first_room;

// True when the line being edited may grow: the editor can double its
// buffers when it needs to, if need be after the history is dropped.
bool editor_has_room(EditLine* el) {
  const LineInfoW* line = el_wline(el);
  const auto length = static_cast<std::size_t>(line->lastchar - line->buffer);
  if (length + editor_room_margin < editor_room) return true;
  const std::size_t grown = 2 * editor_room;
  // Five buffers of the line's length, and one more while one is moved.
  const std::size_t needed = editing_room + 6 * grown * sizeof(wchar_t);
  if (!room_for(needed)) forget_history();
  if (!room_for(needed)) return false;
  editor_room = grown;
  return true;
}

// Adds line to the history in memory; false when it is empty, the same
// as the line added last, or cannot be had for want of memory.
bool remember(std::string_view line) {
  if (line.empty() || line == last_line) return false;
  const std::size_t room = editing_room + line.size() * editing_room_per_character;
  try {
    last_line = line;
    enter_keeping_room(wide_from_bytes(line).c_str(), room);
    return history_length() > 0;
  } catch (const std::bad_alloc&) {
    forget_history();
    return false;
  }
}

// ---- Setting up ----

ssize_t discard(void*, const char*, std::size_t size) {
  return static_cast<ssize_t>(size);
}

// Where the editor's own messages go: nowhere.  The only one it may write
// here is that the terminal type is unknown, after which it edits without
// the terminal's capabilities; the person needs no word about it.
std::FILE* message_sink() {
  cookie_io_functions_t io{};
  io.write = discard;
  return fopencookie(nullptr, "w", io);
}

// Takes the person's character set (LC_CTYPE) for the editor.  The C and
// POSIX locales, which are what a session gets where nobody chose one (no
// LANG in a container or over ssh), name only ASCII, while the terminal
// almost always shows UTF-8: there the editor decodes UTF-8, so that a
// typed character such as an accented letter is shown as itself.  Only
// what is shown depends on this, never the bytes that reach the reader
// (host/native/wide_text.h).
void use_terminal_character_set() {
  const char* chosen = std::setlocale(LC_CTYPE, "");
  if (chosen == nullptr || std::strcmp(chosen, "C") == 0 ||
      std::strcmp(chosen, "POSIX") == 0) {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "C");
  }
}

bool start_editor() {
  // The editor decodes what is typed by the person's character set.  The
  // reader itself classifies characters without the locale.
  use_terminal_character_set();
  try {
    decoded.reserve(wide_decoder::most_completed + most_unmarked);
  } catch (const std::bad_alloc&) {
    return false;
  }
  termios modes;
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return false;
  take_as_usual(modes);
  std::FILE* messages = message_sink();
  if (messages == nullptr) return false;
  // The editor must be made with a stream on the terminal itself; where
  // standard output is a stream that waits for its reader instead (see
  // host/native/exit.h), the editor writes through that one afterwards.
  std::FILE* terminal = fileno(stdout) == STDOUT_FILENO ? stdout : fdopen(STDOUT_FILENO, "w");
  if (terminal == nullptr) return false;
  editor = el_init("lisp", stdin, terminal, messages);
  recall = history_winit();
  if (editor == nullptr || recall == nullptr) return false;
  if (terminal != stdout) el_set(editor, EL_SETFP, 1, stdout);
  // Ctrl-C is caught from now on, also while the history file is read,
  // which may wait for another session's lock; one typed before the
  // first prompt is for nothing.
  catch_interrupts();
  HistEventW event;
  history_w(recall, &event, H_SETSIZE, terminal_history_size);
  history_w(recall, &event, H_SETUNIQUE, 1);
  for (const std::string& line : read_history_file()) remember(line);
  clear_interrupt();
  el_set(editor, EL_EDITOR, "emacs");
  el_set(editor, EL_PROMPT, editor_prompt);
  el_set(editor, EL_RPROMPT, editor_right_prompt);
  el_wset(editor, EL_HIST, history_w, recall);
  el_set(editor, EL_GETCFN, read_key);
  // While a line is edited Ctrl-C is a key, not a signal.
  el_set(editor, EL_SETTY, "-d", "-intr", static_cast<char*>(nullptr));
  el_set(editor, EL_ADDFN, "lisp-cancel-line", "Abandon the line being typed",
         cancel_line);
  el_set(editor, EL_BIND, "^C", "lisp-cancel-line", static_cast<char*>(nullptr));
  el_set(editor, EL_ADDFN, "lisp-complete", "Complete the name being typed",
         complete_word);
  el_set(editor, EL_BIND, "^I", "lisp-complete", static_cast<char*>(nullptr));
  catch_modes_signals();
  exit_cleanup = give_terminal_back;
  // The editor takes its modes from the terminal's usual ones when it
  // first has it; the modes it gives back after each line are made the
  // quiet ones, and the terminal is quiet from here on, also before the
  // first prompt.
  set_modes(editing, false);
  el_set(editor, EL_PREP_TERM, 1);
  el_set(editor, EL_SETTY, "-x", "-icanon", "-echo", "-echonl", static_cast<char*>(nullptr));
  el_set(editor, EL_PREP_TERM, 0);
  set_modes(quiet, true);
  return true;
}

// True when bytes of the pending line are left to hand out; they start
// at carry[carry_pt].
bool pending_bytes() {
  while (carry_pt == carry_count && pending_pt < pending_count) {
    carry_count = bytes_of_wide(pending[pending_pt++], carry);
    carry_pt = 0;
  }
  return carry_pt < carry_count;
}

// Set when the editor has handed over a line (see `read_key`): after its
// part the rest of the line is read plainly, character by character as
// they come, shown as they are read, without editing and without memory.
bool plain_rest = false;

// Puts the bytes of the next character of the line's plain rest into
// `carry`, and shows them.  A carriage return typed while the editor
// still had the terminal is the Enter key, which ends the line.
key_result carry_plain_key() {
  wchar_t key = 0;
  const key_result got = next_key(&key);
  if (got == key_result::key) {
    if (key == L'\r') key = L'\n';
    carry_count = bytes_of_wide(key, carry);
    carry_pt = 0;
    std::fwrite(carry, 1, carry_count, stdout);
    std::fflush(stdout);  // shown now, not when the line ends
  }
  return got;
}

// Copies the next piece of the pending line into buffer, as fgets would
// take it from a longer line.  The line is abandoned by Ctrl-C during its
// plain rest, and input ends there when nothing of the piece was read.
edited_line hand_out_piece(char* buffer, int size) {
  int n = 0;
  while (n < size - 1) {
    if (!pending_bytes()) {
      if (!plain_rest) break;
      const key_result got = carry_plain_key();
      if (got == key_result::interrupt) {
        plain_rest = false;
        std::fputs("\n", stdout);
        return edited_line::abandoned;
      }
      if (got != key_result::key) {
        plain_rest = false;
        if (n == 0) {
          std::fputs("\n", stdout);  // what follows the program starts a line
          return edited_line::end_of_input;
        }
        break;  // the end of input follows what was read
      }
      continue;
    }
    buffer[n] = carry[carry_pt++];
    if (buffer[n++] == '\n') {
      plain_rest = false;
      break;
    }
  }
  buffer[n] = 0;
  std::fflush(stdout);
  return edited_line::read;
}

// Adds the line just read to the history in memory and to the history
// file; without its newline, and only when memory for it can be had.
void add_to_history(const wchar_t* line, std::size_t count) {
  std::wstring_view typed(line, count);
  if (typed.ends_with(L'\n')) typed.remove_suffix(1);
  try {
    const std::string bytes = bytes_from_wide(typed);
    if (remember(bytes)) add_to_history_file(bytes);
  } catch (const std::bad_alloc&) {
    forget_history();
  }
}

}  // namespace

bool console_is_terminal() {
  static const bool terminal =
      isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && start_editor();
  return terminal;
}

edited_line read_edited_line(const char* prompt, char* buffer, int size) {
  if (pending_bytes() || plain_rest) {
    std::fputs(prompt, stdout);
    std::fflush(stdout);
  } else {
    shown_prompt = prompt;
    std::fflush(stdout);  // results written so far show before the prompt
    line_cancelled = false;
    int count = 0;
    catch_editing_signals();
    // Nothing typed is lost in the change from quiet to editing.
    set_modes(editing, false);
    // The editor would take the terminal's edit modes only when it reads
    // the first key, after it has shown the prompt: what is typed in
    // between would be echoed by the terminal, and a Ctrl-D there be taken
    // by the terminal as the end of its input.
    el_set(editor, EL_PREP_TERM, 1);
    const wchar_t* line = el_wgets(editor, &count);
    release_editing_signals();
    pass_on_late_signals();
    const bool handed_over = std::exchange(handing_over, false);
    if (line == nullptr || count <= 0) {
      set_modes(usual, true);
      std::fputs("\n", stdout);  // what follows the program starts a line
      return edited_line::end_of_input;
    }
    // A Ctrl-C that came as a signal while the person typed is not for the
    // evaluation that follows; one typed once the quiet modes make it a
    // signal again is, so the request is forgotten first.
    clear_interrupt();
    quiet_while_evaluating();
    if (line_cancelled) return edited_line::abandoned;
    pending = line;
    pending_count = static_cast<std::size_t>(count);
    pending_pt = 0;
    carry_count = carry_pt = 0;
    plain_rest = handed_over;
    if (!handed_over) add_to_history(line, pending_count);
  }
  return hand_out_piece(buffer, size);
}

}  // namespace lisp
