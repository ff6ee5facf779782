#!/bin/sh
# Installs, from Debian's packages, whatever the build and the tests need
# and this machine lacks.  Does nothing when everything is present.
set -eu

need=""
command -v cmake > /dev/null || need="$need cmake"
command -v g++ > /dev/null || need="$need g++"
[ -f /usr/include/gtest/gtest.h ] || need="$need libgtest-dev"
[ -f /usr/include/histedit.h ] || need="$need libedit-dev"
command -v python3 > /dev/null || need="$need python3"

if [ -n "$need" ]; then
  echo "installing:$need"
  apt-get update
  apt-get install -y $need
fi
