// The page's settings, kept in the browser's storage: the bell off or on, and the player's own keys by the browser's key names.
//
// The keys are lines as in the desktop's settings file under [keys]:
// "KeyW = Up", "Space = Up", "KeyP = Picture", a key by the name the
// browser gives its place (KeyboardEvent.code) and a key of the game. A
// bound key reaches the game as the game's key (Up as the arrow key), one
// more row before the page's key table; the record holds what the game read.
'use strict';

(function () {
  var kStorage = 'lander.settings';
  // The game's keys by the names the replay format gives them, as the
  // browser names the key that gives them; and the window's keys.
  var kGameKeys = {
    Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight', Home: 'Home', End: 'End',
    PgUp: 'PageUp', PgDn: 'PageDown', Ins: 'Insert', Del: 'Delete', Esc: 'Escape', Enter: 'Enter',
    Backspace: 'Backspace', Tab: 'Tab', Picture: 'PrintScreen', Pause: 'Pause',
  };
  for (var f = 1; f <= 12; ++f) kGameKeys['F' + f] = 'F' + f;
  var kWindowKeys = { Fullscreen: true, Mute: true };
  // What a key name's place looks like (KeyW, Digit1, Space, F12, ArrowUp, Numpad8 ...).
  var kCodeName = /^[A-Z][A-Za-z0-9]*$/;

  function load() {
    try {
      var stored = JSON.parse(localStorage.getItem(kStorage) || '{}');
      return { mute: stored.mute === true, keys: typeof stored.keys === 'string' ? stored.keys : '' };
    } catch (e) {
      return { mute: false, keys: '' };
    }
  }

  function canonical(name) {
    var all = Object.keys(kGameKeys).concat(Object.keys(kWindowKeys));
    for (var i = 0; i < all.length; ++i) if (all[i].toLowerCase() === name.toLowerCase()) return all[i];
    return null;
  }

  // The bindings in `text`, and a message for each line that cannot be used.
  function parse(text) {
    var bound = {};
    var problems = [];
    text.split('\n').forEach(function (raw, index) {
      var line = raw.trim();
      if (!line || line[0] === '#' || line[0] === ';' || line.toLowerCase() === '[keys]') return;
      var at = line.indexOf('=');
      var code = at < 0 ? '' : line.slice(0, at).trim();
      var meaning = at < 0 ? '' : line.slice(at + 1).trim();
      var where = 'line ' + (index + 1) + ': ';
      if (at < 0) problems.push(where + 'expected KEY = MEANING, as in KeyW = Up');
      else if (!kCodeName.test(code)) problems.push(where + "'" + code + "' is no key name (KeyW, Space, F12, ArrowUp ...)");
      else if (!canonical(meaning)) problems.push(where + "'" + meaning + "' is no key of the game");
      else bound[code] = canonical(meaning);
    });
    return { bound: bound, problems: problems };
  }

  var settings = load();
  var bound = parse(settings.keys).bound;

  function save() {
    try {
      localStorage.setItem(kStorage, JSON.stringify(settings));
    } catch (e) {
      // Storage refused (a private window): the settings last as long as the page.
    }
  }

  // What page.js asks.
  window.landerSettings = {
    muted: function () { return settings.mute; },
    // The game's key for a key the player bound: {key, code} as the browser
    // would name the game's own key, or {window: 'Fullscreen' | 'Mute'}; null for a key not bound.
    bound: function (code) {
      var meaning = bound[code];
      if (!meaning) return null;
      if (kWindowKeys[meaning]) return { window: meaning };
      return { key: kGameKeys[meaning], code: kGameKeys[meaning] };
    },
    toggleMute: function () {
      settings.mute = !settings.mute;
      save();
      if (mute) mute.checked = settings.mute;
      return settings.mute;
    },
    // Keys typed into the panel are the panel's; while it is open, every key is.
    owns: function (e) { return isOpen() || !!(panel && e.target && panel.contains(e.target)); },
    isOpen: isOpen,
  };

  function isOpen() { return !!panel && !panel.hidden; }

  // The panel: a button in the bar opens it.
  var panel = null;
  var mute = null;
  function build() {
    var bar = document.getElementById('bar');
    if (!bar) return;
    var open = document.createElement('button');
    open.id = 'settings';
    open.textContent = 'Settings';
    bar.insertBefore(open, document.getElementById('status'));
    panel = document.createElement('div');
    panel.id = 'settings-panel';
    panel.hidden = true;
    panel.setAttribute('role', 'dialog');
    panel.setAttribute('aria-label', 'Settings');
    var muteLabel = document.createElement('label');
    muteLabel.id = 'settings-mute-label';
    mute = document.createElement('input');
    mute.type = 'checkbox';
    mute.id = 'settings-mute';
    mute.checked = settings.mute;
    muteLabel.append(mute, ' Bell off');
    var keysLabel = document.createElement('div');
    keysLabel.textContent = 'Your keys, one a line (KeyW = Up, Space = Up, KeyP = Picture):';
    var keys = document.createElement('textarea');
    keys.id = 'settings-keys';
    keys.rows = 5;
    keys.cols = 40;
    keys.value = settings.keys;
    var said = document.createElement('div');
    said.id = 'settings-said';
    var done = document.createElement('button');
    done.id = 'settings-save';
    done.textContent = 'Save';
    var close = document.createElement('button');
    close.id = 'settings-close';
    close.textContent = 'Close';
    var buttons = document.createElement('div');
    buttons.className = 'settings-buttons';
    buttons.append(done, close);
    panel.append(muteLabel, keysLabel, keys, said, buttons);
    document.body.appendChild(panel);
    function show(shown) {
      if (shown && panel.hidden) {
        // A key or button held when the panel opens stops there: the game
        // takes no keys until it closes.
        var page = window.landerPage;
        if (page && page.post) page.post({ kind: page.kinds.keyboardLost });
      }
      panel.hidden = !shown;
      if (!shown && panel.contains(document.activeElement)) document.activeElement.blur();
    }
    open.addEventListener('click', function () {
      show(panel.hidden);
      open.blur();
    });
    close.addEventListener('click', function () { show(false); });
    // Esc closes the panel (and is no key of the game while it is open).
    window.addEventListener('keydown', function (e) {
      if (e.key === 'Escape' && isOpen()) {
        e.preventDefault();
        show(false);
      }
    });
    mute.addEventListener('change', function () {
      settings.mute = mute.checked;
      save();
    });
    done.addEventListener('click', function () {
      var read = parse(keys.value);
      settings.keys = keys.value;
      bound = read.bound;
      save();
      said.textContent = read.problems.join('\n');
      done.blur();
      if (!read.problems.length) show(false);
    });
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', build);
  else build();
})();
