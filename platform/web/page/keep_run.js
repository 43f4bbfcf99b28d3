// The page keeps its run: the record of the run so far in the browser's storage, so that a closed tab, or a page the phone put away, comes back where it was.
'use strict';

(function () {
  // Each tab keeps its run under a name of its own, and holds a lock of
  // that name for as long as it is open: a tab opened later comes back to
  // the newest run no open tab holds, so two tabs never write over each
  // other's run.
  var kPrefix = 'lander.run.';
  var kLockPrefix = 'lander-run-';
  var kFresh = 'lander.fresh';
  var keep = {
    id: null,
    kept: null,      // the text of the run this page came back to, until the program has read it
    cameBackTo: null,  // the same, kept to look at
    text: null,      // the record so far, from the game, without the asks after its last key
    asks: 0,         // the asks the game has made
    savedAsks: -1,
    stopped: false,  // too large to keep
    said: null,      // what the page said about keeping, once
  };
  window.landerKeepRun = keep;

  function store() {
    try {
      return window.localStorage;
    } catch (e) {
      return null;
    }
  }

  function say(text) {
    keep.said = text;
    var output = document.getElementById('output');
    if (output) output.textContent = output.textContent ? output.textContent + '\n' + text : text;
    console.warn(text);
  }

  function newId() {
    return Date.now().toString(36) + '-' + Math.random().toString(36).slice(2, 10);
  }

  // The kept runs, newest first.
  function keptRuns() {
    var s = store();
    var runs = [];
    if (!s) return runs;
    for (var i = 0; i < s.length; ++i) {
      var name = s.key(i);
      if (!name || name.indexOf(kPrefix) !== 0) continue;
      var entry = null;
      try {
        entry = JSON.parse(s.getItem(name));
      } catch (e) {
        entry = null;
      }
      // An entry that is not one of ours is still a run to try: the game says why it cannot come back.
      if (!entry || typeof entry.text !== 'string') entry = { at: 0, text: String(s.getItem(name)) };
      runs.push({ id: name.slice(kPrefix.length), at: Number(entry.at) || 0, text: entry.text });
    }
    runs.sort(function (a, b) { return b.at - a.at; });
    return runs;
  }

  // Holds the lock of `id` for the life of the page; calls back with whether it was free.
  function claim(id, then) {
    if (!navigator.locks || !navigator.locks.request) return then(true);
    navigator.locks.request(kLockPrefix + id, { ifAvailable: true }, function (lock) {
      if (!lock) {
        then(false);
        return undefined;
      }
      then(true);
      return new Promise(function () {});  // never let go while the page lives
    }).catch(function () { then(true); });
  }

  // Finds the run to come back to and calls `then` with its text, or with
  // null for a new run (none kept, all held by other tabs, or "New run").
  keep.ready = function (then) {
    var fresh = false;
    try {
      fresh = sessionStorage.getItem(kFresh) === '1';
      sessionStorage.removeItem(kFresh);
    } catch (e) {
      fresh = false;
    }
    var runs = fresh ? [] : keptRuns();
    var i = 0;
    function next() {
      if (i >= runs.length) {
        var id = newId();
        return claim(id, function () {
          keep.id = id;
          then(null);
        });
      }
      var run = runs[i++];
      claim(run.id, function (free) {
        if (!free) return next();
        keep.id = run.id;
        keep.kept = keep.cameBackTo = run.text;
        then(run.text);
      });
    }
    next();
  };

  // The record as it stands, with the asks the game has made since its last key.
  function entryText() {
    return keep.text + '# asks ' + keep.asks + '\n';
  }

  keep.save = function () {
    var s = store();
    if (!s || !keep.id || keep.stopped || keep.text === null || keep.savedAsks === keep.asks) return;
    try {
      s.setItem(kPrefix + keep.id, JSON.stringify({ at: Date.now(), text: entryText() }));
      keep.savedAsks = keep.asks;
    } catch (e) {
      keep.tooLarge();
    }
  };

  // The run has grown past what the page can keep (the browser's storage,
  // or the record's own limits): said once, and no longer kept.
  keep.tooLarge = function () {
    if (keep.stopped) return;
    keep.stopped = true;
    keep.forget();
    say('lander: this run has grown past what the page can keep; it is no longer kept');
  };

  // What the game gives: the record at each key it reads, and the asks at each ask.
  keep.record = function (bytes) {
    keep.text = new TextDecoder().decode(bytes);
    keep.savedAsks = -1;
    keep.save();
  };
  keep.asked = function (asks) {
    keep.asks = asks;
  };

  // The run ended (the answer n, the error stop): there is nothing to come back to.
  keep.forget = function () {
    keep.text = null;
    keep.kept = null;
    var s = store();
    if (s && keep.id) s.removeItem(kPrefix + keep.id);
  };

  // "New run": this tab's run is dropped and the page starts afresh.
  keep.newRun = function () {
    keep.forget();
    keep.stopped = true;
    try {
      sessionStorage.setItem(kFresh, '1');
    } catch (e) {
      // Without a session storage the page may come back to another tab's left run.
    }
    location.reload();
  };

  // A hidden or left page may be closed at any moment: what it has goes to
  // the storage now, and once a second while it runs.
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) keep.save();
  });
  window.addEventListener('pagehide', keep.save);
  setInterval(keep.save, 1000);
})();
