#!/usr/bin/python3
"""The browser version in a real browser: replays give the desktop's pictures, real keys give a record that replays to
what the canvas showed, and the page loads cleanly and asks for nothing outside its folder.

usage: web_test.py --web BUILD/web --lander BUILD/lander --data tests/data --logo data/LOGO.DIZ [-k NAME] [--keep DIR]
"""

import argparse
import base64
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cases import Failure, check, run_cases, wait_until  # noqa: E402
from browser import Browser, PageServer  # noqa: E402
from displays import FASTER_DISPLAY  # noqa: E402

# The Alt bit of Input.dispatchKeyEvent's modifiers.
ALT = 1


def pixels(source, scale=1):
    """The size and RGB bytes of a PNG (a path or a file object), each pixel repeated `scale` times across and down."""
    with Image.open(source) as image:
        image = image.convert("RGB")
        if scale != 1:
            image = image.resize((image.width * scale, image.height * scale), Image.NEAREST)
        return image.size, image.tobytes()


def same_pictures(page_dir, desktop_dir, names, scale=1):
    """Every picture the page downloaded decodes to the pixels of the desktop's picture of the same name
    (enlarged `scale` times, for pictures the player took of a canvas shown that much larger)."""
    for name in names:
        page_png, desktop_png = os.path.join(page_dir, name), os.path.join(desktop_dir, name)
        check(os.path.exists(page_png), f"the page gave no {name}")
        check(os.path.exists(desktop_png), f"the desktop gave no {name}")
        page_size, page_pixels = pixels(page_png)
        desktop_size, desktop_pixels = pixels(desktop_png, scale)
        check(page_size == desktop_size, f"{name}: {page_size} in the page, {desktop_size} on the desktop")
        if page_pixels != desktop_pixels:
            differing = sum(1 for i in range(0, len(page_pixels), 3)
                            if page_pixels[i:i + 3] != desktop_pixels[i:i + 3])
            raise Failure(f"{name}: {differing} pixels differ from the desktop's")


def shot_names(replay_path):
    names = []
    for line in open(replay_path, encoding="ascii"):
        match = re.match(r"\s*\d+\s+shot\s+(\S+)", line)
        if match:
            names.append(os.path.basename(match.group(1)))
    return names


class WebTest:
    def __init__(self, args, scratch):
        self.args = args
        self.scratch = scratch

    # The page's folder with the files a case adds beside them (replays), served by the test itself.
    def site(self, extra_files=()):
        folder = tempfile.mkdtemp(prefix="site-", dir=self.scratch)
        for name in os.listdir(self.args.web):
            shutil.copy(os.path.join(self.args.web, name), folder)
        for path in extra_files:
            shutil.copy(path, folder)
        return folder

    def desktop_replay(self, replay_path):
        """`lander --headless --replay` of the file, in a folder with the same LOGO.DIZ; returns that folder."""
        folder = tempfile.mkdtemp(prefix="desktop-", dir=self.scratch)
        shutil.copy(self.args.logo, os.path.join(folder, "LOGO.DIZ"))
        run = subprocess.run([os.path.abspath(self.args.lander), "--headless", "--replay", os.path.abspath(replay_path)], cwd=folder,
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        check(run.returncode == 0, f"the desktop replay ended with {run.returncode}: {run.stderr}")
        return folder

    def open(self, site, query="", viewport=None, scale=1, endless=None, before_page=None):
        downloads = tempfile.mkdtemp(prefix="downloads-", dir=self.scratch)
        server = PageServer(site, endless)
        browser = Browser()
        browser.open_page(downloads)
        if before_page:
            # Runs in the page before any of its own scripts.
            browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": before_page})
        if viewport:
            browser.send("Emulation.setDeviceMetricsOverride", {"width": viewport[0], "height": viewport[1],
                                                                "deviceScaleFactor": scale, "mobile": False})
        browser.navigate(server.url("index.html" + query))
        return server, browser, downloads

    @staticmethod
    def wait_downloads(browser, count, timeout=60):
        """Returns the names of the first `count` downloads once each has completed."""
        names = {}
        done = set()
        seen = 0

        def completed():
            nonlocal seen
            for event in browser.events[seen:]:
                params = event.get("params", {})
                if event.get("method") == "Browser.downloadWillBegin":
                    names[params["guid"]] = params["suggestedFilename"]
                elif event.get("method") == "Browser.downloadProgress" and params.get("state") == "completed":
                    done.add(params["guid"])
                elif event.get("method") == "Browser.downloadProgress" and params.get("state") == "canceled":
                    raise Failure(f"a download was canceled: {names.get(params['guid'])}")
            seen = len(browser.events)
            return len(done) >= count

        wait_until(f"{count} completed downloads", completed, timeout, lambda: browser.pump(0.1),
                   lambda: f"{len(done)} completed: {sorted(names[g] for g in done if g in names)}")
        return [names[g] for g in names if g in done]

    @staticmethod
    def clean(browser, server):
        """No console error or warning, no exception, no request outside the page's folder."""
        problems = []
        for event in browser.events:
            method, params = event.get("method"), event.get("params", {})
            if method == "Runtime.exceptionThrown":
                problems.append("exception: " + params["exceptionDetails"].get("text", ""))
            elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "warning", "assert"):
                problems.append("console: " + " ".join(str(a.get("value", "")) for a in params.get("args", [])))
            elif method == "Log.entryAdded" and params["entry"].get("level") in ("error", "warning"):
                problems.append("log: " + params["entry"].get("text", ""))
            elif method == "Network.requestWillBeSent":
                url = params["request"]["url"]
                if not (url.startswith(server.url()) or url.startswith("blob:") or url.startswith("data:")):
                    problems.append("request outside the page's folder: " + url)
        check(not problems, "; ".join(problems))

    def desktop_refusal(self, replay_path):
        """What `lander --headless --replay` says of a replay it refuses, after the file's name."""
        run = subprocess.run([os.path.abspath(self.args.lander), "--headless", "--replay", replay_path],
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        check(run.returncode == 2, f"the desktop took {replay_path} ({run.returncode}): {run.stderr}")
        return run.stderr.strip()[len(replay_path):]

    @staticmethod
    def shows(browser):
        """How many pictures the page has shown."""
        return browser.evaluate("landerPage.shows")

    @staticmethod
    def at_prompt(browser, shows_before):
        """Waits until the game has shown more than `shows_before` pictures and waits for a key with nothing left
        to do."""
        browser.wait_for(f"landerPage.waitingFor === 'key' && landerPage.shows > {shows_before}", 30)

    def frames(self, browser, count):
        """Waits until the flight has shown `count` more frames."""
        browser.wait_for(f"landerPage.shows >= {self.shows(browser) + count}", 30)

    @staticmethod
    def bind_keys(browser, lines):
        """The player's keys typed into the Settings panel and saved: what the panel says of them."""
        browser.evaluate("document.getElementById('settings').click()")
        browser.evaluate(f"document.getElementById('settings-keys').value = '{lines}'")
        browser.evaluate("document.getElementById('settings-save').click()")
        return browser.evaluate("document.getElementById('settings-said').textContent")

    def press_at_prompt(self, browser, *key):
        """A key at a prompt, and the game done with it (the echo shown, or the next screen told)."""
        before = self.shows(browser)
        browser.key(*key)
        self.at_prompt(browser, before)

    @staticmethod
    def new_downloads(browser):
        return [e["params"]["suggestedFilename"] for e in browser.events
                if e.get("method") == "Browser.downloadWillBegin"]

    def replay_case(self, replay_name, query_tail):
        replay = os.path.join(self.args.data, replay_name)
        names = shot_names(replay)
        desktop = self.desktop_replay(replay)
        server, browser, downloads = self.open(self.site([replay]), f"?replay={replay_name}{query_tail}")
        try:
            status = browser.evaluate("landerPage.whenEnded", timeout=300)
            check(status == 0, f"the page's program ended with {status}")
            got = self.wait_downloads(browser, len(names))
            check(sorted(got) == sorted(names), f"downloaded {sorted(got)}, the replay names {sorted(names)}")
            same_pictures(downloads, desktop, names)
            said = browser.evaluate("document.getElementById('status').textContent")
            check(said == "The program has ended.", f"the page says {said!r} at the end")
            # The bells of the landings and crashes reach the page.
            check(browser.evaluate("landerPage.bells") > 0, "the game's bell never reached the page")
            if "timedemo" in query_tail:
                line = browser.evaluate("document.getElementById('output').textContent")
                check(re.fullmatch(r"\d+ flight frames in \d+\.\d{3} seconds: \d+\.\d frames per second", line),
                      f"the page shows {line!r}, not the timedemo line")
            self.clean(browser, server)
        finally:
            browser.close()
            server.close()

    def test_session_replay_in_real_time(self):
        self.replay_case("session.replay", "")

    def test_long_session_as_timedemo(self):
        self.replay_case("long_session.replay", "&timedemo=1")

    def test_real_keys_give_a_record_that_replays_to_the_canvas(self):
        # A window where the 640x480 screens are shown at exactly twice their size.
        server, browser, downloads = self.open(self.site(), viewport=(1280, 1000))
        try:
            shots = 0

            def shot():
                # The player's picture: taken at the game's next ask, downloaded, and what the canvas shows
                # at the size it is shown.
                nonlocal shots
                shots += 1
                browser.key("PrintScreen", "PrintScreen", key_code=44)
                self.wait_downloads(browser, shots)
                shown = browser.evaluate("document.getElementById('screen').toDataURL('image/png')")
                canvas = pixels(io.BytesIO(base64.b64decode(shown.split(",", 1)[1])), 2)
                name = f"lander-{shots:04d}.png"
                check(pixels(os.path.join(downloads, name)) == canvas,
                      f"{name} is not the picture the canvas shows")

            self.at_prompt(browser, 0)
            shot()                                                     # the title
            self.press_at_prompt(browser, " ", "Space", " ", 0, 32)    # the menu asks
            self.press_at_prompt(browser, "y", "KeyY", "y", 0, 89)
            self.press_at_prompt(browser, "Enter", "Enter", "\r", 0, 13)
            shot()                                                     # the story, told
            browser.key(" ", "Space", " ", key_code=32)
            self.frames(browser, 30)
            for key, key_code in (("ArrowUp", 38), ("ArrowLeft", 37), ("ArrowLeft", 37), ("ArrowRight", 39)):
                browser.key(key, key, key_code=key_code)
                self.frames(browser, 5)
            # A hidden tab holds the flight: no frame while it is hidden.
            browser.evaluate("Object.defineProperty(document, 'hidden', {configurable: true, get: () => true})")
            browser.wait_for("landerPage.waitingFor === 'shown'", 10)
            held = self.shows(browser)
            browser.pump(0.3)
            check(self.shows(browser) == held, "the flight went on in a hidden tab")
            browser.evaluate("delete document.hidden; document.dispatchEvent(new Event('visibilitychange'))")
            self.frames(browser, 5)
            self.press_at_prompt(browser, "Escape", "Escape", "", 0, 27)
            shot()                                                     # back at the menu
            # A character beyond ASCII reaches the prompt as its code page 437 code (e acute: 130).
            self.press_at_prompt(browser, "\u00e9", "Digit2", "\u00e9", 0, 50)
            self.press_at_prompt(browser, "Backspace", "Backspace", "", 0, 8)
            self.press_at_prompt(browser, "n", "KeyN", "n", 0, 78)
            shot()                                                     # n typed
            browser.key("Enter", "Enter", "\r", key_code=13)
            status = browser.evaluate("landerPage.whenEnded", timeout=60)
            check(status == 0, f"the page's program ended with {status}")
            said = browser.evaluate("document.getElementById('status').textContent")
            check(said == "The program has ended.", f"the page says {said!r} at the end")

            browser.evaluate("document.getElementById('save-replay').click()")
            got = self.wait_downloads(browser, shots + 1)
            check("lander.replay" in got, f"Save replay downloaded {got}")
            record = os.path.join(downloads, "lander.replay")
            text = open(record, encoding="ascii").read()
            for event in ("key Up", "key Left", "key Right", "key Esc", "key char 130", "key Backspace", 'key "n"',
                          "key Enter"):
                check(event in text, f"the record has no {event}")
            names = [f"lander-{n:04d}.png" for n in range(1, shots + 1)]
            check(shot_names(record) == names, f"the record's shots are {shot_names(record)}")
            same_pictures(downloads, self.desktop_replay(record), names, scale=2)
            self.clean(browser, server)
        finally:
            browser.close()
            server.close()

    def test_keys_bound_in_the_settings_panel_steer_the_flight_and_last_in_the_browsers_storage(self):
        server, browser, downloads = self.open(self.site())
        try:
            browser.wait_for("landerPage.waitingFor === 'key'", 30)
            # The panel: WASD-like keys, a picture key, and a line it cannot use, which it names.
            said = self.bind_keys(browser, "KeyW = Up\\nKeyA = left\\nKeyD = Right\\nKeyP = Picture\\nKeyQ = Jump")
            check(said == "line 5: 'Jump' is no key of the game", f"the panel says {said!r}")
            browser.evaluate("document.getElementById('settings-mute').click()")
            # A new visit of the page finds them in the browser's storage.
            browser.navigate(server.url("index.html"))
            browser.wait_for("landerPage.waitingFor === 'key'", 30)
            check(browser.evaluate("document.getElementById('settings-mute').checked") is True,
                  "the bell's setting did not last")
            check(browser.evaluate("landerSettings.muted()") is True, "the page's bell is not off")
            browser.key("p", "KeyP", "p", key_code=80)                 # the picture, by the bound key
            self.wait_downloads(browser, 1)
            self.press_at_prompt(browser, " ", "Space", " ", 0, 32)
            self.press_at_prompt(browser, "y", "KeyY", "y", 0, 89)
            self.press_at_prompt(browser, "Enter", "Enter", "\r", 0, 13)
            browser.key(" ", "Space", " ", key_code=32)
            self.frames(browser, 30)
            for key, code, key_code in (("w", "KeyW", 87), ("a", "KeyA", 65), ("d", "KeyD", 68)):
                browser.key(key, code, key, key_code=key_code)
                self.frames(browser, 5)
            self.press_at_prompt(browser, "Escape", "Escape", "", 0, 27)
            self.press_at_prompt(browser, "n", "KeyN", "n", 0, 78)
            browser.key("Enter", "Enter", "\r", key_code=13)
            check(browser.evaluate("landerPage.whenEnded", timeout=60) == 0, "the page's program did not end with 0")
            browser.evaluate("document.getElementById('save-replay').click()")
            got = self.wait_downloads(browser, 2)
            check(sorted(got) == ["lander-0001.png", "lander.replay"], f"downloaded {got}")
            text = open(os.path.join(downloads, "lander.replay"), encoding="ascii").read()
            keys = re.findall(r"^\d+ key (.*)$", text, re.M)
            check(keys == ['" "', '"y"', "Enter", '" "', "Up", "Left", "Right", "Esc", '"n"', "Enter"],
                  f"the record's keys are {keys}")
            self.clean(browser, server)
        finally:
            browser.close()
            server.close()
    def test_at_a_line_the_keys_are_their_own_and_the_pc_keyboards_rules_hold(self):
        server, browser, downloads = self.open(self.site())
        try:
            browser.wait_for("landerPage.waitingFor === 'key'", 30)
            said = self.bind_keys(browser, "KeyY = Esc\\nSpace = Up\\nKeyW = Up\\nNumpad4 = Left")
            check(said == "", f"the panel says {said!r}")
            # One key at a time: the bindings.
            self.press_at_prompt(browser, "y", "KeyY", "y", 0, 89)
            # The menu's answer is a line: every key its own, and the PC's rules for them.
            alt, ctrl, shift = 1, 2, 8
            for press in (("W", "KeyW", "W", shift, 87),
                          ("4", "Numpad4", "", ctrl, 100),            # Ctrl+Left, NumLock on or off
                          ("|", "Backslash", "", ctrl | shift, 220),   # code 28
                          (" ", "Space", "", alt, 32),                 # a space
                          ("ArrowUp", "Numpad8", "", shift, 104),      # Shift turns the keypad round: 8
                          ("{", "BracketLeft", "", ctrl | shift, 219),  # code 27: the line erased
                          ("y", "KeyY", "y", 0, 89)):
                self.press_at_prompt(browser, *press)
            self.press_at_prompt(browser, "Enter", "Enter", "\r", 0, 13)
            browser.key(" ", "Space", " ", key_code=32)
            self.frames(browser, 30)
            browser.key("w", "KeyW", "w", key_code=87)
            self.frames(browser, 5)
            self.press_at_prompt(browser, "Escape", "Escape", "", 0, 27)
            self.press_at_prompt(browser, "n", "KeyN", "n", 0, 78)
            browser.key("Enter", "Enter", "\r", key_code=13)
            check(browser.evaluate("landerPage.whenEnded", timeout=60) == 0, "the page's program did not end with 0")
            browser.evaluate("document.getElementById('save-replay').click()")
            self.wait_downloads(browser, 1)
            text = open(os.path.join(downloads, "lander.replay"), encoding="ascii").read()
            keys = re.findall(r"^\d+ key (.*)$", text, re.M)
            check(keys == ["Esc", '"W"', "ext 115", "char 28", '" "', '"8"', "Esc", '"y"', "Enter", "Up", "Up", "Esc",
                           '"n"', "Enter"], f"the record's keys are {keys}")
            self.clean(browser, server)
        finally:
            browser.close()
            server.close()

    def test_a_bound_modifier_held_is_only_its_binding(self):
        server, browser, downloads = self.open(self.site())
        try:
            browser.wait_for("landerPage.waitingFor === 'key'", 30)
            # A modifier alone is no gesture that lets sound start; a click on the page is.
            browser.click("settings")
            browser.click("settings")
            said = self.bind_keys(browser, "ShiftLeft = Down\\nControlRight = F1")
            check(said == "", f"the panel says {said!r}")

            def modifier(kind, key, code, modifiers, key_code):
                browser.send("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code,
                                                        "modifiers": modifiers, "windowsVirtualKeyCode": key_code})

            shift, ctrl = 8, 2
            # At the title, one key at a time: the bound Shift is Down (the title's key), and b with it is b;
            # the bound right Ctrl is F1, and a with it is a. The menu's answer gets them typed ahead.
            modifier("rawKeyDown", "Shift", "ShiftLeft", shift, 16)
            browser.key("B", "KeyB", "B", shift, 66)
            modifier("keyUp", "Shift", "ShiftLeft", 0, 16)
            modifier("rawKeyDown", "Control", "ControlRight", ctrl, 17)
            browser.key("a", "KeyA", "", ctrl, 65)
            modifier("keyUp", "Control", "ControlRight", 0, 17)
            browser.wait_for("landerPage.editing && landerPage.waitingFor === 'key'", 30)
            for press in (("Backspace", "Backspace", "", 0, 8), ("Backspace", "Backspace", "", 0, 8),
                          ("n", "KeyN", "n", 0, 78)):
                self.press_at_prompt(browser, *press)
            browser.key("Enter", "Enter", "\r", key_code=13)
            check(browser.evaluate("landerPage.whenEnded", timeout=60) == 0, "the page's program did not end with 0")
            browser.evaluate("document.getElementById('save-replay').click()")
            self.wait_downloads(browser, 1)
            text = open(os.path.join(downloads, "lander.replay"), encoding="ascii").read()
            keys = re.findall(r"^\d+ key (.*)$", text, re.M)
            check(keys == ["Down", '"b"', "F1", '"a"', "Backspace", "Backspace", '"n"', "Enter"],
                  f"the record's keys are {keys}")
            self.clean(browser, server)
        finally:
            browser.close()
            server.close()

    def test_flight_frames_go_up_in_animation_frames_at_60_per_second(self):
        # The browser's own animation frames, then a display twice as fast. How many frames go up in their
        # animation frame, and how evenly, is the benchmark's to measure (bench/tools/web_figures.py): a loaded
        # machine makes animation frames late, and a timer then puts the frame up. What is checked here is
        # that the way works at all, on any machine.
        for script, faster_display in ((None, False), (FASTER_DISPLAY, True)):
            server, browser, _ = self.open(self.site(), before_page=script)
            try:
                self.at_prompt(browser, 0)
                for key in ((" ", "Space", " ", 0, 32), ("y", "KeyY", "y", 0, 89), ("Enter", "Enter", "\r", 0, 13)):
                    self.press_at_prompt(browser, *key)
                browser.key(" ", "Space", " ", key_code=32)          # the flight starts
                self.frames(browser, 30)
                in_frames, frames = browser.evaluate("[landerPage.showsInAnimationFrame, landerPage.animationFrames]")
                # The flight frames go up in the animation frames in which their ticks fall ...
                browser.wait_for(f"landerPage.showsInAnimationFrame >= {in_frames + 30}", 120)
                if faster_display:
                    # ... at the game's own rate, whatever the animation frames' rate: the faster display's
                    # frames between two ticks pass without one (a frame in each would leave none passed).
                    passed = frames - in_frames
                    browser.wait_for(f"landerPage.animationFrames - landerPage.showsInAnimationFrame >= {passed + 30}",
                                     120)
                self.clean(browser, server)
            finally:
                browser.close()
                server.close()

    def test_a_malformed_replay_is_refused_with_its_line(self):
        bad = os.path.join(self.scratch, "bad.replay")
        with open(bad, "w") as out:
            out.write("lander-replay 1\n10 key Up\n5 jump\n")
        server, browser, _ = self.open(self.site([bad]), "?replay=bad.replay")
        try:
            status = browser.evaluate("landerPage.whenEnded", timeout=30)
            check(status == 2, f"the page's program ended with {status}, not 2")
            said = browser.evaluate("document.getElementById('output').textContent")
            check(said.startswith("/replays/bad.replay:3: "), f"the page says {said!r}")
            check(browser.evaluate("landerPage.shows") == 0, "a refused replay showed pictures")
        finally:
            browser.close()
            server.close()

    def test_page_loads_cleanly(self):
        server, browser, _ = self.open(self.site())
        try:
            browser.wait_for("landerPage.firstPictureAt !== null", 30)
            size = browser.evaluate("(c => [c.width, c.height, getComputedStyle(c).imageRendering])"
                                    "(document.getElementById('screen'))")
            check(size == [640, 480, "pixelated"], f"the canvas is {size}")
            # Alt+Enter toggles fullscreen and is no key of the game: the title still waits.
            browser.wait_for("landerPage.waitingFor === 'key'", 30)
            shown = browser.evaluate("landerPage.shows")
            browser.key("Enter", "Enter", "\r", ALT, 13)
            browser.wait_for("document.fullscreenElement && document.fullscreenElement.id === 'stage'", 10)
            browser.key("Enter", "Enter", "\r", ALT, 13)
            browser.wait_for("document.fullscreenElement === null", 10)
            check(browser.evaluate("landerPage.shows") == shown, "Alt+Enter reached the game")
            browser.pump(0.5)
            check(all(not p.startswith("/") or os.path.exists(os.path.join(self.args.web, p[1:].split("?")[0]))
                      for p in server.requests), f"asked for files the page does not have: {server.requests}")
            self.clean(browser, server)
        finally:
            browser.close()
            server.close()

    def test_endless_and_huge_replays_are_refused_as_they_download(self):
        # Each replay is endless: its head, then its last line again and again. The page checks each line as
        # it comes, so it refuses each at the first line the desktop refuses in a file holding just that much,
        # with the desktop's message, and stops the download there: no replay is ever whole in the page.
        cases = [  # what, head, the endless part, how many of it the desktop needs to refuse the file
            ("a line that never ends", b"", b"x" * 4096, 17),
            ("too many events", b"", b"0 key Up\n", (1 << 21) + 1),
            ("too many pictures", b"", b"0 shot a.png\n", 257),
            ("too much typed text", b"", b'0 type "' + b"a" * 1000 + b'"\n', 1049),
            ("a binary file", b"\x7fELF\x02\x01\x01\n", b"\x00" * 4096, 1),
        ]
        for what, head, repeat, enough in cases:
            desktop_file = os.path.join(self.scratch, "endless.replay")
            with open(desktop_file, "wb") as out:
                out.write(b"lander-replay 1\n" + head + repeat * enough)
            said_by_desktop = self.desktop_refusal(desktop_file)
            endless = {"/endless.replay": (b"lander-replay 1\n" + head, repeat)}
            server, browser, _ = self.open(self.site(), "?replay=endless.replay&timedemo=1", endless=endless)
            try:
                status = browser.evaluate("landerPage.whenEnded", timeout=120)
                check(status == 2, f"{what}: the page's program ended with {status}, not 2")
                said = browser.evaluate("document.getElementById('output').textContent")
                check(said == "/replays/endless.replay" + said_by_desktop,
                      f"{what}: the page says {said!r}, the desktop {said_by_desktop!r}")
                check(browser.evaluate("landerPage.shows") == 0, f"{what}: a refused replay showed pictures")
                # The download is given up: the server sees the connection closed.
                wait_until(f"{what}: end of the refused replay's download", lambda: "/endless.replay" in server.closed,
                           60, lambda: browser.pump(0.1))
                check(server.sent["/endless.replay"] < 256 << 20,
                      f"{what}: {server.sent['/endless.replay']} bytes read of a replay refused at its first bad line")
            finally:
                browser.close()
                server.close()

    def test_a_replay_that_cannot_be_fetched_is_said_with_status_2(self):
        server, browser, _ = self.open(self.site(), "?replay=missing.replay")
        try:
            status = browser.evaluate("landerPage.whenEnded", timeout=30)
            check(status == 2, f"the page's program ended with {status}, not 2")
            said = browser.evaluate("document.getElementById('output').textContent")
            check(said == "/replays/missing.replay: cannot be read: 404 File not found", f"the page says {said!r}")
        finally:
            browser.close()
            server.close()

    def test_a_replays_pictures_are_only_plain_png_names(self):
        # A replay's picture lands in the player's downloads: names that are no picture's, hidden ones and
        # ones with a folder are refused, each said by name, and the replay plays on to its end.
        refused = ["x.exe", "evil.desktop", "run.sh", ".hidden.png", ".png", "pictures/a.png", "a.png.sh", "png"]
        taken = ["plain.png", "LOUD.PNG", "mixed.Png"]
        replay = os.path.join(self.scratch, "names.replay")
        with open(replay, "w") as out:
            out.write("lander-replay 1\n")
            for name in refused + taken:
                out.write(f"0 shot {name}\n")
            out.write('0 key " "\n0 end\n')
        server, browser, _ = self.open(self.site([replay]), "?replay=names.replay")
        try:
            status = browser.evaluate("landerPage.whenEnded", timeout=60)
            check(status == 0, f"the page's program ended with {status}")
            got = self.wait_downloads(browser, len(taken))
            check(sorted(got) == sorted(taken), f"downloaded {sorted(got)}")
            # Downloads keep their order, so a refused name, asked for first, would have begun by now.
            check(sorted(self.new_downloads(browser)) == sorted(taken),
                  f"downloads begun: {self.new_downloads(browser)}")
            said = browser.evaluate("document.getElementById('output').textContent").split("\n")
            for name in refused:
                check(any(f" {name} " in line for line in said), f"nothing said of {name}: {said}")
            check(len(said) == len(refused), f"the page says {said}")
        finally:
            browser.close()
            server.close()

    def test_a_timedemo_gives_the_page_its_turn_and_stops_at_the_button(self):
        # The flight, then a billion asks at the name prompt: far longer than the test lets it run.
        replay = os.path.join(self.scratch, "forever.replay")
        with open(replay, "w") as out:
            out.write('lander-replay 1\n0 key " "\n0 key "y"\n0 key Enter\n0 key " "\n999999990 end\n')
        server, browser, downloads = self.open(self.site([replay]), "?replay=forever.replay&timedemo=1")
        try:
            # The page answers while the timedemo runs, shows its picture and how far it has come.
            browser.wait_for("landerPage.breaths >= 3 && landerPage.shows >= 3", 30)
            check(not browser.evaluate("document.getElementById('stop').hidden"), "no Stop button in a timedemo")
            first = browser.evaluate("document.getElementById('status').textContent")
            check(re.fullmatch(r"Timedemo: \d+ % \([\d,]+ of 999,999,995 asks\)", first), f"the page says {first!r}")
            browser.wait_for(f"document.getElementById('status').textContent !== {first!r}", 30)
            browser.click("stop")
            status = browser.evaluate("landerPage.whenEnded", timeout=30)
            check(status == 0, f"the stopped timedemo ended with {status}")
            said = browser.evaluate("document.getElementById('status').textContent")
            check(said == "The timedemo was stopped; the program has ended.", f"the page says {said!r}")
            check(browser.evaluate("document.getElementById('stop').hidden"), "the Stop button stays after the end")
            line = browser.evaluate("document.getElementById('output').textContent")
            match = re.fullmatch(r"(\d+) flight frames in \d+\.\d{3} seconds: \d+\.\d frames per second", line)
            check(match and int(match.group(1)) > 0, f"the page shows {line!r}, not the timedemo line of a flight")
            # What was played so far is the record, and it replays on the desktop to the same flight frames.
            browser.click("save-replay")
            self.wait_downloads(browser, 1)
            record = os.path.join(downloads, "lander.replay")
            run = subprocess.run([os.path.abspath(self.args.lander), "--headless", "--timedemo", "--replay", record],
                                 cwd=self.desktop_replay(os.path.join(self.args.data, "session.replay")),
                                 stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
            check(run.returncode == 0, f"the record replays with {run.returncode}: {run.stderr}")
            check(run.stdout.split()[0] == match.group(1),
                  f"the record replays to {run.stdout.strip()!r}, the page played {line!r}")
            self.clean(browser, server)
        finally:
            browser.close()
            server.close()

    def test_the_players_picture_is_capped_and_a_failed_one_is_a_message(self):
        # A screen of 8 device pixels to the pixel has 5600x4200 device pixels for the canvas: it is shown on
        # the desktop window's largest picture, 4096x3072, with wider bars, as the window does; the picture is
        # that, and the game goes on.
        server, browser, downloads = self.open(self.site(), viewport=(700, 565), scale=8)
        try:
            self.at_prompt(browser, 0)
            shown = browser.evaluate("landerPage.shownSize()")
            check(shown == [4096, 3072], f"the canvas is shown on {shown} device pixels")
            room = browser.evaluate("(r => [r.width * devicePixelRatio, r.height * devicePixelRatio])"
                                    "(document.getElementById('picture').getBoundingClientRect())")
            check(room[0] > 4096, f"the canvas has only {room} device pixels of room")
            browser.key("PrintScreen", "PrintScreen", key_code=44)
            self.wait_downloads(browser, 1)
            with Image.open(os.path.join(downloads, "lander-0001.png")) as picture:
                check(picture.size == (4096, 3072), f"the picture is {picture.size}")
            # A picture the browser cannot make is said, and the game goes on to the menu.
            browser.evaluate("HTMLCanvasElement.prototype.toBlob = function (done) { done(null); }")
            before = self.shows(browser)
            browser.key("PrintScreen", "PrintScreen", key_code=44)
            browser.wait_for("document.getElementById('output').textContent.includes('lander-0002.png')", 30)
            said = browser.evaluate("document.getElementById('output').textContent")
            check(said == "lander: picture lander-0002.png could not be made: the browser made no PNG of "
                          "4096x3072 pixels", f"the page says {said!r}")
            browser.key(" ", "Space", " ", key_code=32)
            self.at_prompt(browser, before)
            check(browser.evaluate("landerPage.status") is None, "the game ended")
        finally:
            browser.close()
            server.close()


def suite_main(suite_class, label, names, more_arguments=None, timed=False):
    """The command line every page suite takes, their inputs checked, and `names` of `suite_class` run in a scratch
    folder of their own. `more_arguments` adds a suite's own to the parser; `label` may be a function of the
    arguments (the engine a suite runs in)."""
    parser = argparse.ArgumentParser()
    if more_arguments:
        more_arguments(parser)
    parser.add_argument("--web", required=True)
    parser.add_argument("--lander", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--logo", required=True)
    parser.add_argument("-k", default="", help="run only the cases whose name holds this")
    parser.add_argument("--keep", help="keep the pages' downloads and the desktop's pictures in this folder")
    args = parser.parse_args()
    if callable(label):
        label = label(args)
    for path in (os.path.join(args.web, "index.html"), args.lander, args.logo):
        if not os.path.exists(path):
            print(f"{label}_test: {path} is missing")
            return 1
    with tempfile.TemporaryDirectory(prefix=f"lander-{label}-test-") as temporary:
        scratch = args.keep or temporary
        os.makedirs(scratch, exist_ok=True)
        suite = suite_class(args, scratch)
        return run_cases(suite, (n for n in names if n.startswith("test_") and args.k in n), label, timed=timed)


def main():
    return suite_main(WebTest, "web", dir(WebTest))


if __name__ == "__main__":
    sys.exit(main())
