"""The three browser engines players use, each driven the way it can be, behind one small interface: Chromium over the
DevTools protocol (browser.py), Firefox over WebDriver BiDi (built into Firefox: a websocket to /session) and
WebKitGTK over plain W3C WebDriver (WebKitWebDriver and its MiniBrowser, in an Xvfb display of their own).

Each engine opens a fresh profile, one page, and offers: navigate, evaluate (a page expression, its promise awaited,
the value as JSON gives it), wait_for (a page expression until it is true), real key presses and mouse clicks, the
page's downloads as files in a folder, and the page's console errors and requests, for the checks of a clean page."""

import json
import os
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

import websocket  # Debian's python3-websocket

from browser import Browser, DevToolsError


class EngineError(RuntimeError):
    pass


# The keys the tests press, by the DOM's key name: the DevTools protocol's (code, text, Windows key code) and
# WebDriver's key value (the code points of its keyboard table, or the character itself).
KEYS = {
    " ": ("Space", " ", 32, " "),
    "Enter": ("Enter", "\r", 13, "\ue007"),
    "Escape": ("Escape", "", 27, "\ue00c"),
    "Backspace": ("Backspace", "", 8, "\ue003"),
    "ArrowUp": ("ArrowUp", "", 38, "\ue013"),
    "ArrowLeft": ("ArrowLeft", "", 37, "\ue012"),
    "ArrowRight": ("ArrowRight", "", 39, "\ue014"),
}
for _letter in "abcdefghijklmnopqrstuvwxyz":
    KEYS[_letter] = ("Key" + _letter.upper(), _letter, ord(_letter.upper()), _letter)

# What a page expression gives back, awaited, as JSON text (undefined as null), or the error it threw.
_AWAIT = ("Promise.resolve().then(() => ({expr})).then("
          "v => JSON.stringify({{value: v === undefined ? null : v}}), e => JSON.stringify({{error: String(e)}}))")

# A page expression, tried in the page every 20 ms until it is true or the deadline (ms) passes: the first true
# value, or {timeout: the last value, and what the page was at}.
_POLL = """new Promise(resolve => {{
  const deadline = performance.now() + {ms};
  const poll = () => Promise.resolve().then(() => ({expr})).then(v => {{
    if (v) return resolve({{value: v}});
    if (performance.now() > deadline) return resolve({{timeout: true, last: v === undefined ? null : v,
      page: window.landerPage ? [landerPage.shows, landerPage.waitingFor, document.visibilityState] : null}});
    setTimeout(poll, 20);
  }}, e => resolve({{error: String(e)}}));
  poll();
}})"""

# Notes the page's console errors and warnings, uncaught errors and refused promises, and the addresses it
# asked for, in the page itself: for an engine whose driver shows neither console nor network.
PAGE_WATCH = """(() => {
  const seen = window.engineWatch = { problems: [] };
  for (const kind of ['error', 'warn', 'assert']) {
    const original = console[kind];
    console[kind] = function (...args) {
      if (kind !== 'assert' || !args[0]) seen.problems.push('console: ' + args.slice(kind === 'assert').join(' '));
      return original.apply(this, args);
    };
  }
  addEventListener('error', e => seen.problems.push('exception: ' + e.message));
  addEventListener('unhandledrejection', e => seen.problems.push('exception: ' + String(e.reason)));
})();"""


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _wait_until(what, done, timeout, process=None):
    """Polls `done` (something outside the browser's page: a file, a port) until it gives a value."""
    deadline = time.monotonic() + timeout
    while True:
        value = done()
        if value:
            return value
        if process is not None and process.poll() is not None:
            raise EngineError(f"{what}: the browser ended with {process.returncode}")
        if time.monotonic() > deadline:
            raise EngineError(f"no {what} within {timeout} s")
        time.sleep(0.05)


def _stop(process, wait=10):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(wait)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Engine:
    """What every engine offers the tests. `cannot` maps a check to why this engine cannot make it."""

    name = ""
    cannot = {}
    watches_itself = False

    def wait_for(self, expression, timeout):
        found = self.evaluate(_POLL.format(expr=expression, ms=int(timeout * 1000)), timeout=timeout + 60, raw=True)
        if "error" in found:
            raise EngineError(f"{self.name}: {expression}: {found['error']}")
        if found.get("timeout"):
            raise EngineError(f"{self.name}: timed out waiting for {expression} ({timeout} s; last {found['last']!r}; "
                              f"pictures shown, waiting for, visibility: {found['page']})")
        return found["value"]

    def click(self, element_id):
        """A real mouse click in the middle of the page's element of that id."""
        x, y = self.evaluate(f"(b => [Math.round(b.left + b.width / 2), Math.round(b.top + b.height / 2)])"
                             f"(document.getElementById({element_id!r}).getBoundingClientRect())")
        self._click_at(x, y)

    def tap(self, element_id):
        """A finger's tap in the middle of the page's element of that id, on a touch screen."""
        x, y = self.evaluate(f"(b => [Math.round(b.left + b.width / 2), Math.round(b.top + b.height / 2)])"
                             f"(document.getElementById({element_id!r}).getBoundingClientRect())")
        self._tap_at(x, y)

    def _tap_at(self, x, y):
        self._actions([{"type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"}, "actions": [
            {"type": "pointerMove", "x": x, "y": y, "origin": "viewport"},
            {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}])

    def downloads(self):
        """The names of the downloads completed so far, in the folder `self.folder`."""
        raise NotImplementedError

    def wait_downloads(self, count, timeout=60):
        """The names of the completed downloads once there are `count` at least."""
        deadline = time.monotonic() + timeout
        while True:
            done = self.downloads()
            if len(done) >= count:
                return done
            if time.monotonic() > deadline:
                raise EngineError(f"{self.name}: {len(done)} of {count} downloads came in {timeout} s: {done}")
            self._pause()

    def _pause(self):
        time.sleep(0.05)

    def hold(self, held=True):
        """Stops the browser's own process (not the page's) or lets it go on: a machine so busy that the browser
        takes its time over what the page asks of it. The driver's commands wait while it is held."""
        os.kill(self.browser_pid(), signal.SIGSTOP if held else signal.SIGCONT)


class Chromium(Engine):
    """Headless Chromium over the DevTools protocol (browser.py)."""

    name = "chromium"
    cannot = {
        "a held browser": "Chromium's page reaches the network through the browser's own process, so holding "
                          "that holds the page too",
    }

    def __init__(self, scratch, viewport=None):
        self.folder = tempfile.mkdtemp(prefix="downloads-", dir=scratch)
        self.browser = Browser()
        try:
            self.browser.open_page(self.folder)
            if viewport:
                self.browser.send("Emulation.setDeviceMetricsOverride", {
                    "width": viewport[0], "height": viewport[1], "deviceScaleFactor": 1, "mobile": False})
        except Exception:
            self.browser.close()
            raise

    def navigate(self, url, timeout=60):
        self.browser.navigate(url, timeout)

    def evaluate(self, expression, timeout=60, raw=False):
        try:
            text = self.browser.evaluate(_AWAIT.format(expr=expression), timeout=timeout)
        except DevToolsError as error:
            raise EngineError(str(error))
        found = json.loads(text)
        if raw:
            return found.get("value") if "value" in found else found
        if "error" in found:
            raise EngineError(f"chromium: {expression}: {found['error']}")
        return found["value"]

    def key(self, key):
        code, text, key_code, _ = KEYS[key]
        self.browser.key(key, code, text, 0, key_code)

    def _tap_at(self, x, y):
        # Chromium's touch events, on the touch screen it emulates once asked (before the page opens).
        self.browser.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        self.browser.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def touch_screen(self):
        self.browser.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def _click_at(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.browser.send("Input.dispatchMouseEvent",
                              {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def downloads(self):
        names, done = {}, []
        for event in self.browser.events:
            params = event.get("params", {})
            if event.get("method") == "Browser.downloadWillBegin":
                names[params["guid"]] = params["suggestedFilename"]
            elif event.get("method") == "Browser.downloadProgress" and params.get("state") == "completed":
                done.append(names[params["guid"]])
        return done

    def _pause(self):
        self.browser.pump(0.1)

    def browser_pid(self):
        return self.browser.process.pid

    def problems(self, origin):
        problems = []
        for event in self.browser.events:
            method, params = event.get("method"), event.get("params", {})
            if method == "Runtime.exceptionThrown":
                problems.append("exception: " + params["exceptionDetails"].get("text", ""))
            elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "warning", "assert"):
                problems.append("console: " + " ".join(str(a.get("value", "")) for a in params.get("args", [])))
            elif method == "Log.entryAdded" and params["entry"].get("level") in ("error", "warning"):
                problems.append("log: " + params["entry"].get("text", ""))
            elif method == "Network.requestWillBeSent":
                url = params["request"]["url"]
                if not url.startswith((origin, "blob:", "data:")):
                    problems.append("request outside the page's folder: " + url)
        return problems

    def close(self):
        self.browser.close()


class Firefox(Engine):
    """Headless Firefox over WebDriver BiDi: its remote agent's websocket, one session, the first tab."""

    name = "firefox"
    cannot = {
        "a held browser": "Firefox's page reaches the network through the browser's own process, so holding that "
                          "holds the page too",
    }

    # A quiet profile: no first-run pages, no updates, reports or remote settings fetched from the network.
    PREFS = {
        "browser.shell.checkDefaultBrowser": False,
        "browser.startup.homepage_override.mstone": "ignore",
        "browser.aboutwelcome.enabled": False,
        "datareporting.policy.dataSubmissionEnabled": False,
        "datareporting.healthreport.uploadEnabled": False,
        "toolkit.telemetry.reportingpolicy.firstRun": False,
        "app.update.auto": False,
        "app.normandy.enabled": False,
        "browser.safebrowsing.malware.enabled": False,
        "browser.safebrowsing.phishing.enabled": False,
        "browser.safebrowsing.downloads.enabled": False,
        "extensions.update.enabled": False,
        "network.captive-portal-service.enabled": False,
        "network.connectivity-service.enabled": False,
        "media.autoplay.default": 0,
    }

    def __init__(self, scratch, viewport=None, firefox="firefox-esr"):
        self.folder = tempfile.mkdtemp(prefix="downloads-", dir=scratch)
        self.profile = tempfile.mkdtemp(prefix="firefox-profile-", dir=scratch)
        with open(os.path.join(self.profile, "user.js"), "w") as prefs:
            for key, value in self.PREFS.items():
                prefs.write(f"user_pref({json.dumps(key)}, {json.dumps(value)});\n")
        self.log = open(os.path.join(self.profile, "firefox.log"), "wb")
        self.process = subprocess.Popen(
            [firefox, "--headless", "--no-remote", "--profile", self.profile, "--remote-debugging-port=0",
             "about:blank"], stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
            start_new_session=True)
        self.ws = None
        self.events = []
        self.next_id = 0
        try:
            told = os.path.join(self.profile, "WebDriverBiDiServer.json")

            def port():
                try:
                    return json.load(open(told))["ws_port"]
                except (OSError, ValueError, KeyError):
                    return None
            self.ws = websocket.create_connection(f"ws://127.0.0.1:{_wait_until('BiDi port', port, 60, self.process)}"
                                                  "/session", timeout=60, suppress_origin=True)
            self.send("session.new", {"capabilities": {"alwaysMatch": {"unhandledPromptBehavior": "ignore"}}})
            self.context = self.send("browsingContext.getTree", {"maxDepth": 0})["contexts"][0]["context"]
            self.send("browser.setDownloadBehavior", {"downloadBehavior": {"type": "allowed",
                                                                           "destinationFolder": self.folder}})
            self.send("session.subscribe", {"events": ["log.entryAdded", "network.beforeRequestSent",
                                                       "browsingContext.downloadWillBegin",
                                                       "browsingContext.downloadEnd",
                                                       "browsingContext.load"], "contexts": [self.context]})
            if viewport:
                self.send("browsingContext.setViewport", {"context": self.context, "viewport": {
                    "width": viewport[0], "height": viewport[1]}, "devicePixelRatio": 1})
        except Exception:
            self.close()
            raise

    def send(self, method, params, timeout=60):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        deadline = time.monotonic() + timeout
        while True:
            reply = self._receive(deadline)
            if reply.get("id") == self.next_id:
                if reply.get("type") == "error":
                    raise EngineError(f"firefox: {method}: {reply.get('error')}: {reply.get('message')}")
                return reply.get("result", {})
            if reply.get("type") == "event":
                self.events.append(reply)

    def _receive(self, deadline):
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise EngineError("firefox: no answer in time")
        self.ws.settimeout(remaining)
        try:
            return json.loads(self.ws.recv())
        except websocket.WebSocketTimeoutException:
            raise EngineError("firefox: no answer in time")

    def _pause(self):
        """The events that come within a tenth of a second."""
        deadline = time.monotonic() + 0.1
        while time.monotonic() < deadline:
            self.ws.settimeout(max(0.001, deadline - time.monotonic()))
            try:
                reply = json.loads(self.ws.recv())
            except websocket.WebSocketTimeoutException:
                return
            if reply.get("type") == "event":
                self.events.append(reply)

    def browser_pid(self):
        return self.process.pid

    def touch_screen(self):
        pass  # BiDi's touch pointer is a finger on the page as it is

    def navigate(self, url, timeout=60):
        self.send("browsingContext.navigate", {"context": self.context, "url": url, "wait": "complete"},
                  timeout=timeout)

    def evaluate(self, expression, timeout=60, raw=False):
        reply = self.send("script.evaluate", {"expression": _AWAIT.format(expr=expression),
                                              "target": {"context": self.context}, "awaitPromise": True},
                          timeout=timeout)
        if reply.get("type") == "exception":
            raise EngineError(f"firefox: {expression}: {reply['exceptionDetails'].get('text')}")
        found = json.loads(reply["result"]["value"])
        if raw:
            return found.get("value") if "value" in found else found
        if "error" in found:
            raise EngineError(f"firefox: {expression}: {found['error']}")
        return found["value"]

    def _actions(self, actions):
        self.send("input.performActions", {"context": self.context, "actions": actions})

    def key(self, key):
        value = KEYS[key][3]
        self._actions([{"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]}])

    def _click_at(self, x, y):
        self._actions([{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": [
            {"type": "pointerMove", "x": x, "y": y, "origin": "viewport"},
            {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}])

    def downloads(self):
        return [os.path.basename(e["params"]["filepath"]) for e in self.events
                if e["method"] == "browsingContext.downloadEnd" and e["params"].get("status") == "complete"]

    def problems(self, origin):
        problems = []
        for event in self.events:
            method, params = event["method"], event["params"]
            if method == "log.entryAdded" and params.get("level") in ("error", "warn"):
                problems.append(f"{params.get('type')}: {params.get('text')}")
            elif method == "network.beforeRequestSent":
                url = params["request"]["url"]
                if not url.startswith((origin, "blob:", "data:")):
                    problems.append("request outside the page's folder: " + url)
        return problems

    def close(self):
        try:
            if self.ws:
                try:
                    self.send("browser.close", {}, timeout=10)
                except Exception:
                    pass
                self.ws.close()
        finally:
            _stop(self.process)
            self.log.close()
            shutil.rmtree(self.profile, ignore_errors=True)


class Display:
    """An Xvfb display nobody else uses: it picks its number and tells it once it takes connections."""

    def __init__(self):
        ready, told = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(told), "-screen", "0", "1920x2400x24",
                                         "-nolisten", "tcp"], pass_fds=(told,), stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(told)
        number = b""
        try:
            while not number.endswith(b"\n") and select.select([ready], [], [], 30)[0]:
                chunk = os.read(ready, 16)
                if not chunk:
                    break
                number += chunk
        finally:
            os.close(ready)
        if not number.strip().isdigit():
            _stop(self.process)
            raise EngineError("Xvfb did not start")
        self.name = ":" + number.strip().decode()

    def close(self):
        _stop(self.process)


class WebKit(Engine):
    """WebKitGTK's MiniBrowser over W3C WebDriver (WebKitWebDriver), in an Xvfb display, with a home of its own
    (its downloads land in the folder its user-dirs.dirs names)."""

    name = "webkit"
    MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
    cannot = {
        "touch": "WebKitWebDriver gives a touch pointer's actions as the mouse's, so the page sees no finger",
    }
    # The page itself notes its console and its requests: WebKitWebDriver shows neither.
    watches_itself = True

    def __init__(self, scratch, viewport=None):
        self.home = tempfile.mkdtemp(prefix="webkit-home-", dir=scratch)
        self.folder = os.path.join(self.home, "Downloads")
        config = os.path.join(self.home, ".config")
        os.makedirs(self.folder)
        os.makedirs(config)
        with open(os.path.join(config, "user-dirs.dirs"), "w") as dirs:
            dirs.write(f'XDG_DOWNLOAD_DIR="{self.folder}"\n')
        self.display = Display()
        self.driver = None
        self.session = None
        try:
            env = dict(os.environ, DISPLAY=self.display.name, HOME=self.home, XDG_CONFIG_HOME=config,
                       XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                       XDG_CACHE_HOME=os.path.join(self.home, ".cache"), XDG_RUNTIME_DIR=self.home,
                       GIO_USE_VFS="local", WEBKIT_DISABLE_COMPOSITING_MODE="1")
            env.pop("WAYLAND_DISPLAY", None)
            self.port = _free_port()
            self.log = open(os.path.join(self.home, "webkit.log"), "wb")
            self.driver = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"], env=env,
                                           stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
                                           start_new_session=True)

            def ready():
                try:
                    return self._http("GET", "/status", timeout=5)["ready"]
                except (OSError, EngineError, KeyError, ValueError):
                    return False
            _wait_until("WebKitWebDriver", ready, 60, self.driver)
            self.session = self._http("POST", "/session", {"capabilities": {"alwaysMatch": {
                "webkitgtk:browserOptions": {"binary": self.MINIBROWSER, "args": ["--automation"]}}}},
                timeout=120)["sessionId"]
            self._command("POST", "/timeouts", {"script": 600000, "pageLoad": 300000})
            if viewport:
                self.viewport(viewport)
        except Exception:
            self.close()
            raise

    def _http(self, method, path, body=None, timeout=60):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as answer:
                return json.loads(answer.read())["value"]
        except urllib.error.HTTPError as error:
            value = json.loads(error.read()).get("value", {})
            raise EngineError(f"webkit: {method} {path}: {value.get('error')}: {value.get('message')}")

    def _command(self, method, path, body=None, timeout=60):
        return self._http(method, f"/session/{self.session}{path}", body if body is not None else {}
                          if method == "POST" else None, timeout)

    def viewport(self, size):
        """The page's own area at `size` CSS pixels: the window grown by what its frame takes."""
        self._command("POST", "/window/rect", {"width": size[0], "height": size[1]})
        inner = self.evaluate("[innerWidth, innerHeight]")
        self._command("POST", "/window/rect", {"width": 2 * size[0] - inner[0], "height": 2 * size[1] - inner[1]})

    def browser_pid(self):
        """The MiniBrowser WebKitWebDriver started (its pages run in processes of their own)."""
        for task in os.listdir(f"/proc/{self.driver.pid}/task"):
            for child in open(f"/proc/{self.driver.pid}/task/{task}/children").read().split():
                if os.path.basename(os.readlink(f"/proc/{child}/exe")) == "MiniBrowser":
                    return int(child)
        raise EngineError("webkit: no MiniBrowser")

    def navigate(self, url, timeout=60):
        self._command("POST", "/url", {"url": url}, timeout=timeout)

    def evaluate(self, expression, timeout=60, raw=False):
        script = ("const done = arguments[arguments.length - 1]; " + _AWAIT.format(expr=expression) +
                  ".then(done);")
        found = json.loads(self._command("POST", "/execute/async", {"script": script, "args": []},
                                         timeout=timeout))
        if raw:
            return found.get("value") if "value" in found else found
        if "error" in found:
            raise EngineError(f"webkit: {expression}: {found['error']}")
        return found["value"]

    def _actions(self, actions):
        self._command("POST", "/actions", {"actions": actions})
        self._command("DELETE", "/actions")

    def key(self, key):
        value = KEYS[key][3]
        self._actions([{"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]}])

    def _click_at(self, x, y):
        self._actions([{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": [
            {"type": "pointerMove", "x": x, "y": y, "origin": "viewport"},
            {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}])

    # The last bytes of a whole file of the page's: a PNG's closing chunk, a record's last line.
    WHOLE = {".png": b"\x00\x00\x00\x00IEND\xaeB`\x82", ".replay": b" end\n"}

    def downloads(self):
        # WebKitGTK writes a download under its own name as it comes and says nothing outside the window when it
        # is done: a file is whole once it ends as the page's files of its kind end (any other kind once it is
        # the same size twice running).
        done, sizes = [], {}
        for name in sorted(os.listdir(self.folder)):
            path = os.path.join(self.folder, name)
            ending = self.WHOLE.get(os.path.splitext(name)[1])
            size = os.path.getsize(path)
            if ending is None:
                sizes[name] = size
                if size and getattr(self, "_sizes", {}).get(name) == size:
                    done.append(name)
                continue
            with open(path, "rb") as f:
                f.seek(max(0, size - len(ending)))
                if f.read() == ending:
                    done.append(name)
        self._sizes = sizes
        return done

    def problems(self, origin):
        problems = self.evaluate("window.engineWatch ? engineWatch.problems : ['the page was not watched']")
        asked = self.evaluate("performance.getEntriesByType('resource').map(e => e.name)")
        problems += ["request outside the page's folder: " + url for url in asked
                     if not url.startswith((origin, "blob:", "data:"))]
        return problems

    def close(self):
        try:
            if self.session:
                try:
                    self._http("DELETE", f"/session/{self.session}", timeout=30)
                except Exception:
                    pass
        finally:
            if self.driver is not None:
                try:
                    os.killpg(self.driver.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                _stop(self.driver)
                self.log.close()
            self.display.close()


ENGINES = {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}
