#!/bin/sh
# How the program meets what lies around it: where standard output goes,
# and load files that are not ordinary.  No transcript can show these.
#
#   run.sh LISP
#
# Each case is a shell command, run with $lisp set in an empty folder of
# its own, that writes one result: mostly the exit status it saw.  The
# result must be the expected one, and standard error must stay empty.
# The other exit statuses are checked where their output is: the end of
# input and the fatal stops by the transcripts, the self-check's by the
# transcripts and the unit tests.
set -u
lisp=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

# expected result | case | command.  An endless run of numbers costs no
# pairs, so only a closed pipe can end the program that reads it.
while IFS='|' read -r expected name command; do
  mkdir "$work/case"
  result=$(cd "$work/case" && lisp=$lisp sh -c "$command" 2> "$work/stderr")
  if [ "$result" = "$expected" ] && [ ! -s "$work/stderr" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name: $result, expected $expected"
    head -40 "$work/stderr"
  fi
  rm -rf "$work/case"
done <<'CASES'
141|a closed pipe ends the program|{ { yes 1 2> /dev/null | timeout 60 "$lisp"; echo $? >&3; } | head -c 1 > /dev/null; } 3>&1
200001|a load file is read to its end however long|yes 1 | head -n 200000 > long.lisp && printf '\\f long\n(+ 1 2)\n' | timeout 60 "$lisp" | wc -l
CASES

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
