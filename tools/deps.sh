#!/bin/sh
# Installs, from Debian's packages, whatever this machine lacks: for the
# build (which configures the tests too, the unit tests and the terminal
# test that Python drives), with the argument "test" also for the other
# tests and the playground, with "web" only for the playground's build
# (tools/web.sh), with "package" also for the Debian package
# (tools/package.sh), and with "bench" also for the benchmarks (bench/run.sh).
# Does nothing when everything is present.  Run by a user other than root
# while packages are missing, it installs nothing: it says in one line which
# are missing and how root installs them, and fails.  With "test", npm
# packages that cannot be installed (no registry) are no failure:
# tools/test.sh then skips the playground.  All it says, and all the package
# managers say, goes to standard error: the caller's standard output may be
# a session's.  With DEPS_LOG set, what the package managers say goes to
# the end of that file instead, and so does all it says; only the lines of
# its own that ask for something to be done show on standard error too.
#
#   tools/deps.sh [test|web|package|bench]
#   DEPS_LOG=FILE tools/deps.sh ...
set -eu
exec >&2
# The log as seen from anywhere: npm runs in the folders of its packages.
case ${DEPS_LOG:-} in
  "" | /*) ;;
  *) DEPS_LOG=$(pwd)/$DEPS_LOG ;;
esac

# say LINE: a line to be read, also in the log.
say() {
  echo "$*"
  [ -z "${DEPS_LOG:-}" ] || echo "$*" >> "$DEPS_LOG"
}
# note LINE: a line for the log, where there is one.
note() {
  if [ -n "${DEPS_LOG:-}" ]; then echo "$*" >> "$DEPS_LOG"; else echo "$*"; fi
}
# quiet COMMAND...: a package manager, its output in the log.
quiet() {
  if [ -n "${DEPS_LOG:-}" ]; then "$@" >> "$DEPS_LOG" 2>&1; else "$@"; fi
}

need=""
command -v cmake > /dev/null || need="$need cmake"
if [ "${1:-}" != web ]; then
  command -v g++ > /dev/null || need="$need g++"
  [ -f /usr/include/gtest/gtest.h ] || need="$need libgtest-dev"
  [ -f /usr/include/histedit.h ] || need="$need libedit-dev"
fi
command -v python3 > /dev/null || need="$need python3"
if [ "${1:-}" = test ]; then
  # The sanitizer build and the fuzz target: clang with its runtimes, which
  # hold the sanitizers and libFuzzer.
  command -v clang++ > /dev/null || need="$need clang"
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a \
    > /dev/null 2>&1 || need="$need libclang-rt-dev"
fi
if [ "${1:-}" = test ] || [ "${1:-}" = package ]; then
  # The Debian package: cpack finds its Depends with file and
  # dpkg-shlibdeps, and lintian checks it.
  command -v dpkg-shlibdeps > /dev/null || need="$need dpkg-dev"
  command -v lintian > /dev/null || need="$need lintian"
  command -v file > /dev/null || need="$need file"
fi
if [ "${1:-}" = test ] || [ "${1:-}" = web ]; then
  # The playground is built with emscripten (and served by python3), and its
  # page bundled by node; the machine's own node and npm serve where there
  # are any, since Debian's conflict with them.
  command -v em++ > /dev/null || need="$need emscripten"
  command -v node > /dev/null || need="$need nodejs"
  command -v npm > /dev/null || need="$need npm"
fi
if [ "${1:-}" = bench ]; then
  # The peers, the timer, callgrind, GNU time and a C compiler for the floor.
  for tool in gcc:gcc python3:python3 hyperfine:hyperfine valgrind:valgrind \
      picolisp:picolisp newlisp:newlisp tinyscheme:tinyscheme \
      lua5.4:lua5.4; do
    command -v "${tool%%:*}" > /dev/null || need="$need ${tool#*:}"
  done
  [ -x /usr/bin/time ] || need="$need time"
fi

# The browsers, which only the playground's tests need.
browser=""
if [ "${1:-}" = test ]; then
  [ -x /usr/bin/chromium ] || browser="$browser chromium"
  [ -x /usr/bin/firefox-esr ] || browser="$browser firefox-esr"
fi

# Only root installs packages: anyone else is told how, before anything
# is tried.  Without the browsers their tests are skipped, and that is no
# failure.
if [ -n "$need$browser" ] && [ "$(id -u)" != 0 ]; then
  packages=$(echo $need $browser)
  install="apt-get update && apt-get install -y $packages"
  if [ -n "$need" ]; then
    say "missing Debian packages: $packages; as root run: $install" \
      "(or with sudo: sudo apt-get update && sudo apt-get install -y $packages)"
    exit 1
  fi
  say "could not install:$browser (not root; as root run: $install)"
  browser=""
fi

updated=""
if [ -n "$need" ]; then
  say "installing:$need"
  quiet apt-get -q update && quiet apt-get -q install -y $need ||
    { say "could not install:$need (apt-get failed${DEPS_LOG:+, see $DEPS_LOG})"; exit 1; }
  updated=yes
fi

# The packages of npm that the page is bundled with (web/site), and for the
# tests the one that drives the browsers (tests/web), as their lock files
# name them; installed again whenever a lock file changes
# (tools/npm_installed.sh says whether they are).
npm_install() {
  if ! tools/npm_installed.sh "$1"; then
    say "installing the npm packages of $1"
    (cd "$1" && quiet npm ci --no-audit --no-fund --loglevel=error)
  fi
}
if [ "${1:-}" = web ]; then
  npm_install web/site ||
    { say "could not install the npm packages of web/site (npm ci failed)"; exit 1; }
fi

# The playground's tests drive Chromium and Firefox ESR through
# puppeteer-core.  Where the npm packages or a browser cannot be installed
# those tests are skipped (tools/test.sh), so a failure here stops nothing.
if [ "${1:-}" = test ]; then
  if npm_install web/site && npm_install tests/web; then :; else
    note "could not install the npm packages of the playground (npm ci failed)"
  fi
  if [ -n "$browser" ]; then
    say "installing:$browser"
    { [ -n "$updated" ] || quiet apt-get -q update; } &&
      quiet apt-get -q install -y $browser || say "could not install:$browser"
  fi
fi
