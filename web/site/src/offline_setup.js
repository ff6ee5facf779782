// After the first visit the page works with no network: a service worker
// (offline.js, at the site's root) keeps the site's files and serves them
// when the network fails.  Pages opened from disk have none.

export function keep_offline() {
  if (!("serviceWorker" in navigator) || location.protocol === "file:") return;
  navigator.serviceWorker.register("offline.js").catch(() => {
    // The page works as before, online only.
  });
}
