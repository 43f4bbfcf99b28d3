// The page's service worker: this build's files, checked against the build's own hashes, kept in a cache named for the build, served without the network.
//
// The build writes its version (a hash of every file below) and the SHA-256
// of each file into this script, so each build's worker is a new one. It
// takes a file only when its bytes are this build's: a file copied in from
// another build (a copy of the next build half done) fails the install, and
// the browser tries again at its next look. A worker that has its files
// takes over at once, so a page the player reloads runs the newest complete
// build at the latest the second time; and each open page goes on being
// served the files of the build it started with, so no page ever mixes two.
'use strict';

var kVersion = '@LANDER_BUILD_HASH@';
// Each file of the build and the SHA-256 of its bytes.
var kHashes = {@LANDER_CACHED_HASHES@};
var kFiles = Object.keys(kHashes);
// Caches are the origin's: the name holds the page's folder, so two copies
// of the page in two folders keep their own.
var kPrefix = 'lander ' + self.registration.scope + ' ';
var kCache = kPrefix + kVersion;
// Each open page is marked in the cache of the build it started with.
var kMark = '?lander-page=';

function hex(digest) {
  return Array.prototype.map.call(new Uint8Array(digest), function (b) { return (b < 16 ? '0' : '') + b.toString(16); })
    .join('');
}

// One file of the build, past the browser's own cache, when its bytes are the build's.
function fetchChecked(name) {
  return fetch(new Request(name, { cache: 'reload' })).then(function (response) {
    if (!response.ok) throw new Error(name + ': ' + response.status + ' ' + response.statusText);
    return response.clone().arrayBuffer().then(function (bytes) {
      return crypto.subtle.digest('SHA-256', bytes);
    }).then(function (digest) {
      if (hex(digest) !== kHashes[name]) throw new Error(name + ' is not the file of build ' + kVersion);
      return response;
    });
  });
}

self.addEventListener('install', function (event) {
  // Every file checked before any is kept: the cache holds the whole build or nothing.
  event.waitUntil(Promise.all(kFiles.map(fetchChecked)).then(function (responses) {
    return caches.open(kCache).then(function (cache) {
      return Promise.all(responses.map(function (response, i) { return cache.put(kFiles[i], response); }));
    });
  }).catch(function (error) {
    return caches.delete(kCache).then(function () { throw error; });
  }).then(function () {
    return self.skipWaiting();
  }));
});

function mark(clientId) { return new URL(kMark + encodeURIComponent(clientId), self.registration.scope).href; }
function ourCaches() {
  return caches.keys().then(function (names) {
    return names.filter(function (name) { return name.indexOf(kPrefix) === 0; });
  });
}

// The cache of the build the page of `clientId` started with, or null for a page not marked.
function markOf(clientId) {
  if (!clientId) return Promise.resolve(null);
  return ourCaches().then(function (names) {
    return Promise.all(names.map(function (name) {
      return caches.open(name).then(function (cache) { return cache.match(mark(clientId)); });
    })).then(function (found) {
      for (var i = 0; i < names.length; ++i) if (found[i]) return names[i];
      return null;
    });
  });
}
function cacheOf(clientId) {
  return markOf(clientId).then(function (name) { return name || kCache; });
}
function putMark(cacheName, clientId) {
  return caches.open(cacheName).then(function (cache) { return cache.put(mark(clientId), new Response(kVersion)); });
}

// The marks of pages no longer open go, and with them the caches of older
// builds that no open page started with. `coming` is a page being opened.
function tidy(coming) {
  return self.clients.matchAll({ includeUncontrolled: true, type: 'all' }).then(function (open) {
    var ids = {};
    open.forEach(function (client) { ids[client.id] = true; });
    if (coming) ids[coming] = true;
    return ourCaches().then(function (names) {
      return Promise.all(names.map(function (name) {
        return caches.open(name).then(function (cache) {
          return cache.keys().then(function (requests) {
            var used = false;
            return Promise.all(requests.map(function (request) {
              var at = request.url.indexOf(kMark);
              if (at < 0) return null;
              if (ids[decodeURIComponent(request.url.slice(at + kMark.length))]) {
                used = true;
                return null;
              }
              return cache.delete(request);
            })).then(function () {
              if (!used && name !== kCache) return caches.delete(name);
              return null;
            });
          });
        });
      }));
    });
  });
}

self.addEventListener('activate', function (event) {
  // The open pages no build has marked: one a worker served (a worker that
  // marked nothing) started with the build before this one, the newest
  // older cache; one no worker served came from the network with this
  // build's files (the first visit).
  event.waitUntil(Promise.all([
    self.clients.matchAll({ type: 'all' }),
    self.clients.matchAll({ includeUncontrolled: true, type: 'all' }),
    ourCaches(),
  ]).then(function (found) {
    var served = {};
    found[0].forEach(function (client) { served[client.id] = true; });
    var older = found[2].filter(function (name) { return name !== kCache; });
    var before = older.length ? older[older.length - 1] : kCache;
    return Promise.all(found[1].map(function (client) {
      return markOf(client.id).then(function (name) {
        return name ? null : putMark(served[client.id] ? before : kCache, client.id);
      });
    }));
  }).then(function () {
    return self.clients.claim();
  }).then(function () {
    return tidy(null);
  }));
});

// A page that has loaded asks for the tidying again: a page just closed
// may still have counted as open when the next one was being opened.
self.addEventListener('message', function (event) {
  if (event.data === 'tidy') event.waitUntil(tidy(null));
});

function serve(cacheName, name, request) {
  return caches.open(cacheName).then(function (cache) {
    return cache.match(name).then(function (kept) { return kept || fetch(request); });
  });
}

// The page's own files from the cache (the page itself whatever its query:
// ?replay=URL): a page being opened from this build's, marked as this
// build's; each file a page asks for from the build it started with.
// Anything else, a replay among them, from the network as usual.
self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  var scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || url.pathname.indexOf(scope.pathname) !== 0) return;
  var name = url.pathname.slice(scope.pathname.length) || 'index.html';
  if (kFiles.indexOf(name) < 0) return;
  if (request.mode === 'navigate') {
    var coming = event.resultingClientId;
    event.respondWith(serve(kCache, name, request));
    if (coming) {
      event.waitUntil(putMark(kCache, coming).then(function () { return tidy(coming); }));
    }
    return;
  }
  event.respondWith(cacheOf(event.clientId).then(function (cacheName) { return serve(cacheName, name, request); }));
});
