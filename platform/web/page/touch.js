// The page by touch: on-screen keys that are the PC's keys, a tap on the picture, and a text field for typed lines.
//
// Every touch becomes a key of the page's table (web_keys.cpp): a button
// sends the PC key its data-pc-key names, pressed while held and let go when
// the finger lifts, so it repeats as a held key does; a tap on the picture
// at a screen that waits for any key is Space; the text field's characters,
// Backspace and Enter are the keys a keyboard gives for them. So a session
// played by touch is recorded and replayed as any other.
'use strict';

(function () {
  var page = window.landerPage;
  var root = document.documentElement;
  var canvas = document.getElementById('screen');
  var line = document.getElementById('line');

  // A button pressed or let go, by its name; let go, with the name of the
  // button another finger still holds, if one does (it repeats again).
  function press(name) { page.post({ kind: page.kinds.buttonDown, key: name }); }
  function release(name, stillHeld) { page.post({ kind: page.kinds.buttonUp, key: name, code: stillHeld || '' }); }
  // A button pressed and let go at once.
  function tap(name) {
    press(name);
    release(name);
  }

  // Touch controls from the first touch on, or at once on a screen whose
  // pointer is a finger.
  function touchMode() {
    if (root.classList.contains('touch')) return;
    root.classList.add('touch');
    showLine();
  }
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) touchMode();
  window.addEventListener('touchstart', touchMode, { capture: true, passive: true });
  window.addEventListener('pointerdown', function (e) {
    if (e.pointerType === 'touch' || e.pointerType === 'pen') touchMode();
  }, true);

  // Sound once the player has touched the page: a finger's lift is what
  // the browser counts as the player's gesture.
  window.addEventListener('pointerup', function (e) {
    if (e.pointerType !== 'mouse') page.startAudio();
  }, true);

  // During play nothing scrolls, zooms, selects text or opens a long-press menu.
  function playing() { return root.classList.contains('touch'); }
  document.addEventListener('contextmenu', function (e) { if (playing()) e.preventDefault(); });
  document.addEventListener('selectstart', function (e) {
    if (playing() && e.target !== line) e.preventDefault();
  });
  document.addEventListener('touchmove', function (e) { if (playing()) e.preventDefault(); }, { passive: false });
  document.addEventListener('gesturestart', function (e) { e.preventDefault(); });
  document.addEventListener('dblclick', function (e) { if (playing()) e.preventDefault(); });

  // The buttons: each finger on its own, so thrust and steering go together.
  var held = {};  // pointerId -> {button: the button it holds, order: when it was pressed}
  var presses = 0;
  function letGo(pointerId) {
    var finger = held[pointerId];
    if (!finger) return;
    delete held[pointerId];
    var last = null;  // the button still held that was pressed last
    var still = false;  // another finger on the same button
    Object.keys(held).forEach(function (id) {
      if (!last || held[id].order > last.order) last = held[id];
      if (held[id].button === finger.button) still = true;
    });
    if (!still) finger.button.classList.remove('held');
    release(finger.button.dataset.pcKey, last && last.button.dataset.pcKey);
  }
  Array.prototype.forEach.call(document.querySelectorAll('button[data-pc-key]'), function (button) {
    button.addEventListener('pointerdown', function (e) {
      e.preventDefault();
      touchMode();
      if (button.setPointerCapture) {
        try { button.setPointerCapture(e.pointerId); } catch (error) { /* a pointer already gone */ }
      }
      letGo(e.pointerId);
      // Once the program has ended, Enter plays again, as the keyboard's does.
      if (button.dataset.pcKey === 'Enter' && page.finished()) {
        page.playAgain();
        return;
      }
      held[e.pointerId] = { button: button, order: ++presses };
      button.classList.add('held');
      press(button.dataset.pcKey);
    });
    ['pointerup', 'pointercancel', 'lostpointercapture'].forEach(function (type) {
      button.addEventListener(type, function (e) { letGo(e.pointerId); });
    });
    // A button never takes the focus: the keyboard's keys go on to the game.
    button.addEventListener('focus', function () { button.blur(); });
  });
  // The page hidden or left: every finger lets go.
  function letGoAll() { Object.keys(held).forEach(letGo); }
  window.addEventListener('blur', letGoAll);
  document.addEventListener('visibilitychange', letGoAll);

  // A tap on the picture: the key a "press any key" screen waits for; in
  // the line editor the text field (and with it the device's keyboard);
  // once the program has ended, a new run.
  canvas.addEventListener('pointerdown', function (e) {
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    if (page.finished()) {
      e.preventDefault();
      page.playAgain();
    } else if (page.editing) {
      e.preventDefault();
      touchMode();
      line.focus();
    } else if (page.waitingFor === 'key') {
      e.preventDefault();
      tap('Space');
    }
  });

  // The text field while the game reads a line. The field holds one
  // character, so that the device's Backspace has something to delete; what
  // is typed or deleted is read from the field and the field put back.
  var kHeld = ' ';
  function showLine() {
    var shown = page.editing && root.classList.contains('touch');
    line.hidden = !shown;
    if (shown) {
      line.value = kHeld;
      line.focus();
    } else if (document.activeElement === line) {
      line.blur();
    }
  }
  page.onEditingLine = showLine;

  function type(character) {
    var code = character.codePointAt(0);
    if (code === 10 || code === 13) {
      tap('Enter');
    } else {
      page.post({ kind: page.kinds.typed, character: code });
    }
  }
  // The device's keyboard says what it does before it does it; what it can
  // be kept from doing goes to the game and no further.
  line.addEventListener('beforeinput', function (e) {
    if (!e.cancelable) return;  // text still being composed: read when it is done
    if (e.inputType === 'deleteContentBackward') {
      e.preventDefault();
      tap('Backspace');
    } else if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') {
      e.preventDefault();
      tap('Enter');
    } else if (e.inputType.indexOf('insert') === 0 && e.data) {
      e.preventDefault();
      Array.from(e.data).forEach(type);
    }
  });
  // What got into the field all the same (composed text, autocorrection):
  // the difference from the one held character.
  function settle() {
    var value = line.value;
    if (value === kHeld) return;
    if (value.length < kHeld.length) {
      tap('Backspace');
    } else {
      var typed = value.indexOf(kHeld) === 0 ? value.slice(kHeld.length) : value;
      Array.from(typed).forEach(type);
    }
    line.value = kHeld;
  }
  line.addEventListener('input', function (e) { if (!e.isComposing) settle(); });
  line.addEventListener('compositionstart', function () { line.classList.add('composing'); });
  line.addEventListener('compositionend', function () {
    line.classList.remove('composing');
    settle();
  });
  // The device's Enter key submits nothing: it is the game's Enter, which
  // the page's key handler has already sent.
  line.addEventListener('keydown', function (e) { if (e.key === 'Enter') e.preventDefault(); });
})();
