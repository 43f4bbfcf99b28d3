// The keyboard in fullscreen: every key is the game's, as on the desktop, where the browser lets a page ask for them.
//
// In a tab the browser keeps F5, F11, F12 and its Ctrl keys (page.js leaves
// them alone). In fullscreen the page asks for the whole keyboard (the
// Keyboard Lock API): Ctrl+R and Ctrl+N then edit the game's line, F11 and
// F12 reach the game, and the way out is Esc held, which the browser shows.
// Out of fullscreen the keys are the browser's again. A browser without the
// API says so once, the first time the page goes fullscreen.
'use strict';

(function () {
  var page = window.landerPage;
  var stage = document.getElementById('stage');
  var keyboard = navigator.keyboard;
  var canLock = !!(keyboard && typeof keyboard.lock === 'function');
  var told = false;
  // Whether every key is the game's now (page.js reads it).
  page.keysLocked = false;

  // Said in the stage, which is what fullscreen shows (the bar is not).
  function tell(text) {
    if (told) return;
    told = true;
    var note = document.createElement('div');
    note.id = 'fullscreen-note';
    note.setAttribute('role', 'status');
    note.textContent = text;
    note.style.cssText = 'position:fixed;top:0.5rem;left:50%;transform:translateX(-50%);z-index:8;' +
                         'max-width:calc(100% - 1rem);box-sizing:border-box;background:#111;color:#ccc;' +
                         'border:1px solid #555;padding:0.4rem 0.6rem;pointer-events:none;';
    stage.appendChild(note);
    setTimeout(function () { note.remove(); }, 6000);
  }
  var kNoLock = 'In fullscreen this browser keeps F11, F12, Ctrl+R, Ctrl+N, Ctrl+L, Ctrl+T and Ctrl+W for itself.';

  document.addEventListener('fullscreenchange', function () {
    if (!document.fullscreenElement) {
      page.keysLocked = false;
      if (canLock) keyboard.unlock();
      return;
    }
    if (!canLock) {
      tell(kNoLock);
      return;
    }
    keyboard.lock().then(function () {
      page.keysLocked = !!document.fullscreenElement;
      if (!page.keysLocked) keyboard.unlock();
    }).catch(function () {
      tell(kNoLock);
    });
  });
})();
