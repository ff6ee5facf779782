#!/bin/sh
# Exit statuses that no transcript can show, because they depend on where
# standard output goes.
#
#   run.sh LISP
#
# Each case is a shell command run with $lisp set; the status it ends with
# must be the expected one and standard error must stay empty.  The other
# statuses of the manual page are checked where their output is: the end
# of input and the fatal stops by the transcripts, the self-check's by the
# transcripts and the unit tests.
set -u
lisp=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

# expected status | case | command, which writes the status it saw.  The
# endless run of numbers costs no pairs, so only the closed pipe can end it.
while IFS='|' read -r expected name command; do
  status=$(lisp=$lisp sh -c "$command" 2> "$work/stderr")
  if [ "$status" = "$expected" ] && [ ! -s "$work/stderr" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name: exit status $status, expected $expected"
    head -40 "$work/stderr"
  fi
done <<'EOF'
141|a closed pipe ends the program|{ { yes 1 2> /dev/null | timeout 60 "$lisp"; echo $? >&3; } | head -c 1 > /dev/null; } 3>&1
1|a failed write goes unnoticed until the end of input|printf '1\n(+ 1 2)\n' | timeout 60 "$lisp" > /dev/full; echo $?
0|a failed write goes unnoticed to the end of the self-check|timeout 60 "$lisp" test > /dev/full; echo $?
EOF

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
