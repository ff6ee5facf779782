#!/usr/bin/env python3
"""Terminal mode, tried for real under a pseudo-terminal.

    terminal_test.py LISP

Each check starts LISP with its standard input and output on a fresh
pseudo-terminal (standard error on a file that must stay empty), types keys
at it as a person would and reads what the terminal shows.  The editor's
cursor movements are taken out of the screen text before it is matched.
"""

import os
import pty
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import time
import fcntl
import termios

LISP = os.path.abspath(sys.argv[1])
TIMEOUT = 20.0  # seconds to wait for any one expected text

UP, DOWN, RIGHT, LEFT = "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D"
CTRL_A, CTRL_B, CTRL_C, CTRL_D, CTRL_E, CTRL_F, CTRL_K = (
    "\x01", "\x02", "\x03", "\x04", "\x05", "\x06", "\x0b")
TAB, BACKSPACE = "\t", "\x7f"

# A computation of some four million applications that allocates nothing,
# long enough to be interrupted.
LONG_RUN = [
    "(setq d 22)",
    "(setq f (lambda () (cond ((> d 0) (cond ((setq d (- d 1)) (+ (cond"
    " ((setq d (+ d 1)) 0)) (+ (f) (f)))))) (t 1))))",
]

CONTROL = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b[()][A-Za-z0-9]|\x1b[=>]|[\x07\x08\r]")


def screen_text(raw):
    return CONTROL.sub(b"", raw).decode("utf-8", "replace")


class Session:
    """LISP running on a pseudo-terminal, in a folder and home of its own,
    with the given files in each."""

    def __init__(self, files=None, home_files=None):
        self.home = tempfile.mkdtemp()
        self.work = tempfile.mkdtemp()
        for folder, given in ((self.work, files), (self.home, home_files)):
            for name, text in (given or {}).items():
                with open(os.path.join(folder, name), "w") as f:
                    f.write(text)
        self.errors = os.path.join(self.home, "..", os.path.basename(self.home) + ".stderr")
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            err = os.open(self.errors, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
            os.dup2(err, 2)
            os.chdir(self.work)
            env = {"PATH": "/usr/bin:/bin", "HOME": self.home, "TERM": "xterm"}
            os.execve(LISP, [LISP], env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
        self.raw = b""
        self.seen = 0  # screen text already matched

    def read_some(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:  # the program has ended and closed the terminal
            data = b""
        if not data:
            return None
        self.raw += data
        return True

    def expect(self, text):
        """Waits until text shows after what was matched before."""
        deadline = time.time() + TIMEOUT
        while True:
            screen = screen_text(self.raw)
            at = screen.find(text, self.seen)
            if at >= 0:
                self.seen = at + len(text)
                return
            left = deadline - time.time()
            if left <= 0 or self.read_some(left) is None:
                raise AssertionError(
                    "expected %r after %r" % (text, screen[self.seen:][-300:]))

    def type(self, keys):
        os.write(self.fd, keys.encode())

    def line(self, text, shows):
        """Types text and Enter, then waits for the result and a new prompt."""
        self.type(text + "\r")
        self.expect(shows + "\nlisp> ")

    def finish(self):
        """Waits for the end of the program; returns its exit status."""
        deadline = time.time() + TIMEOUT
        while time.time() < deadline:
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                while self.read_some(0):
                    pass
                os.close(self.fd)
                with open(self.errors, "rb") as f:
                    assert f.read() == b"", "standard error is not empty"
                os.unlink(self.errors)
                return os.waitstatus_to_exitcode(status)
            self.read_some(0.05)
        os.kill(self.pid, signal.SIGKILL)
        raise AssertionError("the program did not end")

    def end_of_input(self):
        """Ctrl-D on an empty line must end the program with status 1."""
        self.type(CTRL_D)
        status = self.finish()
        assert status == 1, "exit status %d, expected 1" % status


def history_and_editing():
    # A settings file that, if it were read, would spoil Ctrl-A.
    s = Session(home_files={".editrc": "bind ^A ed-delete-prev-char\n"
                                       "lisp:bind ^A ed-delete-prev-char\n"})
    s.expect("lisp> ")
    s.line("(+ 1 2)", "3")
    s.line("(* 6 7)", "42")
    s.type(UP + UP)                 # the first line again
    s.line("", "3")
    s.type(UP + UP + UP + DOWN)     # back past the recalled line and down
    s.line("", "42")
    s.type("+ 1 2)" + CTRL_A + "(")  # edit at the start of the line
    s.line("", "3")
    # Move, delete and kill: (* 2 3) junk becomes (* 2 5).
    s.type("(* 2 3) junk" + CTRL_A + CTRL_F * 7 + CTRL_K + CTRL_B + BACKSPACE + "5")
    s.line("", "10")
    s.type("(+ 1 23)" + CTRL_A + RIGHT * 5 + CTRL_D)  # (+ 1 3)
    s.line("", "4")
    # Tab inserts nothing: the digits stay together.
    s.type("(+ 1 24" + CTRL_A + CTRL_E + ")" + LEFT + LEFT + TAB)
    s.line("", "25")
    s.end_of_input()


def ctrl_c_at_the_prompt():
    s = Session()
    s.expect("lisp> ")
    s.type("(+ 5" + CTRL_C)        # the typed line is discarded
    s.expect("\nlisp> ")
    s.line("(+ 1 1)", "2")
    s.type("(+ 1\r")                # an unfinished expression ...
    s.expect("\nlisp> ")
    s.type("junk" + CTRL_C)        # ... keeps its first line
    s.expect("\nlisp> ")
    s.line("2)", "3")
    s.end_of_input()


def ctrl_c_stops_an_evaluation():
    s = Session()
    s.expect("lisp> ")
    for text in LONG_RUN:
        s.line(text, text.split()[1])
    s.type("(f)\r")
    s.expect("(f)\n")
    time.sleep(0.3)
    s.type(CTRL_C)
    s.expect("** ERROR : Interrupted\n\nlisp> ")
    s.line("(+ 2 2)", "4")          # the program goes on as after any error
    s.line("(> 22 d)", "t")         # d stays lowered: nothing is rolled back
    s.end_of_input()


def ctrl_c_during_a_load():
    s = Session({"slow.lisp": "\n".join(LONG_RUN + ["(f)", "(+ 40 2)"]) + "\n"})
    s.expect("lisp> ")
    s.type("\\f slow\r")
    s.expect("\nd\nf\n")
    time.sleep(0.3)
    s.type(CTRL_C)                  # stops (f); the load goes on
    s.expect("** ERROR : Interrupted\n\n42\nlisp> ")
    s.end_of_input()


def console_lines_as_typed():
    s = Session({"t.lisp": "; a comment\n(+ 40 2)\n'(a b)\n"})
    s.expect("lisp> ")
    s.type("\\f t\r")                          # the load command
    s.expect("\n42\n(a b)\nlisp> ")
    s.type("; a comment line\r")
    s.expect("\nlisp> ")
    s.line("(+ 1 2) (+ 3 4)", "3")              # the rest of a line is dropped
    # A line of more than 999 characters comes in pieces of 999, each
    # after a prompt written as for any further console line.
    s.line(" " * 1000 + "(+ 2 3)", "lisp> 5")
    s.end_of_input()
    leftovers = os.listdir(s.home) + sorted(set(os.listdir(s.work)) - {"t.lisp"})
    assert leftovers == [], "files written: %r" % leftovers


def half_a_terminal():
    """With only one of standard input and output a terminal, console
    lines are read and written exactly as from files and pipes."""
    master, slave = pty.openpty()
    p = subprocess.run([LISP], input=b"(+ 1 2)\n", stdout=slave,
                       stderr=subprocess.PIPE, timeout=TIMEOUT)
    os.close(slave)
    out = b""
    while select.select([master], [], [], 0.2)[0]:
        try:
            data = os.read(master, 65536)
        except OSError:
            break
        if not data:
            break
        out += data
    os.close(master)
    assert (p.returncode, out, p.stderr) == (1, b"lisp> 3\r\nlisp> ", b""), \
        (p.returncode, out, p.stderr)

    master, slave = pty.openpty()
    p = subprocess.Popen([LISP], stdin=slave, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    os.close(slave)
    os.write(master, b"(+ 1 2)\n" + CTRL_D.encode())
    out, err = p.communicate(timeout=TIMEOUT)
    os.close(master)
    assert (p.returncode, out, err) == (1, b"lisp> 3\nlisp> ", b""), \
        (p.returncode, out, err)


CHECKS = [history_and_editing, ctrl_c_at_the_prompt, ctrl_c_stops_an_evaluation,
          ctrl_c_during_a_load, console_lines_as_typed, half_a_terminal]


def main():
    passed = failed = 0
    for check in CHECKS:
        try:
            check()
            passed += 1
        except Exception as e:  # report every check, whatever went wrong
            failed += 1
            print("FAIL %s: %s" % (check.__name__, e))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
