#!/usr/bin/python3
"""The page keeps its run, in headless Chromium at a phone's size: a tab closed and a new one opened comes back to the
picture it left, at the menu and in flight, and goes on from there; a finished run is not kept; a broken or foreign
kept run starts afresh with its message; two tabs keep a run each; "New run" starts afresh.

usage: keep_run_test.py --web BUILD/web --lander BUILD/lander --data tests/data --logo data/LOGO.DIZ [-k NAME]
"""

import base64
import io
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, PageServer  # noqa: E402
from web_test import WebTest, suite_main, check, pixels  # noqa: E402

kPhone = (390, 844)
kFirstPicture = """
Object.defineProperty(window, 'landerPage', {configurable: true, get() { return this.keptPage; }, set(page) {
  this.keptPage = page;
  page.onShown = function (rgba, width, height) {
    if (!window.firstPicture) window.firstPicture = {rgba: new Uint8ClampedArray(rgba), width, height};
  };
}});
"""
kFirstPictureAsPng = """(() => {
  const c = document.createElement('canvas');
  c.width = firstPicture.width;
  c.height = firstPicture.height;
  c.getContext('2d').putImageData(new ImageData(firstPicture.rgba, c.width, c.height), 0, 0);
  return c.toDataURL('image/png');
})()"""


class Tabs:
    """One Chromium whose tabs are opened and closed as a player does, each at a phone's size."""

    def __init__(self, suite, site):
        self.server = PageServer(site)
        self.browser = Browser()
        # So that a tab's end is told.
        self.browser.send("Target.setDiscoverTargets", {"discover": True}, session=False)
        self.downloads = os.path.join(suite.scratch, "downloads")
        os.makedirs(self.downloads, exist_ok=True)
        self.target = None

    def open(self):
        b = self.browser
        target = b.send("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        b.session = b.send("Target.attachToTarget", {"targetId": target, "flatten": True}, session=False)["sessionId"]
        for domain in ("Page", "Runtime"):
            b.send(f"{domain}.enable")
        # The first picture the page puts up, kept as it went up: a flight goes on at once.
        b.send("Page.addScriptToEvaluateOnNewDocument", {"source": kFirstPicture})
        b.send("Emulation.setDeviceMetricsOverride", {"width": kPhone[0], "height": kPhone[1],
                                                      "deviceScaleFactor": 1, "mobile": True})
        b.navigate(self.server.url("index.html"))
        self.target = target
        return target

    def use(self, target, session):
        self.target, self.browser.session = target, session

    def close(self, target=None):
        """The tab closed as the player closes it: the page is hidden and left first."""
        self.browser.send("Target.closeTarget", {"targetId": target or self.target}, session=False)
        self.browser.wait_event("Target.targetDestroyed", 30, lambda p: p.get("targetId") == (target or self.target))

    def end(self):
        self.browser.close()
        self.server.close()


def canvas(browser):
    shown = browser.evaluate("document.getElementById('screen').toDataURL('image/png')")
    return pixels(io.BytesIO(base64.b64decode(shown.split(",", 1)[1])))


def kept_runs(browser):
    return browser.evaluate("Object.keys(localStorage).filter(k => k.startsWith('lander.run.'))"
                            ".map(k => JSON.parse(localStorage.getItem(k)).text)")


class KeepRunTest(WebTest):
    def at_prompt(self, browser, shows_before):
        browser.wait_for(f"window.landerPage && landerPage.waitingFor === 'key' && landerPage.shows > {shows_before}", 30)

    def to_the_menu(self, browser, letters):
        self.at_prompt(browser, 0)
        self.press_at_prompt(browser, " ", "Space", " ", 0, 32)
        browser.wait_for("landerPage.editing", 30)
        for letter in letters:
            self.press_at_prompt(browser, letter, "Key" + letter.upper(), letter, 0, ord(letter.upper()))

    def came_back(self, browser):
        """Waits for the first picture of a tab that came back, and gives it."""
        browser.wait_for("window.firstPicture && landerKeepRun.cameBackTo !== null", 60)
        shown = browser.evaluate(kFirstPictureAsPng)
        return pixels(io.BytesIO(base64.b64decode(shown.split(",", 1)[1])))

    def desktop_picture(self, kept_text, name="left.png"):
        """The desktop's picture, headless, at the ask the kept run was left at."""
        keyed = 0
        left_at = 0
        lines = []
        for line in kept_text.splitlines():
            key = re.match(r"(\d+) key ", line)
            mark = re.match(r"# asks (\d+)$", line)
            if key:
                keyed += int(key.group(1)) + 1
                left_at = max(left_at, keyed)
            elif mark:
                left_at = max(left_at, int(mark.group(1)))
            lines.append(line)
        replay = os.path.join(self.scratch, "kept.replay")
        with open(replay, "w", encoding="ascii") as f:
            f.write("\n".join(lines) + f"\n{left_at - keyed} shot {name}\n0 end\n")
        return pixels(os.path.join(self.desktop_replay(replay), name))

    def test_a_closed_tab_at_the_menu_comes_back_with_its_letters_and_goes_on(self):
        tabs = Tabs(self, self.site())
        try:
            first = tabs.open()
            b = tabs.browser
            self.to_the_menu(b, "ab")
            left = canvas(b)
            tabs.close(first)
            tabs.open()
            check(self.came_back(b) == left, "the first picture after coming back is not the one the tab left")
            # The game goes on from there: the letters erased, y, the story.
            b.wait_for("landerPage.editing && landerPage.waitingFor === 'key'", 30)
            self.press_at_prompt(b, "Escape", "Escape", "", 0, 27)
            self.press_at_prompt(b, "y", "KeyY", "y", 0, 89)
            before = self.shows(b)
            b.key("Enter", "Enter", "\r", key_code=13)
            self.at_prompt(b, before)
            check(not b.evaluate("landerPage.editing"), "Enter after y did not lead to the story")
            runs = kept_runs(b)
            check(len(runs) == 1, f"{len(runs)} runs are kept")
            check(re.search(r'\d+ key "a"\n\d+ key "b"\n\d+ key Esc\n\d+ key "y"\n\d+ key Enter\n', runs[0]),
                  f"the kept run is not the whole run:\n{runs[0]}")
        finally:
            tabs.end()

    def test_a_flight_comes_back_to_the_picture_its_record_replays_to(self):
        tabs = Tabs(self, self.site())
        try:
            first = tabs.open()
            b = tabs.browser
            self.to_the_menu(b, "y")
            self.press_at_prompt(b, "Enter", "Enter", "\r", 0, 13)
            b.key(" ", "Space", " ", key_code=32)
            self.frames(b, 20)
            for key, key_code in (("ArrowUp", 38), ("ArrowLeft", 37), ("ArrowUp", 38)):
                b.key(key, key, key_code=key_code)
                self.frames(b, 5)
            tabs.close(first)
            tabs.open()
            back = self.came_back(b)
            kept = b.evaluate("landerKeepRun.cameBackTo")
            want = self.desktop_picture(kept)
            check(back == want, f"the picture after coming back ({back[0]}) is not the desktop's at that ask ({want[0]}):\n{kept}")
            # And the flight goes on.
            self.frames(b, 10)
            check(b.evaluate("landerPage.waitingFor") in (None, "frame", "time"), "the flight does not go on")
        finally:
            tabs.end()

    def test_a_finished_run_is_not_kept(self):
        tabs = Tabs(self, self.site())
        try:
            tabs.open()
            b = tabs.browser
            self.to_the_menu(b, "n")
            b.key("Enter", "Enter", "\r", key_code=13)
            check(b.evaluate("landerPage.whenEnded", timeout=60) == 0, "the run did not end with 0")
            check(kept_runs(b) == [], "a finished run is kept")
        finally:
            tabs.end()

    def test_a_broken_or_foreign_kept_run_starts_afresh_with_its_message(self):
        for text, said in (("lander-replay 1\n# kept by lander 0.1\n0 key \" \"\n# asks 5\n",
                            "kept by lander 0.1, and this is lander "),
                           ("not a record at all\n", "not a replay file"),
                           ("lander-replay 1\n# kept by lander 1.0.0\n0 key Nowhere\n", "unknown key name")):
            tabs = Tabs(self, self.site())
            try:
                first = tabs.open()
                b = tabs.browser
                b.evaluate(f"localStorage.setItem('lander.run.old', {json.dumps(json.dumps({'at': 1, 'text': text}))})")
                tabs.close(first)
                tabs.open()
                self.at_prompt(b, 0)
                output = b.evaluate("document.getElementById('output').textContent")
                check("lander: the run left unfinished cannot come back: " in output and said in output
                      and output.rstrip().endswith("; a new one starts"), f"the page says {output!r}")
                check(b.evaluate("landerPage.status") is None, "the program ended on a broken kept run")
                # A new run: the title, and its first key takes the broken run's place.
                self.press_at_prompt(b, " ", "Space", " ", 0, 32)
                b.wait_for("landerPage.editing", 30)
                runs = kept_runs(b)
                check(len(runs) == 1 and runs[0].startswith("lander-replay 1\n# kept by lander "),
                      f"the kept runs are {runs}")
            finally:
                tabs.end()

    def test_two_tabs_keep_a_run_each_and_new_run_starts_afresh(self):
        tabs = Tabs(self, self.site())
        try:
            b = tabs.browser
            one = tabs.open()
            one_session = b.session
            self.to_the_menu(b, "a")
            two = tabs.open()
            self.at_prompt(b, 0)
            check(b.evaluate("landerKeepRun.cameBackTo") is None, "the second tab took the first one's run")
            self.to_the_menu(b, "bc")
            runs = sorted(kept_runs(b))
            check(len(runs) == 2, f"two tabs keep {len(runs)} runs")
            check(any('key "a"\n' in r and '"b"' not in r for r in runs) and any('key "c"' in r for r in runs),
                  f"the tabs' runs are mixed: {runs}")
            tabs.close(two)
            tabs.use(one, one_session)
            # A third tab comes back to the run no open tab holds: the second's.
            tabs.open()
            self.came_back(b)
            check('key "c"' in b.evaluate("landerKeepRun.cameBackTo"), "the third tab did not come back to the free run")
            # "New run": this tab's run is dropped, and the page starts from the title.
            b.events = [e for e in b.events if e.get("method") != "Page.loadEventFired"]
            b.evaluate("document.getElementById('new-run').click()")
            b.wait_event("Page.loadEventFired", 30)
            b.wait_for("window.landerKeepRun && landerKeepRun.id !== null", 30)
            self.at_prompt(b, 0)
            check(b.evaluate("landerKeepRun.cameBackTo") is None, "New run came back to a kept run")
            runs = kept_runs(b)
            check(len(runs) == 1 and 'key "a"' in runs[0], f"after New run the kept runs are {runs}")
        finally:
            tabs.end()


def main():
    return suite_main(KeepRunTest, "keep_run", vars(KeepRunTest))


if __name__ == "__main__":
    sys.exit(main())
