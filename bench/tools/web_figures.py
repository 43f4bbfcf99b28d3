#!/usr/bin/python3
"""The browser version's figures, in headless Chromium: the page's files, start-up to the first title picture, the
timedemo against the native one, the flight's frame intervals and frames in animation frames, and the browser's CPU
while the title waits.

usage: bench/tools/web_figures.py --web build/web --lander BUILD/lander [--replay FILE] [--seconds S]
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
from browser import Browser, PageServer  # noqa: E402
from displays import FASTER_DISPLAY  # noqa: E402

TIMEDEMO = re.compile(r"(\d+) flight frames in ([\d.]+) seconds: ([\d.]+) frames per second")

# A long flight for the frame intervals: the title, y and Enter, the story,
# then Up every 29 frames, so gravity never comes back and the lander sinks
# at a tenth of a pixel a frame (some 45 seconds a descent).
HOVER = "lander-replay 1\n90 key \" \"\n45 type \"y\"\n0 key Enter\n70 key \" \"\n0 key Up\n" + "29 key Up\n" * 40 + "0 end\n"


def tree_cpu_seconds(pid):
    """CPU time of a process and all its descendants, in seconds."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                fields = open(f"/proc/{entry}/stat").read().rsplit(")", 1)[1].split()
                children.setdefault(int(fields[1]), []).append(int(entry))
            except OSError:
                pass
    total, todo = 0, [pid]
    while todo:
        p = todo.pop()
        try:
            fields = open(f"/proc/{p}/stat").read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
        todo.extend(children.get(p, []))
    return total / os.sysconf("SC_CLK_TCK")


def site(web, extra=()):
    folder = tempfile.mkdtemp(prefix="lander-web-figures-")
    for name in os.listdir(web):
        shutil.copy(os.path.join(web, name), folder)
    for path in extra:
        shutil.copy(path, folder)
    return folder


def with_page(folder, query, action, before_page=None):
    server = PageServer(folder)
    browser = Browser()
    downloads = tempfile.mkdtemp(prefix="lander-web-downloads-")
    try:
        browser.open_page(downloads)
        if before_page:
            browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": before_page})
        browser.navigate(server.url("index.html" + query))
        return action(browser)
    finally:
        browser.close()
        server.close()
        shutil.rmtree(downloads, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", default=os.path.join(ROOT, "build", "web"))
    parser.add_argument("--lander", required=True)
    parser.add_argument("--replay", default=os.path.join(ROOT, "tests", "data", "long_session.replay"))
    parser.add_argument("--seconds", type=float, default=10.0, help="how long the CPU is watched")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    rows = []

    files = sorted(os.listdir(args.web))
    sizes = {name: os.path.getsize(os.path.join(args.web, name)) for name in files}
    total = sum(sizes.values())
    rows.append(("page files", ", ".join(f"{n} {sizes[n] / 1024:.1f} KiB" for n in files)))
    rows.append(("page files in all (goal < 2 MiB)", f"{total / 1024:.1f} KiB ({total / 1048576:.2f} MiB)"))

    plain = site(args.web)
    starts = [with_page(plain, "", lambda b: b.wait_for("landerPage.firstPictureAt", 30)) for _ in range(args.runs)]
    rows.append(("navigation start to the first title picture, headless Chromium",
                 f"median {statistics.median(starts):.0f} ms (of {args.runs}: {min(starts):.0f}-{max(starts):.0f} ms)"))

    # The same from the service worker's cache: one load installs it, the
    # reloads after it (with the network off) take every file from the cache.
    def from_cache(b):
        b.wait_for("navigator.serviceWorker.controller !== null && landerPage.firstPictureAt !== null", 30)
        b.send("Network.emulateNetworkConditions", {"offline": True, "latency": 0, "downloadThroughput": -1,
                                                    "uploadThroughput": -1})
        times = []
        for _ in range(args.runs):
            b.navigate(b.evaluate("location.href"))
            times.append(b.wait_for("landerPage.firstPictureAt", 30))
        return times
    cached = with_page(plain, "", from_cache)
    rows.append(("the same from the service worker's cache, network off",
                 f"median {statistics.median(cached):.0f} ms (of {args.runs}: {min(cached):.0f}-{max(cached):.0f} ms)"))

    # The timedemo, page and native, of the same replay in the same run;
    # without its shots, since the desktop encodes its pictures inside the
    # timed run and the browser after it.
    data_dir = tempfile.mkdtemp(prefix="lander-web-native-")
    shutil.copy(os.path.join(ROOT, "data", "LOGO.DIZ"), data_dir)
    name = os.path.basename(args.replay)
    replay = os.path.join(data_dir, name)
    carried = 0
    with open(replay, "w") as out:
        for line in open(args.replay):
            event = re.match(r"\s*(\d+)\s+(\w+)(.*)", line)
            if not event:
                out.write(line)
            elif event.group(2) == "shot":
                carried += int(event.group(1))  # its gap goes to the next event: every key keeps its ask
            else:
                out.write(f"{int(event.group(1)) + carried} {event.group(2)}{event.group(3)}\n")
                carried = 0
    replay_site = site(args.web, [replay])
    page_rates, native_rates = [], []
    frames = 0
    for _ in range(args.runs):
        def timedemo(b):
            b.evaluate("landerPage.whenEnded", timeout=300)
            return b.evaluate("document.getElementById('output').textContent")
        match = TIMEDEMO.search(with_page(replay_site, f"?replay={name}&timedemo=1", timedemo))
        page_rates.append(float(match.group(3)))
        frames = int(match.group(1))
        native = subprocess.run([os.path.abspath(args.lander), "--headless", "--timedemo", "--replay", replay],
                                cwd=data_dir, capture_output=True, text=True)
        native_rates.append(float(TIMEDEMO.search(native.stdout).group(3)))
    page_rate, native_rate = statistics.median(page_rates), statistics.median(native_rates)
    rows.append((f"timedemo of {name} ({frames} flight frames), page / native (goal >= 0.5)",
                 f"{page_rate:,.0f} / {native_rate:,.0f} frames per second = {page_rate / native_rate:.2f}"))

    # The flight's frames at 60 per second: the times the page put them up.
    hover = os.path.join(data_dir, "hover.replay")
    open(hover, "w").write(HOVER)
    hover_site = site(args.web, [hover])

    counts = "[landerPage.shows, landerPage.showsInAnimationFrame, landerPage.animationFrames]"

    def intervals(b):
        # From the flight's 100th frame to its 1000th: how many went up in their animation frame (the others,
        # their animation frame late, went up by the timer after it), and how many animation frames came.
        b.wait_for("landerPage.shows > 100", 60)
        start = b.evaluate(counts)
        b.wait_for("landerPage.shows > 1000", 60)
        end, times = b.evaluate(f"[{counts}, landerPage.showTimes]")
        return [e - s for s, e in zip(start, end)], times
    (shown, in_frames, frames), times = with_page(hover_site, "?replay=hover.replay", intervals)
    gaps = [b - a for a, b in zip(times, times[1:])][-900:]
    within = sum(1 for g in gaps if abs(g - 1000 / 60) <= 2) / len(gaps)
    late = sum(1 for g in gaps if g > 1000 / 60 * 1.5)
    rows.append(("flight frame intervals at 60 fps, last 900 frames: mean / within 2 ms of 16.667 ms / over 25 ms",
                 f"{statistics.mean(gaps):.3f} ms / {within * 100:.1f} % / {late}"))
    rows.append(("flight frames put up in their animation frame, the browser's display",
                 f"{in_frames} of {shown} ({100 * in_frames / shown:.1f} %), {frames} animation frames"))
    # The same on a display twice as fast: every other animation frame passes without a frame, and the game
    # keeps its 60 a second.
    (shown, in_frames, frames), times = with_page(hover_site, "?replay=hover.replay", intervals, FASTER_DISPLAY)
    gaps = [b - a for a, b in zip(times, times[1:])][-900:]
    rows.append(("flight frames on a 120 Hz display: in their animation frame / animation frames a frame / mean interval",
                 f"{100 * in_frames / shown:.1f} % / {frames / shown:.2f} / {statistics.mean(gaps):.3f} ms"))

    # The browser's CPU while the title waits, against the same browser on an empty page.
    def cpu(query_or_blank):
        server = PageServer(plain)
        browser = Browser()
        try:
            browser.open_page(tempfile.mkdtemp(prefix="lander-web-downloads-"))
            if query_or_blank is None:
                browser.navigate("about:blank")
            else:
                browser.navigate(server.url("index.html"))
                browser.wait_for("landerPage.waitingFor === 'key'", 30)
            # Past the first two seconds of the wait, when it asks for a key a few times a second.
            browser.pump(3.0)
            before, start = tree_cpu_seconds(browser.process.pid), time.monotonic()
            browser.pump(args.seconds)
            return (tree_cpu_seconds(browser.process.pid) - before) / (time.monotonic() - start)
        finally:
            browser.close()
            server.close()
    blank, title = cpu(None), cpu("")
    rows.append((f"browser CPU over {args.seconds:.0f} s, all its processes: empty page / title waiting",
                 f"{blank * 100:.1f} % / {title * 100:.1f} % of a core"))

    width = max(len(r[0]) for r in rows)
    for label, value in rows:
        print(f"{label.ljust(width)}  {value}")


if __name__ == "__main__":
    main()
