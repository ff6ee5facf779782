#!/usr/bin/env python3
"""Where what is read comes from, shown at a terminal.

    place_test.py LISP [ON]

The right-hand prompt of an open expression, and the notes on standard
error: an error's place in a load file, a load that ends inside an
expression, a fatal stop.  The notes are written only when standard error
is a terminal, so these sessions have it on one: the terminal of standard
input and output, or a terminal of its own, which shows what is written
there and nothing else.  Without a terminal there, standard error stays
empty and standard output is what it always was.  Sessions, keys and
screens are those of terminal_test.py.
"""

import os
import pty
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import terminal_test  # noqa: E402  (its argument is this test's own)
from terminal_test import CTRL_C, LISP, TIMEOUT, Session, screen, write_files  # noqa: E402

# A load file with an error in an expression of two lines, one after it in
# an expression of one line, then a value.
MYWORK = ("; squares\n"
          "(setq square (lambda (n) (* n n)))\n"
          "(square\n"
          "  m)\n"
          "(car 5)\n"
          "'done\n")
MYWORK_OUTPUT = ("square\n"
                 "** ERROR : Undefined symbol 'm'\n\n"
                 "** ERROR : Not a list 5\n\n"
                 "done\n")

# A load file whose last expression is left open at its line 3.
UNFINISHED = "(setq a 1)\n\n(list a\n  (list 2\n"

# Runs out of pairs at its line 4.
GROW = "(+ 1 1)\n(setq grow (lambda (x)\n  (grow (cons x x))))\n(grow 1)\n"

# Runs out of pairs, one binding at every call.
RUNAWAY = "(setq countdown (lambda (n) (cond ((= n 0) 'done) (t (countdown (- n 1))))))"


def place_note(file, line):
    return "  in %s, the expression that begins on line %d\n\n" % (file, line)


class NotedSession(Session):
    """A Session whose standard error is a terminal too: with own_terminal,
    one of its own, whose screen is self.notes (a Session's screen reader),
    else that of standard input and output."""

    def __init__(self, files=None, home=None, own_terminal=False):
        self.home = home or tempfile.mkdtemp()
        self.work = tempfile.mkdtemp()
        write_files(self.work, files)
        err, self.errors = tempfile.mkstemp(suffix=".stderr")  # stays empty
        os.close(err)
        notes_fd, notes_terminal = pty.openpty()
        environment = {"PATH": "/usr/bin:/bin", "HOME": self.home, "TERM": "xterm"}
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            if own_terminal:
                os.dup2(notes_terminal, 2)
            os.close(notes_terminal)
            os.close(notes_fd)
            os.chdir(self.work)
            os.execve(LISP, [LISP], environment)
        os.close(notes_terminal)
        self.notes = screen_reader(notes_fd)
        terminal_test.fcntl.ioctl(self.fd, terminal_test.termios.TIOCSWINSZ,
                                  terminal_test.struct.pack("HHHH", 24, 80, 0, 0))
        self.raw = b""
        self.seen = 0

    def since(self, start):
        """The screen text shown after offset start."""
        return screen(self.raw)[start:].decode("utf-8", "replace")


def screen_reader(fd):
    """Session's way of waiting for text, on the terminal whose master is fd."""
    reader = Session.__new__(Session)
    reader.fd, reader.raw, reader.seen = fd, b"", 0
    return reader


def error_in_a_load_file_names_its_place():
    """On a terminal that standard output and error share, each error of a
    load file is followed by its file and the line where its expression
    begins; an error of a console line by nothing."""
    s = NotedSession({"mywork.lisp": MYWORK})
    s.expect("lisp> ")
    s.type("\\f mywork\r")
    s.expect("square\n** ERROR : Undefined symbol 'm'\n\n" + place_note("mywork.lisp", 3) +
             "** ERROR : Not a list 5\n\n" + place_note("mywork.lisp", 5) +
             "done\nlisp> ")
    s.type("(car 6)\r")
    s.expect("** ERROR : Not a list 6\n\nlisp> ")
    s.end_of_input()


def notes_go_to_standard_error_alone():
    """With standard error on a terminal of its own, standard output shows
    what it always does and the notes show on standard error."""
    s = NotedSession({"mywork.lisp": MYWORK, "unfinished.lisp": UNFINISHED},
                     own_terminal=True)
    s.expect("lisp> ")
    s.type("\\f mywork\r")
    s.expect("\\f mywork\n" + MYWORK_OUTPUT + "lisp> ")
    s.notes.expect(place_note("mywork.lisp", 3) + place_note("mywork.lisp", 5))
    s.type("\\f unfinished\r")
    s.expect("\\f unfinished\na\nlisp> ")
    s.notes.expect("  unfinished.lisp ended inside the expression that begins on line 3,\n"
                   "  with 2 parentheses open: the lines that follow go on with it.\n"
                   "  Close it, or press Ctrl-C to drop it.\n\n")
    s.line("3))", "(1 (2 3))")
    s.end_of_input()
    while s.notes.read_some(TIMEOUT):
        pass
    assert screen(s.notes.raw) == screen(s.notes.raw)[:s.notes.seen], \
        "more on standard error: %r" % screen(s.notes.raw)[s.notes.seen:]


def at_prompt(s, text, end="\r"):
    """Waits for the next prompt, types text there, and once it shows, the
    key end; gives what the prompt's line showed besides the prompt before
    the text."""
    s.expect("lisp> ")
    mark = s.seen
    s.type(text)
    s.expect(text)
    s.type(end)
    return screen(s.raw)[mark:s.seen - len(text)].decode().strip()


def right_prompt_counts_open_parentheses():
    """While parentheses are open the right-hand prompt says how many; it
    is gone once the expression is read, abandoned or has failed, and a
    load that ends inside an expression leaves it open on the console."""
    s = NotedSession({"unfinished.lisp": UNFINISHED})
    # Beside a right-hand prompt the editor shows a typed blank by moving
    # the cursor: the texts typed there have none.
    shown = [at_prompt(s, "(list 1"), at_prompt(s, "'((a"), at_prompt(s, "b)c))")]
    s.expect("(1 ((a b) c))\n")
    shown += [at_prompt(s, "(list 3"), at_prompt(s, "junk", CTRL_C)]
    shown += [at_prompt(s, "(a . b c)")]
    s.expect("** ERROR : ) required after 'b'\n\n** ERROR : Unexpected ')'\n\n")
    shown += [at_prompt(s, "\\f unfinished")]
    s.expect("  with 2 parentheses open")
    shown += [at_prompt(s, "3))")]
    s.expect("(1 (2 3))\n")
    shown += [at_prompt(s, "'y")]
    s.expect("y\n")
    assert shown == ["", "1 open", "3 open", "", "1 open", "", "", "2 open", ""], shown
    s.end_of_input()


def fatal_stop_says_what_is_kept():
    """A fatal stop at a terminal says that the session's definitions are
    gone, where it stopped in a load file, where the typed lines are kept
    and how to load work next time."""
    s = NotedSession()
    s.expect("lisp> ")
    s.line(RUNAWAY, "countdown")
    s.type("(countdown -1)\r")
    s.expect("No memory\n"
             "  The session has ended, and what it defined is gone.\n"
             "  The lines typed in it are kept in %s/.lisp_history;\n"
             "  in the next session the up arrow recalls them.\n"
             "  Keep your work in a file, such as mywork.lisp, and load it\n"
             "  in the next session with the line:  \\f mywork\n" % s.home)
    assert s.finish() == 1
    # With no history file to be had, none is named.
    home = tempfile.mkdtemp()
    os.mkdir(os.path.join(home, ".lisp_history"))
    s = NotedSession({"grow.lisp": GROW}, home=home)
    s.expect("lisp> ")
    s.type("\\f grow\r")
    s.expect("No memory\n"
             "  The session has ended, and what it defined is gone.\n"
             "  It stopped in grow.lisp, in the expression that begins on line 4.\n"
             "  Keep your work in a file")
    assert s.finish() == 1


def piped_console_with_standard_error_at_a_terminal():
    """A console piped in, standard output to a pipe: standard output is
    byte for byte what it is with standard error on a file, which stays
    empty, and a terminal on standard error shows the notes, without the
    keys of a terminal console."""
    work = tempfile.mkdtemp()
    write_files(work, {"mywork.lisp": MYWORK, "unfinished.lisp": UNFINISHED})
    env = {"PATH": "/usr/bin:/bin", "HOME": tempfile.mkdtemp(), "TERM": "xterm"}
    console = ("\\f mywork\n\\f unfinished\n3))\n" + RUNAWAY + "\n(countdown -1)\n").encode()
    expected = ("lisp> " + MYWORK_OUTPUT + "lisp> a\nlisp> (1 (2 3))\nlisp> countdown\n"
                "lisp> No memory\n").encode()
    with tempfile.TemporaryFile() as errors:
        p = subprocess.run([LISP], input=console, stdout=subprocess.PIPE, stderr=errors,
                           cwd=work, env=env, timeout=TIMEOUT)
        errors.seek(0)
        assert (p.returncode, p.stdout, errors.read()) == (1, expected, b""), \
            (p.returncode, p.stdout)
    notes_fd, notes_terminal = pty.openpty()
    p = subprocess.run([LISP], input=console, stdout=subprocess.PIPE, stderr=notes_terminal,
                       cwd=work, env=env, timeout=TIMEOUT)
    os.close(notes_terminal)
    assert (p.returncode, p.stdout) == (1, expected), (p.returncode, p.stdout)
    notes = screen_reader(notes_fd)
    notes.expect(place_note("mywork.lisp", 3) + place_note("mywork.lisp", 5) +
                 "  unfinished.lisp ended inside the expression that begins on line 3,\n"
                 "  with 2 parentheses open: the lines that follow go on with it.\n\n"
                 "  The session has ended, and what it defined is gone.\n"
                 "  Keep your work in a file, such as mywork.lisp, and load it\n"
                 "  in the next session with the line:  \\f mywork\n")
    while notes.read_some(TIMEOUT):
        pass
    assert screen(notes.raw)[notes.seen:] == b"", screen(notes.raw)[notes.seen:]
    os.close(notes_fd)


CHECKS = [error_in_a_load_file_names_its_place, notes_go_to_standard_error_alone,
          right_prompt_counts_open_parentheses, fatal_stop_says_what_is_kept,
          piped_console_with_standard_error_at_a_terminal]


if __name__ == "__main__":
    sys.exit(terminal_test.main(CHECKS))
