#!/usr/bin/python3
"""The page in every hand, in headless Chromium: a whole game by touch at phone sizes, a gamepad, installed and
offline, the browser's own chords, "Play again", and the canvas showing what the desktop window shows at its size.

usage: page_test.py --web BUILD/web --lander BUILD/lander --data tests/data --logo data/LOGO.DIZ [-k NAME] [--keep DIR]
"""

import base64
import hashlib
import io
import json
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cases import run_cases, wait_until  # noqa: E402
from browser import Browser, PageServer  # noqa: E402
from web_test import WebTest, suite_main, check, pixels, same_pictures, shot_names, Failure  # noqa: E402


def rect_overlap(a, b):
    return a["left"] < b["right"] and b["left"] < a["right"] and a["top"] < b["bottom"] and b["top"] < a["bottom"]


class Touch:
    """Fingers on the page's touch screen, by the DevTools protocol's touch events: each finger a point that
    stays down until it is lifted, so several can be held at once."""

    def __init__(self, browser):
        self.browser = browser
        self.down = {}  # id -> (x, y)
        self.next_id = 1

    def centre(self, selector):
        box = self.browser.evaluate(f"(r => [r.left + r.width / 2, r.top + r.height / 2])"
                                    f"(document.querySelector({json.dumps(selector)}).getBoundingClientRect())")
        check(box is not None, f"no {selector} on the page")
        return box

    def _send(self, kind):
        points = [{"x": x, "y": y, "id": i} for i, (x, y) in self.down.items()]
        self.browser.send("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def press(self, selector):
        x, y = self.centre(selector)
        finger = self.next_id
        self.next_id += 1
        self.down[finger] = (x, y)
        self._send("touchStart")
        return finger

    def lift(self, finger):
        x, y = self.down.pop(finger)
        # A touchEnd lifts the points it names; the fingers still down stay.
        self.browser.send("Input.dispatchTouchEvent", {"type": "touchEnd",
                                                       "touchPoints": [{"x": x, "y": y, "id": finger}]})

    def tap(self, selector):
        self.lift(self.press(selector))


class PageTest(WebTest):
    def open_touch(self, site, viewport, query=""):
        downloads = tempfile.mkdtemp(prefix="downloads-", dir=self.scratch)
        server = PageServer(site)
        browser = Browser()
        browser.open_page(downloads)
        browser.send("Emulation.setDeviceMetricsOverride", {"width": viewport[0], "height": viewport[1],
                                                            "deviceScaleFactor": 1, "mobile": True})
        browser.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        browser.navigate(server.url("index.html" + query))
        return server, browser, downloads

    @staticmethod
    def layout_is_sound(browser, where):
        """The buttons beside or below the picture, never over it, and nothing to scroll."""
        # The picture is fitted again after the layout changes (a ResizeObserver's turn, after the browser's
        # layout): judged once it has been, on a busy machine a moment after the change that called for it.
        browser.wait_for("""(() => { const r = document.getElementById('screen').getBoundingClientRect();
                                     return r.width > 0 && Math.abs(r.width * 3 - r.height * 4) < 4; })()""", 60)
        found = browser.evaluate("""(() => {
            const box = e => { const r = e.getBoundingClientRect();
                               return {left: r.left, top: r.top, right: r.right, bottom: r.bottom}; };
            const page = document.scrollingElement;
            return {canvas: box(document.getElementById('screen')),
                    buttons: [...document.querySelectorAll('button[data-pc-key]')].map(
                        b => Object.assign(box(b), {name: b.dataset.pcKey})),
                    scroll: [page.scrollWidth, page.scrollHeight, innerWidth, innerHeight]};
        })()""")
        canvas = found["canvas"]
        names = sorted(b["name"] for b in found["buttons"])
        check(names == ["Enter", "Esc", "Left", "Right", "Up"], f"{where}: the touch buttons are {names}")
        for button in found["buttons"]:
            check(button["right"] > button["left"] and button["bottom"] > button["top"],
                  f"{where}: the {button['name']} button is not shown")
            check(not rect_overlap(button, canvas), f"{where}: the {button['name']} button lies over the picture")
            check(button["left"] >= 0 and button["top"] >= 0 and button["right"] <= found["scroll"][2]
                  and button["bottom"] <= found["scroll"][3], f"{where}: the {button['name']} button is off the page")
        width, height, inner_w, inner_h = found["scroll"]
        check(width <= inner_w and height <= inner_h, f"{where}: the page scrolls ({width}x{height} in "
                                                      f"{inner_w}x{inner_h})")
        shown = (canvas["right"] - canvas["left"], canvas["bottom"] - canvas["top"])
        check(abs(shown[0] * 3 - shown[1] * 4) < 4, f"{where}: the picture is shown at {shown}, not 4:3")
        return shown

    def whole_game_by_touch(self, viewport):
        server, browser, downloads = self.open_touch(self.site(), viewport)
        touch = Touch(browser)
        try:
            shots = 0

            def shows():
                return browser.evaluate("landerPage.shows")

            def at_any_key(shows_before=-1):
                browser.wait_for("landerPage.waitingFor === 'key' && !landerPage.editing && "
                                 f"landerPage.shows > {shows_before}", 60)

            def at_line():
                browser.wait_for("landerPage.waitingFor === 'key' && landerPage.editing", 60)
                check(browser.evaluate("document.activeElement && document.activeElement.id") == "line",
                      "the text field does not have the focus while the game reads a line")
                self.layout_is_sound(browser, f"{viewport} with the text field")

            def shot(still=True):
                # The Screenshot button: the picture taken at the game's next ask, and, on a screen that
                # stands still, what the canvas shows.
                nonlocal shots
                shots += 1
                touch.tap("#screenshot")
                self.wait_downloads(browser, shots)
                if not still:
                    return
                shown = browser.evaluate("document.getElementById('screen').toDataURL('image/png')")
                canvas = pixels(io.BytesIO(base64.b64decode(shown.split(",", 1)[1])))
                name = f"lander-{shots:04d}.png"
                check(pixels(os.path.join(downloads, name)) == canvas, f"{name} is not what the canvas shows")

            def typed(text):
                # The device's keyboard: whole characters into the focused field.
                before = shows()
                browser.send("Input.insertText", {"text": text})
                browser.wait_for(f"landerPage.shows > {before} && landerPage.waitingFor === 'key'", 30)

            def enter():
                before = shows()
                browser.key("Enter", "Enter", "\r", key_code=13)
                browser.wait_for(f"landerPage.shows > {before}", 30)

            at_any_key()
            check(browser.evaluate("document.documentElement.classList.contains('touch')"),
                  "a touch screen shows no touch controls")
            self.layout_is_sound(browser, f"{viewport} at the title")
            shot()                                                   # the title
            touch.tap("#screen")                                     # any key: the menu asks
            at_line()
            typed("x")
            # The device's Backspace deletes the field's held character.
            before = shows()
            browser.evaluate("(f => { f.setSelectionRange(f.value.length, f.value.length);"
                             " document.execCommand('delete'); })(document.getElementById('line'))")
            browser.wait_for(f"landerPage.shows > {before}", 30)
            typed("y")
            shot()                                                   # y typed
            enter()
            at_any_key()
            touch.tap("#screen")                                     # the story: any key starts the game
            browser.wait_for(f"landerPage.shows > {shows() + 20}", 30)
            up = touch.press("button[data-pc-key=Up]")               # thrust held: it repeats ...
            browser.wait_for(f"landerPage.shows > {shows() + 45}", 30)
            for side in ("Left", "Right", "Left"):                   # ... while steering
                browser.wait_for(f"landerPage.shows > {shows() + 5}", 30)
                touch.tap(f"button[data-pc-key={side}]")
            browser.wait_for(f"landerPage.shows > {shows() + 5}", 30)
            touch.lift(up)
            shot(still=False)                                        # in flight
            touch.tap("button[data-pc-key=Esc]")                     # back to the menu
            at_line()
            typed("y")
            enter()
            at_any_key()
            touch.tap("#screen")                                     # a new game, left to fall
            # Every crash and GAME OVER waits for any key: a tap each, until the name is asked for.
            while True:
                browser.wait_for("landerPage.waitingFor === 'key'", 120)
                if browser.evaluate("landerPage.editing"):
                    break
                touch.tap("#screen")
                browser.wait_for("landerPage.waitingFor !== 'key' || landerPage.editing", 30)
            at_line()
            shot()                                                   # the name asked for
            for letter in "Tap":
                typed(letter)
            enter()
            at_any_key()
            shot()                                                   # the score table
            touch.tap("#screen")
            at_line()
            typed("n")
            browser.key("Enter", "Enter", "\r", key_code=13)
            status = browser.evaluate("landerPage.whenEnded", timeout=60)
            check(status == 0, f"the page's program ended with {status}")

            touch.tap("#save-replay")
            got = self.wait_downloads(browser, shots + 1)
            check("lander.replay" in got, f"Save replay downloaded {got}")
            record = os.path.join(downloads, "lander.replay")
            text = open(record, encoding="ascii").read()
            for event in ('key " "', 'key "x"', "key Backspace", 'key "y"', "key Enter", "key Up", "key Left",
                          "key Right", "key Esc", 'key "T"', 'key "a"', 'key "p"', 'key "n"'):
                check(event in text, f"the record has no {event}")
            # The held Up repeated as a held key does (until the steering took the repeat over).
            check(len(re.findall(r"key Up\n", text)) > 1, "the held Up button did not repeat")
            names = [f"lander-{n:04d}.png" for n in range(1, shots + 1)]
            check(shot_names(record) == names, f"the record's shots are {shot_names(record)}")
            same_pictures(downloads, self.desktop_replay(record), names)

            # A tap on the last picture plays again: a new run, at its title.
            shown_before = shows()
            touch.tap("#screen")
            browser.wait_for(f"landerPage.runs === 2 && landerPage.shows > {shown_before} && "
                             "landerPage.waitingFor === 'key'", 30)
            check(browser.evaluate("document.getElementById('play-again').hidden"), "Play again is still offered")
            self.clean(browser, server)
        finally:
            browser.close()
            server.close()

    def test_a_whole_game_by_touch_in_portrait(self):
        self.whole_game_by_touch((390, 844))

    def test_a_whole_game_by_touch_in_landscape(self):
        self.whole_game_by_touch((844, 390))

    def test_a_gamepad_steers_a_descent(self):
        # A stand-in for the browser's gamepads: one standard pad there before the page runs; the test sets
        # its buttons and stick, unplugs it and plugs in another while the page runs.
        stand_in = """
            window.standInPads = [];
            window.standInPad = index => ({index: index, id: 'stand-in', connected: true, mapping: 'standard',
                buttons: Array.from({length: 17}, () => ({pressed: false, value: 0})), axes: [0, 0, 0, 0]});
            standInPads.push(standInPad(0));
            Object.defineProperty(navigator, 'getGamepads', {configurable: true, value: () => standInPads.slice()});
        """
        downloads = tempfile.mkdtemp(prefix="downloads-", dir=self.scratch)
        server = PageServer(self.site())
        browser = Browser()
        try:
            browser.open_page(downloads)
            browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": stand_in})
            browser.navigate(server.url("index.html"))

            def shows():
                return browser.evaluate("landerPage.shows")

            def button(pad, number, pressed):
                browser.evaluate(f"standInPads.find(p => p.index === {pad}).buttons[{number}].pressed = {json.dumps(pressed)}")

            def read():
                # The page has read the gamepads since the last change: once a frame, a change shorter
                # than a frame may go unseen, as with a real gamepad.
                reads = browser.evaluate("landerPage.gamepadReads")
                browser.wait_for(f"landerPage.gamepadReads > {reads + 1}", 30)

            def push(pad, number):
                button(pad, number, True)
                read()
                button(pad, number, False)
                read()

            browser.wait_for("landerPage.waitingFor === 'key'", 30)
            push(0, 0)                                                # A at the title: the menu asks
            browser.wait_for("landerPage.editing && landerPage.waitingFor === 'key'", 30)
            # At a line the pad enters letters: Down is Z, Down again Y, A is Enter.
            for number in (13, 13, 0):
                push(0, number)
            browser.wait_for("!landerPage.editing && landerPage.waitingFor === 'key'", 30)
            # The first pad unplugged, another plugged in while the page runs.
            browser.evaluate("standInPads = [standInPad(1)]; window.dispatchEvent(new Event('gamepadconnected'))")
            push(1, 9)                                                # Start at the story: the descent
            browser.wait_for(f"landerPage.shows > {shows() + 10}", 30)
            button(1, 14, True)                                       # the d-pad's left held: it repeats
            read()
            browser.wait_for(f"landerPage.shows > {shows() + 50}", 30)
            button(1, 14, False)
            read()
            browser.evaluate("standInPads[0].axes[0] = 0.8")          # the stick pushed right ...
            read()
            browser.wait_for(f"landerPage.shows > {shows() + 5}", 30)
            browser.evaluate("standInPads[0].axes[0] = 0.1")          # ... and back in the dead zone
            read()
            browser.wait_for(f"landerPage.shows > {shows() + 5}", 30)
            push(1, 1)                                                # B: Esc, back to the menu
            browser.wait_for("landerPage.editing && landerPage.waitingFor === 'key'", 30)
            browser.key("n", "KeyN", "n", 0, 78)
            browser.key("Enter", "Enter", "\r", 0, 13)
            status = browser.evaluate("landerPage.whenEnded", timeout=60)
            check(status == 0, f"the page's program ended with {status}")
            browser.evaluate("document.getElementById('save-replay').click()")
            self.wait_downloads(browser, 1)
            record = os.path.join(downloads, "lander.replay")
            text = open(record, encoding="ascii").read()
            keys = re.findall(r"^\d+ key (.+)$", text, re.M)
            check(keys[:5] == ["Enter", '"Z"', "Backspace", '"Y"', "Enter"],
                  f"the record begins {keys[:5]}, not A's Enter and the pad's Y")
            check(keys.count("Left") > 3, f"the held d-pad gave {keys.count('Left')} Left, not a repeat")
            check(keys.count("Right") == 1, f"the stick pushed once gave {keys.count('Right')} Right")
            check("Esc" in keys, "B gave no Esc")
            self.desktop_replay(record)
            # Enter plays again: a new run at its title, with a record of its own.
            browser.key("Enter", "Enter", "\r", 0, 13)
            browser.wait_for("landerPage.runs === 2 && landerPage.waitingFor === 'key' && landerPage.status === null",
                             30)
            os.rename(record, record + ".first")
            browser.evaluate("document.getElementById('save-replay').click()")
            self.wait_downloads(browser, 2)
            again = open(record, encoding="ascii").read()
            check(re.findall(r"^\d+ key ", again, re.M) == [], f"the new run's record is not its own: {again!r}")
            self.clean(browser, server)
        finally:
            browser.close()
            server.close()

    def test_installable_and_offline(self):
        server, browser, _ = self.open(self.site())
        try:
            browser.wait_for("landerPage.waitingFor === 'key'", 30)
            browser.evaluate("landerPage.offline.then(() => navigator.serviceWorker.ready).then(() => true)")
            browser.wait_for("navigator.serviceWorker.controller !== null", 30)
            errors = browser.send("Page.getInstallabilityErrors")["installabilityErrors"]
            check(errors == [], f"Chromium's installability check says {errors}")
            manifest = browser.send("Page.getAppManifest")
            check(not manifest.get("errors"), f"the manifest has errors: {manifest.get('errors')}")
            icons = {icon["sizes"]: icon["src"] for icon in json.loads(manifest["data"])["icons"]}
            for size in (192, 512):
                with open(os.path.join(self.args.web, icons[f"{size}x{size}"]), "rb") as png:
                    (width, height), _ = pixels(png)
                check((width, height) == (size, size), f"the {size} icon is {width}x{height}")
            # The cache is the build's: named for the version written into the worker.
            version = re.search(r"kVersion = '([0-9a-f]{16})'",
                                open(os.path.join(self.args.web, "sw.js")).read()).group(1)
            names = browser.evaluate("caches.keys()")
            check(len(names) == 1 and names[0].endswith(" " + version), f"the caches are {names}")
            self.clean(browser, server)

            # Offline as a player is: the server gone, the page opened again, the game played.
            server.close()
            browser.navigate(server.url("index.html"))
            browser.wait_for("landerPage.firstPictureAt !== null && landerPage.waitingFor === 'key'", 60)
            shown = browser.evaluate("landerPage.shows")
            browser.key(" ", "Space", " ", 0, 32)
            browser.wait_for(f"landerPage.shows > {shown} && landerPage.editing", 60)
            # The page's files came from its cache: a file it does not keep is not to be had.
            fetched = browser.evaluate("fetch('not-kept.txt', {cache: 'no-store'}).then(r => 'answered ' + r.status,"
                                       " () => 'no answer')")
            check(fetched == "no answer", f"with the server gone, a file the page does not keep was {fetched}")
        finally:
            browser.close()
            server.close()

    def test_a_new_build_replaces_the_old_cleanly(self):
        site = self.site()
        server, browser, _ = self.open(site)
        try:
            browser.wait_for("navigator.serviceWorker.controller !== null", 30)
            old = browser.evaluate("caches.keys()")
            # The next build: another version in its worker. The open page keeps the files it started with.
            worker = os.path.join(site, "sw.js")
            text = open(worker).read()
            open(worker, "w").write(re.sub(r"kVersion = '[0-9a-f]{16}'", "kVersion = '0123456789abcdef'", text))
            browser.evaluate("navigator.serviceWorker.getRegistration().then(r => r.update()).then(() => true)")
            browser.wait_for("navigator.serviceWorker.getRegistration().then(r => !r.installing && !r.waiting)"
                             ".then(done => done && caches.keys().then(k => k.length === 2))", 30)
            names = browser.evaluate("caches.keys()")
            check(len(names) == 2 and old[0] in names, f"while the old page is open the caches are {names}")
            # The page closed and opened again: the new build's worker alone, its cache alone.
            page_target = next(t["targetId"] for t in browser.send("Target.getTargets", session=False)["targetInfos"]
                               if t["type"] == "page" and t["url"].startswith(server.url()))
            browser.send("Target.closeTarget", {"targetId": page_target}, session=False)
            browser.session = None
            browser.open_page(tempfile.mkdtemp(prefix="downloads-", dir=self.scratch))
            # The new worker takes over once no page uses the old one; a page opened before that would be the
            # old build's again (which is sound: the next opening is the new one's). The player's next visit
            # comes after it: the new worker active, none waiting.
            browser.send("ServiceWorker.enable")
            versions = {}

            def taken_over():
                for event in browser.events:
                    if event.get("method") == "ServiceWorker.workerVersionUpdated":
                        for version in event["params"]["versions"]:
                            versions[version["versionId"]] = version["status"]
                statuses = set(versions.values())
                return "activated" in statuses and not statuses & {"new", "installing", "installed", "activating"}

            wait_until("new worker active with none waiting", taken_over, 60, lambda: browser.pump(0.1),
                       lambda: f"the workers are {versions}")
            browser.navigate(server.url("index.html"))
            browser.wait_for("landerPage.waitingFor === 'key'", 30)
            browser.wait_for("caches.keys().then(k => k.length === 1 && k[0].endsWith(' 0123456789abcdef'))", 30)
        finally:
            browser.close()
            server.close()

    def test_the_browsers_chords_stay_the_browsers(self):
        server, browser, _ = self.open(self.site())
        try:
            browser.wait_for("landerPage.waitingFor === 'key'", 30)
            shown = browser.evaluate("landerPage.shows")
            chords = [("F5", "F5", ""), ("r", "KeyR", "ctrl"), ("R", "KeyR", "ctrl shift"), ("l", "KeyL", "ctrl"),
                      ("t", "KeyT", "ctrl"), ("w", "KeyW", "ctrl"), ("n", "KeyN", "ctrl"), ("Tab", "Tab", "ctrl"),
                      ("+", "Equal", "ctrl shift"), ("=", "Equal", "ctrl"), ("-", "Minus", "ctrl"),
                      ("0", "Digit0", "ctrl"), ("+", "NumpadAdd", "ctrl"), ("-", "NumpadSubtract", "ctrl"),
                      ("ArrowLeft", "ArrowLeft", "alt"), ("ArrowRight", "ArrowRight", "alt")]
            # A key of the game's, with and without Ctrl, as the cases the page keeps.
            kept = [("ArrowUp", "ArrowUp", ""), ("a", "KeyA", "ctrl"), ("ArrowLeft", "ArrowLeft", "")]
            prevented = browser.evaluate(f"""{json.dumps(chords + kept)}.map(([key, code, mods]) => {{
                const e = new KeyboardEvent('keydown', {{key, code, bubbles: true, cancelable: true,
                    ctrlKey: mods.includes('ctrl'), shiftKey: mods.includes('shift'), altKey: mods.includes('alt')}});
                document.body.dispatchEvent(e);
                return e.defaultPrevented;
            }})""")
            for (key, code, mods), cancelled in zip(chords, prevented):
                check(not cancelled, f"the page cancels {mods} {key} ({code})")
            for (key, code, mods), cancelled in zip(kept, prevented[len(chords):]):
                check(cancelled, f"the page leaves {mods} {key} ({code}) to the browser")
        finally:
            browser.close()
            server.close()

    def test_the_canvas_shows_the_desktop_windows_picture_at_its_size(self):
        # The title at sizes that are and are not whole multiples of 640x480: the canvas holds the picture put
        # up for its size, and a screenshot of the canvas's area is the player's picture at that size, which
        # the desktop window's scaler enlarged (platform/display/sharp_scale.h), seams blended.
        for viewport, texture in (((1000, 790), [1000, 750]), ((800, 600), [753, 565]), ((1280, 1000), [640, 480])):
            server, browser, downloads = self.open(self.site(), viewport=viewport)
            try:
                browser.wait_for("landerPage.waitingFor === 'key'", 30)
                size = browser.evaluate("(c => [c.width, c.height])(document.getElementById('screen'))")
                check(size == texture, f"{viewport}: the canvas holds {size}, not {texture}")
                browser.evaluate("document.getElementById('screenshot').click()")
                self.wait_downloads(browser, 1)
                box = browser.evaluate("(r => [r.left, r.top, r.width, r.height])"
                                       "(document.getElementById('screen').getBoundingClientRect())")
                shot = browser.send("Page.captureScreenshot", {"format": "png", "clip": {
                    "x": box[0], "y": box[1], "width": box[2], "height": box[3], "scale": 1}})
                seen = pixels(io.BytesIO(base64.b64decode(shot["data"])))
                player = pixels(os.path.join(downloads, "lander-0001.png"))
                check(seen[0] == player[0], f"{viewport}: the canvas's area is {seen[0]}, the picture {player[0]}")
                if seen[1] != player[1]:
                    differing = sum(1 for i in range(0, len(seen[1]), 3) if seen[1][i:i + 3] != player[1][i:i + 3])
                    raise Failure(f"{viewport}: {differing} pixels of the canvas's area differ from the picture")
            finally:
                browser.close()
                server.close()

    # The page in a finger's hand, beyond a whole game: sizes, two hands on the buttons, Enter after the end.

    @staticmethod
    def boxes(browser, selector):
        return browser.evaluate(f"""[...document.querySelectorAll({json.dumps(selector)})]
            .filter(e => e.getClientRects().length)
            .map(e => {{ const r = e.getBoundingClientRect();
                         return {{id: e.id || e.dataset.pcKey || e.textContent, left: r.left, top: r.top,
                                  right: r.right, bottom: r.bottom, width: r.width, height: r.height}}; }})""")

    def saved_record(self, browser, downloads, count):
        """The record so far (Save replay), as the `count`th download."""
        browser.click("save-replay")
        self.wait_downloads(browser, count)
        path = os.path.join(downloads, "lander.replay")
        text = open(path, encoding="ascii").read()
        os.rename(path, path + f".{count}")
        return re.findall(r"^\d+ key (.+)$", text, re.M)

    def test_the_bar_the_buttons_and_the_settings_fit_a_phone(self):
        for viewport in ((390, 844), (844, 390)):
            where = f"{viewport[0]}x{viewport[1]}"
            server, browser, downloads = self.open_touch(self.site(), viewport)
            touch = Touch(browser)
            try:
                self.at_prompt(browser, 0)
                for box in self.boxes(browser, "#bar button"):
                    check(box["height"] >= 44 and box["width"] >= 44,
                          f"{where}: the bar's {box['id']} is {box['width']:.0f}x{box['height']:.0f} px")
                steer = {b["id"]: b for b in self.boxes(browser, "#steer button")}
                if viewport[0] > viewport[1]:
                    left, right = steer["Left"], steer["Right"]
                    check(abs(left["top"] - right["top"]) < 1 and left["right"] <= right["left"],
                          f"{where}: Left at {left} and Right at {right} are not side by side")
                # The settings: inside the screen, a close button, a bell box a finger can hit.
                touch.tap("#settings")
                browser.wait_for("!document.getElementById('settings-panel').hidden", 30)
                panel = self.boxes(browser, "#settings-panel")[0]
                check(panel["left"] >= 0 and panel["top"] >= 0 and panel["right"] <= viewport[0]
                      and panel["bottom"] <= viewport[1], f"{where}: the settings panel lies at {panel}")
                sizes = {b["id"]: (b["width"], b["height"])
                         for b in self.boxes(browser, "#settings-panel button, #settings-mute, #settings-mute-label")}
                for name in ("settings-save", "settings-close", "settings-mute-label"):
                    check(min(sizes.get(name, (0, 0))) >= 44 or name == "settings-mute-label" and
                          sizes[name][1] >= 44, f"{where}: the panel's {name} is {sizes.get(name)}")
                check(min(sizes["settings-mute"]) >= 24, f"{where}: the bell's box is {sizes['settings-mute']}")
                # While it is open the game takes no keys: not the on-screen ones, not the keyboard's.
                touch.tap("button[data-pc-key=Enter]")
                touch.tap("button[data-pc-key=Up]")
                browser.key("q", "KeyQ", "q", 0, 81)
                touch.tap("#settings-close")
                browser.wait_for("document.getElementById('settings-panel').hidden", 30)
                self.press_at_prompt(browser, " ", "Space", " ", 0, 32)      # the menu asks
                keys = self.saved_record(browser, downloads, 1)
                check(keys == ['" "'], f"{where}: with the settings open the game took {keys}")
                # The text field says what it is for, though it holds the one character that catches Backspace.
                hint = self.boxes(browser, "#line-hint")
                field = self.boxes(browser, "#line")
                check(hint and field and field[0]["left"] <= hint[0]["left"] < field[0]["right"]
                      and field[0]["top"] <= hint[0]["top"] and hint[0]["bottom"] <= field[0]["bottom"],
                      f"{where}: the text field {field} shows no hint {hint}")
                check(browser.evaluate("document.getElementById('line-hint').textContent") == "Type here",
                      f"{where}: the field's hint is not 'Type here'")
                check(min(field[0]["width"], field[0]["height"]) >= 44, f"{where}: the text field is {field[0]}")
                self.layout_is_sound(browser, f"{where} with the text field")
                self.clean(browser, server)
            finally:
                browser.close()
                server.close()

    def test_a_held_steer_goes_on_after_a_thrust_tap_and_enter_plays_again(self):
        server, browser, downloads = self.open_touch(self.site(), (390, 844))
        touch = Touch(browser)
        try:
            self.at_prompt(browser, 0)
            touch.tap("#screen")                                     # the menu asks
            browser.wait_for("landerPage.waitingFor === 'key' && landerPage.editing", 30)
            before = self.shows(browser)
            browser.send("Input.insertText", {"text": "y"})
            self.at_prompt(browser, before)
            self.press_at_prompt(browser, "Enter", "Enter", "\r", 0, 13)
            touch.tap("#screen")                                     # the story: the descent
            self.frames(browser, 5)
            left = touch.press("button[data-pc-key=Left]")           # one hand steers and stays ...
            self.frames(browser, 5)
            touch.tap("button[data-pc-key=Up]")                      # ... the other thrusts once
            # Well past the repeat's delay: a second at the flight's 60 frames a second.
            self.frames(browser, 60)
            touch.lift(left)
            touch.tap("button[data-pc-key=Esc]")
            browser.wait_for("landerPage.waitingFor === 'key' && landerPage.editing", 60)
            keys = self.saved_record(browser, downloads, 1)
            up = max(i for i, k in enumerate(keys) if k == "Up")
            after = keys[up + 1:keys.index("Esc", up)]
            check(after.count("Left") >= 3 and set(after) == {"Left"},
                  f"after the thrust tap the held Left gave {after}, not its repeats ({keys})")
            # The program ended, the on-screen Enter plays again.
            before = self.shows(browser)
            browser.send("Input.insertText", {"text": "n"})
            self.at_prompt(browser, before)
            browser.key("Enter", "Enter", "\r", key_code=13)
            check(browser.evaluate("landerPage.whenEnded", timeout=60) == 0, "the program did not end with 0")
            touch.tap("button[data-pc-key=Enter]")
            browser.wait_for("landerPage.runs === 2 && landerPage.waitingFor === 'key' && landerPage.status === null",
                             30)
            check(browser.evaluate("document.getElementById('play-again').hidden"), "Play again is still offered")
            self.clean(browser, server)
        finally:
            browser.close()
            server.close()

    def test_in_fullscreen_every_key_is_the_games(self):
        chords = [("F5", "F5", ""), ("F11", "F11", ""), ("F12", "F12", ""), ("r", "KeyR", "ctrl"),
                  ("n", "KeyN", "ctrl"), ("l", "KeyL", "ctrl"), ("t", "KeyT", "ctrl"), ("w", "KeyW", "ctrl")]
        taken = f"""{json.dumps(chords)}.map(([key, code, mods]) => {{
            const e = new KeyboardEvent('keydown', {{key, code, bubbles: true, cancelable: true,
                ctrlKey: mods.includes('ctrl')}});
            document.body.dispatchEvent(e);
            return e.defaultPrevented;
        }})"""
        server, browser, downloads = self.open(self.site())
        try:
            self.at_prompt(browser, 0)
            check(not any(browser.evaluate(taken)), "out of fullscreen the page takes the browser's keys")
            browser.click("fullscreen")
            browser.wait_for("!!document.fullscreenElement && landerPage.keysLocked", 30)
            prevented = browser.evaluate(taken)
            check(all(prevented), f"in fullscreen the page leaves {prevented} alone")
            # Real keys: Ctrl+R and Ctrl+N at the line editor, F12, reach the game and its record.
            self.press_at_prompt(browser, " ", "Space", " ", 0, 32)
            self.press_at_prompt(browser, "a", "KeyA", "a", 0, 65)
            for key, code, key_code in (("r", "KeyR", 82), ("n", "KeyN", 78)):
                browser.key(key, code, "", 2, key_code)
            browser.key("F12", "F12", "", 0, 123)
            self.press_at_prompt(browser, "b", "KeyB", "b", 0, 66)
            browser.evaluate("document.exitFullscreen().then(() => true)")
            browser.wait_for("!document.fullscreenElement && !landerPage.keysLocked", 30)
            check(not any(browser.evaluate(taken)), "after fullscreen the page still takes the browser's keys")
            keys = self.saved_record(browser, downloads, 1)
            # The chords above first: F5 the title's any key, the rest at the menu's line.
            check(keys == ["F5", "F11", "F12", "Ctrl+R", "Ctrl+N", "Ctrl+L", "Ctrl+T", "Ctrl+W", '" "', '"a"',
                           "Ctrl+R", "Ctrl+N", "F12", '"b"'], f"the record's keys are {keys}")
            self.clean(browser, server)
        finally:
            browser.close()
            server.close()
        # A browser without Keyboard Lock: said once, the first time the page goes fullscreen.
        server, browser, _ = self.open(self.site(), before_page=(
            "Object.defineProperty(Navigator.prototype, 'keyboard', {configurable: true, get: () => undefined});"))
        try:
            self.at_prompt(browser, 0)
            for _ in range(2):
                browser.click("fullscreen")
                browser.wait_for("!!document.fullscreenElement", 30)
                browser.evaluate("document.exitFullscreen().then(() => true)")
                browser.wait_for("!document.fullscreenElement", 30)
            notes = browser.evaluate("[...document.querySelectorAll('#fullscreen-note')].map(e => e.textContent)")
            check(len(notes) == 1 and "F12" in notes[0] and "Ctrl+R" in notes[0], f"the page said {notes}")
            check(browser.evaluate("landerPage.keysLocked") is False, "the keys are locked without Keyboard Lock")
            self.clean(browser, server)
        finally:
            browser.close()
            server.close()

    def test_a_replay_from_elsewhere_waits_for_the_player_and_so_do_its_pictures(self):
        replay = os.path.join(self.args.data, "session.replay")
        names = shot_names(replay)
        address = "data:text/plain;base64," + base64.b64encode(open(replay, "rb").read()).decode()
        server, browser, downloads = self.open(self.site(), "?replay=" + address.replace("+", "%2B"))
        try:
            # Asked, with the page's runtime loaded: nothing plays, nothing is taken, until the player says.
            browser.wait_for("!!document.getElementById('ask-play') && typeof createLander === 'function'", 30)
            said = browser.evaluate("document.getElementById('ask-text').textContent")
            check("data:" in said, f"the question does not say where the replay is from: {said!r}")
            check(browser.evaluate("landerPage.shows") == 0, "the replay began before the player agreed")
            browser.click("ask-play")
            check(browser.evaluate("landerPage.whenEnded", timeout=300) == 0, "the replay did not end with 0")
            count = len(names)
            browser.wait_for(f"document.getElementById('save-pictures').textContent === 'Save {count} pictures'", 60)
            check(self.new_downloads(browser) == [], f"the page downloaded {self.new_downloads(browser)} by itself")
            browser.click("save-pictures")
            got = self.wait_downloads(browser, count)
            check(sorted(got) == sorted(names), f"the button saved {sorted(got)}, the replay names {sorted(names)}")
            same_pictures(downloads, self.desktop_replay(replay), names)
            check(browser.evaluate("document.getElementById('save-pictures').hidden"), "the button stays")
            self.clean(browser, server)
        finally:
            browser.close()
            server.close()
        # Another site's replay, declined: never fetched, and the game plays without it.
        site = self.site([replay])
        server, browser, _ = self.open(site)
        try:
            elsewhere = f"http://localhost:{server.port}/session.replay"
            browser.navigate(server.url("index.html?replay=" + elsewhere))
            browser.wait_for("!!document.getElementById('ask-decline')", 30)
            said = browser.evaluate("document.getElementById('ask-text').textContent")
            check(f"http://localhost:{server.port}" in said, f"the question does not name the site: {said!r}")
            browser.click("ask-decline")
            self.at_prompt(browser, 0)
            self.press_at_prompt(browser, " ", "Space", " ", 0, 32)
            check(browser.evaluate("landerPage.editing"), "the declined page does not play the game")
            check("/session.replay" not in [path.split("?")[0] for path in server.requests],
                  f"the declined replay was fetched: {server.requests}")
        finally:
            browser.close()
            server.close()
        # The page's own site: at once, as ever.
        server, browser, downloads = self.open(self.site([replay]), "?replay=session.replay&timedemo=1")
        try:
            check(browser.evaluate("landerPage.whenEnded", timeout=300) == 0, "the page's own replay did not end")
            check(browser.evaluate("!document.getElementById('ask')"), "the page's own replay was asked about")
            self.wait_downloads(browser, len(names))
        finally:
            browser.close()
            server.close()

    def test_a_gamepad_that_cannot_be_read_is_skipped(self):
        # The stand-in's pads: one without buttons, one whose buttons cannot be read, one with an odd index, and
        # the good one plugged in later.
        stand_in = """
            window.goodPad = {index: 3, id: 'good', connected: true, mapping: 'standard',
                buttons: Array.from({length: 17}, () => ({pressed: false, value: 0})), axes: [0, 0, 0, 0]};
            window.standInPads = [
                {index: 0, id: 'no buttons', connected: true, axes: [0, 0]},
                {index: 1, id: 'throws', connected: true, axes: [0, 0], get buttons() { throw new Error('gone'); }},
                {index: 'x', id: 'odd index', connected: true, buttons: [], axes: []},
                {index: -5, id: 'odd index', connected: true, buttons: [], axes: []}];
            Object.defineProperty(navigator, 'getGamepads', {configurable: true, value: () => standInPads.slice()});
        """
        server, browser, downloads = self.open(self.site(), before_page=stand_in)
        try:
            self.at_prompt(browser, 0)
            reads = browser.evaluate("landerPage.gamepadReads")
            browser.wait_for(f"landerPage.gamepadReads > {reads + 5}", 30)
            browser.evaluate("standInPads.push(goodPad); window.dispatchEvent(new Event('gamepadconnected'))")

            def read():
                reads = browser.evaluate("landerPage.gamepadReads")
                browser.wait_for(f"landerPage.gamepadReads > {reads + 1}", 30)

            before = self.shows(browser)
            browser.evaluate("goodPad.buttons[0].pressed = true")
            read()
            browser.evaluate("goodPad.buttons[0].pressed = false")
            read()
            browser.wait_for(f"landerPage.shows > {before} && landerPage.editing && landerPage.waitingFor === 'key'", 30)
            keys = self.saved_record(browser, downloads, 1)
            check(keys == ["Enter"], f"the good pad's A gave {keys}")
            self.clean(browser, server)
        finally:
            browser.close()
            server.close()

    def test_sound_waits_for_a_tap_and_says_so_to_a_gamepad_player(self):
        stand_in = """
            window.pad = {index: 0, id: 'stand-in', connected: true, mapping: 'standard',
                buttons: Array.from({length: 17}, () => ({pressed: false, value: 0})), axes: [0, 0, 0, 0]};
            Object.defineProperty(navigator, 'getGamepads', {configurable: true, value: () => [pad]});
        """
        server, browser, _ = self.open(self.site(), before_page=stand_in)
        try:
            self.at_prompt(browser, 0)
            before = self.shows(browser)
            browser.evaluate("pad.buttons[0].pressed = true")          # A at the title: the menu asks
            browser.wait_for(f"landerPage.shows > {before} && landerPage.editing && landerPage.waitingFor === 'key'",
                             30)
            browser.evaluate("pad.buttons[0].pressed = false")
            check(browser.evaluate("landerPage.soundHintShown() && !landerPage.soundStarted()"),
                  "a gamepad player is not told that sound waits for a tap")
            check(browser.evaluate("document.getElementById('sound-hint').textContent") == "tap for sound",
                  "the hint is not 'tap for sound'")
            browser.click("screen")                                     # a tap anywhere
            browser.wait_for("landerPage.soundStarted() && !landerPage.soundHintShown()", 30)
            self.clean(browser, server)
        finally:
            browser.close()
            server.close()

    def test_a_half_copied_build_is_never_mixed(self):
        site = self.site()
        server, browser, _ = self.open(site)
        worker = os.path.join(site, "sw.js")
        build_a = open(worker).read()
        version_a = re.search(r"kVersion = '([0-9a-f]{16})'", build_a).group(1)
        # The next build: its page and its page.js each say so.
        files_b = {"index.html": open(os.path.join(site, "index.html")).read().replace(
                       "<title>", '<meta name="lander-build" content="next">\n<title>'),
                   "page.js": open(os.path.join(site, "page.js")).read() + "\nwindow.landerNextBuild = true;\n"}
        build_b = build_a.replace(version_a, "0123456789abcdef")
        for name, text in files_b.items():
            digest = hashlib.sha256(text.encode()).hexdigest()
            build_b = re.sub(rf"'{re.escape(name)}': '[0-9a-f]{{64}}'", f"'{name}': '{digest}'", build_b)
        built = "[!!document.querySelector('meta[name=lander-build]'), window.landerNextBuild === true]"

        def reload():
            browser.navigate(server.url("index.html"))
            self.at_prompt(browser, 0)
            return browser.evaluate(built)

        def settled():
            # The browser's look for a new worker is over, whatever it found.
            browser.wait_for("navigator.serviceWorker.getRegistration().then(r => !r.installing && !r.waiting)", 60)
            return browser.evaluate("caches.keys()")

        try:
            browser.wait_for("navigator.serviceWorker.controller !== null", 30)
            # Half copied: the next build's worker, the old page.js and page.
            open(worker, "w").write(build_b)
            browser.evaluate("navigator.serviceWorker.getRegistration().then(r => {"
                             " window.installsTried = 0; r.addEventListener('updatefound', () => ++installsTried);"
                             " return r.update(); }).then(() => true, () => true)")
            browser.wait_for("window.installsTried > 0", 60)
            names = settled()
            check(len(names) == 1 and names[0].endswith(" " + version_a), f"a half copy was cached: {names}")
            check(reload() == [False, False], "the page mixed the builds while the copy was half done")
            # The copy done: the first reload runs one build whole, the second the new one.
            for name, text in files_b.items():
                open(os.path.join(site, name), "w").write(text)
            first = reload()
            check(first in ([False, False], [True, True]), f"the first reload mixed the builds: {first}")
            browser.wait_for("caches.keys().then(k => k.some(n => n.endsWith(' 0123456789abcdef')))", 60)
            settled()
            check(reload() == [True, True], "the second reload does not run the new build whole")
            self.clean(browser, server)
        finally:
            browser.close()
            server.close()


def main():
    # Only this file's cases: the page's other cases are web_test.py's.
    return suite_main(PageTest, "page", vars(PageTest))


if __name__ == "__main__":
    sys.exit(main())
