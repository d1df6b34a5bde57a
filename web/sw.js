// Keeps the page working offline once it has been loaded: every file of the
// site is cached when the worker installs, and served from the cache first.
'use strict';
const cacheName = 'blockcfg-playground-@VERSION@';
const files = @FILES@;
// Each file is asked for again, not modified where the browser has it, so
// that what the page has just loaded is not sent twice.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) =>
    cache.addAll(files.map((file) => new Request(file, { cache: 'no-cache' })))));
});
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) =>
    Promise.all(names.filter((n) => n !== cacheName).map((n) => caches.delete(n)))));
});
// A new version waits until the page, told that it is ready, asks for it.
self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});
self.addEventListener('fetch', (event) => {
  event.respondWith(caches.match(event.request, { ignoreSearch: true }).then((hit) => hit || fetch(event.request)));
});
