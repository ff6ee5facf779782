#!/bin/sh
# Builds the interpreter, installing what the build lacks, and starts it.
#
#   tools/run.sh [ARGUMENT]      (JOBS=n: build with n jobs, default all cores)
#
# Standard output is the session's alone.  The build says what it does on
# standard error, in one line that grows while it compiles, and keeps its
# full log in build/run.log, shown when the build fails.  Only the program
# itself is built, not the tests.
set -eu
cd "$(dirname "$0")/.."
tools/deps.sh
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
log=build/run.log
mkdir -p build

status=$(mktemp)
failed() {
  rm -f "$status"
  cat "$log" >&2
  echo "run.sh: the build failed; its log is in $log" >&2
  exit 1
}

# A build folder already set up is set up again by the build itself when
# the build's description changes.
if [ ! -f build/CMakeCache.txt ]; then
  echo "run.sh: setting up the build in build/" >&2
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > "$log" 2>&1 || failed
else
  : > "$log"
fi

# One dot per step of the build's progress, and nothing when there is
# nothing to build.  The build's status comes through a file, as a pipe
# gives only that of its last command.
{ cmake --build build -j "$jobs" --target lisp 2>&1; echo $? > "$status"; } |
  tee -a "$log" |
  awk '/^\[ *[0-9]+%\] (Building|Linking)/ {
         if (!shown) printf "run.sh: building build/lisp "
         shown = 1; printf "."; fflush()
       }
       END { if (shown) print "" }' >&2
[ "$(cat "$status")" = 0 ] || failed
rm -f "$status"
exec ./build/lisp "$@"
