#!/usr/bin/env python3
"""What the tutorial promises of a piped session that no session shows.

    piped_test.py LISP

The end of input ends the program with status 1; a last line without a
line break that ends in a number is never evaluated; SIGINT ends a piped
session at once, as the signal's default action (status 130 in a shell),
whether the program waits for a line or evaluates.  The figures the
tutorial gives: about 2,470 calls of a one-parameter function and about
400 rounds of the exercises' while fit in a session; a file run through
a piped load line prints its values alone, and piped whole, a prompt for
each of its lines; the pairs run out
after about 215 runs of (fact 10).  And the messages of the error guide
whose smallest session is too long to show: "Symbol name too long" past
255 characters, "File name too long" past 992, "Symbol overflow" after
about 970 new names.  Standard error stays empty throughout.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

lisp = os.path.abspath(sys.argv[1])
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


def session(given):
    """Runs a whole session on the given input."""
    result = subprocess.run([lisp], input=given, capture_output=True,
                            timeout=60)
    check("a session writes nothing on standard error", result.stderr == b"",
          f"wrote {result.stderr!r}")
    return result


# A budget: the work fits in a fresh session at the lower figure and ends
# it with No memory at the higher.
countdown = (b"(setq countdown (lambda (n) (cond ((= n 0) 'done) "
             b"(t (countdown (- n 1))))))\n")
loop = (b"(setq while (macro (c e) (list 'cond (list c (list 'cond "
        b"(list e (list 'while c e)) (list t (list 'while c e)))))))\n"
        b"(setq i 0)\n")
for name, definition, work, fits, too_many in [
        ("about 2,470 calls of countdown", countdown,
         b"(countdown %d)\n", 2400, 2550),
        ("about 400 rounds of while", loop,
         b"(while (> %d i) (setq i (+ i 1)))\n", 380, 480)]:
    for count in (fits, too_many):
        result = session(definition + work % count)
        ended = result.stdout.endswith(b"lisp> No memory\n")
        check(name, ended == (count == too_many),
              f"{count}: printed {result.stdout[-40:]!r}")

# The longest name and file name, and one character more.
for name, line, message in [
        ("Symbol name too long", b"'" + b"a" * 256, b"Symbol name too long"),
        ("File name too long", b"\\f " + b"a" * 993, b"File name too long")]:
    longest = session(line[:-1] + b"\n").stdout
    check(name, message not in longest, f"printed {longest[:60]!r}")
    result = session(line + b"\n").stdout
    check(name, result == b"lisp> ** ERROR : " + message + b"\n\nlisp> ",
          f"printed {result!r}")

# New names, one a line of a quoted list: about 970 fit in a session.
for count in (950, 1000):
    names = b"\n".join(b"s%d" % i for i in range(count))
    result = session(b"(quote (" + names + b"))\n")
    check("Symbol overflow after about 970 new names",
          result.stdout.endswith(b"Symbol overflow\n") == (count == 1000)
          and result.returncode == 1,
          f"{count}: printed {result.stdout[-40:]!r}")

# The two ways of running a file from the shell.
with tempfile.TemporaryDirectory() as folder:
    mywork = b"; My definitions\n(setq square (lambda (x) (* x x)))\n(square 3)\n"
    with open(os.path.join(folder, "mywork.lisp"), "wb") as f:
        f.write(mywork)
    for name, given, output in [
            ("a file through a piped load line", b"\\f mywork\n",
             b"lisp> square\n9\nlisp> "),
            ("a file piped whole", mywork,
             b"lisp> lisp> square\nlisp> 9\nlisp> ")]:
        result = subprocess.run([lisp], input=given, capture_output=True,
                                cwd=folder, timeout=60)
        check(name, result.stdout == output and result.returncode == 1
              and result.stderr == b"",
              f"printed {result.stdout!r}, status {result.returncode}")

# A loop of 2^31 calls that takes no pairs: it would run for minutes.
endless = (b"(setq d 0)\n"
           b"(setq w (lambda () (cond ((> d 30) t) (t (cond ((setq d "
           b"(+ d 1)) (cond ((w) (cond ((w) (setq d (- d 1))))))))))))\n"
           b"(w)\n")
for name, given, before in [
        ("SIGINT at the prompt", b"(+ 1 2)\n", b"lisp> 3\nlisp> "),
        ("SIGINT while evaluating", endless, b"lisp> d\nlisp> w\nlisp> ")]:
    process = start()
    process.stdin.write(given)
    process.stdin.flush()
    got = read_until(process, before)
    time.sleep(0.2)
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
