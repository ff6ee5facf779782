#!/usr/bin/env python3
"""Terminal mode, tried for real under a pseudo-terminal.

    terminal_test.py LISP [ON]

(ON for a sanitizer build, which skips what it cannot run under.)

Each check starts LISP with its standard input and output on a fresh
pseudo-terminal (standard error on a file that must stay empty), in a
folder and a home of its own, types keys at it as a person would and reads
what the terminal shows.  The editor's cursor movements are taken out of
the screen text before it is matched.
"""

import os
import pty
import re
import resource
import select
import signal
import struct
import subprocess
import sys
import tempfile
import time
import fcntl
import random
import termios
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "environment"))
import process_state  # noqa: E402

LISP = os.path.abspath(sys.argv[1])
SANITIZED = sys.argv[2:] == ["ON"]  # a sanitizer build
TIMEOUT = 20.0  # seconds to wait for any one expected text

UP, DOWN, RIGHT, LEFT = "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D"
CTRL_A, CTRL_B, CTRL_C, CTRL_D, CTRL_E, CTRL_F, CTRL_K = (
    "\x01", "\x02", "\x03", "\x04", "\x05", "\x06", "\x0b")
TAB, BACKSPACE = "\t", "\x7f"
HISTORY = ".lisp_history"  # the history file, in the home folder
LOCK = ".lisp_history.lock"  # its lock, made beside a history file in use

# A computation of 2^60 applications that allocates nothing and nests no
# deeper than 60 calls: it never ends on its own, whatever the machine, and
# is stopped by what the check sends it once it is seen to run.
LONG_RUN = [
    "(setq d 60)",
    "(setq f (lambda () (cond ((> d 0) (cond ((setq d (- d 1)) (+ (cond"
    " ((setq d (+ d 1)) 0)) (+ (f) (f)))))) (t 1))))",
]

CONTROL = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b[()][A-Za-z0-9]|\x1b[=>]|[\x07\x08\r]")


def screen(raw):
    return CONTROL.sub(b"", raw)


def screen_text(raw):
    return screen(raw).decode("utf-8", "replace")


# Every session started, so that what a failed check left running ends.
STARTED = []


def end_what_is_left():
    """Ends every session program a check left running, as a failed check
    leaves one in its endless evaluation; those already waited for are no
    longer this process's children, and are left alone."""
    for s in STARTED:
        try:
            done, _ = os.waitpid(s.pid, os.WNOHANG)
        except ChildProcessError:
            continue
        if not done:
            os.kill(s.pid, signal.SIGKILL)
            os.waitpid(s.pid, 0)
    STARTED.clear()


def write_files(folder, files):
    """Makes the files of a {name: text} table in folder; a name may hold
    a subfolder."""
    for name, text in (files or {}).items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


class Session:
    """LISP running on a pseudo-terminal.

    files: {name: text} made in the session's own working folder.
    home: the home folder, by default a new empty one.
    home_files: {name: text} made in the home folder.
    env: changes to the environment; None removes a variable.
    limits: {resource.RLIMIT_...: value} set for the program.
    ignored: signals the program starts with ignored.
    """

    def __init__(self, files=None, home=None, home_files=None, env=None,
                 limits=None, ignored=()):
        self.home = home or tempfile.mkdtemp()
        self.work = tempfile.mkdtemp()
        write_files(self.work, files)
        write_files(self.home, home_files)
        err, self.errors = tempfile.mkstemp(suffix=".stderr")
        environment = {"PATH": "/usr/bin:/bin", "HOME": self.home, "TERM": "xterm"}
        environment.update(env or {})
        environment = {k: v for k, v in environment.items() if v is not None}
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.dup2(err, 2)
            os.chdir(self.work)
            # With the default actions, as a shell starts a job at a
            # terminal: Python ignores the last two, and whoever ran these
            # tests in the background or under nohup the first three.
            for sent in (signal.SIGINT, signal.SIGQUIT, signal.SIGHUP,
                         signal.SIGPIPE, signal.SIGXFSZ):
                signal.signal(sent, signal.SIG_DFL)
            for sent in ignored:
                signal.signal(sent, signal.SIG_IGN)
            for limit, value in (limits or {}).items():
                resource.setrlimit(limit, (value, value))
            os.execve(LISP, [LISP], environment)
        os.close(err)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
        self.raw = b""
        STARTED.append(self)
        self.seen = 0  # screen bytes already matched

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
        """Waits until text (a str, or bytes as they are) shows after what
        was matched before."""
        if isinstance(text, str):
            text = text.encode()
        deadline = time.time() + TIMEOUT
        while True:
            shown = screen(self.raw)
            at = shown.find(text, self.seen)
            if at >= 0:
                self.seen = at + len(text)
                return
            left = deadline - time.time()
            if left <= 0 or self.read_some(left) is None:
                raise AssertionError(
                    "expected %r after %r" % (text, shown[self.seen:][-300:]))

    def type(self, keys):
        os.write(self.fd, keys if isinstance(keys, bytes) else keys.encode())

    def line(self, text, shows):
        """Types text and Enter, then waits for the result and a new prompt."""
        self.type(text + "\r")
        self.expect(shows + "\nlisp> ")

    def computing(self):
        """Waits until the line just entered is being evaluated: the program
        uses processor time (see process_state.wait_computing)."""
        process_state.wait_computing(self.pid, TIMEOUT, lambda: self.read_some(0.005))

    def signals_taken(self):
        """Waits until the program has taken every signal sent to it."""
        process_state.wait_signals_taken(self.pid, TIMEOUT, lambda: self.read_some(0.005))

    def type_read(self, keys):
        """Types keys and waits until the program has read them all."""
        keys = keys if isinstance(keys, bytes) else keys.encode()
        before = process_state.bytes_read(self.pid)
        self.type(keys)
        process_state.wait_until(
            "the program to read %r" % keys,
            lambda: process_state.bytes_read(self.pid) >= before + len(keys),
            TIMEOUT, lambda: self.read_some(0.005))

    def finish(self):
        """Waits for the end of the program; returns its exit status."""
        deadline = time.time() + TIMEOUT
        while time.time() < deadline:
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                while self.read_some(0):
                    pass
                self.modes = termios.tcgetattr(self.fd)  # as the program left them
                os.close(self.fd)
                with open(self.errors, "rb") as f:
                    errors = f.read()
                os.unlink(self.errors)
                assert errors == b"", "standard error: %r" % errors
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
    # Tab in a number completes nothing: the digits stay together.
    s.type("(+ 1 24" + CTRL_A + CTRL_E + ")" + LEFT + LEFT + TAB)
    s.line("", "25")
    s.end_of_input()


def ctrl_c_abandons_the_expression():
    """Ctrl-C while a line is typed, or a SIGINT sent to the program while
    it waits for one, abandons the whole expression being read, wherever
    its first lines came from: the next line begins a new one."""
    interrupts = {"Ctrl-C": lambda s: s.type(CTRL_C),
                  "kill -INT": lambda s: os.kill(s.pid, signal.SIGINT)}
    beginnings = {"typed": "(list 1 2\r",
                  "from a load file": "\\f part\r"}  # part.lisp ends inside it
    for how, interrupt in interrupts.items():
        for where, first in beginnings.items():
            try:
                s = Session({"part.lisp": "(list 1 2\n"})
                s.expect("lisp> ")
                s.type("(+ 5")              # nothing begun before this line
                s.expect("(+ 5")
                interrupt(s)
                s.expect("\nlisp> ")
                s.line("(+ 1 1)", "2")
                s.type(first)
                s.expect("\nlisp> ")
                s.type("junk")
                s.expect("junk")
                interrupt(s)
                s.expect("\nlisp> ")
                s.line("(+ 1 1)", "2")      # not (1 2 2)
                s.end_of_input()
            except AssertionError as e:
                raise AssertionError("%s, expression %s: %s" % (how, where, e))


def ctrl_c_stops_an_evaluation():
    s = Session()
    s.expect("lisp> ")
    for text in LONG_RUN:
        s.line(text, text.split()[1])
    s.type("(f)\r")
    s.expect("(f)\n")
    s.computing()
    s.type(CTRL_C)
    s.expect("** ERROR : Interrupted\n\nlisp> ")
    s.line("(+ 2 2)", "4")          # the program goes on as after any error
    s.line("(> 60 d)", "t")         # d stays lowered: nothing is rolled back
    s.end_of_input()


def typed_ahead_while_evaluating():
    """What is typed while an evaluation runs shows nowhere in its output
    and is kept whole, also a line longer than the kernel keeps of a line
    (4095 bytes): the editor shows it when it reads it, and it runs as
    typed.  Ctrl-Z there, where nobody could continue a stop, changes
    nothing."""
    def send_all(s, data):
        while data:
            data = data[os.write(s.fd, data):]

    s = Session()
    s.expect("lisp> ")
    for text in LONG_RUN:
        s.line(text, text.split()[1])
    s.type("(f)\r")
    s.expect("(f)\n")
    start = s.seen
    s.computing()
    # As much as the terminal takes while the evaluation runs; the rest
    # once the editor reads again.  The evaluation is ended by a SIGINT
    # sent to the program: the one of the Ctrl-C key would throw away
    # what was typed.
    ahead = (" " * 5000 + "(+ 40 2)\r(+ 1 2)\r").encode()
    flags = fcntl.fcntl(s.fd, fcntl.F_GETFL)
    fcntl.fcntl(s.fd, fcntl.F_SETFL, flags | os.O_NONBLOCK)
    try:
        while ahead:
            ahead = ahead[os.write(s.fd, ahead):]
    except BlockingIOError:
        pass
    finally:
        fcntl.fcntl(s.fd, fcntl.F_SETFL, flags)
    s.computing()                   # still evaluating
    os.kill(s.pid, signal.SIGINT)
    writer = threading.Thread(target=send_all, args=(s, ahead))
    writer.start()
    s.expect("** ERROR : Interrupted\n\nlisp> ")
    assert screen(s.raw)[start:s.seen] == b"** ERROR : Interrupted\n\nlisp> ", \
        "echoed: %r" % screen(s.raw)[start:s.seen][:200]
    s.expect("(+ 40 2)\n" + "lisp> " * 5 + "42\nlisp> (+ 1 2)\n3\nlisp> ")
    writer.join()
    s.line(LONG_RUN[0], "d")        # the interrupted (f) left d lowered
    s.type("(f)\r")
    s.expect("(f)\n")
    s.computing()
    s.type("\x1a")                  # Ctrl-Z: no stop, so Ctrl-C still reaches it
    s.type(CTRL_C)
    s.expect("** ERROR : Interrupted\n\nlisp> ")
    s.line("(+ 1 2)", "3")
    s.end_of_input()
    assert s.modes[3] & termios.ICANON and s.modes[3] & termios.ECHO, \
        "terminal left quiet"


def terminal_given_back_after_an_evaluation():
    """Whatever ends the program while an evaluation runs, a signal or an
    error that ends it, leaves the terminal in its usual modes; so does a
    signal that ends it while a line is typed."""
    def sent(number):
        return (lambda s: os.kill(s.pid, number), -number)
    endings = {
        "SIGTERM": sent(signal.SIGTERM),
        "SIGHUP": sent(signal.SIGHUP),
        "the quit key": (lambda s: s.type("\x1c"), -signal.SIGQUIT),
        "SIGUSR1": sent(signal.SIGUSR1),
        "SIGPIPE": sent(signal.SIGPIPE),
        "SIGABRT": sent(signal.SIGABRT),
        "SIGRTMIN": sent(signal.SIGRTMIN),
    }
    for (name, (end, expected)), typing in zip(list(endings.items()) * 2,
                                               [False] * 7 + [True] * 7):
        s = Session(limits={resource.RLIMIT_CORE: 0})
        s.expect("lisp> ")
        for text in LONG_RUN:
            s.line(text, text.split()[1])
        if typing:
            name += " while a line is typed"
            s.type("(+ 1")
            s.expect("(+ 1")
        else:
            s.type("(f)\r")
            s.expect("(f)\n")
            s.computing()
        end(s)
        try:
            status = s.finish()
        except AssertionError as e:
            raise AssertionError("%s: %s" % (name, e))
        assert status == expected, "%s: exit status %d" % (name, status)
        assert s.modes[3] & termios.ICANON and s.modes[3] & termios.ECHO, \
            "%s: terminal not given back its usual modes" % name
    s = Session()
    s.expect("lisp> ")
    s.line("(setq grow (lambda (l) (grow (cons 'x l))))", "grow")
    s.type("(grow nil)\r")
    s.expect("No memory")
    try:
        status = s.finish()
    except AssertionError as e:
        raise AssertionError("No memory: %s" % e)
    assert status == 1, "No memory: exit status %d" % status
    assert s.modes[3] & termios.ICANON and s.modes[3] & termios.ECHO, \
        "No memory: terminal left quiet"


def ignored_signals_stay_ignored():
    """A signal that whoever started the program ignores (as nohup does
    SIGHUP) changes nothing, while a line is typed or during an
    evaluation."""
    s = Session(ignored=(signal.SIGHUP, signal.SIGTERM))
    s.expect("lisp> ")
    s.type("(+ 1 ")
    s.expect("(+ 1 ")
    for sent in (signal.SIGHUP, signal.SIGTERM):
        os.kill(s.pid, sent)
    s.signals_taken()
    s.line("2)", "3")
    for text in LONG_RUN:
        s.line(text, text.split()[1])
    s.type("(f)\r")
    s.expect("(f)\n")
    s.computing()
    for sent in (signal.SIGHUP, signal.SIGTERM):
        os.kill(s.pid, sent)
    s.signals_taken()
    s.computing()                   # the evaluation goes on
    s.type(CTRL_C)
    s.expect("** ERROR : Interrupted\n\nlisp> ")
    s.line("(+ 1 2)", "3")
    s.end_of_input()


def ctrl_c_stops_a_load():
    """Ctrl-C during a load stops the whole load, whether it evaluates or
    only reads: nothing more of the file is read."""
    endless = LONG_RUN + ["(f)", "(+ 100 1)"]
    s = Session({"slow.lisp": "\n".join(endless) + "\n"})
    # A terabyte of NUL bytes, taken as one endless name, costs no disk.
    with open(os.path.join(s.work, "zeros.lisp"), "wb") as f:
        f.truncate(1 << 40)
    s.expect("lisp> ")
    s.type("\\f slow\r")
    s.expect("\nd\nf\n")
    s.computing()
    s.type(CTRL_C)
    s.expect("** ERROR : Interrupted\n\nlisp> ")    # no 101 before it
    s.line("(+ 2 2)", "4")
    s.line("(> 60 d)", "t")          # what the load did stays done
    s.type("\\f zeros\r")
    s.expect("\\f zeros\n")
    s.computing()
    s.type(CTRL_C)
    s.expect("** ERROR : Interrupted\n\nlisp> ")
    s.line("(+ 2 2)", "4")
    s.end_of_input()


def tab_completes():
    """Tab completes a built-in's name, the person's own and the file name
    of a load command, which it offers only when the command would find
    it; a second Tab lists the candidates."""
    s = Session({"hello.lisp": "(+ 40 2)\n", "helper": "", ".hidden.lisp": "",
                 "lib/util.lisp": "(+ 1 2)\n"})
    s.expect("lisp> ")
    s.line("(ca" + TAB + "'(1 2))", "1")            # car, and a blank
    s.line("(setq square (lambda (x) (* x x)))", "square")
    s.line("(squ" + TAB + "3)", "9")
    s.type("(co" + TAB + TAB)                       # "con", then the list
    s.expect("\ncond  cons\nlisp> (con")
    s.line("s 1 2)", "(1.2)")
    s.type("\\f " + TAB + TAB)                      # no helper: helper.lisp
    s.expect("\nhello.lisp  lib/\nlisp> \\f ")         # would be looked for
    s.line("hel" + TAB, "42")
    s.line("\\f li" + TAB + "u" + TAB, "3")           # lib/util.lisp
    s.end_of_input()


def tab_without_memory():
    """Tab Tab with more candidates than the memory left can list beeps,
    or lists them: the session goes on, nothing on standard error."""
    if SANITIZED:
        return  # the sanitizer's shadow memory needs more address space
    files = {"many/%04d%s.lisp" % (i, "x" * 200): "" for i in range(5000)}
    for kib in (20000, 40000, 48000):
        s = Session(files, limits={resource.RLIMIT_AS: kib * 1024})
        s.expect("lisp> ")
        descriptors = os.listdir("/proc/%d/fd" % s.pid)
        s.type("\\f many/" + TAB + TAB)
        s.expect("\\f many/")
        s.type(CTRL_C)
        s.expect("\nlisp> ")
        s.line("(+ 1 2)", "3")
        # The folder read for the candidates is closed, also when the
        # memory for them ran out.
        left = os.listdir("/proc/%d/fd" % s.pid)
        assert left == descriptors, "%d KiB: descriptors %r" % (kib, left)
        s.end_of_input()


def send_all(fd, data):
    while data:
        data = data[os.write(fd, data):]


def long_lines_without_memory():
    """Many long lines typed under little address space, where the line
    editor and its history run out of memory, then one line longer than
    the editor has room for: each line is evaluated as the same line
    piped would be, in as many pieces, and the session ends as usual,
    with nothing on standard error.  Each limit either runs the session or
    stops the program before its first prompt (see address_space_test.py);
    between them they leave the interpreter its own stack or the main
    thread's, with more or less of the heap beside it."""
    if SANITIZED:
        return  # the sanitizer's shadow memory needs more address space
    # Lines of 900 characters, then of 3000, which the history in memory
    # cannot all keep, and one of 30,000.
    lines = [" " * (880 if i < 150 else 2980) + "(+ %d 100000)" % i
             for i in range(210)]
    lines.append(" " * 30000 + "(+ 1 41)")
    # The prompts that each line gives piped, and its value.
    piped = []
    for line in lines:
        out = subprocess.run([LISP], input=(line + "\n").encode(),
                             capture_output=True, timeout=TIMEOUT).stdout
        piped.append((out.count(b"lisp> ") - 1, out.split(b"> ")[-2][:-5]))

    def typed(s, line, value, prompts):
        # Written while the screen is read, which a long line fills.
        start = s.seen
        writer = threading.Thread(target=send_all, args=(s.fd, (line + "\r").encode()))
        writer.start()
        s.expect(value + b"\nlisp> ")
        writer.join()
        shown = screen(s.raw)[start:s.seen].count(b"lisp> ")
        assert shown == prompts, "%d prompts for %d" % (shown, prompts)

    for kib in range(4500, 12700, 600):
        s = Session(limits={resource.RLIMIT_AS: kib * 1024})
        try:
            while b"lisp> " not in s.raw and s.read_some(TIMEOUT):
                pass
            if screen(s.raw) == b"Stack too small\n":
                status = s.finish()
            else:
                s.expect("lisp> ")
                for i, (line, (prompts, value)) in enumerate(zip(lines, piped)):
                    typed(s, line, value, prompts)
                    if i == len(lines) - 2:
                        # Whatever is left of the history to recall.
                        s.type(UP + UP + "\r")
                        s.line("(+ 1 2)", "\n3")
                s.type(CTRL_D)
                status = s.finish()
            assert status == 1, "exit status %d" % status
        except AssertionError as e:
            raise AssertionError("%d KiB: %s" % (kib, e))


def history_lasts():
    """Lines typed at a terminal are recalled in later sessions, also when
    two sessions run at once; the history file keeps the last 1000."""
    home = tempfile.mkdtemp()
    path = os.path.join(home, HISTORY)
    with open(path, "w") as f:
        f.write("".join("(+ 0 %d)\n" % i for i in range(1000)))
    s = Session(home=home)
    s.expect("lisp> ")
    s.type(UP)
    s.line("", "999")
    s.line("(+ 20 22)", "42")
    s.end_of_input()
    with open(path) as f:
        lines = f.read().splitlines()
    assert lines == ["(+ 0 %d)" % i for i in range(1, 1000)] + ["(+ 20 22)"], \
        "history file: %r" % lines[-3:]

    a, b = Session(home=home), Session(home=home)
    for s in (a, b):
        s.expect("lisp> ")
    a.line("(+ 1 1)", "2")
    b.line("(+ 2 2)", "4")
    a.line("(+ 3 3)", "6")
    a.end_of_input()
    b.end_of_input()
    with open(path) as f:
        lines = f.read().splitlines()
    assert lines[-4:] == ["(+ 20 22)", "(+ 1 1)", "(+ 2 2)", "(+ 3 3)"], \
        "history file: %r" % lines[-4:]
    s = Session(home=home)
    s.expect("lisp> ")
    s.type(UP * 3)                  # behind the other session's line
    s.line("", "2")
    s.end_of_input()


def history_costs_only_itself():
    """Whatever the home is, or the history file in it, the session
    works; at worst it keeps no history."""
    fifo_home, folder_home, read_only_home = (tempfile.mkdtemp() for _ in range(3))
    os.mkfifo(os.path.join(fifo_home, HISTORY))
    os.mkdir(os.path.join(folder_home, HISTORY))
    os.chmod(read_only_home, 0o555)
    homes = [None, "", "relative", "/nonexistent/home", "/dev/null", "/proc/1",
             read_only_home, fifo_home, folder_home]
    for home in homes:
        try:
            s = Session(env={"HOME": home})
            s.expect("lisp> ")
            s.line("(+ 1 2)", "3")
            s.type(UP)
            s.line("", "3")
            s.end_of_input()
        except AssertionError as e:
            raise AssertionError("HOME=%r: %s" % (home, e))


def history_file_is_safe():
    """The history file is used only when it is a regular file of the
    user's own, with one name, not writable by group or others and not a
    symbolic link; anything else in its place is neither read nor written
    nor created, and the session keeps its lines in memory only.  A new
    file gets mode 0600, a rewritten one keeps its mode."""
    victim_text = "(+ 0 7)\n"

    def victim():
        fd, path = tempfile.mkstemp()
        os.write(fd, victim_text.encode())
        os.close(fd)
        return path

    def link_to_file(home):
        target = victim()
        os.symlink(target, os.path.join(home, HISTORY))
        return target

    def dangling_link(home):
        target = os.path.join(tempfile.mkdtemp(), "made")
        os.symlink(target, os.path.join(home, HISTORY))
        return target

    def hard_link(home):
        target = victim()
        os.link(target, os.path.join(home, HISTORY))
        return target

    def with_mode(mode, owner=None):
        def make(home):
            path = os.path.join(home, HISTORY)
            with open(path, "w") as f:
                f.write(victim_text)
            os.chmod(path, mode)
            if owner is not None:
                os.chown(path, owner, -1)
            return path
        return make

    cases = {"a link to a file": link_to_file,
             "a dangling link": dangling_link,
             "a second name of a file": hard_link,
             "writable by others": with_mode(0o666),
             "writable by the group": with_mode(0o620)}
    if os.geteuid() == 0:  # a file of another user
        cases["another user's"] = with_mode(0o600, owner=65534)
    for name, make in cases.items():
        try:
            home = tempfile.mkdtemp()
            target = make(home)
            before = os.lstat(os.path.join(home, HISTORY))
            s = Session(home=home)
            s.expect("lisp> ")
            s.line(UP + "(+ 1 1)", "2")         # nothing recalled from it
            s.line("(+ 2 2)", "4")
            s.type(UP + UP)                     # the session's own lines are
            s.line("", "2")                     # kept in memory
            s.end_of_input()
            after = os.lstat(os.path.join(home, HISTORY))
            assert (after.st_ino, after.st_mode) == (before.st_ino, before.st_mode), \
                "history file replaced"
            if os.path.lexists(target):
                with open(target) as f:
                    assert f.read() == victim_text, "written to"
            else:
                assert name == "a dangling link"
            assert os.listdir(home) == [HISTORY], os.listdir(home)
        except AssertionError as e:
            raise AssertionError("%s: %s" % (name, e))

    # A new file is its owner's alone; a full one rewritten keeps its mode.
    home = tempfile.mkdtemp()
    s = Session(home=home)
    s.expect("lisp> ")
    s.line("(+ 1 2)", "3")
    s.end_of_input()
    path = os.path.join(home, HISTORY)
    assert os.stat(path).st_mode & 0o7777 == 0o600, oct(os.stat(path).st_mode)
    with open(path, "w") as f:
        f.write("".join("(+ 0 %d)\n" % i for i in range(1000)))
    os.chmod(path, 0o640)
    s = Session(home=home)
    s.expect("lisp> ")
    s.line("(+ 20 22)", "42")
    s.end_of_input()
    with open(path) as f:
        assert f.read().splitlines()[-2:] == ["(+ 0 999)", "(+ 20 22)"]
    assert os.stat(path).st_mode & 0o7777 == 0o640, oct(os.stat(path).st_mode)
    assert sorted(os.listdir(home)) == [HISTORY, LOCK], os.listdir(home)


def history_file_survives_failed_writes():
    """A write to the history file that fails, for the file-size limit or
    a full disk, leaves the file as it was, costs the session nothing, and a
    session ended at any moment while it rewrites a full history leaves
    the old file or the new one, never a mix."""
    home = tempfile.mkdtemp()
    path = os.path.join(home, HISTORY)
    full = "".join("(+ 0 %d)%s\n" % (i, " " * 90) for i in range(1000))
    half = full[:len(full) // 2]
    # The limit below the new text of a full file, and a few bytes above
    # the size of one with room left: both writes fail part way.
    for text, limit in [(full, len(full) // 2), (half, len(half) + 5)]:
        with open(path, "w") as f:
            f.write(text)
        s = Session(home=home, limits={resource.RLIMIT_FSIZE: limit})
        s.expect("lisp> ")
        s.line("(+ 20 22)", "42")
        s.line("(+ 20 23)", "43")
        s.end_of_input()
        with open(path) as f:
            assert f.read() == text, "history file changed at limit %d" % limit
        assert sorted(os.listdir(home)) == [HISTORY, LOCK], os.listdir(home)

    # A full disk, where one can be mounted: a small file system in the
    # home, filled up after the history file was written.
    disk = tempfile.mkdtemp()
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", disk],
                      capture_output=True).returncode == 0:
        try:
            full_small = "".join("(+ 0 %d)\n" % i for i in range(1000))
            for text in ["(+ 1 2)\n" * 511 + "(+ 1\n", full_small]:
                for name in os.listdir(disk):
                    os.unlink(os.path.join(disk, name))
                with open(os.path.join(disk, HISTORY), "w") as f:
                    f.write(text)
                try:
                    with open(os.path.join(disk, "filler"), "wb") as f:
                        while True:
                            f.write(b"\0" * 1024)
                            f.flush()
                except OSError:
                    pass
                s = Session(home=disk)
                s.expect("lisp> ")
                s.line("(+ 20 22)", "42")
                s.end_of_input()
                with open(os.path.join(disk, HISTORY)) as f:
                    assert f.read() == text, "history file changed on a full disk"
                assert sorted(os.listdir(disk)) == [HISTORY, LOCK, "filler"], os.listdir(disk)
        finally:
            subprocess.run(["umount", disk])

    # Ended by SIGKILL at some moment of the rewrite of a file of 4 MB,
    # within two milliseconds of the first sign of it: the file changed, or
    # a new one beside it.
    lines = ["(+ 0 %d)%s" % (i, " " * 4000) for i in range(1000)]
    for attempt in range(12):
        with open(path, "w") as f:
            f.write("".join(l + "\n" for l in lines))
        s = Session(home=home)
        s.expect("lisp> ")
        def state():
            info = os.stat(path)
            return info.st_ino, info.st_mtime_ns, info.st_size
        written = state()
        s.type("(+ 20 22)\r")
        deadline = time.time() + TIMEOUT
        while (time.time() < deadline and state() == written
               and not os.path.exists(path + ".new")):
            pass
        time.sleep(random.uniform(0, 0.002))
        os.kill(s.pid, signal.SIGKILL)
        os.waitpid(s.pid, 0)
        os.close(s.fd)
        os.unlink(s.errors)
        with open(path) as f:
            now = f.read().splitlines()
        assert now in (lines, lines[1:] + ["(+ 20 22)"]), \
            "a mixed file after %d tries: %d lines" % (attempt + 1, len(now))


def bytes_reach_the_reader():
    """A line typed at a terminal reaches the reader byte for byte as the
    same line piped would, in every locale, whatever its bytes."""
    texts = [b"caf\xc3\xa9", b"caf\xe9", b"\xff\xfe"]  # UTF-8, Latin-1, neither
    locales = [{}, {"LC_ALL": "C"}, {"LC_ALL": "C.UTF-8"}, {"LANG": "C.UTF-8"}]
    for locale in locales:
        s = Session(env=locale)
        s.expect("lisp> ")
        for text in texts:
            piped = subprocess.run([LISP], input=b"'" + text + b"\n",
                                   capture_output=True, env=locale, timeout=TIMEOUT)
            printed = piped.stdout.split(b"\n")[0][len(b"lisp> "):]
            assert printed == text, (locale, piped.stdout)
            s.type(b"'" + text + b"\r")
            try:
                s.expect(b"\n" + printed + b"\nlisp> ")
            except AssertionError as e:
                raise AssertionError("%r in %r: %s" % (text, locale, e))
        s.end_of_input()


def pasted_with_markers():
    """A terminal left in bracketed-paste mode marks pasted text with
    ESC [ 200 ~ and ESC [ 201 ~: the markers are not input, even when they
    come in pieces, and escape keys that merely begin like them still
    work."""
    start, end = "\x1b[200~", "\x1b[201~"
    s = Session()
    s.expect("lisp> ")
    s.line(start + "(+ 20 22)" + end, "42")
    s.line("(+ 1 2)", "3")                         # nothing left over
    s.type(start + "(+ 1 1)\r(+ 2 2)\r" + end)     # two lines pasted
    s.expect("2\nlisp> ")
    s.expect("4\nlisp> ")
    for part in [start[:3], start[3:] + "(* 6", " 7)\x1b[2", "01~"]:
        s.type_read(part)           # each part read on its own
    s.line("", "42")
    s.line("(+ 10 3" + "\x1bb" + "2" + CTRL_E + ")", "33")   # Meta-B
    s.line("(+ 1 4" + "\x1b[D" + "2" + CTRL_E + ")", "25")   # left arrow
    s.end_of_input()


def accents_shown_without_a_locale():
    """Where no locale names a character set (LANG unset, the C or POSIX
    locale), the terminal is taken to show UTF-8: a typed é shows as
    itself while the line is edited, and still reaches the reader as its
    two bytes."""
    for locale in [{}, {"LANG": "C"}, {"LC_ALL": "POSIX"}, {"LANG": "xx_YY.nothing"}]:
        try:
            s = Session(env=locale)
            s.expect("lisp> ")
            s.type(b"'caf\xc3\xa9")
            s.expect(b"'caf\xc3\xa9")
            s.type(b" " + LEFT.encode() + BACKSPACE.encode())  # é is one character
            s.line("", "caf")
            assert b"\\U+DC" not in s.raw, s.raw
            s.end_of_input()
        except AssertionError as e:
            raise AssertionError("%r: %s" % (locale, e))


def nul_key_is_not_text():
    """Ctrl-@ (the NUL byte) is an editor key, not a character of the
    line: the line reaches the reader without it."""
    s = Session()
    s.expect("lisp> ")
    s.line("(+ 1 2" + "\0" + ")", "3")
    s.line("'(ab" + "\0" + "cd)", "(abcd)")
    s.end_of_input()


def unknown_terminal():
    """Under a terminal type without an entry, or none, the screen shows
    the session and nothing else, and lines are still edited."""
    for term in ["zzzz", None, "dumb"]:
        s = Session(env={"TERM": term})
        s.expect("lisp> ")
        assert screen_text(s.raw).startswith("lisp> "), (term, s.raw)
        s.line("(+ 1 2)", "3")
        s.line("+ 1 3)" + CTRL_A + "(", "4")
        s.end_of_input()
        assert "terminal" not in screen_text(s.raw), (term, s.raw)


def signals_while_a_line_is_typed():
    """Resizing, a stop and a continue while a line is typed keep the line;
    SIGTERM there ends the program as it would anywhere, with the
    terminal's modes as they were before the line was edited."""
    s = Session()
    s.expect("lisp> ")
    s.type("(+ 1 ")
    s.expect("(+ 1 ")
    for columns in (40, 100):
        fcntl.ioctl(s.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
        s.signals_taken()
    for sent in (signal.SIGTSTP, signal.SIGCONT):
        os.kill(s.pid, sent)
        s.signals_taken()
    s.line("2)", "3")
    os.kill(s.pid, signal.SIGTERM)
    status = s.finish()
    assert status == -signal.SIGTERM, "exit status %d" % status
    modes = s.modes[3]
    assert modes & termios.ICANON and modes & termios.ECHO, "terminal left raw"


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
    written = set(os.listdir(s.home)) - {HISTORY, LOCK} | set(os.listdir(s.work)) - {"t.lisp"}
    assert written == set(), "files written: %r" % written


def half_a_terminal():
    """With only one of standard input and output a terminal, console
    lines are read and written exactly as from files and pipes, and no
    history is kept."""
    home = tempfile.mkdtemp()
    env = {"PATH": "/usr/bin:/bin", "HOME": home, "TERM": "xterm"}
    master, slave = pty.openpty()
    p = subprocess.run([LISP], input=b"(+ 1 2)\n", stdout=slave, env=env,
                       stderr=subprocess.PIPE, timeout=TIMEOUT)
    os.close(slave)
    out = b""
    while select.select([master], [], [], TIMEOUT)[0]:  # until the program's end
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
                         stderr=subprocess.PIPE, env=env)
    os.close(slave)
    os.write(master, b"(+ 1 2)\n" + CTRL_D.encode())
    out, err = p.communicate(timeout=TIMEOUT)
    os.close(master)
    assert (p.returncode, out, err) == (1, b"lisp> 3\nlisp> ", b""), \
        (p.returncode, out, err)
    assert os.listdir(home) == [], "files written: %r" % os.listdir(home)


CHECKS = [history_and_editing, ctrl_c_abandons_the_expression,
          ctrl_c_stops_an_evaluation, typed_ahead_while_evaluating,
          terminal_given_back_after_an_evaluation, ignored_signals_stay_ignored,
          ctrl_c_stops_a_load, tab_completes,
          tab_without_memory, long_lines_without_memory,
          history_lasts, history_costs_only_itself, history_file_is_safe,
          history_file_survives_failed_writes, bytes_reach_the_reader,
          pasted_with_markers, accents_shown_without_a_locale,
          nul_key_is_not_text, unknown_terminal, signals_while_a_line_is_typed, console_lines_as_typed,
          half_a_terminal]


def main(checks=None):
    """Runs checks, CHECKS by default, or those of them named after the two
    arguments; each failure is reported, and so is the count of both."""
    names = sys.argv[3:]
    passed = failed = 0
    for check in CHECKS if checks is None else checks:
        if names and check.__name__ not in names:
            continue
        try:
            check()
            passed += 1
        except Exception as e:  # report every check, whatever went wrong
            failed += 1
            print("FAIL %s: %s" % (check.__name__, e))
        end_what_is_left()
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
