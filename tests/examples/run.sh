#!/bin/sh
# Checks every example load file against its expected transcript.
#
#   run.sh LISP EXAMPLES
#
# EXAMPLES/NAME.lisp is loaded with the console line "\f NAME", in a folder
# holding a copy of every example, and the program's whole standard output
# must be EXAMPLES/NAME.out, with exit status 1.  The cases are laid out in
# a temporary folder for the transcript runner, which does the comparing.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
examples=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/cases" "$work/files"
cp "$examples"/*.lisp "$work/files/"
for file in "$examples"/*.lisp; do
  name=$(basename "$file" .lisp)
  printf '\\f %s\n' "$name" > "$work/cases/$name.in"
  cp "$examples/$name.out" "$work/cases/$name.out"
done
"$here/../transcripts/run.sh" "$1" "$work"
