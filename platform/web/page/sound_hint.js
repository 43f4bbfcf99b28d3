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

  // Going, the hint first only stops being seen, and leaves the bar a
  // moment later: the tap that started the sound still lands on the button
  // it was aimed at, not on the space the bar closed up.
  var kLeaveAfter = 800;
  var leaving = 0;
  function update() {
    var shown = !page.soundStarted() && !(settings && settings.muted());
    clearTimeout(leaving);
    hint.style.visibility = shown ? '' : 'hidden';
    if (shown) hint.hidden = false;
    else if (!hint.hidden) leaving = setTimeout(function () { hint.hidden = true; }, kLeaveAfter);
  }
  // Whether the hint is shown (the tests read it).
  page.soundHintShown = function () { return !hint.hidden && hint.style.visibility !== 'hidden'; };
  page.onSound = update;
  window.addEventListener('pointerup', function () {
    if (page.soundHintShown()) page.startAudio();
  }, true);
  // The bell set off or on in the settings.
  document.addEventListener('change', update);
  update();
})();
