#!/bin/sh
# Builds the interpreter and runs every test: the whole suite in the release
# build, the whole suite again in a sanitizer build, then a bounded fuzz run.
#
#   tools/test.sh            everything (a few minutes)
#   FUZZ_SECONDS=0 tools/test.sh   the two suites only
set -eu
cd "$(dirname "$0")/.."
tools/deps.sh test
jobs=$(nproc 2>/dev/null || echo 2)

echo "== release build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure

# AddressSanitizer and UndefinedBehaviorSanitizer, optimised as users get
# it; the tests stop at the first report (tests/CMakeLists.txt).
echo "== sanitizer build"
if command -v clang++ > /dev/null; then cxx=clang++; else cxx=g++; fi
cmake -S . -B build-asan -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLISP_SANITIZE=ON > /dev/null
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure

seconds=${FUZZ_SECONDS:-120}
if [ "$seconds" -gt 0 ]; then
  echo "== fuzzing"
  # Half the cores, so that the machine stays usable.
  workers=$((jobs / 2))
  [ "$workers" -ge 1 ] || workers=1
  [ "$workers" -le 8 ] || workers=8
  tools/fuzz.sh "$seconds" "$workers"
fi
