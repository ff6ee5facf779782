#!/bin/sh
# The interpreter in hostile environments: resource limits that leave no
# stack of its own, load files that are no plain files or never end, output
# that cannot be written, and a console left non-blocking.
#
#   environment_test.sh LISP [SANITIZE]
#
# Every case runs the program in a process of its own, in a fresh folder,
# and checks its exit status, the end of its standard output and that its
# standard error stays empty.  SANITIZE is ON for the sanitizer build, whose
# address-space reservations no address-space limit would let start: those
# cases are skipped there.  A case that runs longer than a minute has hung,
# and fails.
set -u

lisp=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
sanitize=${2:-OFF}
passed=0
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

# The program, where an ordinary user may run it too.
cp "$lisp" "$work/lisp"
chmod 755 "$work/lisp"
lisp=$work/lisp

# Inputs.  An endless recursion, then a plain expression: the session must
# go on after the error.
printf '(setq f (lambda () (f)))\n(f)\n(+ 1 2)\n' > "$work/recursion.in"
recursion_end='lisp> ** ERROR : Stack overflow

lisp> 3
lisp> '
# A million open parentheses on one line: reading nests that deep.
awk 'BEGIN { for (i = 0; i < 1000000; i++) printf "("; print "" }' \
  > "$work/parens.in"
# An error message that prints a list nested a thousand deep, raised at the
# deepest point the recursion can reach (found by a first run), and at a
# few points just above it: the printer must find the guard too.
awk 'BEGIN {
  deep = ""
  for (i = 0; i < 1000; i++) deep = deep "("
  deep = deep "1"
  for (i = 0; i < 1000; i++) deep = deep ")"
  print "(setq n 1000000000)"
  print "(setq g (lambda () (cond ((= n 0) (\047" deep "))" \
        " (t (cond ((setq n (- n 1)) (g)))))))"
  print "(g)"
  print "(setq m (- 1000000000 n))"
  for (k = 0; k < 6; k++) { print "(setq n (- m " k "))"; print "(g)" }
  print "(+ 1 2)"
}' > "$work/deep_print.in"

# result NAME STATUS: compares the last run (status in $status, output in
# $work/out, errors in $work/err) with the expected status, the expected
# end of the output in $want_end and a text in $want_text that the output
# must hold (either may be empty).
result() {
  printf '%s' "$want_end" > "$work/want_end"
  problem=""
  if [ "$status" = 124 ]; then
    problem="no end after 60s"
  elif [ "$status" != "$2" ]; then
    problem="exit status $status, expected $2"
  elif ! tail -c "$(wc -c < "$work/want_end")" "$work/out" \
      | cmp -s - "$work/want_end"; then
    problem="standard output ends with: $(tail -c 80 "$work/out")"
  elif [ -n "$want_text" ] && ! grep -qF "$want_text" "$work/out"; then
    problem="no '$want_text' in standard output"
  elif [ -s "$work/err" ]; then
    problem="standard error is not empty: $(head -c 300 "$work/err")"
  fi
  if [ -z "$problem" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $1: $problem"
  fi
}
want_text=""

# run INPUT COMMAND...: runs the command in the work folder with INPUT as
# standard input.
run() {
  input=$1
  shift
  (cd "$work" && exec timeout 60 "$@" < "$input" > "$work/out" 2> "$work/err")
  status=$?
}

# --- Deep nesting without a thread of its own.
# A process limit of one lets the program make no second thread.  The
# limit does not hold for root, so root starts the program as the ordinary
# user 65534 (nobody); any other user is one already.
if [ "$(id -u)" = 0 ]; then
  if command -v setpriv > /dev/null; then
    as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
  else
    as_user=""
    echo "SKIP one-thread cases: root needs setpriv to start the program" \
      "as an ordinary user"
  fi
else
  as_user="env"
fi
# A program that let its stack grow without end would take the machine's
# memory at hundreds of MB a second: outside the sanitizer build, an
# address-space limit far above what the program needs stops it at 1 GiB.
cap=""
if [ "$sanitize" != ON ]; then cap="--as=1073741824"; fi
# one_thread STACK INPUT [NAME=VALUE...]: runs the program with one thread
# allowed, the stack size limit STACK and the environment additions given.
one_thread() {
  stack=$1 input=$2
  shift 2
  run "$input" $as_user env "$@" prlimit --nproc=1 --stack=$stack $cap "$lisp"
}
if [ -n "$as_user" ]; then
  for stack in 262144 8388608 unlimited; do
    want_end=$recursion_end
    one_thread $stack "$work/recursion.in"
    result "one thread, stack $stack, endless recursion" 1
    want_end="" want_text="** ERROR : Stack overflow"
    one_thread $stack "$work/parens.in"
    result "one thread, stack $stack, a million parentheses" 1
    want_end="lisp> 3
lisp> " want_text=""
    one_thread $stack "$work/deep_print.in"
    result "one thread, stack $stack, printing at the deepest point" 1
  done
  # The system places the stack at random at every start, and where the
  # frames of the walk that grows the stack end, relative to the limit,
  # moves with it: many starts for each of a sweep of limits, and a fine
  # sweep, one KiB apart (no multiple of the page size every other step),
  # across more than the largest frame of that walk, so that every offset
  # comes up.  The limits just above the smallest room may end in a clean
  # stop, depending on how much of the stack the environment takes.  For
  # each limit the starts end at the first failure, which is reported.
  # one_thread_starts STACK COUNT: runs the endless recursion COUNT times.
  one_thread_starts() {
    start=0
    while [ $start -lt $2 ]; do
      start=$((start + 1))
      one_thread $1 "$work/recursion.in"
      if [ "$1" -lt 163840 ] && grep -q "Stack too small" "$work/out"; then
        want_end="Stack too small
"
      else
        want_end=$recursion_end
      fi
      printf '%s' "$want_end" > "$work/want_end"
      [ "$status" = 1 ] && [ ! -s "$work/err" ] \
        && tail -c "$(wc -c < "$work/want_end")" "$work/out" \
          | cmp -s - "$work/want_end" || break
    done
    result "one thread, stack $1, start $start of $2" 1
  }
  for kib in 144 150 160 170 200 250 512 768 1024 2048; do
    one_thread_starts $((kib * 1024)) 20
  done
  kib=170
  while [ $kib -le 300 ]; do
    one_thread_starts $((kib * 1024 + kib % 2 * 512)) 2
    kib=$((kib + 1))
  done
  # What already sits on the stack is no room: 1.5 MiB of environment.
  fill=$(awk 'BEGIN { for (i = 0; i < 120000; i++) printf "x" }')
  want_end=$recursion_end
  one_thread 8388608 "$work/recursion.in" F1="$fill" F2="$fill" F3="$fill" \
    F4="$fill" F5="$fill" F6="$fill" F7="$fill" F8="$fill" F9="$fill" \
    F10="$fill" F11="$fill" F12="$fill" F13="$fill"
  result "one thread, stack 8388608, 1.5 MiB of environment" 1
  # Too small a stack to be of use: said before the first prompt.
  want_end="Stack too small
"
  one_thread 65536 "$work/recursion.in"
  result "one thread, stack 65536" 1
fi

# --- Deep nesting under an address-space limit too small for the
# program's own stack.
if [ "$sanitize" = ON ]; then
  echo "SKIP address-space limits: the sanitizer build reserves more" \
    "address space than any of them allows"
else
  for kib in 4000 9000; do
    want_end=$recursion_end
    run "$work/recursion.in" sh -c "ulimit -v $kib && exec \"\$0\"" "$lisp"
    result "address space $kib KiB, endless recursion" 1
    want_end="" want_text="** ERROR : Stack overflow"
    run "$work/parens.in" sh -c "ulimit -v $kib && exec \"\$0\"" "$lisp"
    result "address space $kib KiB, a million parentheses" 1
    want_text=""
  done
fi

# --- Load files.
# A FIFO is refused without being opened: a writer waiting for a reader
# would be let through by an open, and a reader would wait for a writer.
# The writer is seen waiting in its open (the kernel's wait_for_partner)
# before the program runs, and must still wait there after it.
mkfifo "$work/fifo.lisp"
(cd "$work" && exec sh -c 'exec 3> fifo.lisp; touch fifo_opened') &
writer=$!
writer_waits() {
  [ "$(cat "/proc/$writer/wchan" 2> /dev/null)" = wait_for_partner ]
}
looks=0
until writer_waits || [ "$looks" -ge 6000 ]; do
  sleep 0.01
  looks=$((looks + 1))
done
printf '\\f fifo\n(+ 1 2)\n' > "$work/fifo.in"
want_end="lisp> ** ERROR : Not a regular file 'fifo.lisp'

lisp> 3
lisp> "
if writer_waits; then
  run "$work/fifo.in" "$lisp"
  if ! writer_waits || [ -e "$work/fifo_opened" ]; then status="the FIFO was opened"; fi
else
  status="the FIFO's writer was never seen waiting in its open"
fi
result "a FIFO as load file" 1
kill "$writer" 2> /dev/null
wait "$writer" 2> /dev/null
# A load file that the program's own output goes to: loading it prints
# more than it reads, so it grows faster than it is read.  A file size
# limit stops a program that read on at 10 MB.
awk 'BEGIN { for (i = 0; i < 300; i++) print "(+ 1 2)"
             print "\\f log"; print "(+ 3 4)" }' > "$work/log.in"
(cd "$work" && exec timeout 60 sh -c 'ulimit -f 20000 && exec "$0"' "$lisp" \
  < log.in > log.lisp 2> "$work/err")
status=$?
cp "$work/log.lisp" "$work/out"
want_end="lisp> 7
lisp> "
result "a load file that grows by the program's own output" 1

# A file that exists but cannot be opened is "File not found" too: one
# that the user may not read, and any file when no descriptor is left.
printf '(+ 1 2)\n' > "$work/locked.lisp"
chmod 000 "$work/locked.lisp"
printf '\\f locked\n(+ 3 4)\n' > "$work/locked.in"
want_end="lisp> ** ERROR : File not found  'locked.lisp'

lisp> 7
lisp> "
if [ -n "$as_user" ]; then
  run "$work/locked.in" $as_user "$lisp"
  result "a load file that may not be read" 1
fi
chmod 644 "$work/locked.lisp"
# The sanitizer build, linked dynamically, needs a descriptor to start.
if [ "$sanitize" != ON ]; then
  run "$work/locked.in" sh -c 'ulimit -n 3 && exec "$0"' "$lisp"
  result "a load file with no descriptor left" 1
fi

# A long plain file is read to its end.
yes 1 | head -n 200000 > "$work/long.lisp"
printf '\\f long\n(+ 1 2)\n' > "$work/long.in"
want_end="1
lisp> 3
lisp> "
run "$work/long.in" "$lisp"
lines=$(wc -l < "$work/out")
if [ "$lines" != 200001 ]; then status="$lines lines of output"; fi
result "a load file of 200,000 lines" 1

# --- Output that cannot be written.
# A full disk, a closed standard output, and a file size limit reached in
# the middle of a session (with its signal ignored, the write fails).
want_end=""
run /dev/null sh -c 'exec "$0" test > /dev/full' "$lisp"
result "self-check to a full disk" 74
run /dev/null sh -c 'exec "$0" test >&-' "$lisp"
result "self-check to a closed output" 74
run "$work/recursion.in" sh -c 'exec "$0" > /dev/full' "$lisp"
result "session to a full disk" 74
run "$work/recursion.in" sh -c 'exec "$0" >&-' "$lisp"
result "session to a closed output" 74
run "$work/log.in" sh -c 'trap "" XFSZ; ulimit -f 1 && exec "$0" > big.out' \
  "$lisp"
result "session reaching a file size limit" 74
# A reader that goes away: a write after it has gone ends the program by
# SIGPIPE.  The output, 300 bytes a line and allocating nothing, is more
# than a pipe holds.
awk 'BEGIN { name = ""; for (i = 0; i < 255; i++) name = name "x"
             for (i = 0; i < 1000; i++) print name }' > "$work/many.in"
(cd "$work" \
  && { timeout 60 "$lisp" < many.in 2> err; echo $? > status; } \
  | head -c 10 > /dev/null)
status=$(cat "$work/status")
result "session whose reader goes away" 141

# --- A console that the parent left non-blocking, fed piece by piece: each
# read finds nothing at first.  The output must be the same as for the same
# bytes from a plain pipe, in which "5 6" and "(+ 1 " with a NUL byte and
# "x 2)" are single lines.
printf '(+ 1 2)\n5 6\n(+ 1 \0x 2)\n9)\n(+ 3 4)\n' > "$work/pieces.in"
"$lisp" < "$work/pieces.in" > "$work/pieces.out"
# The pieces: "(+ 1 2)\n", "5 ", "6\n", "(+ 1 \0", "x 2)\n", "9)\n", "(+ 3",
# " 4)\n".
python3 "$here/trickle.py" "$lisp" "$work/pieces.in" 0.005 8 10 12 18 23 26 30 \
  > "$work/out" 2> "$work/err"
status=$?
want_end=$(cat "$work/pieces.out")
result "a non-blocking console" 1

# The same console with long lines: lines of 998 to 1,001 characters and
# longer ones, which the program takes in pieces of 999, sent in parts
# with pauses between, cut before and after the 999th character and at the
# first.  Each line is an expression padded with blanks, so that a
# character lost or read twice changes what it says.
python3 - "$work/long_lines" <<'PYTHON'
import sys
lines, cuts = [], []
for length in (998, 999, 1000, 1001, 1500, 1998, 1999, 2500):
    body = "(+ %d" % length
    tail = " 1)"
    lines.append(body + " " * (length - len(body) - len(tail)) + tail + "\n")
# Each line is sent on its own, in three parts: up to its cut, 600
# characters more, the rest; as offsets in the whole input.
start = 0
for n, line in enumerate(lines):
    cut = [1, 500, 998, 999, 1000][n % 5]
    cuts += [start, start + cut, min(start + cut + 600, start + len(line))]
    start += len(line)
lines.append("(+ 3 4)\n")
cuts += [start, start + 3]
with open(sys.argv[1] + ".in", "w") as f:
    f.write("".join(lines))
with open(sys.argv[1] + ".cuts", "w") as f:
    f.write(" ".join(map(str, sorted(set(cuts)))))
PYTHON
"$lisp" < "$work/long_lines.in" > "$work/long_lines.out"
python3 "$here/trickle.py" "$lisp" "$work/long_lines.in" 0.005 \
  $(cat "$work/long_lines.cuts") > "$work/out" 2> "$work/err"
status=$?
want_end=$(cat "$work/long_lines.out")
want_text="lisp> 1999"
result "a non-blocking console, long lines in parts" 1
want_text=""

# --- Standard output left non-blocking: a slow reader must get every byte.
# The pipe is made to hold one page, and the reader waits until the
# program waits for room (it sleeps, its input being a file) before it
# reads at all; the output is compared with that of the same input to a
# plain pipe.
awk 'BEGIN { for (i = 0; i < 3000; i++) print "(+ " i " 1000000)" }' \
  > "$work/values.in"
"$lisp" < "$work/values.in" > "$work/values.out"
python3 - "$lisp" "$work/values.in" "$here" > "$work/out" 2> "$work/err" <<'PYTHON'
import fcntl, os, subprocess, sys, time
sys.path.insert(0, sys.argv[3])
import process_state
r, w = os.pipe()
F_SETPIPE_SZ = 1031
fcntl.fcntl(w, F_SETPIPE_SZ, 4096)
fcntl.fcntl(w, fcntl.F_SETFL, fcntl.fcntl(w, fcntl.F_GETFL) | os.O_NONBLOCK)
with open(sys.argv[2], "rb") as values:
    program = subprocess.Popen([sys.argv[1]], stdin=values, stdout=w)
os.close(w)
process_state.wait_asleep(program.pid, "the program to wait for room")
while True:
    piece = os.read(r, 256)
    if not piece:
        break
    sys.stdout.buffer.write(piece)
    time.sleep(0.001)
sys.exit(program.wait(timeout=60))
PYTHON
status=$?
if ! cmp -s "$work/out" "$work/values.out"; then
  status="$(wc -c < "$work/out") of $(wc -c < "$work/values.out") bytes"
fi
want_end=""
result "a non-blocking standard output, read slowly" 1

# A terminal left non-blocking, its open file shared by standard input and
# output: a load file of 20,000 numbers prints each, while the terminal's
# reader waits (until the load has begun to print and the program waits
# for room) and then reads slowly.
awk 'BEGIN { for (i = 0; i < 20000; i++) print 100000 + i }' \
  > "$work/numbers.lisp"
python3 - "$lisp" "$work" "$here" > "$work/out" 2> "$work/err" <<'PYTHON'
import fcntl, os, pty, select, struct, subprocess, sys, termios, time
sys.path.insert(0, sys.argv[3])
import process_state
master, slave = pty.openpty()
fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
fcntl.fcntl(slave, fcntl.F_SETFL, fcntl.fcntl(slave, fcntl.F_GETFL) | os.O_NONBLOCK)
program = subprocess.Popen(
    [sys.argv[1]], stdin=slave, stdout=slave, cwd=sys.argv[2],
    start_new_session=True,
    env={"PATH": "/usr/bin:/bin", "HOME": sys.argv[2], "TERM": "xterm"})
os.close(slave)
def read_until(text, piece, pause):
    shown = b""
    deadline = time.time() + 60
    while text not in shown and time.time() < deadline:
        ready, _, _ = select.select([master], [], [], 0.5)
        if ready:
            try:
                data = os.read(master, piece)
            except OSError:  # the program has ended and closed the terminal
                break
            if not data:
                break
            shown += data
            time.sleep(pause)
    return shown
read_until(b"lisp> ", 65536, 0)
os.write(master, b"\\f numbers\r")
process_state.wait_until("the load to print",
                         lambda: process_state.bytes_waiting(master) >= 1024)
process_state.wait_asleep(program.pid, "the program to wait for room")
shown = read_until(b"lisp> ", 512, 0.0005)
os.write(master, b"\x04")
values = [v for v in shown.replace(b"\r", b"").split(b"\n") if v.isdigit()]
wanted = [b"%d" % (100000 + i) for i in range(20000)]
if values != wanted:
    print("%d of 20000 values shown" % len(values))
sys.exit(program.wait(timeout=60))
PYTHON
status=$?
want_end=""
if [ -s "$work/out" ]; then status=$(cat "$work/out"); fi
result "a non-blocking terminal, read slowly" 1

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
