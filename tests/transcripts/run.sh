#!/bin/sh
# Runs the interpreter on every transcript case and compares its standard
# output and exit status exactly.
#
#   run.sh LISP DIR
#
# A case is DIR/cases/NAME.in (standard input) with NAME.out (the expected
# standard output, byte for byte).  Optional: NAME.args, the command-line
# arguments, one per line; NAME.status, the expected exit status (1 when
# absent: the end of console input ends the program with status 1).  Every
# case runs in a fresh temporary folder holding a copy of DIR/files, so load
# commands name files relative to it.  Standard error must stay empty.  A
# case that runs longer than a minute has hung, and fails.
set -u

lisp=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dir=$(cd "$2" && pwd)
case_timeout=60
passed=0
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for input in "$dir"/cases/*.in; do
  name=$(basename "$input" .in)
  case_dir="$work/$name"
  mkdir -p "$case_dir"
  if [ -d "$dir/files" ]; then cp -R "$dir/files/." "$case_dir/"; fi
  expected_status=1
  if [ -f "$dir/cases/$name.status" ]; then
    expected_status=$(cat "$dir/cases/$name.status")
  fi
  set --
  if [ -f "$dir/cases/$name.args" ]; then
    while IFS= read -r arg || [ -n "$arg" ]; do set -- "$@" "$arg"; done \
      < "$dir/cases/$name.args"
  fi
  (cd "$case_dir" && exec timeout "$case_timeout" "$lisp" "$@" < "$input" \
      > "$work/$name.stdout" 2> "$work/$name.stderr")
  status=$?
  problem=""
  if [ "$status" = 124 ]; then
    problem="no end after ${case_timeout}s"
  elif ! cmp -s "$work/$name.stdout" "$dir/cases/$name.out"; then
    problem="standard output differs"
  elif [ "$status" != "$expected_status" ]; then
    problem="exit status $status, expected $expected_status"
  elif [ -s "$work/$name.stderr" ]; then
    problem="standard error is not empty"
  fi
  if [ -z "$problem" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name: $problem"
    if [ "$problem" = "standard output differs" ]; then
      diff "$dir/cases/$name.out" "$work/$name.stdout" | head -20
    fi
    head -40 "$work/$name.stderr"  # a sanitizer's report, if any
  fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
