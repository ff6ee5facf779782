#!/bin/sh
# Installs the build into a temporary prefix and runs what was installed.
#
#   install_test.sh BUILD SOURCE
#
# The prefix must hold the program, its manual page (with the version, as
# the build makes it), every example with its transcript and the tutorial,
# and the installed program, started in the installed examples folder, must
# load an example and print exactly its expected transcript.
set -eu
build=$1
source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" > /dev/null
fail() { echo "FAIL install: $*"; exit 1; }

[ -x "$prefix/bin/lisp" ] || fail "no program bin/lisp"
cmp -s "$build/package/lisp.1.gz" "$prefix/share/man/man1/lisp.1.gz" \
  || fail "no manual page share/man/man1/lisp.1.gz"
examples="$prefix/share/doc/lisp/examples"
for file in "$source"/examples/*.lisp "$source"/examples/*.out; do
  cmp -s "$file" "$examples/$(basename "$file")" \
    || fail "example $(basename "$file") not installed"
done
cmp -s "$source/docs/tutorial.md" "$prefix/share/doc/lisp/tutorial.md" \
  || fail "no tutorial share/doc/lisp/tutorial.md"

status=0
(cd "$examples" && printf '\\f recursion\n' | "$prefix/bin/lisp") \
  > "$prefix/out" 2>&1 || status=$?
cmp -s "$prefix/out" "$source/examples/recursion.out" \
  || fail "the installed program printed: $(cat "$prefix/out")"
[ "$status" = 1 ] || fail "exit status $status, expected 1"
echo "1 passed, 0 failed"
