// The playground's service worker: it keeps the site's files, so that the
// page opens and runs with no network after the first visit.
//
// Each request goes to the network first, and the answer is kept; when the
// network fails, the kept answer serves.  A learner online thus always
// gets the site as published, and offline the last one seen.  The build
// (site/build.mjs) writes the site's own version in place of the word
// below, so that a new site replaces the old kept files at once.
const version = "lisp-playground-SITE_VERSION";
const files = ["./", "index.html", "embed.html", "playground.css", "playground.js",
  "embed.js", "layout.js", "lisp.js", "lisp.wasm", "tutorial.md"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(version).then((cache) =>
    // A file the site lacks (a build without the tutorial) is no reason
    // to keep none.
    Promise.all(files.map((f) => cache.add(f).catch(() => {}))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("lisp-playground-") && k !== version)
      .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(version).then((cache) => cache.put(request, copy)).catch(() => {});
    }
    return response;
  }).catch(() => caches.open(version)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((kept) => kept ?? Response.error())));
});
