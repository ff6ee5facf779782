#!/bin/sh
# Builds the interpreter and runs every test: the whole suite in the release
# build, the whole suite again in a sanitizer build, the playground in a
# browser, then a bounded fuzz run.
#
#   tools/test.sh            everything (a few minutes)
#   FUZZ_SECONDS=0 tools/test.sh   all but the fuzz run
#   JOBS=n tools/test.sh     build with n jobs (default: all cores)
#
# It shows the results of each suite and the output of every test that
# fails; the builds' output and everything else go to the log it names
# first and last, build/test.log.  Exits non-zero when anything failed.
set -eu
cd "$(dirname "$0")/.."
mkdir -p build
log=build/test.log
: > "$log"
echo "full log: $log"
trap 'echo "full log: $log"' EXIT
# It says what it installs, if anything, and the package managers' output
# goes to the log; where it cannot install what the build needs (a user who
# is not root), its one line says what to do and nothing more is tried.
DEPS_LOG=$log tools/deps.sh test || exit 1
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
failures=0

# Runs a command with its output in the log only, saying first what it
# runs; on failure shows the end of the log and stops.
quietly() {
  echo "  $*"
  if ! "$@" >> "$log" 2>&1; then
    echo "FAILED: $*"
    tail -n 40 "$log"
    exit 1
  fi
}

# Runs the tests of a build folder: their results and the output of those
# that fail are shown, and kept in the log.
suite() {
  echo "  ctest --test-dir $1"
  out=$(mktemp)
  status=0
  ctest --test-dir "$1" --output-on-failure > "$out" 2>&1 || status=$?
  cat "$out" >> "$log"
  grep -v -E '^ *Start +[0-9]+:|^Test project |^Internal ctest changing' "$out" ||
    true
  rm -f "$out"
  [ "$status" -eq 0 ] || failures=$((failures + 1))
}

echo "== release build"
quietly cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
quietly cmake --build build -j "$jobs"
suite build

# AddressSanitizer and UndefinedBehaviorSanitizer, optimised as users get
# it; the tests stop at the first report (tests/CMakeLists.txt).
echo "== sanitizer build"
if command -v clang++ > /dev/null; then cxx=clang++; else cxx=g++; fi
quietly cmake -S . -B build-asan -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLISP_SANITIZE=ON
quietly cmake --build build-asan -j "$jobs"
suite build-asan

# The playground, built with emscripten and tried in headless Chromium and
# Firefox ESR; a browser that could not be installed is skipped, as the
# tests say, and without its npm packages (no registry) the whole of it
# (tools/deps.sh).
echo "== playground"
if ! tools/npm_installed.sh web/site || ! tools/npm_installed.sh tests/web; then
  echo "playground skipped: npm could not install the packages it is built and" \
    "tested with (see $log)"
else
  quietly tools/web.sh build
  out=$(mktemp)
  status=0
  profile=$(mktemp -d)  # the browsers' profiles and caches
  HOME=$profile node tests/web/web_test.mjs build-web/site build/lisp examples \
    > "$out" 2>&1 || status=$?
  rm -rf "$profile"
  cat "$out" >> "$log"
  cat "$out"
  rm -f "$out"
  [ "$status" -eq 0 ] || failures=$((failures + 1))
fi

seconds=${FUZZ_SECONDS:-120}
if [ "$seconds" -gt 0 ]; then
  # Half the cores, so that the machine stays usable.
  workers=$((jobs / 2))
  [ "$workers" -ge 1 ] || workers=1
  [ "$workers" -le 8 ] || workers=8
  echo "== fuzzing for ${seconds}s in $workers process(es), half the cores" \
    "(at most 8); its report comes at the end"
  out=$(mktemp)
  status=0
  tools/fuzz.sh "$seconds" "$workers" > "$out" 2>&1 || status=$?
  cat "$out" >> "$log"
  # Its own report, without the build's lines.
  grep -v -E '^\[ *[0-9]+%\]|^(Consolidate|Scanning) ' "$out" || true
  rm -f "$out"
  [ "$status" -eq 0 ] || failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || { echo "$failures part(s) FAILED"; exit 1; }
echo "all passed"
