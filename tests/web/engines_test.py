#!/usr/bin/python3
"""The page in one of the three engines players use (Chromium, Firefox, WebKitGTK), each driven by its own protocol
(engines.py): replays give the desktop's pictures to the pixel, played in real time and as a timedemo, and every
picture of a burst reaches the downloads; the same keys at the title and the menu give the same record, which
replays on the desktop to what the canvas showed; the service worker keeps the build and the page plays with the
server gone. A check the engine cannot make is skipped with its reason.

usage: engines_test.py --engine chromium|firefox|webkit --web BUILD/web --lander BUILD/lander --data tests/data
                       --logo data/LOGO.DIZ [-k NAME] [--keep DIR]
"""

import base64
import hashlib
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cases import Skipped, check  # noqa: E402
from browser import PageServer  # noqa: E402
from engines import ENGINES, PAGE_WATCH  # noqa: E402
from web_test import WebTest, pixels, same_pictures, shot_names, suite_main  # noqa: E402
from PIL import Image  # noqa: E402


def pixels_of(image):
    return image.size, image.tobytes()

# The keys a player presses at the title, the menu and in a short flight, and what the record holds of them, in
# every engine alike: ("key", name) a key at a prompt with nothing left to do, ("shot",) the Screenshot button,
# ("start", name) the key that starts the flight, ("fly", name) a key in flight, a few frames after the last.
PLAYED = [("shot",), ("key", " "), ("key", "x"), ("key", "Backspace"), ("key", "y"), ("key", "Enter"), ("shot",),
          ("start", " "), ("fly", "ArrowUp"), ("fly", "ArrowLeft"), ("fly", "ArrowRight"), ("key", "Escape"),
          ("shot",), ("key", "n"), ("shot",)]
RECORDED = ['shot lander-0001.png', 'key " "', 'key "x"', 'key Backspace', 'key "y"', 'key Enter',
            'shot lander-0002.png', 'key " "', 'key Up', 'key Left', 'key Right', 'key Esc', 'shot lander-0003.png',
            'key "n"', 'shot lander-0004.png', 'key Enter', 'end']


class EngineTest(WebTest):
    """The cases, in the engine `args.engine` names."""

    def __init__(self, args, scratch):
        super().__init__(args, scratch)
        self.engine_class = ENGINES[args.engine]

    def skip_unless(self, check_name):
        why = self.engine_class.cannot.get(check_name)
        if why:
            raise Skipped(f"{check_name} in {self.args.engine}: {why}")

    def engine_site(self, extra_files=()):
        """The page's folder for this engine: for one whose driver shows no console, a page that notes its own."""
        folder = self.site(extra_files)
        if self.engine_class.watches_itself:
            index = os.path.join(folder, "index.html")
            text = open(index, encoding="utf-8").read()
            first = text.index("<script")
            watched = text[:first] + "<script>" + PAGE_WATCH + "</script>\n" + text[first:]
            with open(index, "w", encoding="utf-8") as out:
                out.write(watched)
            # The worker takes only its build's files: this copy's page is its build's now.
            worker = os.path.join(folder, "sw.js")
            script = open(worker, encoding="utf-8").read()
            digest = hashlib.sha256(watched.encode("utf-8")).hexdigest()
            script, found = re.subn(r"'index\.html': '[0-9a-f]{64}'", f"'index.html': '{digest}'", script)
            check(found == 1, "the worker names no hash of index.html")
            with open(worker, "w", encoding="utf-8") as out:
                out.write(script)
        return folder

    def start(self, site, query="", viewport=None, touch=False):
        server = PageServer(site)
        try:
            engine = self.engine_class(self.scratch, viewport)
        except Exception:
            server.close()
            raise
        try:
            if touch:
                engine.touch_screen()
            engine.navigate(server.url("index.html" + query))
        except Exception:
            engine.close()
            server.close()
            raise
        return server, engine

    @staticmethod
    def clean(engine, server):
        problems = engine.problems(server.url())
        check(not problems, f"{engine.name}: " + "; ".join(problems))

    # Keeps what the canvas shows as the game hands each picture of the player's to the page: the screen the
    # picture is of (a cursor's blink may change the canvas before the test looks).
    KEEP_CANVAS = """(() => {
        window.canvasAtShot = {};
        const hand = landerPage.downloadPicture;
        landerPage.downloadPicture = function (name) {
            const c = document.getElementById('screen');
            const copy = document.createElement('canvas');
            copy.width = c.width;
            copy.height = c.height;
            const context = copy.getContext('2d', {willReadFrequently: true});
            context.drawImage(c, 0, 0);
            const data = context.getImageData(0, 0, c.width, c.height).data;
            let text = '';
            for (let i = 0; i < data.length; i += 4) text += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
            canvasAtShot[name] = [c.width, c.height, btoa(text)];
            return hand.apply(this, arguments);
        };
    })()"""

    @staticmethod
    def canvas_at_shot(engine, name, scale):
        """The canvas's own pixels (as the page put them up, not as an engine encodes them) when the picture `name`
        was taken, as pixels() gives a PNG's, each repeated `scale` times across and down."""
        width, height, rgb = engine.evaluate(f"canvasAtShot[{name!r}]")
        image = Image.frombytes("RGB", (width, height), base64.b64decode(rgb))
        return pixels_of(image.resize((width * scale, height * scale), Image.NEAREST))

    @staticmethod
    def ended(engine, timeout):
        engine.wait_for("landerPage.status !== null", timeout)
        return engine.evaluate("landerPage.status")

    def replay_case(self, replay, query_tail, bells=True):
        names = shot_names(replay)
        desktop = self.desktop_replay(replay)
        name = os.path.basename(replay)
        server, engine = self.start(self.engine_site([replay]), f"?replay={name}{query_tail}")
        try:
            status = self.ended(engine, 600)
            check(status == 0, f"the page's program ended with {status}")
            got = engine.wait_downloads(len(names))
            check(sorted(got) == sorted(names), f"downloaded {sorted(got)}, the replay names {sorted(names)}")
            same_pictures(engine.folder, desktop, names)
            said = engine.evaluate("document.getElementById('status').textContent")
            check(said == "The program has ended.", f"the page says {said!r} at the end")
            if bells:
                check(engine.evaluate("landerPage.bells") > 0, "the game's bell never reached the page")
            if "timedemo" in query_tail:
                line = engine.evaluate("document.getElementById('output').textContent")
                check(re.fullmatch(r"\d+ flight frames in \d+\.\d{3} seconds: \d+\.\d frames per second", line),
                      f"the page shows {line!r}, not the timedemo line")
            self.clean(engine, server)
        finally:
            engine.close()
            server.close()

    def test_session_replay_in_real_time(self):
        self.replay_case(os.path.join(self.args.data, "session.replay"), "")

    def test_long_session_as_timedemo(self):
        self.replay_case(os.path.join(self.args.data, "long_session.replay"), "&timedemo=1")

    def test_every_picture_of_a_burst_reaches_the_downloads(self):
        # Pictures asked for at one ask, one after another, and more in a flight played as a timedemo: the
        # page hands them to the browser as fast as it makes them, and each must become a download of its own.
        replay = os.path.join(self.scratch, "burst.replay")
        with open(replay, "w") as out:
            out.write("lander-replay 1\n")
            out.write("".join(f"0 shot burst-{n:02d}.png\n" for n in range(1, 13)))
            out.write('0 key " "\n0 type "y"\n0 key Enter\n0 key " "\n')
            out.write("".join(f"2 shot flight-{n:02d}.png\n" for n in range(1, 9)))
            out.write("0 end\n")
        self.replay_case(replay, "&timedemo=1", bells=False)

    def test_downloads_close_together_all_arrive_from_a_busy_browser(self):
        # The browser's own process held while the page hands it eight pictures in a row, as a loaded machine
        # delays its decisions: each must become a download of its own once the browser goes on. The page asks
        # the test server for "go" until the browser is held, and for "handed" once it has handed them all.
        self.skip_unless("a held browser")
        site = self.engine_site()
        server, engine = self.start(site)
        try:
            engine.wait_for("landerPage.waitingFor === 'key' && landerPage.shows > 0", 60)
            engine.evaluate("""(() => {
                const burst = () => {
                    for (let n = 1; n <= 8; ++n) {
                        const rgba = new Uint8Array(64 * 48 * 4).fill(255);
                        for (let i = 0; i < rgba.length; i += 4) rgba[i] = n * 30;
                        landerPage.downloadPicture('burst-' + n + '.png', rgba, 64, 48);
                    }
                    const handed = () => landerPage.downloadsStarted >= 8 && landerPage.downloadsWaiting === 0
                        ? fetch('handed') : setTimeout(handed, 20);
                    handed();
                };
                const go = () => fetch('go').then(r => r.ok ? burst() : setTimeout(go, 20), () => setTimeout(go, 20));
                go();
            })()""")
            engine.hold()
            try:
                open(os.path.join(site, "go"), "w").close()
                deadline = time.monotonic() + 60
                while "/handed" not in server.requests:
                    check(time.monotonic() < deadline, "the page did not hand its pictures over in 60 s")
                    time.sleep(0.05)
            finally:
                engine.hold(False)
            names = [f"burst-{n}.png" for n in range(1, 9)]
            got = engine.wait_downloads(8)
            check(sorted(got) == sorted(names), f"downloaded {sorted(got)}")
            for n, name in enumerate(names, 1):
                size, rgb = pixels(os.path.join(engine.folder, name))
                check(size == (64, 48) and rgb == bytes([n * 30, 255, 255]) * (64 * 48), f"{name} is not its picture")
        finally:
            engine.close()
            server.close()

    def test_keys_at_the_title_and_menu_give_the_same_record_in_every_engine(self):
        # A window in which the 640x480 screens are shown at exactly twice their size, its full width, with room
        # to spare below (for a browser that lists its downloads in the window, a row each, as WebKitGTK's
        # MiniBrowser does).
        server, engine = self.start(self.engine_site(), viewport=(1280, 1800))
        try:
            shown = engine.evaluate("landerPage.shownSize()")
            check(shown == [1280, 960], f"the canvas is shown on {shown} pixels, not twice 640x480")
            shots = 0

            def shows():
                return engine.evaluate("landerPage.shows")

            def at_prompt(before):
                engine.wait_for(f"landerPage.waitingFor === 'key' && landerPage.shows > {before}", 60)

            engine.wait_for("landerPage.waitingFor === 'key' && landerPage.shows > 0", 60)
            engine.evaluate(self.KEEP_CANVAS)
            for step in PLAYED:
                before = shows()
                if step[0] == "shot":
                    # The Screenshot button: the picture taken at the game's next ask, which is what the
                    # canvas shows, at the size it is shown.
                    shots += 1
                    engine.click("screenshot")
                    engine.wait_downloads(shots)
                    name = f"lander-{shots:04d}.png"
                    (width, height), _ = pixels(os.path.join(engine.folder, name))
                    check((width, height) == (1280, 960), f"{name} is {width}x{height}: the canvas was shown at "
                                                          "another size")
                    check(pixels(os.path.join(engine.folder, name)) == self.canvas_at_shot(engine, name, 2),
                          f"{name} is not the picture the canvas shows")
                elif step[0] == "key":
                    engine.key(step[1])
                    at_prompt(before)
                elif step[0] == "start":
                    engine.key(step[1])
                    engine.wait_for(f"landerPage.shows >= {before + 30}", 60)
                else:
                    # In flight: a key a few frames after the last.
                    engine.wait_for(f"landerPage.shows >= {before + 5}", 60)
                    engine.key(step[1])
            engine.key("Enter")
            status = self.ended(engine, 60)
            check(status == 0, f"the page's program ended with {status}")
            engine.click("save-replay")
            got = engine.wait_downloads(shots + 1)
            check("lander.replay" in got, f"Save replay downloaded {got}")
            record = os.path.join(engine.folder, "lander.replay")
            text = open(record, encoding="ascii").read()
            events = re.findall(r"^\d+ (.+)$", text, re.M)
            check(events == RECORDED, f"the record holds {events}")
            names = [f"lander-{n:04d}.png" for n in range(1, shots + 1)]
            same_pictures(engine.folder, self.desktop_replay(record), names, scale=2)
            self.clean(engine, server)
        finally:
            engine.close()
            server.close()

    def test_the_service_worker_keeps_the_build_and_the_page_plays_offline(self):
        site = self.engine_site()
        server, engine = self.start(site)
        try:
            engine.wait_for("landerPage.waitingFor === 'key'", 60)
            registered = engine.evaluate("landerPage.offline.then(r => r ? r.scope : landerPage.offlineError)")
            check(registered == server.url(), f"the service worker's registration: {registered!r}")
            engine.wait_for("navigator.serviceWorker.controller !== null", 60)
            # The cache is the build's: named for the version written into the worker, holding every file.
            version = re.search(r"kVersion = '([0-9a-f]{16})'", open(os.path.join(site, "sw.js")).read()).group(1)
            names = engine.evaluate("caches.keys()")
            check(len(names) == 1 and names[0].endswith(" " + version), f"the caches are {names}")
            self.clean(engine, server)
            # The server gone: a reload plays from the cache, the title and a key at it bringing the menu.
            url = server.url("index.html")
            server.close()
            engine.navigate(url)
            engine.wait_for("window.landerPage && landerPage.waitingFor === 'key' && landerPage.shows > 0", 60)
            shown = engine.evaluate("landerPage.shows")
            engine.key(" ")
            engine.wait_for(f"landerPage.shows > {shown} && landerPage.editing", 60)
        finally:
            engine.close()
            server.close()

    def test_a_tap_on_the_picture_is_a_key(self):
        # A finger on the picture at the title: the page shows its touch controls, and the menu asks.
        self.skip_unless("touch")
        server, engine = self.start(self.engine_site(), touch=True)
        try:
            engine.wait_for("landerPage.waitingFor === 'key' && landerPage.shows > 0", 60)
            engine.tap("screen")
            engine.wait_for("landerPage.editing && landerPage.waitingFor === 'key'", 60)
            check(engine.evaluate("document.documentElement.classList.contains('touch')"),
                  "a touch showed no touch controls")
            self.clean(engine, server)
        finally:
            engine.close()
            server.close()


def main():
    return suite_main(EngineTest, lambda args: args.engine, vars(EngineTest), timed=True,
                      more_arguments=lambda parser: parser.add_argument("--engine", required=True,
                                                                        choices=sorted(ENGINES)))


if __name__ == "__main__":
    sys.exit(main())
