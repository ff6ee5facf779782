// Every fixed size of the interpreter, in one place.
//
// The stores, buffers and texts below are set aside once and never grow;
// each of them has a guarded end somewhere in the code that uses it.
#pragma once

#include <cstddef>

namespace lisp {

// Object memory.
inline constexpr int cons_store_size = 10000;    // pairs
inline constexpr int symbol_store_size = 1000;   // symbol slots
inline constexpr std::size_t symbol_name_size = 256;  // 255 characters + NUL

// Character input.
inline constexpr std::size_t read_buffer_size = 1001;  // one line + NUL
inline constexpr int line_read_size = 1000;  // a fetched piece: 999 characters + NUL
inline constexpr char prompt[] = "lisp> ";
inline constexpr char load_marker[] = "\\f ";
inline constexpr char load_suffix[] = ".lisp";
inline constexpr std::size_t load_name_size = read_buffer_size + sizeof load_suffix;  // a load file's name as opened
inline constexpr int terminal_history_size = 1000;  // lines kept for recall at a terminal
inline constexpr int history_file_lines = terminal_history_size;  // and in the history file
inline constexpr std::size_t history_line_size = 4096;  // a line in that file: 4095 characters + newline
inline constexpr char history_file_name[] = ".lisp_history";  // in the home folder
inline constexpr char history_lock_name[] = ".lisp_history.lock";  // beside it, its lock
inline constexpr char history_new_name[] = ".lisp_history.new";  // beside it, a new one being written
inline constexpr int history_lock_attempts = 100;  // 10 ms apart, for the history file's lock

// Printer.
inline constexpr std::size_t print_buffer_size = 1016;  // 1015 characters + NUL
inline constexpr std::size_t print_guard = 1000;  // no new value once the text holds this many
inline constexpr std::size_t print_scratch_size = 64;

// Error signalling.
inline constexpr std::size_t error_message_size = 256;  // 255 characters + NUL

// Evaluator.  Start-up registers 18 routines; the rest is room to spare.
inline constexpr int routine_table_size = 32;

// Self-check.
inline constexpr std::size_t lisp_obj_buffer_size = 256;  // text + newline + NUL

// Stack.  The interpreter runs on a stack of its own this large; nesting
// stops with a recoverable error while this much of it is still free, room
// for the error formatting and the unwinding that follow, and for a line
// read or a load file opened at the deepest point.  The printer, the one
// other recursion, checks the same guard.
inline constexpr std::size_t interpreter_stack_size = std::size_t{32} << 20;
inline constexpr std::size_t stack_margin = std::size_t{1} << 20;
// When no such stack can be had, the main thread's own stack serves, with a
// margin of its own (its worst case needs under 8 KiB, in the sanitizer
// build too) and as room no more than the interpreter's stack would give.
// Less room than the smallest below is too little to be of use, and the
// program stops before its first prompt.  The reserve is address space left
// for what the process maps besides the stack; at a terminal the line
// editor needs more (the character set's tables alone take 350 KiB), a
// reserve of its own, some three times what it takes to start.
inline constexpr std::size_t main_stack_margin = std::size_t{64} << 10;
inline constexpr std::size_t smallest_main_stack = std::size_t{128} << 10;
inline constexpr std::size_t address_space_reserve = std::size_t{256} << 10;
inline constexpr std::size_t editor_address_space = std::size_t{1} << 20;
// The playground's nesting stops once this much of its module's stack is in
// use: a quarter short of where the kind of nesting hardest on the browser's
// own, far smaller stack (a call through eval) runs that out in Chromium
// with its optimized code (web/CMakeLists.txt tells how the two stacks are
// kept in step, and how this was measured).
inline constexpr std::size_t web_stack_budget = std::size_t{64} << 10;
// Forms in tail position (the value cond chooses, a closure's body, a
// macro's expansion) evaluated in one frame before the next takes a frame
// of its own: an endless recursion in tail position still ends at the
// stack guard.  The playground's stack holds some thirty times fewer
// frames than the terminal's, and takes more forms to a frame, so that a
// loop of two million steps runs in both.
#ifdef __EMSCRIPTEN__
inline constexpr int tail_forms_per_frame = 4096;
#else
inline constexpr int tail_forms_per_frame = 64;
#endif

}  // namespace lisp
