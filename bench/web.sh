#!/bin/sh
# The playground's speed beside the native program's on the CPU-bound
# workloads, in Chromium and Firefox ESR (bench/web/run.mjs): builds the
# release binary in build-bench/ and the site in build-web/, installs
# puppeteer-core from the npm registry into build-bench/web/ the first time,
# and prints a table of times and ratios.  A benchmark, not a test: it
# asserts nothing, and takes a minute or two.
#
#   bench/web.sh [chromium|firefox]...
#   JOBS=n bench/web.sh ...   build with n jobs (default: all cores)
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build-bench
tools/deps.sh web
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLISP_TESTS=OFF > /dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" > /dev/null
tools/web.sh build > /dev/null
modules=$build/web/node_modules
if [ ! -d "$modules/puppeteer-core" ]; then
  mkdir -p "$build/web"
  npm install --prefix "$build/web" --no-audit --no-fund --silent \
    puppeteer-core@25 > /dev/null
fi
# The browsers keep their profiles under HOME.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME=$home node bench/web/run.mjs build-web/site "$build/lisp" bench/workloads \
  "$modules" "$@"
