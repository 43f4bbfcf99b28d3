// The page offline: its service worker (sw.js) keeps this build's files and serves them without the network.
'use strict';

(function () {
  var page = window.landerPage;
  // What the tests read: the registration once made, or why there is none.
  page.offline = Promise.resolve(null);
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  page.offline = navigator.serviceWorker.register('sw.js').catch(function (error) {
    page.offlineError = String(error);
    return null;
  });
  // Loaded, the page lets its worker clear away what the pages closed before it left behind.
  window.addEventListener('load', function () {
    var worker = navigator.serviceWorker.controller;
    if (worker) worker.postMessage('tidy');
  });
})();
