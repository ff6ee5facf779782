#!/bin/sh
# Fuzzes the interpreter: libFuzzer drives whole sessions of it on arbitrary
# console input and load files, under AddressSanitizer and
# UndefinedBehaviorSanitizer (see fuzz/lisp_fuzz.cpp).
#
#   tools/fuzz.sh [SECONDS [WORKERS]]
#
# Runs for SECONDS (default 60) in WORKERS processes (default 1).  The seeds
# are made afresh from the transcript tests; what the engine finds is kept in
# build-fuzz/corpus for later runs.  Fails on any crash, hang (an input that
# runs longer than 60 s), sanitizer report, leaked file handle, or two runs
# of one input that differ; the input is then left in build-fuzz/artifacts/
# and the engine's log in build-fuzz/fuzz.log.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
workers=${2:-1}
build=$root/build-fuzz
jobs=$(nproc 2>/dev/null || echo 2)

if ! command -v clang++ > /dev/null; then
  echo "fuzzing needs clang++ and libFuzzer: apt-get install clang libclang-rt-dev"
  exit 1
fi
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLISP_SANITIZE=ON -DLISP_FUZZ=ON \
  -DLISP_TESTS=OFF > /dev/null
cmake --build "$build" -j "$jobs" --target lisp_fuzz

# Seeds: every transcript's console input, and every load file of the
# transcripts as the content of f.lisp behind a command that loads it.
seeds=$build/seeds
rm -rf "$seeds" "$build/artifacts" "$build/work"
mkdir -p "$seeds" "$build/corpus" "$build/artifacts" "$build/work"
cp tests/transcripts/cases/*.in "$seeds/"
for file in tests/transcripts/files/*.lisp; do
  { printf '\\f f\n(+ 1 2)\n\000\377'; cat "$file"; } \
    > "$seeds/load_$(basename "$file" .lisp)"
done

# The harness changes into a folder of its own: every path is absolute.
if [ "$workers" -gt 1 ]; then
  parallel="-fork=$workers -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0"
else
  parallel=""
fi
echo "fuzzing for ${seconds}s in $workers process(es); log in $build/fuzz.log"
set +e
# shellcheck disable=SC2086  # $parallel is a list of options
ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1 \
UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 \
TMPDIR=$build/work LISP_FUZZ_FILES=$root/tests/transcripts/files \
  "$build/lisp_fuzz" -max_total_time="$seconds" -timeout=60 -max_len=4096 \
  -rss_limit_mb=4096 -dict="$root/fuzz/lisp.dict" \
  -artifact_prefix="$build/artifacts/" -print_final_stats=1 $parallel \
  "$build/corpus" "$seeds" > "$build/fuzz.log" 2>&1
status=$?
set -e
rm -rf "$build/work"

# The number of inputs run: the last progress line of a forking run, or the
# final statistics of a single process.
if [ "$workers" -gt 1 ]; then
  runs=$(sed -n 's/^#\([0-9]*\): .*/\1/p' "$build/fuzz.log" | tail -1)
else
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz.log")
fi
echo "inputs run: ${runs:-unknown}; corpus: $(ls "$build/corpus" | wc -l) inputs"

if [ "$status" -ne 0 ] || [ -n "$(ls "$build/artifacts")" ]; then
  tail -60 "$build/fuzz.log"
  echo "fuzzing FAILED (status $status); inputs in $build/artifacts/:"
  ls "$build/artifacts"
  exit 1
fi
echo "fuzzing passed"
