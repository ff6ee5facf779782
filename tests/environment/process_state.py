"""What a running program is doing, read from /proc: the evidence the tests
wait for instead of a pause of some fixed length.

Each wait looks again and again, with `pause` between two looks (by
default a few milliseconds of sleep; a test that must keep reading the
program's output passes its own), and fails with AssertionError only after
`timeout` seconds, the generous bound of a check that has gone wrong.
"""

import fcntl
import glob
import os
import struct
import termios
import time

TIMEOUT = 60.0


def wait_until(what, test, timeout=TIMEOUT, pause=None):
    """Waits until test() is true; what says what is waited for."""
    deadline = time.monotonic() + timeout
    while not test():
        if time.monotonic() > deadline:
            raise AssertionError("waited %gs for %s" % (timeout, what))
        if pause is None:
            time.sleep(0.005)
        else:
            pause()


def _stat_fields(path):
    try:
        with open(path) as f:
            text = f.read()
    except OSError:  # the thread or the process has ended
        return None
    return text.rsplit(")", 1)[1].split()  # from the state on


def cpu_ticks(pid):
    """The processor time the process has used so far, in clock ticks."""
    fields = _stat_fields("/proc/%d/stat" % pid)
    if fields is None:
        return None
    return int(fields[11]) + int(fields[12])  # utime and stime


def wait_computing(pid, timeout=TIMEOUT, pause=None):
    """Waits until the process has used two more clock ticks of processor
    time than it had when called.  Called once a program has been given a
    computation to do and nothing else (it has read the line that starts an
    evaluation), this is the evidence that the computation is running: no
    mere reading or printing takes that much time."""
    start = cpu_ticks(pid)
    assert start is not None, "the program has ended"
    def computed():
        now = cpu_ticks(pid)
        return now is None or now >= start + 2
    wait_until("the program to compute", computed, timeout, pause)
    assert cpu_ticks(pid) is not None, "the program ended instead of computing"


def asleep(pid):
    """Whether every thread of the process sleeps, waiting for something
    (a read, room to write, poll), rather than running."""
    states = [_stat_fields(stat) for stat in glob.glob("/proc/%d/task/*/stat" % pid)]
    states = [fields[0] for fields in states if fields is not None]
    return bool(states) and all(state == "S" for state in states)


def wait_asleep(pid, what, timeout=TIMEOUT, pause=None):
    """Waits until every thread of the process waits, as asleep says."""
    wait_until(what, lambda: asleep(pid), timeout, pause)


def signals_pending(pid):
    """The signals sent to the process and not yet taken by any thread,
    as a mask (0 when every signal sent has been taken or ignored)."""
    mask = 0
    for path in ["/proc/%d/status" % pid] + glob.glob("/proc/%d/task/*/status" % pid):
        try:
            with open(path) as f:
                for line in f:
                    if line.startswith(("SigPnd:", "ShdPnd:")):
                        mask |= int(line.split()[1], 16)
        except OSError:
            pass
    return mask


def wait_signals_taken(pid, timeout=TIMEOUT, pause=None):
    """Waits until every signal sent to the process has been taken."""
    wait_until("the signals to be taken", lambda: signals_pending(pid) == 0,
               timeout, pause)


def bytes_waiting(fd):
    """How many bytes wait to be read from fd: a pipe (either end) or a
    terminal."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def wchan(pid):
    """The kernel function the process waits in ("0" when it runs)."""
    try:
        with open("/proc/%d/wchan" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""


def waiting_in(pid, call):
    """True when a thread of the process waits in the kernel function call
    (as /proc names it; a thread of the interpreter, not only the main
    one)."""
    for task in glob.glob("/proc/%d/task/*/wchan" % pid):
        try:
            with open(task) as f:
                if call in f.read():
                    return True
        except OSError:
            pass
    return False


def bytes_read(pid):
    """How many bytes the process has read so far, from any file: its
    terminal or pipe when it reads nothing else."""
    try:
        with open("/proc/%d/io" % pid) as f:
            for line in f:
                if line.startswith("rchar:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None
