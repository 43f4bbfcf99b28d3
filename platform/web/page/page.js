// The page around the game: the canvas, the keys, the bell, downloads, the page's arguments (?replay=URL&timedemo=1), a new run, the kept run.
'use strict';

(function () {
  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', { alpha: false });
  var statusLine = document.getElementById('status');
  var noticeLine = document.getElementById('notice');
  var outputLine = document.getElementById('output');
  var params = new URLSearchParams(location.search);
  var replayUrl = params.get('replay');
  var timedemo = params.get('timedemo') === '1';

  // What the game's waits take from the page, oldest first. The game takes
  // them at its next wait; a game that does not look for a long while (a
  // timedemo) gets at most this many.
  var kMaxEvents = 1024;
  var events = [];
  var sleeper = null;  // the game's wait in progress: {timer, wakeUp}
  var running = false;
  var finished = false;
  var record = null;   // the session's record once the program has ended
  var audio = null;
  var image = null;
  var noticeTimer = null;
  var resolveEnded;
  var stopButton = document.getElementById('stop');
  var stopAsked = false;

  // What the tests and the figures read: when the first picture came, the
  // times of the pictures shown, how the program ended.
  var page = {
    startedAt: performance.now(),
    firstPictureAt: null,
    shows: 0,
    showTimes: [],
    onShown: null,
    // Pictures put up inside an animation frame, and the animation frames
    // that came while the game waited for a frame's tick.
    showsInAnimationFrame: 0,
    animationFrames: 0,
    bells: 0,
    status: null,
    whenEnded: new Promise(function (resolve) { resolveEnded = resolve; }),
  };
  window.landerPage = page;

  // What the game's waits take from the page, by kind (web_presenter.cpp):
  // a key pressed or let go, the page's picture and replay buttons, the
  // keyboard's focus lost, an on-screen button pressed or let go, a
  // character typed into the text field, a gamepad's button, stick or
  // going, the canvas shown at another size.
  var kinds = page.kinds = {
    keyDown: 1, keyUp: 2, screenshot: 3, saveReplay: 4, keyboardLost: 5, buttonDown: 6, buttonUp: 7, typed: 8,
    padDown: 9, padUp: 10, padAxis: 11, padGone: 12, resized: 13,
  };

  function wake() {
    if (!sleeper) return;
    var s = sleeper;
    sleeper = null;
    clearTimeout(s.timer);
    s.wakeUp();
  }

  // While the settings panel is open the game takes no keys: what the
  // player types there is the panel's.
  var kKeyKinds = {};
  [kinds.keyDown, kinds.buttonDown, kinds.typed, kinds.padDown, kinds.padAxis].forEach(function (kind) {
    kKeyKinds[kind] = true;
  });
  function post(event) {
    if (!running) return;
    if (kKeyKinds[event.kind] && settings && settings.isOpen()) return;
    if (events.length < kMaxEvents) events.push(event);
    wake();
  }
  // The page's other ways to give keys (touch.js, gamepad.js, layout.js) post here.
  page.post = post;
  page.finished = function () { return finished; };

  // What the game is waiting for: null while it runs, 'time', 'frame' (a
  // frame's tick, in its animation frame), 'key' (a key
  // prompt with nothing to do) or 'shown' (the hidden tab holds it).
  page.waitingFor = null;
  var kWhy = ['time', 'key', 'shown'];
  page.sleep = function (milliseconds, why, wakeUp) {
    var s = { wakeUp: function () { page.waitingFor = null; wakeUp(); }, timer: 0 };
    sleeper = s;
    page.waitingFor = kWhy[why];
    s.timer = setTimeout(function () {
      if (sleeper === s) sleeper = null;
      s.wakeUp();
    }, milliseconds);
    if (events.length) wake();
  };

  // The game's wait for a frame's tick. It ends in the animation frame in
  // which the tick falls: the first that begins no more than half an
  // animation frame before it. The game then runs on inside that animation
  // frame, reads the newest key and draws, and its picture goes up in that
  // very frame; on a display faster than the frame rate the frames between
  // pass without one. Keys do not end it (they wait for the frame's read);
  // the tab hidden does, and a timer an animation frame after the tick ends
  // it when the browser gives no animation frame in time.
  var frameSleeper = null;
  var frameGaps = [];  // the latest gaps between animation frames, ms
  // The animation frames' own interval: the median of the latest gaps, so a
  // frame the browser dropped does not count; a 60 Hz display's until there
  // are a few.
  var frameInterval = 1000 / 60;
  var lastAnimationFrame = null;
  var inAnimationFrame = false;
  function noteAnimationFrame(time) {
    ++page.animationFrames;
    if (lastAnimationFrame !== null && time > lastAnimationFrame && time - lastAnimationFrame < 100) {
      frameGaps.push(time - lastAnimationFrame);
      if (frameGaps.length > 15) frameGaps.shift();
      if (frameGaps.length >= 3) {
        var sorted = frameGaps.slice().sort(function (a, b) { return a - b; });
        frameInterval = sorted[sorted.length >> 1];
      }
    }
    lastAnimationFrame = time;
  }
  page.frameInterval = function () { return frameInterval; };
  page.sleepToFrame = function (milliseconds, wakeUp) {
    var due = performance.now() + milliseconds;
    var s = { timer: 0, request: 0 };
    s.end = function (age) {
      if (frameSleeper !== s) return;
      frameSleeper = null;
      clearTimeout(s.timer);
      cancelAnimationFrame(s.request);
      page.waitingFor = null;
      wakeUp(age);
    };
    function onAnimationFrame(time) {
      noteAnimationFrame(time);
      if (time < due - page.frameInterval() / 2) {
        s.request = requestAnimationFrame(onAnimationFrame);
        return;
      }
      inAnimationFrame = true;
      try {
        s.end(Math.max(0, Math.round((performance.now() - time) * 1000)));
      } finally {
        inAnimationFrame = false;
      }
    }
    frameSleeper = s;
    page.waitingFor = 'frame';
    s.request = requestAnimationFrame(onAnimationFrame);
    s.timer = setTimeout(function () { s.end(-1); },
                         Math.max(0, due + page.frameInterval() - performance.now()));
  };

  page.nextEvent = function () { return events.shift() || null; };

  // A timedemo's turn for the page, every few dozen milliseconds of its
  // work: how far it has come, the Stop button answered, and straight back
  // (a message, unlike a timer, comes back without the timers' delay).
  var breathChannel = new MessageChannel();
  var breathWakeUp = null;
  breathChannel.port1.onmessage = function () {
    var wakeUp = breathWakeUp;
    breathWakeUp = null;
    if (wakeUp) wakeUp(stopAsked ? 1 : 0);
  };
  page.breaths = 0;
  page.breathe = function (done, total, wakeUp) {
    ++page.breaths;
    var percent = total > 0 ? Math.min(100, Math.floor(100 * done / total)) : 100;
    statusLine.textContent = 'Timedemo: ' + percent + ' % (' + done.toLocaleString('en') + ' of ' +
                             total.toLocaleString('en') + ' asks)';
    breathWakeUp = wakeUp;
    breathChannel.port2.postMessage(0);
  };

  page.show = function (rgba, width, height, again) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    if (!image || image.width !== width || image.height !== height) image = context.createImageData(width, height);
    image.data.set(rgba);
    context.putImageData(image, 0, 0);
    if (again) return;
    var now = performance.now();
    if (page.firstPictureAt === null) page.firstPictureAt = now;
    ++page.shows;
    if (inAnimationFrame) ++page.showsInAnimationFrame;
    if (page.showTimes.length >= 4096) page.showTimes.shift();
    page.showTimes.push(now);
    // The latency benchmark's look at each picture as it is put up; unset, nobody looks.
    if (page.onShown) page.onShown(rgba, width, height, now);
  };

  page.shownSize = function () {
    var box = canvas.getBoundingClientRect();
    var scale = window.devicePixelRatio || 1;
    return [Math.round(box.width * scale), Math.round(box.height * scale)];
  };

  // The bell: a square wave like the PC speaker's, 800 Hz for a quarter of a
  // second. Browsers give sound only after the player has pressed something.
  function startAudio() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!audio && Context) {
      audio = new Context();
      audio.addEventListener('statechange', function () { if (page.onSound) page.onSound(); });
    }
    if (audio && audio.state === 'suspended') audio.resume().catch(function () {});
    if (page.onSound) page.onSound();
  }
  // Whether the bell can sound yet: a browser lets a page sound only after
  // the player has pressed a key, clicked or tapped.
  page.soundStarted = function () { return !!audio && audio.state === 'running'; };
  page.startAudio = startAudio;
  page.beep = function () {
    ++page.bells;
    if (!audio || audio.state !== 'running' || (settings && settings.muted())) return;
    var tone = audio.createOscillator();
    var level = audio.createGain();
    tone.type = 'square';
    tone.frequency.value = 800;
    level.gain.value = 0.15;
    tone.connect(level).connect(audio.destination);
    tone.start();
    tone.stop(audio.currentTime + 0.25);
  };

  page.notice = function (text) {
    noticeLine.textContent = text;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(function () { noticeLine.textContent = ''; }, 4000);
  };

  var stage = document.getElementById('stage');
  page.toggleFullscreen = function () {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(function () {});
    }
  };

  // A picture the browser could not make (too large for its memory, a
  // canvas it refused) is said, and the game goes on.
  function pictureFailed(name, why) {
    var text = 'lander: picture ' + name + ' could not be made: ' + why;
    say(text);
    console.warn(text);
  }

  // Downloads go one at a time, a little apart: a browser drops downloads
  // that a page starts in a burst (a replay's shots in a timedemo). Each
  // starts from a hidden frame of its own: a download is a navigation of
  // the frame it starts in until the browser has decided to save it, and a
  // browser busy deciding (WebKit on a loaded machine) lets the frame's
  // next navigation cancel it. The frame and the file's URL go a minute on.
  var kDownloadGap = 100;
  var downloads = [];
  var downloading = false;
  function nextDownload() {
    var next = downloads.shift();
    page.downloadsWaiting = downloads.length;
    if (!next) {
      downloading = false;
      return;
    }
    downloading = true;
    var url = URL.createObjectURL(next.blob);
    var frame = document.createElement('iframe');
    frame.hidden = true;
    document.body.appendChild(frame);
    var link = frame.contentDocument.createElement('a');
    link.href = url;
    link.download = next.name;
    frame.contentDocument.body.appendChild(link);
    link.click();
    ++page.downloadsStarted;
    setTimeout(function () {
      URL.revokeObjectURL(url);
      frame.remove();
    }, 60000);
    setTimeout(nextDownload, kDownloadGap);
  }
  // What the tests read: the downloads handed to the browser, and those still to go.
  page.downloadsStarted = 0;
  page.downloadsWaiting = 0;
  function downloadBlob(name, blob) {
    downloads.push({ name: name, blob: blob });
    page.downloadsWaiting = downloads.length;
    if (!downloading) nextDownload();
  }
  page.downloadBlob = downloadBlob;
  page.downloadBytes = function (name, bytes, type) {
    downloadBlob(name, new Blob([bytes], { type: type }));
  };
  // The picture at the mode's own size, encoded by the browser: its pixels
  // are the game's own, whatever the canvas is shown at.
  page.downloadPicture = function (name, rgba, width, height) {
    try {
      var shot = document.createElement('canvas');
      shot.width = width;
      shot.height = height;
      var picture = new ImageData(new Uint8ClampedArray(rgba), width, height);
      shot.getContext('2d', { alpha: false }).putImageData(picture, 0, 0);
      shot.toBlob(function (blob) {
        if (blob) {
          // A replay from elsewhere keeps its pictures for the player's button (replay_consent.js).
          if (!(page.keepPicture && page.keepPicture(name, blob))) downloadBlob(name, blob);
        } else {
          pictureFailed(name, 'the browser made no PNG of ' + width + 'x' + height + ' pixels');
        }
      }, 'image/png');
    } catch (error) {
      pictureFailed(name, error.message);
    }
  };

  var playAgain = document.getElementById('play-again');
  page.ended = function (status, bytes) {
    running = false;
    finished = true;
    events = [];
    record = bytes;
    page.status = status;
    page.editingLine(false);
    stopButton.hidden = true;
    // The rest of a refused replay is not fetched.
    if (replayReader) replayReader.then(function (reader) { reader.cancel(); }).catch(function () {});
    statusLine.textContent = stopAsked && status === 0 ? 'The timedemo was stopped; the program has ended.'
                           : status === 0 ? 'The program has ended.'
                                          : 'The program has ended (status ' + status + ').';
    playAgain.hidden = false;
    // A run that came to its end has nothing to come back to.
    if (keepRun) keepRun.forget();
    resolveEnded(status);
  };

  // "Play again" (or Enter, or a tap on the picture, once the program has
  // ended): a new run of the program in the page, with a record of its own.
  page.runs = 1;
  page.playAgain = function () {
    if (!finished) return;
    finished = false;
    record = null;
    page.status = null;
    page.runs += 1;
    page.whenEnded = new Promise(function (resolve) { resolveEnded = resolve; });
    playAgain.hidden = true;
    statusLine.textContent = 'Loading…';
    outputLine.textContent = '';
    stopAsked = false;
    openReplay();
    startProgram();
  };

  // The game's line editor takes keys (or no longer): touch.js brings up the text field.
  page.editing = false;
  page.editingLine = function (editing) {
    page.editing = editing;
    if (page.onEditingLine) page.onEditingLine(editing);
  };

  // Every key goes to the game, which decides what it means; the browser
  // keeps reload, its own fullscreen and its tools, and the chords a
  // browser needs that the game never does: reload, the address bar, new
  // and closed tabs and windows, the next tab, zoom, back and forward.
  // A key the player bound (settings.js) is the game's key it names, where
  // its binding acts (below); the browser's keys bound so are the player's.
  var kBrowserKeys = { F5: true, F11: true, F12: true, BrowserBack: true, BrowserForward: true };
  var kBrowserCtrlCodes = { KeyR: true, KeyL: true, KeyT: true, KeyW: true, KeyN: true, Tab: true, Equal: true,
                            Minus: true, Digit0: true, NumpadAdd: true, NumpadSubtract: true, Numpad0: true };
  var kBrowserCtrlKeys = { '+': true, '-': true, '=': true, '0': true };
  function browserChord(e) {
    // In fullscreen with the keyboard the page's (fullscreen_keys.js), every key is the game's.
    if (page.keysLocked) return false;
    if (kBrowserKeys[e.key]) return true;
    if (e.ctrlKey && !e.altKey && (kBrowserCtrlCodes[e.code] || kBrowserCtrlKeys[e.key])) return true;
    return e.altKey && !e.ctrlKey && (e.key === 'ArrowLeft' || e.key === 'ArrowRight');
  }
  var settings = window.landerSettings || null;
  // Where the game reads a line (the menu's answer, the name) the keys are
  // their own, so that a name can be typed with them; only a binding to one
  // of the window's keys acts there, and not on a letter, digit or space.
  function bindingActs(bound, code) {
    if (!page.editing) return true;
    if (/^(Key[A-Z]|Digit[0-9]|Numpad[0-9]|Space)$/.test(code)) return false;
    return !!bound.window || bound.key === 'PrintScreen' || bound.key === 'Pause';
  }
  // A modifier key held as a bound key is only its binding: it makes no
  // other key a Shift, Ctrl or Alt key. By code: true held as bound, false as itself.
  var modifiersHeld = {};
  var kModifierCodes = { Shift: ['ShiftLeft', 'ShiftRight'], Control: ['ControlLeft', 'ControlRight'],
                         Alt: ['AltLeft', 'AltRight'] };
  function onlyBound(name) {
    var codes = kModifierCodes[name];
    var bound = false;
    for (var i = 0; i < codes.length; ++i) {
      if (modifiersHeld[codes[i]] === false) return false;
      bound = bound || modifiersHeld[codes[i]] === true;
    }
    return bound;
  }
  function keyEvent(kind, e) {
    var down = kind === kinds.keyDown;
    var owned = settings && settings.owns(e);
    // Once the program has ended, Enter plays again.
    if (finished && !owned && down && e.key === 'Enter' && !e.repeat && !e.altKey && !e.ctrlKey && !e.metaKey) {
      e.preventDefault();
      page.playAgain();
      return;
    }
    var bound = settings && !owned ? settings.bound(e.code) : null;
    if (bound && !bindingActs(bound, e.code)) bound = null;
    if (/^(Shift|Control|Alt)(Left|Right)$/.test(e.code)) {
      if (down) modifiersHeld[e.code] = !!bound; else delete modifiersHeld[e.code];
    }
    if (!running || e.metaKey || (browserChord(e) && !bound) || owned) return;
    // The device's own keyboard types into the text field (touch.js); its
    // keys without a name of their own are no keys of the game.
    if (e.key === 'Unidentified' || e.key === 'Process' || e.isComposing) return;
    e.preventDefault();
    if (down) startAudio();
    if (bound && bound.window) {
      if (down && !e.repeat) bound.window === 'Mute' ? settings.toggleMute() : page.toggleFullscreen();
      return;
    }
    var shift = e.shiftKey && !onlyBound('Shift');
    var key = e.key;
    // Without the bound Shift a letter is as Caps Lock alone makes it.
    if (e.shiftKey && !shift && Array.from(key).length === 1 && key.toLowerCase() !== key.toUpperCase())
      key = e.getModifierState('CapsLock') ? key.toUpperCase() : key.toLowerCase();
    var chars = Array.from(key);
    post({
      kind: kind,
      key: bound ? bound.key : key,
      code: bound ? bound.code : e.code,
      character: !bound && chars.length === 1 ? key.codePointAt(0) : 0,
      flags: (shift ? 1 << 8 : 0) | (e.ctrlKey && !onlyBound('Control') ? 1 << 9 : 0) |
             (e.altKey && !onlyBound('Alt') ? 1 << 10 : 0) |
             (e.metaKey ? 1 << 11 : 0) | (e.getModifierState('AltGraph') ? 1 << 12 : 0) |
             (e.repeat ? 1 << 13 : 0) | (e.getModifierState('NumLock') ? 1 << 14 : 0),
    });
  }
  window.addEventListener('keydown', function (e) { keyEvent(kinds.keyDown, e); }, true);
  window.addEventListener('keyup', function (e) { keyEvent(kinds.keyUp, e); }, true);
  window.addEventListener('blur', function () {
    modifiersHeld = {};
    post({ kind: kinds.keyboardLost });
  });
  // The tab shown again ends the hold at once; hidden, it ends a frame's
  // wait, whose animation frames stop, and the game holds.
  document.addEventListener('visibilitychange', function () {
    if (frameSleeper) frameSleeper.end(-1);
    wake();
  });

  function button(id, action) {
    var b = document.getElementById(id);
    b.addEventListener('click', function () {
      startAudio();
      action();
      b.blur();  // keys go on to the game, not to the button
    });
  }
  button('fullscreen', page.toggleFullscreen);
  button('screenshot', function () { post({ kind: kinds.screenshot }); });
  button('play-again', page.playAgain);
  button('stop', function () { stopAsked = true; });
  button('new-run', function () { if (keepRun) keepRun.newRun(); });
  button('save-replay', function () {
    if (finished) {
      if (record) page.downloadBytes('lander.replay', record, 'text/plain');
    } else {
      post({ kind: kinds.saveReplay });
    }
  });

  function say(text) {
    outputLine.textContent = outputLine.textContent ? outputLine.textContent + '\n' + text : text;
  }

  // The replay named by ?replay=URL is read by the program as it downloads,
  // a piece at a time: the program checks each line as it comes and stops
  // the download at the first bad one, so no file is ever whole in memory.
  // Its base name is the replay's name in the program's messages.
  // A replay from another site, or written into the address itself (data:),
  // plays only once the player agrees (replay_consent.js): until then
  // nothing of it is fetched.
  var replayAddress = null;
  try {
    replayAddress = replayUrl ? new URL(replayUrl, location.href) : null;
  } catch (error) {
    replayAddress = null;  // one the page cannot read: asked about as one from elsewhere
  }
  page.foreignReplay = !!replayUrl && (!replayAddress || replayAddress.origin !== location.origin);
  page.replayAddress = replayUrl;
  var replayName = !replayUrl ? null
                 : replayAddress && /^https?:$/.test(replayAddress.protocol)
                 ? replayAddress.pathname.split('/').pop() || 'session.replay' : 'session.replay';
  var args = [];
  function replayArgs() {
    args = [];
    if (replayName) args.push('--replay', '/replays/' + replayName);
    if (replayName && timedemo) args.push('--timedemo');
  }
  replayArgs();
  page.replayName = replayName;
  // A run the player plays is kept as it goes (keep_run.js); a replay is not.
  var keepRun = replayName ? null : window.landerKeepRun || null;
  page.keepRecord = function (bytes) { if (keepRun) bytes ? keepRun.record(bytes) : keepRun.tooLarge(); };
  page.keepAsks = function (asks) { if (keepRun) keepRun.asked(asks); };
  // The download begins with the page, beside the program's own; the
  // browser holds back what the program has not read yet.
  // Each run reads the replay from its start (Play again downloads it anew).
  var replayReader = null;
  var replayPiece = null;  // what the program has not taken yet of the last piece read
  function openReplay() {
    replayPiece = null;
    replayReader = replayUrl ? fetch(replayUrl).then(function (response) {
      if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
      if (!response.body) return { read: function () { return Promise.resolve({ done: true }); }, cancel: function () {} };
      return response.body.getReader();
    }) : null;
    // Nothing is said of a failed download until the program asks for it.
    if (replayReader) replayReader.catch(function () {});
  }
  if (!page.foreignReplay) openReplay();
  page.readReplay = function (size) {
    if (replayPiece && replayPiece.length) {
      var piece = replayPiece.subarray(0, size);
      replayPiece = replayPiece.subarray(piece.length);
      return Promise.resolve(piece);
    }
    return replayReader.then(function (reader) { return reader.read(); }).then(function (result) {
      if (result.done) return null;
      replayPiece = result.value;
      return page.readReplay(size);
    });
  };

  // One run of the program: a fresh instance of it (lander.js is built as a
  // factory, createLander), so a new run starts from nothing, as the program does.
  function startProgram() {
    var runArgs = args.slice();
    // The run this tab came back to: the program reads it as it reads a replay, and plays it first.
    if (keepRun && keepRun.kept !== null) {
      runArgs.push('--resume', 'the run left unfinished');
      replayPiece = new TextEncoder().encode(keepRun.kept);
      replayReader = Promise.resolve({ read: function () { return Promise.resolve({ done: true }); },
                                       cancel: function () {} });
      keepRun.kept = null;
    }
    window.createLander({
      canvas: canvas,
      landerPage: page,
      arguments: runArgs,
      print: function (text) { say(text); console.log(text); },
      printErr: function (text) { say(text); console.warn(text); },
      onRuntimeInitialized: function () {
        running = true;
        statusLine.textContent = replayName ? 'Replay: ' + replayName : '';
        stopButton.hidden = !(replayName && timedemo);
        document.getElementById('new-run').hidden = !keepRun;
      },
    });
  }
  // The first run: at once, or once the player has said whether a replay
  // from elsewhere plays (declined, the game plays without it).
  function firstRun() {
    // The page's other scripts first (the question is replay_consent.js's).
    if (document.readyState === 'loading') {
      document.addEventListener('DOMContentLoaded', firstRun);
      return;
    }
    if (!page.foreignReplay || !page.askForReplay) return startProgram();
    page.askForReplay().then(function (agreed) {
      if (!agreed) {
        replayUrl = null;
        replayName = null;
        replayArgs();
      }
      openReplay();
      startProgram();
    });
  }
  var runtime = document.createElement('script');
  runtime.src = 'lander.js';
  runtime.onload = keepRun ? function () { keepRun.ready(firstRun); } : firstRun;
  document.body.appendChild(runtime);
})();
