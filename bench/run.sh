#!/bin/sh
# Runs every workload on the interpreter, on the peers picolisp, newlisp and
# tinyscheme, on Lua 5.4 where it has the workload, and on the floor (a
# static C program that only returns 0), and prints a table of wall time,
# instructions and peak resident memory with the ratios to the floor and to
# the best peer, and a table of instructions net of each program's own
# start-up.
#
#   bench/run.sh
#
# Installs what is missing from Debian's packages, builds the release binary
# in build-bench/ and keeps its work files in build-bench/work/.  The table
# is also written to build-bench/bench.md.  This is a benchmark, not a test:
# it asserts nothing about time, and it takes a few minutes.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build-bench
work=$build/work

tools/deps.sh bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLISP_TESTS=OFF > /dev/null
cmake --build "$build" -j "$(nproc)" > /dev/null
gcc -O2 -static -o "$build/floor" bench/floor.c

rm -rf "$work"
mkdir -p "$work/results"
cp bench/workloads/* "$work/"
bench/generate.sh "$work"
printf '' > "$work/empty"

# The workloads in table order.
workloads="startup selfcheck fib read9000 read9x1000 fact load pure recursion alist"

# expected WORKLOAD: a line that the workload's correct output holds (an
# extended regular expression).
expected() {
  case "$1" in
    startup) echo '(^|> )3$' ;;
    selfcheck) echo '^\*\* Test end \*\*$' ;;
    fib) echo '(^|> )610$' ;;
    read*) echo '(^|> )\(1 2 3 4 5 ' ;;
    fact) echo '(^|> )0$' ;;
    load) echo '(^|> )86$' ;;
    pure|recursion) echo '(^|> )1048576$' ;;
    alist) echo '(^|> )11261$' ;;
  esac
}

# command PROGRAM WORKLOAD: the file to read standard input from and the
# command line that runs the workload, or nothing where the program has no
# such workload.  The peers take their script as an argument.
command() {
  case "$1:$2" in
    floor:startup) echo "empty $build/floor" ;;
    floor:*) ;;
    lisp:selfcheck) echo "empty $build/lisp test" ;;
    lisp:recursion) echo "pure.lisp $build/lisp" ;;  # it has no if or let
    lisp:*) echo "$2.lisp $build/lisp" ;;
    *:selfcheck) ;;
    lua:startup|lua:fib|lua:fact|lua:alist|lua:recursion)
      echo "empty lua5.4 $2.lua" ;;
    lua:*) ;;
    newlisp:recursion|tinyscheme:recursion) ;;
    tinyscheme:pure) ;;  # about 32 G instructions: too slow to measure here
    picolisp:*) echo "empty picolisp $2.l" ;;
    newlisp:fact) echo "empty newlisp -n -s 10000 $2.lsp" ;;  # 2400 deep
    newlisp:*) echo "empty newlisp -n $2.lsp" ;;
    tinyscheme:*) echo "empty tinyscheme $2.scm" ;;
  esac
}

programs="lisp picolisp newlisp tinyscheme lua floor"

# Instructions and peak memory do not depend on the machine's load, so
# their runs go in parallel; the timed runs come after them, one by one.
cd "$work"
for w in $workloads; do
  for p in $programs; do
    c=$(command "$p" "$w")
    if [ -n "$c" ]; then
      e=$(expected "$w")
      [ "$p" = floor ] && e=-  # the floor writes nothing
      printf '%s\t%s\t%s\t%s\n' "$w" "$p" "$e" "$c"
    fi
  done
done > plan.tsv

measure() {  # WORKLOAD PROGRAM EXPECTED STDIN COMMAND...
  out=results/$1.$2
  expected=$3
  stdin=$4
  shift 4
  "$@" < "$stdin" > "$out.stdout" 2> /dev/null || true
  if [ "$expected" = - ] || grep -qE "$expected" "$out.stdout"; then
    echo ok > "$out.check"
  else
    echo "wrong output" > "$out.check"
  fi
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" < "$stdin" \
      > /dev/null 2> "$out.callgrind" || true
  sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$out.callgrind" \
      > "$out.instructions"
  # Resident memory includes the pages of the binary that the system maps
  # ahead of need, which varies a little: the largest of three runs counts.
  for run in 1 2 3; do
    /usr/bin/time -f %M -o "$out.rss$run" "$@" < "$stdin" > /dev/null 2>&1 || true
  done
  cat "$out.rss1" "$out.rss2" "$out.rss3" | grep -v '[^0-9]' | sort -n | tail -1 \
      > "$out.rss"
}

echo "Counting instructions and memory..." >&2
while IFS="$(printf '\t')" read -r w p expected c; do
  # shellcheck disable=SC2086  # the command line is split into its words
  measure "$w" "$p" "$expected" $c &
  while [ "$(jobs -p | wc -l)" -ge "$(nproc)" ]; do sleep 0.2; done
done < plan.tsv
wait

# Each workload's programs are timed in one hyperfine run, so that they
# share its measurement of the shell's own start-up, which it subtracts.
echo "Timing..." >&2
for w in $workloads; do
  set --
  while IFS="$(printf '\t')" read -r pw p expected c; do
    if [ "$pw" = "$w" ]; then set -- "$@" "${c#* } < ${c%% *}"; fi
  done < plan.tsv
  hyperfine --ignore-failure --warmup 3 --min-runs 30 --style none \
      --export-json "results/$w.json" "$@" > /dev/null
done

# The same start-up without a shell in between, where no input file is
# needed: hyperfine then starts the program itself, with standard input
# /dev/null (the interpreter ends at once, at the end of its input).
hyperfine --ignore-failure --warmup 20 --min-runs 300 --style none -N \
    --export-json results/noshell.json \
    "$build/floor" "$build/lisp" "$build/lisp test" > /dev/null

python3 "$root/bench/report.py" plan.tsv results | tee "$build/bench.md"
