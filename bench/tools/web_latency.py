#!/usr/bin/python3
"""The page's key-to-picture latency in headless Chromium: the game's page in flight against a page that draws in
requestAnimationFrame, in the same run.

usage: bench/tools/web_latency.py [--web build/web] [--presses N] [--seed S] [--samples PREFIX]

Keys are real key events (Input.dispatchKeyEvent); the times are the page's own: from the keydown's timeStamp to
the picture put up (the page's onShown hook, called right after putImageData) in which the lander's leftmost green
column has moved the key's way, and to the animation frame that carries that picture (the picture itself when it
was put up inside an animation frame's callback, else the next animation frame's callbacks). Left and Right
alternate, each after a random pause, so that they fall at random phases of the frames; Up comes now and then
between them and keeps the lander pinned under the ceiling. Results are KEY=VALUE lines on standard output.
"""

import argparse
import os
import random
import shutil
import statistics
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
from browser import Browser, PageServer  # noqa: E402

# Before any script of the page: tells whether code runs inside an animation frame's callbacks, since a picture
# put up there is painted in that very frame.
IN_FRAME = """
(function () {
  var request = window.requestAnimationFrame.bind(window);
  window.__inAnimationFrame = 0;
  window.__requestAnimationFrame = request;
  window.requestAnimationFrame = function (callback) {
    return request(function (t) {
      ++window.__inAnimationFrame;
      try { callback(t); } finally { --window.__inAnimationFrame; }
    });
  };
})();
"""

# The measurer: the keydown's time and way, then the first picture whose green column moved.
MEASURER = """
(function () {
  var m = window.__latency = { column: null, pending: null, done: [], missed: 0 };
  function column(rgba, w, h) {
    var left = -1;
    for (var y = 0; y < Math.min(h, 80); ++y) {
      for (var x = 0, i = y * w * 4; x < w; ++x, i += 4) {
        if (rgba[i] === 0x55 && rgba[i + 1] === 0xff && rgba[i + 2] === 0x55) {
          if (left < 0 || x < left) left = x;
          break;
        }
      }
    }
    return left;
  }
  window.addEventListener('keydown', function (e) {
    if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') return;
    if (m.pending) ++m.missed;
    m.pending = { down: e.timeStamp, way: e.key === 'ArrowLeft' ? -1 : 1, from: m.column };
  }, true);
  landerPage.onShown = function (rgba, w, h, now) {
    var left = column(rgba, w, h);
    var p = m.pending;
    if (p && left !== p.from) {
      var r = { down: p.down, shown: now, frame: null, right_way: p.from >= 0 && left >= 0 && (left - p.from) * p.way > 0 };
      m.pending = null;
      m.done.push(r);
      if (window.__inAnimationFrame) r.frame = now;
      else window.__requestAnimationFrame(function () { r.frame = performance.now(); });
    }
    m.column = left;
  };
})();
"""


def median(values):
    return statistics.median(values) if values else float("nan")


def run_case(site, page, steps, presses, rng, pin):
    """Opens `page` of `site`, plays `steps` (key, wait) to the flight, then measures `presses` presses."""
    server = PageServer(site)
    browser = Browser()
    downloads = tempfile.mkdtemp(prefix="lander-latency-downloads-")
    try:
        browser.open_page(downloads)
        browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": IN_FRAME})
        browser.navigate(server.url(page))
        browser.wait_for("window.landerPage && landerPage.shows > 0", 30)
        browser.pump(1.0)
        for key, wait in steps:
            browser.key(*key)
            browser.pump(wait)
        browser.evaluate(MEASURER)
        browser.wait_for("__latency.column !== null && __latency.column >= 0", 10)
        shown, framed, wrong, misses = [], [], 0, 0
        last_up = 0.0
        for i in range(presses):
            if pin and time.monotonic() - last_up > 0.25:
                browser.key("ArrowUp", "ArrowUp", key_code=38)
                last_up = time.monotonic()
                browser.pump(0.04)
            browser.pump(rng.uniform(0.02, 0.02 + 3 / 60))
            left = i % 2 == 0
            browser.key(*(("ArrowLeft", "ArrowLeft", "", 0, 37) if left else ("ArrowRight", "ArrowRight", "", 0, 39)))
            deadline = time.monotonic() + 0.5
            result = None
            while time.monotonic() < deadline:
                result = browser.evaluate(f"(function () {{ var r = __latency.done[{i - misses}];"
                                          " return r && r.frame !== null ? r : null; })()")
                if result:
                    break
                browser.pump(0.005)
            if not result:
                misses += 1
                browser.evaluate("__latency.pending = null")
                continue
            if not result["right_way"]:
                wrong += 1
                continue
            shown.append(result["shown"] - result["down"])
            framed.append(result["frame"] - result["down"])
        return shown, framed, wrong, misses
    finally:
        browser.close()
        server.close()
        shutil.rmtree(downloads, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", default=os.path.join(ROOT, "build", "web"))
    parser.add_argument("--presses", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--samples", help="writes PREFIX.page.txt and PREFIX.reference.txt, one press a line")
    args = parser.parse_args()
    if not os.path.exists(os.path.join(args.web, "index.html")):
        sys.exit(f"web_latency: {args.web} holds no built page (./web --build-only)")
    site = tempfile.mkdtemp(prefix="lander-latency-site-")
    try:
        for name in os.listdir(args.web):
            shutil.copy(os.path.join(args.web, name), site)
        shutil.copy(os.path.join(ROOT, "bench", "tools", "key_reference.html"), site)
        rng = random.Random(args.seed)
        space = ((" ", "Space", " ", 0, 32), 1.5)
        to_flight = [space, (("y", "KeyY", "y", 0, 89), 0.3), (("Enter", "Enter", "\r", 0, 13), 1.5),
                     ((" ", "Space", " ", 0, 32), 0.0)] + [(("ArrowUp", "ArrowUp", "", 0, 38), 0.02)] * 40 + \
                    [(("ArrowUp", "ArrowUp", "", 0, 38), 0.5)]
        cases = (("page", "index.html", to_flight, True), ("reference", "key_reference.html", [], False))
        results = {}
        for name, page, steps, pin in cases:
            shown, framed, wrong, misses = run_case(site, page, steps, args.presses, rng, pin)
            results[name] = shown, framed
            print(f"{name}.presses={args.presses}\n{name}.measured={len(shown)}\n{name}.misses={misses}\n"
                  f"{name}.wrong_way={wrong}")
            if shown:
                print(f"{name}.median_ms={median(shown):.2f}\n{name}.max_ms={max(shown):.2f}\n"
                      f"{name}.frame_median_ms={median(framed):.2f}\n{name}.frame_max_ms={max(framed):.2f}")
            if args.samples:
                with open(f"{args.samples}.{name}.txt", "w") as out:
                    out.writelines(f"{s:.3f} {f:.3f}\n" for s, f in zip(shown, framed))
            if len(shown) * 10 < args.presses * 9:
                print(f"web_latency: {name}: only {len(shown)} of {args.presses} presses measured", file=sys.stderr)
                sys.exit(1)
        page_shown, page_framed = results["page"]
        ref_shown, ref_framed = results["reference"]
        print(f"page_to_reference={median(page_shown) / median(ref_shown):.2f}")
        print(f"page_frame_to_reference={median(page_framed) / median(ref_framed):.2f}")
    finally:
        shutil.rmtree(site, ignore_errors=True)


if __name__ == "__main__":
    main()
