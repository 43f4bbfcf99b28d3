// The game's calls into the page (passed to emcc with --js-library): each hands over to Module.landerPage in page.js.
mergeInto(LibraryManager.library, {
  lander_page_show: function (rgba, width, height) {
    Module.landerPage.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
  },
  // The same picture again, for the canvas shown at another size: no new picture of the game's.
  lander_page_show_again: function (rgba, width, height) {
    Module.landerPage.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, true);
  },
  // Hands control back to the browser until the time is up or the page has
  // something for the game (a key, a button, the tab shown again). `why`:
  // 0 a timed wait, 1 a wait for a key, 2 the hold of a hidden tab.
  lander_page_wait__deps: ['$Asyncify'],
  lander_page_wait: function (milliseconds, why) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.landerPage.sleep(milliseconds, why, wakeUp);
    });
  },
  // A run that never waits (a timedemo) hands the page its turn: the page
  // shows how far it is and gives control back at once. 1: the player
  // asked to stop.
  lander_page_breathe__deps: ['$Asyncify'],
  lander_page_breathe: function (done, total) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.landerPage.breathe(done, total, wakeUp);
    });
  },
  // The next bytes of the page's replay as they come in (at most `size`):
  // their number, 0 at the end, -1 with the reason in `error`.
  lander_page_read_replay__deps: ['$Asyncify'],
  lander_page_read_replay: function (buffer, size, error, errorSize) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.landerPage.readReplay(size).then(function (bytes) {
        if (!bytes) return wakeUp(0);
        HEAPU8.set(bytes, buffer);
        wakeUp(bytes.length);
      }, function (why) {
        stringToUTF8(String(why && why.message || why), error, errorSize);
        wakeUp(-1);
      });
    });
  },
  // Hands control back to the browser until the animation frame in which
  // the moment `microseconds` from now falls; returns how many microseconds
  // ago that frame began, or -1 when the wait ended without one (the tab
  // hidden, no animation frame in time).
  lander_page_wait_frame__deps: ['$Asyncify'],
  lander_page_wait_frame: function (microseconds) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.landerPage.sleepToFrame(microseconds / 1000, wakeUp);
    });
  },
  // How far apart the animation frames come, in microseconds.
  lander_page_frame_interval: function () {
    return Math.round(Module.landerPage.frameInterval() * 1000);
  },
  lander_page_next_event: function (key, keySize, code, codeSize, character) {
    var e = Module.landerPage.nextEvent();
    if (!e) return 0;
    stringToUTF8(e.key || '', key, keySize);
    stringToUTF8(e.code || '', code, codeSize);
    HEAP32[character >> 2] = e.character || 0;
    return e.kind | (e.flags || 0);
  },
  // The canvas as the player sees it: its size on the screen in device pixels.
  lander_page_shown_size: function (width, height) {
    var size = Module.landerPage.shownSize();
    HEAP32[width >> 2] = size[0];
    HEAP32[height >> 2] = size[1];
  },
  lander_page_hidden: function () {
    return document.hidden ? 1 : 0;
  },
  lander_page_beep: function () {
    Module.landerPage.beep();
  },
  lander_page_notice: function (text) {
    Module.landerPage.notice(UTF8ToString(text));
  },
  lander_page_toggle_fullscreen: function () {
    Module.landerPage.toggleFullscreen();
  },
  lander_page_download_text: function (name, text, size) {
    Module.landerPage.downloadBytes(UTF8ToString(name), HEAPU8.slice(text, text + size), 'text/plain');
  },
  lander_page_download_picture: function (name, rgba, width, height) {
    Module.landerPage.downloadPicture(UTF8ToString(name), HEAPU8.subarray(rgba, rgba + width * height * 4),
                                      width, height);
  },
  // The game's line editor takes keys (1) or no longer (0).
  lander_page_editing_line: function (editing) {
    Module.landerPage.editingLine(editing !== 0);
  },
  // The record of the run as it grows, for the page to keep: the whole of
  // it at each key the game reads (size -1: too long to keep), and the asks made at each ask.
  lander_page_keep_run: function (record, size) {
    Module.landerPage.keepRecord(size < 0 ? null : HEAPU8.slice(record, record + size));
  },
  lander_page_keep_asks: function (asks) {
    Module.landerPage.keepAsks(asks);
  },
  lander_page_ended: function (status, record, size) {
    Module.landerPage.ended(status, HEAPU8.slice(record, record + size));
  },
});
