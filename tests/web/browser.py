"""Headless Chromium driven over the DevTools protocol, and the page served from 127.0.0.1: what the web tests stand on."""

import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

import websocket  # Debian's python3-websocket

from cases import wait_until


class PageServer:
    """Serves one folder on 127.0.0.1 at a free port, in this process, and notes every path asked for.

    `endless` maps paths to (head, repeat): those answer `head` and then `repeat` again and again until the
    client closes the connection; `sent` counts their bytes and `closed` names those the client closed."""

    def __init__(self, folder, endless=None):
        self.folder = folder
        self.requests = []
        self.endless = endless or {}
        self.sent = {}
        self.closed = set()
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                server.requests.append(self.path)

            def do_GET(self):
                path = self.path.split("?", 1)[0]
                if path not in server.endless:
                    return super().do_GET()
                head, repeat = server.endless[path]
                self.send_response(200)
                self.send_header("Content-Type", "text/plain")
                self.end_headers()
                block = repeat * max(1, 65536 // len(repeat))
                server.sent[path] = 0
                try:
                    self.wfile.write(head)
                    while True:
                        self.wfile.write(block)
                        server.sent[path] += len(block)
                except (BrokenPipeError, ConnectionResetError):
                    server.closed.add(path)
                self.close_connection = True

            def end_headers(self):
                self.send_header("Cache-Control", "no-store")
                super().end_headers()

        Handler.extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map)
        Handler.extensions_map[".wasm"] = "application/wasm"
        self.httpd = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Handler, directory=folder))
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path=""):
        return f"http://127.0.0.1:{self.port}/{path}"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class DevToolsError(RuntimeError):
    pass


class Browser:
    """One headless Chromium with a fresh profile; one page target attached over a flat session."""

    def __init__(self, chromium="chromium"):
        self.profile = tempfile.mkdtemp(prefix="lander-chromium-")
        args = [chromium, "--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-default-apps", "--disable-extensions", "--mute-audio",
                f"--user-data-dir={self.profile}", "--remote-debugging-port=0", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 30
        while not os.path.exists(port_file) or len(open(port_file).read().split()) < 2:
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.close()
                raise DevToolsError("Chromium did not open its DevTools port")
            time.sleep(0.05)
        port, path = open(port_file).read().split()[:2]
        self.ws = websocket.create_connection(f"ws://127.0.0.1:{port}{path}", timeout=60,
                                              suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.session = None

    def send(self, method, params=None, session=True, timeout=60):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        self.ws.send(json.dumps(message))
        deadline = time.monotonic() + timeout
        while True:
            reply = self._receive(deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise DevToolsError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self.events.append(reply)

    def _receive(self, deadline):
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise DevToolsError("no answer from Chromium in time")
        self.ws.settimeout(remaining)
        return json.loads(self.ws.recv())

    def pump(self, seconds):
        """Collects the events that come within `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return
            self.ws.settimeout(remaining)
            try:
                self.events.append(json.loads(self.ws.recv()))
            except websocket.WebSocketTimeoutException:
                return

    def open_page(self, downloads):
        target = self.send("Target.createTarget", {"url": "about:blank"}, session=False)
        attached = self.send("Target.attachToTarget", {"targetId": target["targetId"], "flatten": True},
                             session=False)
        self.session = attached["sessionId"]
        self.send("Browser.setDownloadBehavior",
                  {"behavior": "allow", "downloadPath": downloads, "eventsEnabled": True}, session=False)
        for domain in ("Page", "Runtime", "Network", "Log"):
            self.send(f"{domain}.enable")

    def navigate(self, url, timeout=30):
        """Opens `url` and returns when the page's load event has come."""
        self.events = [e for e in self.events if e.get("method") != "Page.loadEventFired"]
        self.send("Page.navigate", {"url": url})
        self.wait_event("Page.loadEventFired", timeout)

    def wait_event(self, method, timeout, match=lambda params: True):
        """The first event `method` whose params match, already come or coming within `timeout`."""
        deadline = time.monotonic() + timeout
        seen = 0
        while True:
            for event in self.events[seen:]:
                if event.get("method") == method and match(event.get("params", {})):
                    return event["params"]
            seen = len(self.events)
            self.events.append(self._receive(deadline))

    def evaluate(self, expression, timeout=60):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, timeout=timeout)
        if "exceptionDetails" in result:
            raise DevToolsError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout):
        """Polls a page expression until it is true; the page's own state, not a guess at time."""
        return wait_until(expression, lambda: self.evaluate(expression), timeout, lambda: self.pump(0.05))

    def key(self, key, code, text="", modifiers=0, key_code=0):
        """A real key press and release, as the keyboard gives them."""
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code,
                "modifiers": modifiers, "windowsVirtualKeyCode": key_code}
        if text:
            down["text"] = text
            down["unmodifiedText"] = text
        self.send("Input.dispatchKeyEvent", down)
        self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code,
                                             "modifiers": modifiers, "windowsVirtualKeyCode": key_code})

    def click(self, element_id):
        """A real mouse click in the middle of the page's element of that id."""
        x, y = self.evaluate(f"(b => [b.left + b.width / 2, b.top + b.height / 2])"
                             f"(document.getElementById({element_id!r}).getBoundingClientRect())")
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def close(self):
        try:
            if getattr(self, "ws", None):
                self.ws.close()
        except Exception:
            pass
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)
