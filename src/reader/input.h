// Character input: one line at a time from the console or a load file.
//
// The reader takes characters one by one with `get_one_char`.  When the
// current line is used up the next one is fetched: from the open load file
// if there is one, else from standard input after writing the prompt
// "lisp> ".  Lines whose first character is ";" are skipped; a console line
// that begins with the load marker (backslash, "f", blank) opens the file
// it names instead of being read.  One character can be pushed back; it
// survives the discarding of the line, errors and the change of source.
// The end of console input is reported to the top level, which ends the
// process.  A console that the program's parent left non-blocking is waited
// for, not taken to have ended.  A load file is read up to the size it had
// when it was opened, so that a file that grows while it is read, even by
// the program's own output, or never ends, ends all the same.  Input
// counts the lines it fetches, for the place of what is read
// (reader/place.h).
#pragma once

#include <cstdio>

#include "base/limits.h"
#include "reader/place.h"

namespace lisp {

extern char read_buffer[read_buffer_size];  // the current line
extern int read_buffer_pt;                  // next character; -1: no line
extern char unget_c;                        // pushed-back character; 0: none
extern std::FILE* input_stream;             // the open load file, or null

// What the reader calls at the end of console input; it must not return.
// The interactive loop sets one that ends the process.  Until one is set,
// the reader throws `end_of_input`, which is no recoverable error.
using end_of_input_handler = void (*)();
void set_end_of_input_handler(end_of_input_handler handler);
struct end_of_input {};

// What the reader calls when the person abandons the expression being read
// (Ctrl-C while a console line is typed), after it has dropped the line and
// the pushed-back character.  The interactive loop sets one that unwinds
// to it, so that the next line begins a new expression.  If none is set,
// or it returns, reading goes on with a new line.
using abandon_handler = void (*)();
void set_abandon_handler(abandon_handler handler);

// What the reader calls when a load file ends inside an expression being
// read, with the place where that expression began; reading then goes on
// on the console.  The interactive loop sets one that tells the host.
using unfinished_load_handler = void (*)(source_place began);
void set_unfinished_load_handler(unfinished_load_handler handler);

// The line being read now: the load file's name and the number of its
// line, or the number of the console line; 0 before the first line of
// either.  The name stays valid until the next load file is opened.
source_place input_place();

// The next input character.  At the end of console input it does not
// return (see above).
char get_one_char();

// Makes c the pushed-back character, replacing any earlier one.
void unget_one_char(char c);

// Discards the rest of the current line; the pushed-back character stays.
void flush_read_buffer();

// Makes the text s the current line, read from its first character.  A text
// longer than the line buffer is cut to fit.  The pushed-back character
// stays, and s is not tested for a comment or a load command.
void set_read_buffer(const char* s);

// Writes prompt, then reads one console line of at most 999 characters into
// `read_buffer`, through the host's console when it has one (see
// base/host.h).  Returns 0, -1 when nothing could be read, or 1 when the
// person abandoned the line at the console.  Output that could not be
// written, this prompt or anything before it, ends the process first
// (`flush_output`, base/error.h).
int get_one_line(const char* prompt);

// Opens the named file for reading as the load file, adding ".lisp" to a
// name without a dot; name has at most 1000 characters.  Raises
// "File not found  '%s'" when it cannot be opened and "Not a regular file
// '%s'" when it names anything else, such as a directory, a FIFO or a
// device, which is then not opened at all.
void open_load_file(const char* name);

// Closes the load file.
void close_load_file();

// Closes any load file and forgets the current line and the pushed-back
// character, as at process start: what Ctrl-C at a terminal does to
// reading, and what tests and fuzzing do between sessions.
void reset_input();

}  // namespace lisp
