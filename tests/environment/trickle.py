#!/usr/bin/env python3
"""Feeds a file to a program through a non-blocking pipe, in parts.

    trickle.py PROGRAM INPUT PAUSE OFFSET...

The program reads the pipe as its standard input, left non-blocking as a
parent may leave it; INPUT is cut at the byte offsets given, ascending, and
each part is written only once the program has read all that came before
and waits for more (the pipe is empty and the program sleeps), so that its
reads find nothing at first and then a part at a time.  PAUSE is how long
to sleep between two looks at the program.  Exits with the program's exit
status.
"""

import fcntl
import os
import subprocess
import sys
import time

import process_state

program_path, input_path, pause = sys.argv[1], sys.argv[2], float(sys.argv[3])
data = open(input_path, "rb").read()
cuts = [0] + [int(c) for c in sys.argv[4:]] + [len(data)]
r, w = os.pipe()
fcntl.fcntl(r, fcntl.F_SETFL, fcntl.fcntl(r, fcntl.F_GETFL) | os.O_NONBLOCK)
program = subprocess.Popen([program_path], stdin=r)
os.close(r)


def waiting():
    return (program.poll() is not None or
            process_state.bytes_waiting(w) == 0 and process_state.asleep(program.pid))


try:
    for start, end in zip(cuts, cuts[1:]):
        if start < end:
            process_state.wait_until("the program to wait for input", waiting,
                                     pause=lambda: time.sleep(pause))
            os.write(w, data[start:end])
except BrokenPipeError:
    pass  # the program has already ended
os.close(w)
sys.exit(program.wait(timeout=60))
