#!/usr/bin/env python3
"""Terminal mode in a hostile environment, under a pseudo-terminal.

    hostile_terminal_test.py LISP [ON]

(ON for a sanitizer build, which skips what it cannot run under.)

Uses the sessions of terminal_test.py: pastes that must show as piped
output does, no file descriptors to spare, a terminal that cannot be
opened again, fault signals sent by another process, an interrupt before
the first prompt, a home whose path is swapped under a session of root's,
and the editing details that only a session shows.
"""

import fcntl
import os
import pty
import resource
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# terminal_test reads LISP and ON from the same arguments.
import terminal_test  # noqa: E402
from terminal_test import (CTRL_A, CTRL_C, CTRL_D, HISTORY, LOCK, LISP,  # noqa: E402
                           LONG_RUN, SANITIZED, TAB, TIMEOUT, Session, screen,
                           send_all)
# terminal_test has put tests/environment on the path.
from process_state import wait_until, waiting_in  # noqa: E402

NOBODY = 65534


def evaluating(s):
    """True when the terminal is in the quiet modes of an evaluation: no
    lines and no echo, and Ctrl-C the interrupt key (the editor's own modes
    have no interrupt key)."""
    modes = termios.tcgetattr(s.fd)
    return (modes[3] & (termios.ICANON | termios.ECHO)) == 0 and \
        modes[6][termios.VINTR] == b"\x03"


def spinning(s):
    """Starts the endless computation (LONG_RUN, which no machine finishes)
    and waits until it runs."""
    for text, value in zip(LONG_RUN, ("d", "f")):
        s.line(text, value)
    s.type("(f)\r")
    s.expect("(f)\n")
    wait_until("an evaluation", lambda: evaluating(s), TIMEOUT)


def paste_shown_clean():
    """2,000 lines pasted at once show on the screen exactly as the piped
    session prints them, each line after its prompt: the kernel never
    echoes any of it between two lines."""
    lines = ["(+ %d 100000)" % i for i in range(2000)]
    piped = subprocess.run([LISP], input="".join(l + "\n" for l in lines).encode(),
                           capture_output=True, timeout=TIMEOUT).stdout
    values = piped.split(b"lisp> ")[1:-1]
    assert len(values) == len(lines), piped[-200:]
    expected = b"".join(b"lisp> " + l.encode() + b"\n" + v
                        for l, v in zip(lines, values)) + b"lisp> "
    s = Session()
    s.expect("lisp> ")
    writer = threading.Thread(target=send_all,
                              args=(s.fd, "".join(l + "\r" for l in lines).encode()))
    writer.start()
    s.expect(values[-1] + b"lisp> ")
    writer.join()
    shown = screen(s.raw)
    if shown != expected:
        at = next(i for i in range(min(len(shown), len(expected)))
                  if shown[i] != expected[i])
        raise AssertionError("screen differs at %d: %r, piped %r"
                             % (at, shown[at - 40:at + 40], expected[at - 40:at + 40]))
    s.end_of_input()


def no_descriptors_to_spare():
    """With no file descriptor allowed beyond those it has (ulimit -n 0)
    the session reads, edits and ends as usual: the waits for a key work
    without any."""
    if SANITIZED:
        return  # the sanitizer opens files of its own as the program starts
    s = Session(limits={resource.RLIMIT_NOFILE: 0})
    s.expect("lisp> ")
    s.line("(+ 1 2)", "3")
    s.line("+ 3 4)" + CTRL_A + "(", "7")
    s.end_of_input()


def terminal_that_cannot_be_opened_again():
    """Run as another user on a terminal left non-blocking, which that user
    cannot open again (as sudo -u nobody runs it), the program waits for
    its reader: every value arrives and the session ends as usual."""
    if os.geteuid() != 0:
        return  # needs a second user
    work = tempfile.mkdtemp()
    os.chmod(work, 0o755)
    program = os.path.join(work, "lisp")
    shutil.copy(LISP, program)
    os.chmod(program, 0o755)
    count = 3000
    with open(os.path.join(work, "many.lisp"), "w") as f:
        f.write("".join("(+ %d 1000000)\n" % i for i in range(count)))
    os.chmod(os.path.join(work, "many.lisp"), 0o644)
    home = tempfile.mkdtemp()
    os.chown(home, NOBODY, NOBODY)
    master, slave = pty.openpty()
    os.chmod(os.ttyname(slave), 0o600)   # root's alone, as a login's is
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    os.set_blocking(slave, False)

    def as_nobody():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        os.setgroups([])
        os.setgid(NOBODY)
        os.setuid(NOBODY)

    errors = tempfile.TemporaryFile()
    p = subprocess.Popen([program], stdin=slave, stdout=slave, stderr=errors, cwd=work,
                         env={"PATH": "/usr/bin:/bin", "HOME": home, "TERM": "xterm"},
                         preexec_fn=as_nobody)
    os.close(slave)
    raw = b""

    def read_on(timeout):
        nonlocal raw
        if select.select([master], [], [], timeout)[0]:
            try:
                data = os.read(master, 65536)
            except OSError:
                return False
            raw += data
            return bool(data)
        return True

    deadline = time.time() + TIMEOUT
    while b"lisp> " not in raw and time.time() < deadline:
        read_on(0.1)
    os.write(master, b"\\f many\r")
    # Nothing is read until the program has filled the terminal and had to
    # wait, or has ended.
    wait_until("a full terminal",
               lambda: p.poll() is not None or waiting_in(p.pid, "select"), TIMEOUT)
    last = b"%d\r\nlisp> " % (count - 1 + 1000000)
    deadline = time.time() + TIMEOUT
    while last not in raw and time.time() < deadline and read_on(0.1):
        pass
    os.write(master, CTRL_D.encode())
    try:
        status = p.wait(timeout=TIMEOUT)
    finally:
        while read_on(0.1) and select.select([master], [], [], 0)[0]:
            pass
        os.close(master)
    errors.seek(0)
    assert errors.read() == b"", "standard error"
    shown = screen(raw.replace(b"\r\n", b"\n"))
    values = [int(v) for v in shown.split(b"\n") if v.isdigit()]
    assert values == list(range(1000000, 1000000 + count)), \
        "%d values, status %d" % (len(values), status)
    assert status == 1, "exit status %d" % status


def fault_signals_sent():
    """SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP and SIGSYS sent by another
    process during an evaluation end the program by that signal with the
    terminal given back its usual modes, as the other ending signals do."""
    faults = [signal.SIGILL, signal.SIGTRAP, signal.SIGSYS]
    if not SANITIZED:  # the sanitizer has handlers of its own for the others
        faults += [signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE]
    for sent in faults:
        name = signal.Signals(sent).name
        s = Session(limits={resource.RLIMIT_CORE: 0})
        s.expect("lisp> ")
        spinning(s)
        os.kill(s.pid, sent)
        try:
            status = s.finish()
        except AssertionError as e:
            raise AssertionError("%s: %s" % (name, e))
        assert status == -sent, "%s: exit status %d" % (name, status)
        assert s.modes[3] & termios.ICANON and s.modes[3] & termios.ECHO, \
            "%s: terminal not given back its usual modes" % name


def interrupt_while_starting():
    """Ctrl-C while the program waits at start-up for the history's lock,
    held by another session, does not end it: the first prompt comes, and
    the session goes on."""
    home = tempfile.mkdtemp()
    holders = []
    for name in (HISTORY, LOCK):
        fd = os.open(os.path.join(home, name), os.O_RDWR | os.O_CREAT, 0o600)
        fcntl.flock(fd, fcntl.LOCK_EX)
        holders.append(fd)
    os.write(holders[0], b"(+ 1 2)\n")
    s = Session(home=home)
    wait_until("a wait for the lock", lambda: waiting_in(s.pid, "nanosleep"), TIMEOUT)
    os.kill(s.pid, signal.SIGINT)
    for fd in holders:
        os.close(fd)
    try:
        s.expect("lisp> ")
    except AssertionError as e:
        done, status = os.waitpid(s.pid, os.WNOHANG)
        raise AssertionError("%s (ended: %r)" % (e, done and os.waitstatus_to_exitcode(status)))
    s.line("(+ 2 3)", "5")
    s.end_of_input()


def ctrl_c_is_a_key_while_typing():
    """While a line is typed Ctrl-C is a key of the editor, not a signal of
    the terminal: the shell that started the program goes on after it, and
    what follows the key in the same write is the next line."""
    # The shell as the program of the session, the interpreter its child.
    shell = ShellSession(LISP)
    shell.expect("lisp> ")
    shell.type("abc" + CTRL_C + "(+ 2 3)\r")
    shell.expect("\nlisp> ")
    shell.expect("5\nlisp> ")
    shell.type(CTRL_D)
    shell.expect("after 1")
    status = shell.finish()
    assert status == 0, "shell's exit status %d" % status


class ShellSession(Session):
    """A session whose program is sh -c 'LISP; echo after $?'."""

    def __init__(self, program):
        self.home = tempfile.mkdtemp()
        self.work = tempfile.mkdtemp()
        err, self.errors = tempfile.mkstemp(suffix=".stderr")
        environment = {"PATH": "/usr/bin:/bin", "HOME": self.home, "TERM": "xterm"}
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.dup2(err, 2)
            os.chdir(self.work)
            for sent in (signal.SIGINT, signal.SIGQUIT, signal.SIGHUP, signal.SIGPIPE):
                signal.signal(sent, signal.SIG_DFL)
            os.execve("/bin/sh", ["sh", "-c", '"$0"; echo after $?', program], environment)
        os.close(err)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
        self.raw = b""
        self.seen = 0


def editing_after_a_line_handed_over():
    """Ctrl-C in the plain rest of a line that grew beyond what the memory
    left lets the editor hold abandons it, and the next line is edited
    again (Ctrl-A moves to its start).  The keys of the plain rest show
    as they are read."""
    if SANITIZED:
        return  # the sanitizer's shadow memory needs more address space
    for kib in (4500, 6900, 12000):
        s = Session(limits={resource.RLIMIT_AS: kib * 1024})
        try:
            while b"lisp> " not in s.raw and s.read_some(TIMEOUT):
                pass
            if screen(s.raw) == b"Stack too small\n":
                s.finish()
                continue
            s.expect("lisp> ")
            writer = threading.Thread(target=send_all,
                                      args=(s.fd, (" " * 30000 + "(+ 1 41)").encode()))
            writer.start()
            while writer.is_alive():
                s.read_some(0.05)
            deadline = time.time() + TIMEOUT
            while b"41)" not in s.raw[-400:]:  # the last keys typed, shown
                assert time.time() < deadline and s.read_some(TIMEOUT), \
                    "end of the line not shown: %r" % s.raw[-100:]
            s.type(CTRL_C)
            s.expect("\nlisp> ")
            s.line("+ 1 2)" + CTRL_A + "(", "3")
            s.end_of_input()
        except AssertionError as e:
            raise AssertionError("%d KiB: %s" % (kib, e))


def tab_among_blanks_is_shown():
    """A Tab among the blanks at the start of a line is inserted and shown
    at once, before any further key."""
    s = Session()
    s.expect("lisp> ")
    s.type("  " + TAB)
    # The cursor goes to the tab stop after it: column 17, past the prompt
    # of six columns, two blanks and the tab.
    deadline = time.time() + TIMEOUT
    while b"\x1b[17G" not in s.raw[s.raw.rfind(b"lisp> "):]:
        assert time.time() < deadline and s.read_some(TIMEOUT), \
            "tab not shown: %r" % s.raw[-60:]
    s.line("(+ 1 2)", "3")
    s.end_of_input()


def home_path_swapped_under_root():
    """A session of root's whose HOME passes through a folder that another
    user controls, where a link is swapped between that user's home and
    root's while root types, never replaces or removes that user's history
    file, nor makes a file in that user's home: each rewrite of the full
    history happens in one folder, root's own."""
    if os.geteuid() != 0:
        return  # needs a second user
    top = tempfile.mkdtemp()
    os.chmod(top, 0o755)
    theirs, ours = os.path.join(top, "theirs"), os.path.join(top, "ours")
    for folder, owner in ((theirs, NOBODY), (ours, 0)):
        os.makedirs(os.path.join(folder, "home"))
        for path in (folder, os.path.join(folder, "home")):
            os.chown(path, owner, owner)
    full = "".join("(+ 0 %d)\n" % i for i in range(1000))
    victim = os.path.join(theirs, "home", HISTORY)
    with open(victim, "w") as f:
        f.write(full)
    os.chown(victim, NOBODY, NOBODY)
    os.chmod(victim, 0o600)
    with open(os.path.join(ours, "home", HISTORY), "w") as f:
        f.write(full)
    before = os.stat(victim)
    link = os.path.join(top, "swap")
    os.symlink(ours, link)
    stop = threading.Event()

    def swap():
        turn = 0
        while not stop.is_set():
            turn += 1
            new = os.path.join(top, "swap.%d" % (turn % 2))
            os.symlink(theirs if turn % 2 else ours, new)
            os.rename(new, link)

    swapper = threading.Thread(target=swap)
    swapper.start()
    try:
        s = Session(home=os.path.join(link, "home"))
        s.expect("lisp> ")
        for i in range(300):
            s.line("(+ 1 %d)" % i, "%d" % (i + 1))
        s.end_of_input()
    finally:
        stop.set()
        swapper.join()
    after = os.stat(victim)
    assert (after.st_ino, after.st_uid) == (before.st_ino, before.st_uid), \
        "their history file was replaced"
    with open(victim) as f:
        assert f.read() == full, "their history file was changed"
    assert sorted(os.listdir(os.path.join(theirs, "home"))) == [HISTORY], \
        os.listdir(os.path.join(theirs, "home"))


def home_of_another_user():
    """Root with another user's HOME (as sudo -E keeps it) makes no history
    file there, and reads none."""
    if os.geteuid() != 0:
        return  # needs a second user
    home = tempfile.mkdtemp()
    os.chown(home, NOBODY, NOBODY)
    s = Session(home=home)
    s.expect("lisp> ")
    s.line("(+ 1 2)", "3")
    s.end_of_input()
    assert os.listdir(home) == [], os.listdir(home)


CHECKS = [paste_shown_clean, no_descriptors_to_spare,
          terminal_that_cannot_be_opened_again, fault_signals_sent,
          interrupt_while_starting, ctrl_c_is_a_key_while_typing,
          editing_after_a_line_handed_over, tab_among_blanks_is_shown,
          home_path_swapped_under_root, home_of_another_user]


if __name__ == "__main__":
    sys.exit(terminal_test.main(CHECKS))
