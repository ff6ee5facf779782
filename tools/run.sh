#!/bin/sh
# Builds the interpreter (installing what the build lacks) and starts it.
set -eu
cd "$(dirname "$0")/.."
tools/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" > /dev/null
exec ./build/lisp "$@"
