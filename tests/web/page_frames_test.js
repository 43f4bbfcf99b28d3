// The page's wait for a flight frame's tick (page.js, sleepToFrame) on a clock and a display of the test's own: in
// which animation frame each wait ends, which animation frames pass without a frame, and what ends a wait when no
// animation frame comes. Nothing here waits for real time.
//
// usage: node page_frames_test.js platform/web/page/page.js
'use strict';

const fs = require('fs');
const vm = require('vm');

// Anything the page touches at its start and the test does not look at: every property is another such thing,
// every call gives one, and what is set is kept.
function anything() {
  const kept = {};
  const thing = new Proxy(function () {}, {
    get(target, key) {
      if (key in kept) return kept[key];
      if (key === Symbol.toPrimitive) return () => '';
      if (key === 'then') return undefined;
      return (kept[key] = anything());
    },
    set(target, key, value) { kept[key] = value; return true; },
    apply() { return anything(); },
    construct() { return anything(); },
  });
  return thing;
}

// The page in a world of the test's making: `now` is the clock, timers and animation frames run only when the
// test says so.
function openPage(source) {
  const world = {
    now: 1000,
    timers: [],      // {at, run, id}
    frames: new Map(),  // id -> callback, the animation frames asked for
    nextId: 1,
    listeners: {},
  };
  const listen = (name, callback) => { (world.listeners[name] = world.listeners[name] || []).push(callback); };
  const document = anything();
  document.addEventListener = listen;
  const sandbox = {
    document,
    location: { search: '', href: 'http://127.0.0.1/index.html' },
    performance: { now: () => world.now },
    setTimeout: (run, ms) => { const id = world.nextId++; world.timers.push({ at: world.now + (ms || 0), run, id }); return id; },
    clearTimeout: (id) => { world.timers = world.timers.filter((t) => t.id !== id); },
    requestAnimationFrame: (callback) => { const id = world.nextId++; world.frames.set(id, callback); return id; },
    cancelAnimationFrame: (id) => { world.frames.delete(id); },
    URLSearchParams, URL, Promise, Math, Array, Object, Error, Uint8ClampedArray, console,
    MessageChannel: function () { return { port1: anything(), port2: anything() }; },
    addEventListener: listen,
  };
  sandbox.window = sandbox;
  vm.runInNewContext(source, sandbox);
  world.page = sandbox.landerPage;
  // The clock moved on to `to`, the timers due by then run in their order.
  world.advance = (to) => {
    for (;;) {
      const due = world.timers.filter((t) => t.at <= to).sort((a, b) => a.at - b.at || a.id - b.id)[0];
      if (!due) break;
      world.timers = world.timers.filter((t) => t !== due);
      world.now = Math.max(world.now, due.at);
      due.run();
    }
    world.now = Math.max(world.now, to);
  };
  // An animation frame that began at `began` and runs at `runs` (its callbacks late by runs - began).
  world.animationFrame = (began, runs = began) => {
    world.advance(runs);
    const due = [...world.frames.values()];
    world.frames.clear();
    due.forEach((callback) => callback(began));
  };
  return world;
}

let failures = 0;
function check(condition, message) {
  if (!condition) {
    failures += 1;
    console.log(`FAILED: ${message}`);
  }
}

// The game's flight as the page sees it: a wait for the next tick, then the frame drawn and put up at once.
function fly(world, ticks, display) {
  const tick = 1000 / 60;
  const ends = [];
  let first = world.now;
  for (let n = 1; n <= ticks; ++n) {
    const due = first + n * tick;
    let ended = null;
    world.page.sleepToFrame(due - world.now, (age) => {
      ended = { at: world.now, age, shown: world.page.shows };
      world.page.show(new Uint8Array(4), 1, 1, false);
    });
    display(world, () => ended !== null);
    ends.push(ended);
  }
  return ends;
}

// A display of `hz` animation frames a second, each begun on its beat and run `late` ms after it, until `done`.
function display(hz, late = 0, beginning = 0) {
  const gap = 1000 / hz;
  let beat = 0;
  return (world, done) => {
    for (let guard = 0; !done() && guard < 100; ++guard) {
      while (beginning + beat * gap <= world.now - late) ++beat;
      const began = beginning + beat * gap;
      world.animationFrame(began, began + late);
    }
  };
}

const source = fs.readFileSync(process.argv[2], 'utf8');
const cases = [
  // name, animation frames a second, how late each runs, frames a flight frame
  ['a 60 Hz display', 60, 0, 1],
  ['a 120 Hz display', 120, 0, 2],
  ['a 144 Hz display', 144, 0, 144 / 60],
  ['a 60 Hz display whose frames run 5 ms late', 60, 5, 1],
];
for (const [name, hz, late, per] of cases) {
  const world = openPage(source);
  const ends = fly(world, 120, display(hz, late, 3));
  const page = world.page;
  // Every frame went up in an animation frame, inside it, and none before its tick less half a frame.
  check(page.showsInAnimationFrame === 120, `${name}: ${page.showsInAnimationFrame} of 120 frames in an animation frame`);
  check(ends.every((e) => e !== null && e.age >= 0), `${name}: a wait ended outside an animation frame`);
  check(ends.every((e) => e !== null && e.age === Math.round(late * 1000)), `${name}: the frames' ages are ${[...new Set(ends.map((e) => e && e.age))]}`);
  // The game's own rate, whatever the display's: the animation frames between two ticks pass without a frame.
  const frames = page.animationFrames / 120;
  check(Math.abs(frames - per) < 0.05, `${name}: ${frames.toFixed(2)} animation frames a flight frame, not ${per.toFixed(2)}`);
  check(Math.abs(page.frameInterval() - 1000 / hz) < 0.01, `${name}: the frame interval is taken as ${page.frameInterval()}`);
}

{
  // No animation frame comes (a display that stopped giving them): the timer an animation frame after the tick
  // ends the wait, outside any animation frame.
  const world = openPage(source);
  let age = null;
  const start = world.now;
  world.page.sleepToFrame(1000 / 60, (a) => { age = a; });
  world.advance(start + 1000 / 60 + 1000 / 60 - 0.01);
  check(age === null, 'the wait ended before its tick and an animation frame had passed');
  world.advance(start + 2 * 1000 / 60 + 0.01);
  check(age === -1, `with no animation frame the wait ended with ${age}, not by its timer (-1)`);
  // A late animation frame after that finds no wait to end.
  world.animationFrame(world.now);
  check(world.page.animationFrames === 0, 'a cancelled animation frame still ran');
}

{
  // The tab hidden in the middle of a wait ends it at once; the game then holds (its other waits).
  const world = openPage(source);
  let age = null;
  world.page.sleepToFrame(1000 / 60, (a) => { age = a; });
  world.listeners.visibilitychange.forEach((f) => f());
  check(age === -1, `the hidden tab ended the wait with ${age}, not -1`);
}

{
  // One animation frame the browser dropped (a gap of two) does not change the interval taken.
  const world = openPage(source);
  const beats = [0, 1, 2, 3, 5, 6, 7, 8, 9, 10].map((n) => 3 + n * 1000 / 60);
  let i = 0;
  fly(world, 9, (w, done) => { while (!done() && i < beats.length) w.animationFrame(beats[i++]); });
  check(Math.abs(world.page.frameInterval() - 1000 / 60) < 0.01,
        `a dropped animation frame made the interval ${world.page.frameInterval()}`);
}

if (failures) {
  console.log(`page frames: ${failures} checks failed`);
  process.exit(1);
}
console.log('page frames: every check passed');
