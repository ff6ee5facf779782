#!/bin/sh
# Builds what is handed to users, into build/: the Debian package of the
# release build, or the playground's site packed for a static web server.
# Installs from Debian's packages whatever the machine lacks for it.
#
#   tools/package.sh        build/lisp_VERSION_ARCH.deb, checked by lintian
#   tools/package.sh site   build/lisp-playground-VERSION.tar.gz, the files
#                           of build-web/site/ (tools/web.sh build) in a
#                           folder lisp-playground-VERSION/
#   JOBS=n tools/package.sh ...   build with n jobs (default: all cores)
#
# The version is the one in CMakeLists.txt.  Both are reproducible, the
# same bytes from the same commit: in the package every time stamp is that
# of the latest changelog entry, or SOURCE_DATE_EPOCH where it is exported
# (cmake/package_time.cmake); the tarball has its names sorted, owner and
# group 0, every time stamp the same, and no name or time in its gzip
# header.  What the builds print goes to build/package.log.
set -eu
cd "$(dirname "$0")/.."
case "${1:-deb}" in
  deb | site) ;;
  *) echo "usage: tools/package.sh [site]"; exit 2 ;;
esac
version=$(sed -n 's/^project(lisp VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package.sh: no version in CMakeLists.txt"; exit 1; }
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
mkdir -p build
log=build/package.log
: > "$log"
quietly() {
  "$@" >> "$log" 2>&1 || { tail -n 40 "$log"; echo "package.sh: failed: $*"; exit 1; }
}

if [ "${1:-deb}" = site ]; then
  quietly env JOBS="$jobs" tools/web.sh build
  stamp=${SOURCE_DATE_EPOCH:-$(date -d "$(sed -n 's/^ -- .*>  //p' packaging/changelog |
    head -n 1)" +%s)}
  name=lisp-playground-$version
  tarball=build/$name.tar.gz
  rm -f build/lisp-playground-*.tar.gz
  tar -C build-web --sort=name --owner=0 --group=0 --numeric-owner \
    --mode='a-x,u+w,a+rX' --mtime="@$stamp" --format=gnu \
    --transform="s,^site,$name," -cf "build/$name.tar" site
  gzip -9n -f "build/$name.tar"
  echo "$tarball: $(wc -c < "$tarball") bytes"
  exit 0
fi

quietly tools/deps.sh package
quietly cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
quietly cmake --build build -j "$jobs"
deb=lisp_${version}_$(dpkg --print-architecture).deb
# Older packages would stand beside it under the same pattern.
rm -f build/lisp_*.deb
quietly cpack -G DEB --config build/CPackConfig.cmake -B build
[ -f "build/$deb" ] || { tail -n 40 "$log"; echo "package.sh: cpack made no build/$deb"; exit 1; }
echo "build/$deb: $(wc -c < "build/$deb") bytes"
if lintian --fail-on error,warning -I --pedantic "build/$deb" > build/lintian.log 2>&1; then
  grep '^[A-Z]: ' build/lintian.log || true
  echo "lintian: no error, no warning"
else
  cat build/lintian.log
  echo "package.sh: lintian rejects build/$deb"
  exit 1
fi
