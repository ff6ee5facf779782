#!/bin/sh
# Whether the npm packages of a folder are installed as its lock file names
# them: npm ci finished there, after the last change to package-lock.json.
#
#   tools/npm_installed.sh FOLDER
[ -f "$1/node_modules/.package-lock.json" ] &&
  ! [ "$1/package-lock.json" -nt "$1/node_modules/.package-lock.json" ]
