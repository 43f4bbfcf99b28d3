// A replay from elsewhere: the page asks before it plays one that another site names, and keeps its pictures for the player.
//
// A replay from the page's own site plays at once and downloads its pictures
// as it takes them. One named by another site's address, or written into the
// address itself (data:), could be anyone's: the page says where it is from
// and fetches nothing of it until the player agrees, and the pictures it takes
// wait in the page until the player saves them, all with one button.
'use strict';

(function () {
  var page = window.landerPage;
  if (!page.foreignReplay) return;
  var bar = document.getElementById('bar');
  // At most this many pictures wait (a replay takes 256 at most; a few runs of it fit).
  var kMaxKept = 1024;
  var kept = [];
  var keeping = false;

  var save = document.createElement('button');
  save.id = 'save-pictures';
  save.hidden = true;
  bar.insertBefore(save, document.getElementById('status'));
  function showSave() {
    save.hidden = kept.length === 0;
    save.textContent = kept.length === 1 ? 'Save 1 picture' : 'Save ' + kept.length + ' pictures';
  }
  save.addEventListener('click', function () {
    var pictures = kept;
    kept = [];
    showSave();
    pictures.forEach(function (picture) { page.downloadBlob(picture.name, picture.blob); });
    save.blur();
  });

  page.keepPicture = function (name, blob) {
    if (!keeping) return false;
    if (kept.length >= kMaxKept) {
      page.notice('lander: picture ' + name + ' not kept: ' + kMaxKept + ' are waiting to be saved');
      return true;
    }
    kept.push({ name: name, blob: blob });
    showSave();
    return true;
  };

  // Where the replay is from, in the player's words.
  function whence() {
    var address;
    try {
      address = new URL(page.replayAddress, location.href);
    } catch (error) {
      return 'from an address the page cannot read';
    }
    if (address.protocol === 'http:' || address.protocol === 'https:') return 'from ' + address.origin;
    return 'written into its address (' + address.protocol + ')';
  }
  function shortened(text) { return text.length > 120 ? text.slice(0, 117) + '...' : text; }

  // Resolves true when the player plays the replay, false when the game is to play without it.
  page.askForReplay = function () {
    return new Promise(function (resolve) {
      var ask = document.createElement('div');
      ask.id = 'ask';
      ask.setAttribute('role', 'dialog');
      ask.setAttribute('aria-label', 'A replay from elsewhere');
      var text = document.createElement('div');
      text.id = 'ask-text';
      text.textContent = 'This page was opened with a replay ' + whence() + ':\n' +
                         shortened(page.replayAddress) + '\nPlay it? The pictures it takes wait here until you save them.';
      var play = document.createElement('button');
      play.id = 'ask-play';
      play.textContent = 'Play the replay';
      var decline = document.createElement('button');
      decline.id = 'ask-decline';
      decline.textContent = 'Play without it';
      ask.append(text, play, decline);
      document.body.appendChild(ask);
      document.getElementById('status').textContent = 'A replay from elsewhere: play it?';
      function answer(agreed) {
        ask.remove();
        keeping = agreed;
        page.startAudio();
        resolve(agreed);
      }
      play.addEventListener('click', function () { answer(true); });
      decline.addEventListener('click', function () { answer(false); });
      play.focus();
    });
  };
})();
