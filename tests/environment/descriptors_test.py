#!/usr/bin/env python3
"""Standard input and output left non-blocking, with no file descriptor
to spare (ulimit -n 0, where poll cannot wait for even one).

    descriptors_test.py LISP [ON]

(ON for a sanitizer build, which opens files of its own as the program
starts, and so cannot start without descriptors: it skips them all.)

Each case compares the whole standard output and the exit status with
what the same input gives piped plainly.
"""

import fcntl
import os
import resource
import subprocess
import sys
import termios
import threading

from process_state import wait_until

LISP = os.path.abspath(sys.argv[1])
TIMEOUT = 60.0  # seconds, a generous bound for a case that has hung
F_GETPIPE_SZ = 1032


def no_descriptors():
    resource.setrlimit(resource.RLIMIT_NOFILE, (0, 0))


def non_blocking_input():
    """Input that pauses: the program waits for the rest of it."""
    read_end, write_end = os.pipe()
    os.set_blocking(read_end, False)
    p = subprocess.Popen([LISP], stdin=read_end, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, preexec_fn=no_descriptors)
    os.close(read_end)
    os.write(write_end, b"(+ 1 2)\n")
    out = b""
    while not out.endswith(b"3\nlisp> "):
        data = os.read(p.stdout.fileno(), 4096)
        assert data, "output ended: %r" % out
        out += data
    os.write(write_end, b"(+ 3 4)\n")
    os.close(write_end)
    rest, err = p.communicate(timeout=TIMEOUT)
    out += rest
    assert (out, err, p.returncode) == (b"lisp> 3\nlisp> 7\nlisp> ", b"", 1), \
        (out, err, p.returncode)


def non_blocking_output():
    """Output that fills the pipe before anything is read: the program
    waits for its reader and loses nothing."""
    # Numbers, which take no pairs: some 320 KB of output.
    text = "".join("%d\n" % (100000000 + i) for i in range(20000)).encode()
    expected = subprocess.run([LISP], input=text, capture_output=True, timeout=TIMEOUT)
    read_end, write_end = os.pipe()
    os.set_blocking(write_end, False)
    size = fcntl.fcntl(read_end, F_GETPIPE_SZ)
    p = subprocess.Popen([LISP], stdin=subprocess.PIPE, stdout=write_end,
                         stderr=subprocess.PIPE, preexec_fn=no_descriptors)
    os.close(write_end)

    def feed():
        try:
            p.stdin.write(text)
            p.stdin.close()
        except BrokenPipeError:
            pass

    writer = threading.Thread(target=feed)
    writer.start()

    def pipe_full():
        held = fcntl.ioctl(read_end, termios.FIONREAD, b"\0\0\0\0")
        return p.poll() is not None or int.from_bytes(held, sys.byteorder) >= size

    wait_until("a full pipe", pipe_full, TIMEOUT)
    out = b""
    while True:
        data = os.read(read_end, 65536)
        if not data:
            break
        out += data
    os.close(read_end)
    writer.join()
    err = p.stderr.read()
    p.wait(timeout=TIMEOUT)
    assert (len(out), err, p.returncode) == (len(expected.stdout), b"", 1), \
        (len(out), err, p.returncode)
    assert out == expected.stdout


def main():
    if sys.argv[2:] == ["ON"]:
        print("skipped in a sanitizer build")
        return 0
    failed = 0
    checks = [non_blocking_input, non_blocking_output]
    for check in checks:
        try:
            check()
        except Exception as e:  # report every check, whatever went wrong
            failed += 1
            print("FAIL %s: %s" % (check.__name__, e))
    print("%d passed, %d failed" % (len(checks) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
