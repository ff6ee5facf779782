#!/bin/sh
# Installs, from Debian's packages, whatever this machine lacks: for the
# build (which configures the unit tests too), with the argument "test" also
# for the tests, and with "bench" also for the benchmarks (bench/run.sh).
# Does nothing when everything is present.
#
#   tools/deps.sh [test|bench]
set -eu

need=""
command -v cmake > /dev/null || need="$need cmake"
command -v g++ > /dev/null || need="$need g++"
[ -f /usr/include/gtest/gtest.h ] || need="$need libgtest-dev"
[ -f /usr/include/histedit.h ] || need="$need libedit-dev"
if [ "${1:-}" = test ]; then
  # The terminal test drives a pseudo-terminal from Python.
  command -v python3 > /dev/null || need="$need python3"
  # The sanitizer build and the fuzz target: clang with its runtimes, which
  # hold the sanitizers and libFuzzer.
  command -v clang++ > /dev/null || need="$need clang"
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a \
    > /dev/null 2>&1 || need="$need libclang-rt-dev"
fi
if [ "${1:-}" = bench ]; then
  # The peers, the timer, callgrind, GNU time and a C compiler for the floor.
  for tool in gcc:gcc python3:python3 hyperfine:hyperfine valgrind:valgrind \
      picolisp:picolisp newlisp:newlisp tinyscheme:tinyscheme; do
    command -v "${tool%%:*}" > /dev/null || need="$need ${tool#*:}"
  done
  [ -x /usr/bin/time ] || need="$need time"
fi

if [ -n "$need" ]; then
  echo "installing:$need"
  apt-get update
  apt-get install -y $need
fi
