#!/usr/bin/env python3
"""Signals that end the program, on pipes and at a terminal.

    signals_test.py LISP

A SIGINT ends a session on pipes by that signal (status 130, as a shell
reports it), both while it waits for a line and during an evaluation; the
values printed before it have all been delivered, also those of a load
file that is still being read.  At
a terminal (a fresh pseudo-terminal that is the program's controlling
terminal) Ctrl-\\ ends it by SIGQUIT, both while a line is typed and
during an evaluation, and leaves the terminal in the modes it had before
the program started; so do SIGTERM and SIGHUP.  Nothing may go to standard error.
"""

import os
import pty
import resource
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl
import time

import process_state

LISP = os.path.abspath(sys.argv[1])
TIMEOUT = 20.0
HOME = tempfile.mkdtemp()
ENV = {"PATH": "/usr/bin:/bin", "HOME": HOME, "TERM": "xterm"}
CTRL_BACKSLASH = b"\x1c"

# A computation of 2^60 applications that allocates nothing and nests no
# deeper than 60 calls: it never ends on its own, whatever the machine.
LONG_RUN = (b"(setq d 60)\n"
            b"(setq f (lambda () (cond ((> d 0) (cond ((setq d (- d 1)) (+ (cond"
            b" ((setq d (+ d 1)) 0)) (+ (f) (f)))))) (t 1))))\n")


# Every program started, so that what a failed check left running ends.
STARTED = []


def start(*args, **options):
    program = subprocess.Popen(*args, **options)
    STARTED.append(program)
    return program


def read_until(fd, text, shown=b""):
    deadline = time.time() + TIMEOUT
    while text not in shown:
        left = deadline - time.time()
        ready, _, _ = select.select([fd], [], [], max(left, 0))
        if not ready:
            raise AssertionError("expected %r after %r" % (text, shown[-200:]))
        try:
            data = os.read(fd, 65536)
        except OSError:
            data = b""
        if not data:
            raise AssertionError("ended before %r: %r" % (text, shown[-200:]))
        shown += data
    return shown


def sigint_on_pipes(running):
    """SIGINT while the program waits for a line, or while it evaluates."""
    err = tempfile.TemporaryFile()
    program = start([LISP], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=err, env=ENV)
    if running:
        program.stdin.write(LONG_RUN + b"(f)\n")
        program.stdin.flush()
        read_until(program.stdout.fileno(), b"f\nlisp> ")
        process_state.wait_computing(program.pid, TIMEOUT)  # (f) is being evaluated
    else:
        program.stdin.write(b"(+ 1 2)\n")
        program.stdin.flush()
        read_until(program.stdout.fileno(), b"3\nlisp> ")
        process_state.wait_asleep(program.pid, "the program to wait for a line", TIMEOUT)
    program.send_signal(signal.SIGINT)
    status = program.wait(timeout=TIMEOUT)
    err.seek(0)
    assert err.read() == b"", "standard error is not empty"
    assert status == -signal.SIGINT, "exit status %d" % status


def sigint_during_load():
    """SIGINT during a load, once its first values have been printed: they
    reach the reader before the program ends, every line whole."""
    with open(os.path.join(HOME, "long.lisp"), "wb") as f:
        f.write(b"(+ 1 2)\n'done\n" + LONG_RUN + b"(setq d 60)\n(f)\n")
    err = tempfile.TemporaryFile()
    program = start([LISP], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=err, env=ENV)
    program.stdin.write(b"\\f " + HOME.encode() + b"/long\n")
    program.stdin.flush()
    shown = read_until(program.stdout.fileno(), b"3\ndone\nd\nf\nd\n")
    process_state.wait_computing(program.pid, TIMEOUT)  # (f) is being evaluated
    program.send_signal(signal.SIGINT)
    status = program.wait(timeout=TIMEOUT)
    shown += program.stdout.read()
    err.seek(0)
    assert err.read() == b"", "standard error is not empty"
    assert status == -signal.SIGINT, "exit status %d" % status
    assert shown == b"lisp> 3\ndone\nd\nf\nd\n", "printed %r" % shown


def ended_at_terminal(running, sent=None):
    """Ctrl-\\, or the signal sent, while a line is typed or while an
    evaluation runs."""
    master, slave = pty.openpty()
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    before = termios.tcgetattr(slave)
    err = tempfile.TemporaryFile()

    def take_terminal():
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # no core file

    program = start([LISP], stdin=slave, stdout=slave, stderr=err,
                               env=ENV, cwd=HOME, start_new_session=True,
                               preexec_fn=take_terminal)
    shown = read_until(master, b"lisp> ")
    if running:
        for line in LONG_RUN.splitlines():
            os.write(master, line + b"\r")
            shown = read_until(master, b"\nlisp> ", shown)
        os.write(master, b"(f)\r")
        shown = read_until(master, b"(f)\r\n", shown)
        process_state.wait_computing(program.pid, TIMEOUT)  # (f) is being evaluated
    else:
        os.write(master, b"(+ 1")  # a line being typed
        shown = read_until(master, b"(+ 1", shown)
    if sent is None:
        os.write(master, CTRL_BACKSLASH)
    else:
        program.send_signal(sent)
    status = program.wait(timeout=TIMEOUT)
    after = termios.tcgetattr(slave)
    os.close(slave)
    os.close(master)
    err.seek(0)
    assert err.read() == b"", "standard error is not empty"
    assert status == -(sent or signal.SIGQUIT), "exit status %d" % status
    assert after == before, "terminal modes %r, before %r" % (after, before)


CHECKS = [
    ("SIGINT on pipes, waiting for a line", lambda: sigint_on_pipes(False)),
    ("SIGINT on pipes, during an evaluation", lambda: sigint_on_pipes(True)),
    ("SIGINT on pipes, during a load", sigint_during_load),
    ("Ctrl-\\ at a terminal, while a line is typed", lambda: ended_at_terminal(False)),
    ("Ctrl-\\ at a terminal, during an evaluation", lambda: ended_at_terminal(True)),
] + [
    ("%s at a terminal, %s" % (sent.name, when),
     lambda sent=sent, running=running: ended_at_terminal(running, sent))
    for sent in (signal.SIGTERM, signal.SIGHUP)
    for running, when in ((False, "while a line is typed"),
                          (True, "during an evaluation"))
]


def main():
    passed = failed = 0
    for name, check in CHECKS:
        try:
            check()
            passed += 1
        except Exception as e:  # report every check, whatever went wrong
            failed += 1
            print("FAIL %s: %s" % (name, e))
        # A failed check may leave its program in an endless evaluation.
        for program in STARTED:
            if program.poll() is None:
                program.kill()
                program.wait()
        STARTED.clear()
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
