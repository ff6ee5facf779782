#!/usr/bin/env python3
"""What the tutorial promises of a piped session that no session shows.

    piped_test.py LISP

The end of input ends the program with status 1; a last line without a
line break that ends in a number is never evaluated; SIGINT ends a piped
session at once, as the signal's default action (status 130 in a shell),
whether the program waits for a line or evaluates.  And from the error
guide: the pairs run out after about 215 runs of (fact 10).  Standard
error stays empty throughout.
"""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "environment"))
import process_state  # noqa: E402

lisp = sys.argv[1]
cases = set()
failed = set()


def check(name, condition, detail):
    cases.add(name)
    if not condition and name not in failed:
        failed.add(name)
        print(f"FAIL {name}: {detail}")


def start():
    # SIGINT with its default action, as a shell's foreground job has it
    # (a shell's background jobs ignore it).
    return subprocess.Popen(
        [lisp], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))


def read_until(process, expected, seconds=10):
    """Reads standard output until it holds expected, or seconds pass."""
    got = b""
    deadline = time.monotonic() + seconds
    while not got.endswith(expected) and time.monotonic() < deadline:
        chunk = os.read(process.stdout.fileno(), 4096)
        if not chunk:
            break
        got += chunk
    return got


for name, given, output in [
        ("normal end", b"(+ 1 2)\n", b"lisp> 3\nlisp> "),
        ("last line without a line break", b"(+ 1 2)\n42",
         b"lisp> 3\nlisp> lisp> ")]:
    result = subprocess.run([lisp], input=given, capture_output=True,
                            timeout=60)
    check(name, result.stdout == output, f"printed {result.stdout!r}")
    check(name, result.returncode == 1, f"status {result.returncode}")
    check(name, result.stderr == b"", f"wrote {result.stderr!r}")

# "No memory" comes after about 215 runs of (fact 10), as the error guide
# says.
fact = (b"(setq fact (lambda (n) (cond ((= n 0) 1) "
        b"(t (* n (fact (- n 1)))))))\n")
result = subprocess.run([lisp], input=fact + b"(fact 10)\n" * 400,
                        capture_output=True, timeout=60)
runs = result.stdout.count(b"3628800\n")
check("No memory after about 215 runs of (fact 10)",
      205 <= runs <= 225 and result.stdout.endswith(b"lisp> No memory\n")
      and result.returncode == 1,
      f"{runs} runs, status {result.returncode}")

# A loop of 2^61 calls that takes no pairs: it never ends on its own.
endless = (b"(setq d 0)\n"
           b"(setq w (lambda () (cond ((> d 60) t) (t (cond ((setq d "
           b"(+ d 1)) (cond ((w) (cond ((w) (setq d (- d 1))))))))))))\n"
           b"(w)\n")
# The program waits for a line once it sleeps; it evaluates once it uses
# processor time after the prompt that read (w).
for name, given, before, wait in [
        ("SIGINT at the prompt", b"(+ 1 2)\n", b"lisp> 3\nlisp> ",
         lambda pid: process_state.wait_asleep(pid, "the program to wait for a line")),
        ("SIGINT while evaluating", endless, b"lisp> d\nlisp> w\nlisp> ",
         process_state.wait_computing)]:
    process = start()
    process.stdin.write(given)
    process.stdin.flush()
    got = read_until(process, before)
    wait(process.pid)
    process.send_signal(signal.SIGINT)
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    got += process.stdout.read()
    check(name, got == before, f"printed {got!r}")
    check(name, process.returncode == -signal.SIGINT,
          f"ended with {process.returncode}, not by SIGINT")
    error = process.stderr.read()
    check(name, error == b"", f"wrote {error!r}")
    process.stdin.close()
    process.stdout.close()
    process.stderr.close()

print(f"{len(cases) - len(failed)} passed, {len(failed)} failed")
sys.exit(1 if failed else 0)
