#!/bin/sh
# Runs a command while every core is kept busy, one `yes > /dev/null` per
# core, and ends those when the command ends: the tests tried on a machine
# under full load.  Exits with the command's status.
#
#   tools/loaded.sh COMMAND...      e.g. tools/loaded.sh tools/test.sh
set -u
busy=""
trap 'kill $busy 2> /dev/null' EXIT
trap 'exit 130' INT TERM HUP
for _ in $(seq "$(nproc 2>/dev/null || echo 2)"); do
  yes > /dev/null &
  busy="$busy $!"
done
status=0
"$@" || status=$?
exit "$status"
