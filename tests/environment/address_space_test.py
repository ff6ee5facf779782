#!/usr/bin/env python3
"""The program under address-space limits, at a terminal and on a pipe.

    address_space_test.py LISP

For each limit of a sweep LISP is started with that limit (as ulimit -v
sets it), once on a fresh pseudo-terminal, where the line editor needs
address space beside the interpreter's stack, and once with its input and
output on pipes.  Each start must either work (the prompt, 3 for (+ 1 2),
the end of input with status 1) or stop cleanly before its first prompt
with the one line "Stack too small" and status 1; nothing may go to
standard error.  The sweep begins above the limits under which the C
library itself cannot start the program (see the manual's LIMITS).
"""

import os
import pty
import resource
import select
import subprocess
import sys
import tempfile
import time

LISP = os.path.abspath(sys.argv[1])
TIMEOUT = 20.0
TOO_SMALL = b"Stack too small\n"
HOME = tempfile.mkdtemp()


def environment(lang):
    env = {"PATH": "/usr/bin:/bin", "HOME": HOME, "TERM": "xterm"}
    if lang:
        env["LANG"] = lang
    return env


def limit(kib):
    def set_limit():
        resource.setrlimit(resource.RLIMIT_AS, (kib << 10, kib << 10))
    return set_limit


def at_terminal(kib, lang):
    """Returns the exit status, the terminal's text with line ends as
    written, and standard error."""
    err = tempfile.TemporaryFile()
    pid, fd = pty.fork()
    if pid == 0:
        os.dup2(err.fileno(), 2)
        limit(kib)()
        os.execve(LISP, [LISP], environment(lang))
    shown = b""
    typed = ended = False
    deadline = time.time() + TIMEOUT
    while time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                data = os.read(fd, 65536)
            except OSError:  # the program has ended and closed the terminal
                data = b""
            if not data:
                break
            shown += data
        if not typed and b"lisp> " in shown:
            os.write(fd, b"(+ 1 2)\r")
            typed = True
        if typed and not ended and shown.count(b"lisp> ") >= 2:
            os.write(fd, b"\x04")
            ended = True
    else:
        os.kill(pid, 9)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    err.seek(0)
    return os.waitstatus_to_exitcode(status), shown.replace(b"\r\n", b"\n"), err.read()


def on_pipes(kib, lang):
    p = subprocess.run([LISP], input=b"(+ 1 2)\n", capture_output=True,
                       preexec_fn=limit(kib), env=environment(lang),
                       timeout=TIMEOUT)
    return p.returncode, p.stdout, p.stderr


def problem(status, shown, errors, works):
    if errors:
        return "standard error: %r" % errors[:200]
    if status != 1:
        return "exit status %d" % status
    if shown != TOO_SMALL and not works(shown):
        return "output %r" % shown[-200:]
    return None


def main():
    passed = failed = 0
    cases = [
        ("terminal, LANG=C.UTF-8", at_terminal, "C.UTF-8", range(3500, 14001, 50),
         lambda s: s.startswith(b"lisp> (+ 1 2)\n3\nlisp> ")),
        ("terminal, no LANG", at_terminal, None, range(3500, 14001, 50),
         lambda s: s.startswith(b"lisp> (+ 1 2)\n3\nlisp> ")),
        # Where the interpreter's own stack of 8, 16 or 32 MiB just fits.
        ("terminal, larger limits", at_terminal, "C.UTF-8", range(14000, 45001, 250),
         lambda s: s.startswith(b"lisp> (+ 1 2)\n3\nlisp> ")),
        ("pipes", on_pipes, "C.UTF-8", range(3500, 14001, 100),
         lambda s: s == b"lisp> 3\nlisp> "),
    ]
    for name, start, lang, limits, works in cases:
        faults = []
        for kib in limits:
            fault = problem(*start(kib, lang), works)
            if fault:
                faults.append("%d KiB: %s" % (kib, fault))
        if faults:
            failed += 1
            print("FAIL %s: %d of %d limits, %s" % (
                name, len(faults), len(limits), "; ".join(faults[:3])))
        else:
            passed += 1
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
