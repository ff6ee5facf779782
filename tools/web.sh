#!/bin/sh
# The playground: the interpreter compiled to WebAssembly, on a page that
# behaves as the terminal does (web/).  Installs emscripten from Debian's
# packages when it is missing.
#
#   tools/web.sh build    builds the site into build-web/site/
#   tools/web.sh          builds it and serves it at http://127.0.0.1:8000/
#                         (PORT=N for another port); Ctrl-C stops the server
#   JOBS=n tools/web.sh ...   build with n jobs (default: all cores)
#
# The site is static files only: any web server can publish the folder.
set -eu
cd "$(dirname "$0")/.."
case "${1:-serve}" in
  build | serve) ;;
  *) echo "usage: tools/web.sh [build]"; exit 2 ;;
esac
tools/deps.sh web
# Debian's emscripten runs its optimizer under node, with node modules that
# come from Debian's own packages.
NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export NODE_PATH
mkdir -p build-web
emcmake cmake -S web -B build-web > build-web/configure.log 2>&1 ||
  { cat build-web/configure.log; exit 1; }
cmake --build build-web -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" > /dev/null
site=build-web/site
# The page: its scripts, with the editor's library, bundled by esbuild.
node web/site/build.mjs "$site"
echo "site in $site/: lisp.wasm $(wc -c < $site/lisp.wasm) bytes," \
  "scripts $(cat $site/*.js | wc -c) bytes, in all $(cat $site/* | wc -c) bytes"
if [ "${1:-serve}" = serve ]; then
  port=${PORT:-8000}
  echo "serving the playground at http://127.0.0.1:$port/ (Ctrl-C stops it)"
  exec python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port"
fi
