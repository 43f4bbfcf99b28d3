// The page's service worker: this build's files, kept in a cache named for the build's version, served without the network.
//
// The build writes the version (a hash of every file below) and the list of
// files into this script, so each build's worker is a new one: it fills a
// cache of its own and, once it takes over, deletes the caches of the
// builds before it. A page already open keeps the worker it started with
// until it is closed, so no page ever mixes the files of two builds.
'use strict';

var kVersion = '@LANDER_BUILD_HASH@';
var kFiles = [@LANDER_CACHED_FILES@];
// Caches are the origin's: the name holds the page's folder, so two copies
// of the page in two folders keep their own.
var kPrefix = 'lander ' + self.registration.scope + ' ';
var kCache = kPrefix + kVersion;

self.addEventListener('install', function (event) {
  // Past the browser's own cache: the files of this build, not of an earlier one.
  event.waitUntil(caches.open(kCache).then(function (cache) {
    return cache.addAll(kFiles.map(function (name) { return new Request(name, { cache: 'reload' }); }));
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf(kPrefix) === 0 && name !== kCache;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

// The page's own files from the cache (the page itself whatever its query:
// ?replay=URL); anything else, a replay among them, from the network as usual.
self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  var scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || url.pathname.indexOf(scope.pathname) !== 0) return;
  var name = url.pathname.slice(scope.pathname.length) || 'index.html';
  if (kFiles.indexOf(name) < 0) return;
  event.respondWith(caches.open(kCache).then(function (cache) {
    return cache.match(name).then(function (kept) { return kept || fetch(request); });
  }));
});
