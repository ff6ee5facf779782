#!/bin/sh
# Builds the Debian package from the build folder, checks what it holds and
# runs the program as the package installs it.
#
#   package_test.sh BUILD SOURCE VERSION
#
# The package must be lisp_VERSION_ARCH.deb with the control fields and
# exactly the files it should hold, owned by root with the usual modes; it
# depends on nothing when the program is linked statically.  Unpacked with
# dpkg -x into a temporary root, its program must run every example
# session of the README (the tour among them) and of the manual page, every
# installed example against its installed transcript, and "lisp test" as
# the built program does, also alone in that root where it is static and
# the test runs as root.  Its manual page is the source's with the version
# in the header, its changelog's latest entry is the version, and lintian,
# where it is installed, reports no error and no warning.  Every time stamp
# in it is that of the changelog's latest entry, or an exported
# SOURCE_DATE_EPOCH, and a second build is the same package byte for byte.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL package: $*"; echo "0 passed, 1 failed"; exit 1; }

# package FOLDER [SOURCE_DATE_EPOCH]: the package, made into FOLDER.
package() {
  folder=$work/$1
  if [ -n "${2:-}" ]; then
    set -- env SOURCE_DATE_EPOCH="$2"
  else
    set -- env -u SOURCE_DATE_EPOCH
  fi
  "$@" cpack -G DEB --config "$build/CPackConfig.cmake" -B "$folder" \
    > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
}
package out
arch=$(dpkg --print-architecture)
deb=$work/out/lisp_${version}_$arch.deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work/out")"

# The same package from every build; the time of the build is in none.
# other_stamps TIME DEB: the time stamps in DEB other than TIME.
other_stamps() {
  python3 "$here/stamps.py" "$2" | awk -v time="$1" '$1 != time'
}
stamp=$(dpkg-parsechangelog -l "$source/packaging/changelog" -S Timestamp)
others=$(other_stamps "$stamp" "$deb")
[ -z "$others" ] ||
  fail "time stamps other than the changelog's $stamp: $(echo "$others" | head -n 3)"
package again
cmp -s "$deb" "$work/again/$(basename "$deb")" ||
  fail "a second build of the package differs from the first"
package epoch 1000000000
others=$(other_stamps 1000000000 "$work/epoch/$(basename "$deb")")
[ -z "$others" ] ||
  fail "time stamps other than SOURCE_DATE_EPOCH: $(echo "$others" | head -n 3)"

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = lisp ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = interpreters ] || fail "Section: $(field Section)"
[ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
dpkg-deb -f "$deb" Description > "$work/description"
[ "$(wc -l < "$work/description")" -ge 5 ] || fail "no long description"
! awk 'length($0) > 80' "$work/description" | grep -q . ||
  fail "a description line longer than 80 characters"
if file "$build/lisp" | grep -q 'statically linked'; then
  static=yes
  [ -z "$(field Depends)" ] || fail "a static program with Depends: $(field Depends)"
else
  static=no
  [ -n "$(field Depends)" ] || fail "a dynamic program without Depends"
fi

# Exactly these files and folders, root's, with the usual modes.
{
  for folder in usr usr/bin usr/share usr/share/doc usr/share/doc/lisp \
      usr/share/doc/lisp/examples usr/share/man usr/share/man/man1; do
    echo "drwxr-xr-x ./$folder/"
  done
  echo "-rwxr-xr-x ./usr/bin/lisp"
  for file in usr/share/doc/lisp/copyright usr/share/doc/lisp/changelog.gz \
      usr/share/man/man1/lisp.1.gz; do
    echo "-rw-r--r-- ./$file"
  done
  for file in "$source"/examples/*.lisp "$source"/examples/*.out; do
    echo "-rw-r--r-- ./usr/share/doc/lisp/examples/$(basename "$file")"
  done
  [ ! -f "$source/docs/tutorial.md" ] ||
    echo "-rw-r--r-- ./usr/share/doc/lisp/tutorial.md"
  if [ "$static" = yes ]; then
    echo "drwxr-xr-x ./usr/share/lintian/"
    echo "drwxr-xr-x ./usr/share/lintian/overrides/"
    echo "-rw-r--r-- ./usr/share/lintian/overrides/lisp"
  fi
} | LC_ALL=C sort > "$work/expected"
dpkg-deb -c "$deb" > "$work/listing"
awk '$2 != "root/root" { print "owner " $2 ": " $6 }' "$work/listing" > "$work/owners"
[ ! -s "$work/owners" ] || fail "not root's: $(cat "$work/owners")"
awk '{ print $1, $6 }' "$work/listing" | LC_ALL=C sort > "$work/contents"
diff "$work/expected" "$work/contents" > "$work/diff" ||
  fail "contents (< expected, > in the package): $(cat "$work/diff")"

root=$work/root
dpkg -x "$deb" "$root"
lisp=$root/usr/bin/lisp
file "$lisp" | grep -q ', stripped' || fail "the program is not stripped"
docs=$root/usr/share/doc/lisp
cmp -s "$source/packaging/copyright" "$docs/copyright" || fail "copyright differs"

# The manual page: the source's, with the version in its header.
# The .TH line is the first, or the second after a line of preprocessor
# hints; every other line is the source's.
gzip -dc "$root/usr/share/man/man1/lisp.1.gz" > "$work/lisp.1"
heading=$(grep -n -m 1 '^\.TH ' "$work/lisp.1" | cut -d: -f1)
[ "${heading:-0}" -ge 1 ] && [ "$heading" -le 2 ] &&
  sed -n "${heading}p" "$work/lisp.1" |
    grep -q "^\\.TH LISP 1 \"[^\"]*\" \"lisp $version\" " ||
  fail "manual page header: $(sed -n "${heading:-1}p" "$work/lisp.1")"
sed "${heading}d" "$work/lisp.1" > "$work/lisp.1.rest"
sed "${heading}d" "$source/man/lisp.1" | cmp -s - "$work/lisp.1.rest" ||
  fail "the installed manual page is not man/lisp.1"
if command -v man > /dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -l "$work/lisp.1" 2>&1 > /dev/null)
  [ -z "$warnings" ] || fail "man --warnings: $warnings"
fi

# The changelog's latest entry is this version.
gzip -dc "$docs/changelog.gz" > "$work/changelog"
latest=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
[ "$latest" = "$version" ] ||
  fail "the changelog's latest entry is $latest, the version $version"

# The packaged program: the sessions of the README and the manual page,
# the installed examples, the self-check.
"$here/../docs/run.sh" "$lisp" "$source" > "$work/docs.log" 2>&1 ||
  { cat "$work/docs.log"; fail "the packaged program on the documents' sessions"; }
"$here/../examples/run.sh" "$lisp" "$docs/examples" > "$work/examples.log" 2>&1 ||
  { cat "$work/examples.log"; fail "the packaged program on the installed examples"; }
status=0
"$lisp" test < /dev/null > "$work/test.out" 2> "$work/test.err" || status=$?
expected_status=0
"$build/lisp" test < /dev/null > "$work/test.expected" 2>&1 || expected_status=$?
cmp -s "$work/test.out" "$work/test.expected" && [ ! -s "$work/test.err" ] &&
  [ "$status" = "$expected_status" ] ||
  fail "lisp test: status $status, output $(head -c 300 "$work/test.out")"

# Static, it runs in a root that holds nothing but the package.
if [ "$static" = yes ] && [ "$(id -u)" = 0 ] && [ -x /usr/sbin/chroot ]; then
  status=0
  /usr/sbin/chroot "$root" /usr/bin/lisp test < /dev/null > "$work/test.out" 2>&1 ||
    status=$?
  cmp -s "$work/test.out" "$work/test.expected" && [ "$status" = "$expected_status" ] ||
    fail "lisp test in a root of the package alone: status $status," \
      "output $(head -c 300 "$work/test.out")"
fi

if command -v lintian > /dev/null; then
  lintian --fail-on error,warning -I --pedantic "$deb" > "$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log"; fail "lintian"; }
  grep '^[A-Z]: ' "$work/lintian.log" || true
else
  echo "lintian is not installed: its check of the package is skipped"
fi
echo "1 passed, 0 failed"
