#!/bin/sh
# Records a new transcript case from the current build, for review before
# it is committed:  record.sh LISP DIR NAME < input
set -eu
lisp=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dir=$(cd "$2" && pwd)
name=$3
cat > "$dir/cases/$name.in"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -d "$dir/files" ]; then cp -R "$dir/files/." "$work/"; fi
set +e
(cd "$work" && "$lisp" < "$dir/cases/$name.in" > "$dir/cases/$name.out")
status=$?
set -e
if [ "$status" != 1 ]; then echo "$status" > "$dir/cases/$name.status"; fi
cat "$dir/cases/$name.out"
echo "[status $status]"
