// The bell's hint: "tap for sound" in the bar while the browser holds the page's sound back.
//
// A browser lets a page sound only after a key, a click or a tap; a gamepad's
// buttons do not count, so a player with only a gamepad would never hear the
// bell without being told. Any tap or click on the page starts the sound.
'use strict';

(function () {
  var page = window.landerPage;
  var settings = window.landerSettings || null;
  var bar = document.getElementById('bar');
  var hint = document.createElement('span');
  hint.id = 'sound-hint';
  hint.textContent = 'tap for sound';
  bar.insertBefore(hint, document.getElementById('status'));

  function update() {
    hint.hidden = page.soundStarted() || !!(settings && settings.muted());
  }
  page.onSound = update;
  window.addEventListener('pointerup', function () {
    if (!hint.hidden) page.startAudio();
  }, true);
  // The bell set off or on in the settings.
  document.addEventListener('change', update);
  update();
})();
