#!/usr/bin/python3
"""The page's figures in each engine players use (Chromium, Firefox, WebKitGTK, driven as tests/web/engines.py drives
them): start-up to the first title picture, the flight's frame intervals and the timedemo's rate.

usage: bench/tools/web_engine_figures.py --web build/web [--engines chromium,firefox,webkit] [--runs N]
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import PageServer  # noqa: E402
from engines import ENGINES  # noqa: E402
from web_figures import HOVER, TIMEDEMO, site  # noqa: E402


def with_page(engine_class, scratch, folder, query, action):
    server = PageServer(folder)
    engine = engine_class(scratch)
    try:
        engine.navigate(server.url("index.html" + query))
        return action(engine)
    finally:
        engine.close()
        server.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", default=os.path.join(ROOT, "build", "web"))
    parser.add_argument("--engines", default="chromium,firefox,webkit")
    parser.add_argument("--replay", default=os.path.join(ROOT, "tests", "data", "long_session.replay"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="lander-engine-figures-")
    hover = os.path.join(scratch, "hover.replay")
    open(hover, "w").write(HOVER)
    plain, hover_site = site(args.web), site(args.web, [hover, args.replay])
    replay = os.path.basename(args.replay)
    rows = []
    for name in args.engines.split(","):
        engine_class = ENGINES[name]
        starts = [with_page(engine_class, scratch, plain, "",
                            lambda e: e.wait_for("window.landerPage && landerPage.firstPictureAt", 60))
                  for _ in range(args.runs)]
        rows.append((f"{name}: navigation start to the first title picture",
                     f"median {statistics.median(starts):.0f} ms (of {args.runs}: {min(starts):.0f}-"
                     f"{max(starts):.0f} ms)"))

        def intervals(e):
            e.wait_for("landerPage.shows > 1000", 120)
            return e.evaluate("landerPage.showTimes")
        times = with_page(engine_class, scratch, hover_site, "?replay=hover.replay", intervals)
        gaps = [b - a for a, b in zip(times, times[1:])][-900:]
        within = sum(1 for g in gaps if abs(g - 1000 / 60) <= 2) / len(gaps)
        late = sum(1 for g in gaps if g > 1000 / 60 * 1.5)
        rows.append((f"{name}: flight frame intervals, last 900: mean / within 2 ms of 16.667 ms / over 25 ms",
                     f"{statistics.mean(gaps):.3f} ms / {within * 100:.1f} % / {late}"))

        def timedemo(e):
            e.wait_for("landerPage.status !== null", 600)
            return e.evaluate("document.getElementById('output').textContent")
        rates = [float(TIMEDEMO.search(with_page(engine_class, scratch, hover_site,
                                                 f"?replay={replay}&timedemo=1", timedemo)).group(3))
                 for _ in range(args.runs)]
        rows.append((f"{name}: timedemo of {replay}, with its pictures", f"median {statistics.median(rates):,.0f} "
                                                                       "frames per second"))
    shutil.rmtree(scratch, ignore_errors=True)
    width = max(len(r[0]) for r in rows)
    for label, value in rows:
        print(f"{label.ljust(width)}  {value}", flush=True)


if __name__ == "__main__":
    main()
