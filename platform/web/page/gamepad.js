// The page's gamepads: read once a frame through the Gamepad API, each change handed to the game's controller table.
//
// The page only reports what changed: a button pressed or let go, the left
// stick moved, a gamepad gone. Which of them are the PC's keys, the stick's
// dead zone and the repeat of a held direction are the desktop's own
// (web_keys.cpp onto platform/input/gamepad.h), so a gamepad plays the
// same in the page as in the window.
'use strict';

(function () {
  var page = window.landerPage;
  if (!navigator.getGamepads) return;

  // The buttons and axes the game gives a meaning (the standard layout's
  // numbers: A, B, Back, Start, the d-pad; the left stick).
  var kButtons = [0, 1, 8, 9, 12, 13, 14, 15];
  var kAxes = [0, 1];
  var kTravel = 32767;

  var known = {};  // gamepad index -> {buttons: {number: pressed}, axes: {number: position}}
  var polling = false;

  function pads() {
    try {
      return Array.prototype.slice.call(navigator.getGamepads() || []);
    } catch (error) {
      return [];  // a page the browser gives no gamepads
    }
  }

  // How many times the gamepads were read (the tests wait on it).
  page.gamepadReads = 0;

  // A pad is known by its index, a small whole number; a pad reported with
  // another is no pad the page can tell apart, and is left alone.
  var kMaxIndex = 64;
  function padId(pad) {
    if (!pad || pad.connected === false) return null;
    var index = pad.index;
    return Number.isInteger(index) && index >= 0 && index < kMaxIndex ? String(index) : null;
  }

  function readPad(pad, id) {
    var state = known[id] || (known[id] = { buttons: {}, axes: {} });
    var buttons = pad.buttons;
    var axes = pad.axes;
    kButtons.forEach(function (number) {
      var button = buttons[number];
      var pressed = !!(button && (typeof button === 'object' ? button.pressed : button > 0.5));
      if (pressed === !!state.buttons[number]) return;
      state.buttons[number] = pressed;
      page.post({ kind: pressed ? page.kinds.padDown : page.kinds.padUp, code: id, character: number });
    });
    kAxes.forEach(function (number) {
      var value = Number(axes[number]);
      // In steps of 1/128 of the travel (the dead zone's edges are whole
      // steps), so a thumb's tremble is not a message every frame.
      var position = Math.max(-kTravel, Math.min(kTravel, Math.round((value || 0) * 128) * 256));
      if (position === (state.axes[number] || 0)) return;
      state.axes[number] = position;
      page.post({ kind: page.kinds.padAxis, code: id, character: number, key: String(position) });
    });
  }

  // Whether any pad was reported at all, readable or not.
  function read() {
    ++page.gamepadReads;
    var seen = {};
    var reported = false;
    pads().forEach(function (pad) {
      if (pad) reported = true;
      // A pad whose report cannot be read this frame (no buttons, a getter
      // that throws) is skipped for the frame: what it held stays held, and
      // the next frame reads it again; the other pads are read as ever.
      try {
        var id = padId(pad);
        if (id === null) return;
        seen[id] = true;
        readPad(pad, id);
      } catch (error) {
        // skipped, see above
      }
    });
    Object.keys(known).forEach(function (id) {
      if (seen[id]) return;
      delete known[id];
      page.post({ kind: page.kinds.padGone, code: id });
    });
    return reported || Object.keys(known).length > 0;
  }

  // Once a frame while a gamepad is there; nothing at all without one.
  // Nothing in a frame's read keeps the next frame from reading.
  function frame() {
    var again = true;
    try {
      again = read();
    } finally {
      if (again) requestAnimationFrame(frame);
      else polling = false;
    }
  }
  function start() {
    if (polling) return;
    polling = true;
    requestAnimationFrame(frame);
  }
  window.addEventListener('gamepadconnected', start);
  window.addEventListener('gamepaddisconnected', start);
  // One connected before the page ran.
  start();
})();
