#!/usr/bin/python3
"""Serves the browser version's folder on 127.0.0.1 for ./web: its regular files, to pages of this machine only.

usage: web_server.py FOLDER [--port N] [--workers N] [--queue N] [--time SECONDS]

- Only regular files inside FOLDER: every part of the path is opened without following links, so a link
  (out of the folder or not) is refused like a missing file; a folder is never listed; "/" is index.html.
  Parts starting with a dot (.., hidden files) are refused too.
- Only requests whose Host header names 127.0.0.1 or localhost (with this server's port, or none): a page
  elsewhere that has its name made to point here (DNS rebinding) gets 421.
- A fixed number of workers answers the connections one request each; a few more may wait for one, and any
  beyond those get a short 503 at once. Each connection has SECONDS in all, however slowly it sends.
- One line per request on standard error; nothing for a client that went away or never sent its request.
"""

import argparse
import os
import queue
import socket
import stat
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, HTTPServer

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".css": "text/css; charset=utf-8",
    ".json": "application/json",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
    ".replay": "text/plain; charset=utf-8",
    ".txt": "text/plain; charset=utf-8",
}
# The errors of a client that has gone away or is too slow: nothing to say about them.
GONE = (BrokenPipeError, ConnectionResetError, ConnectionAbortedError, TimeoutError)


def shown(text):
    """A request's text for the log: quotes, backslashes, control characters and non-ASCII written out, so
    a request can neither write into the terminal nor forge a log line."""
    out = []
    for c in text:
        if c in '"\\':
            out.append("\\" + c)
        elif " " <= c < "\x7f":
            out.append(c)
        else:
            out.append(c.encode("unicode_escape").decode("ascii"))
    return "".join(out)


class Lines:
    """A connection's reader that remembers the last line read, so a request whose headers were ended by
    the connection's end instead of their blank line is known to be cut short."""

    def __init__(self, reader):
        self.reader = reader
        self.last = b""

    def readline(self, limit=-1):
        self.last = self.reader.readline(limit)
        return self.last

    def read(self, size=-1):
        return self.reader.read(size)

    def close(self):
        self.reader.close()


class Handler(BaseHTTPRequestHandler):
    server_version = "lander-web"
    sys_version = ""
    protocol_version = "HTTP/1.0"  # one request per connection: its time is the connection's

    def setup(self):
        self.timeout = self.server.time_limit
        super().setup()
        self.rfile = Lines(self.rfile)

    def parse_request(self):
        # A client that went away (or was cut at its time) in the middle of its request gets no answer
        # and no log line: its request line or its headers end without their newline.
        if not self.raw_requestline.endswith(b"\n"):
            self.close_connection = True
            return False
        if not super().parse_request():
            return False
        if self.request_version == "HTTP/0.9":
            self.send_error(400, "HTTP/0.9 is not served")
            return False
        if self.rfile.last not in (b"\r\n", b"\n"):
            self.close_connection = True
            return False
        return True

    def do_GET(self):
        self.serve(body=True)

    def do_HEAD(self):
        self.serve(body=False)

    def host_allowed(self):
        host = (self.headers.get("Host") or "").strip().lower()
        port = self.server.server_address[1]
        return host in ("127.0.0.1", "localhost", f"127.0.0.1:{port}", f"localhost:{port}")

    def open_file(self):
        """The request's file opened for reading, or an HTTP status for why not."""
        target = self.path.split("?", 1)[0].split("#", 1)[0]
        if not target.startswith("/"):
            return 400
        raw = urllib.parse.unquote_to_bytes(target)
        if b"\0" in raw:
            return 400
        parts = raw.split(b"/")[1:]
        if parts == [b""]:
            parts = [b"index.html"]
        if any(not part or part.startswith(b".") for part in parts):
            return 404
        folder = os.open(self.server.folder, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
        try:
            for part in parts[:-1]:
                inner = os.open(part, os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW | os.O_CLOEXEC, dir_fd=folder)
                os.close(folder)
                folder = inner
            # Without blocking, so a FIFO is refused instead of holding the worker.
            fd = os.open(parts[-1], os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC, dir_fd=folder)
        except OSError:
            return 404
        finally:
            os.close(folder)
        if not stat.S_ISREG(os.fstat(fd).st_mode):
            os.close(fd)
            return 404
        return os.fdopen(fd, "rb")

    def serve(self, body):
        if not self.host_allowed():
            self.send_error(421, "This server answers only to 127.0.0.1 and localhost")
            return
        opened = self.open_file()
        if isinstance(opened, int):
            self.send_error(opened)
            return
        with opened as f:
            size = os.fstat(f.fileno()).st_size
            name = self.path.split("?", 1)[0]
            extension = os.path.splitext(name if not name.endswith("/") else "index.html")[1].lower()
            self.send_response(200, size=size)
            self.send_header("Content-Type", TYPES.get(extension, "application/octet-stream"))
            self.send_header("Content-Length", str(size))
            self.send_header("X-Content-Type-Options", "nosniff")
            self.send_header("Cache-Control", "no-cache")
            self.end_headers()
            if body:
                while chunk := f.read(1 << 16):
                    self.wfile.write(chunk)

    def send_response(self, code, message=None, size=None):
        self.logged = (code, size)
        super().send_response(code, message)

    def send_error(self, code, message=None, explain=None):
        try:
            super().send_error(code, message, explain)
        finally:
            self.close_connection = True

    # The one line of a request is written when its answer is begun (log_request); errors and timeouts
    # of the request itself get none of their own.
    def log_request(self, code="-", size="-"):
        code, size = getattr(self, "logged", (code, size))
        sys.stderr.write(f'{self.client_address[0]} "{shown(self.requestline)}" {code} '
                         f'{size if size is not None else "-"}\n')
        sys.stderr.flush()

    def log_error(self, *args):
        pass

    def log_message(self, *args):
        pass


class Server(HTTPServer):
    allow_reuse_address = True
    request_queue_size = 128

    def __init__(self, address, folder, workers, waiting, time_limit):
        self.folder = folder
        self.time_limit = time_limit
        self.waiting = queue.Queue(waiting)
        self.deadlines = {}  # connection -> when it is cut
        self.lock = threading.Lock()
        self.changed = threading.Condition(self.lock)
        self.last_busy_note = -1e9
        super().__init__(address, Handler)
        for _ in range(workers):
            threading.Thread(target=self.work, daemon=True).start()
        threading.Thread(target=self.watch, daemon=True).start()

    def process_request(self, request, client_address):
        with self.lock:
            self.deadlines[request] = time.monotonic() + self.time_limit
            self.changed.notify()
        try:
            self.waiting.put_nowait((request, client_address))
        except queue.Full:
            self.refuse(request)

    def refuse(self, request):
        now = time.monotonic()
        if now - self.last_busy_note > 10:
            self.last_busy_note = now
            sys.stderr.write("web server: too many connections at once; refusing more until some end\n")
            sys.stderr.flush()
        try:
            request.setblocking(False)
            request.send(b"HTTP/1.0 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        except OSError:
            pass
        self.end(request)

    def work(self):
        while True:
            request, client_address = self.waiting.get()
            try:
                self.finish_request(request, client_address)
            except GONE:
                pass
            except OSError:
                # The watchdog cut the connection under the handler.
                pass
            except Exception as error:  # one line, never a traceback per connection
                sys.stderr.write(f"web server: {type(error).__name__}: {shown(str(error))}\n")
                sys.stderr.flush()
            finally:
                self.end(request)

    def end(self, request):
        with self.lock:
            self.deadlines.pop(request, None)
            try:
                request.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            request.close()

    def watch(self):
        """Cuts every connection that has had its time, however slowly it sends: its blocked read ends.
        Sleeps until the next connection's time is up, or for good while there is none."""
        with self.lock:
            while True:
                now = time.monotonic()
                for request, deadline in list(self.deadlines.items()):
                    if now >= deadline:
                        del self.deadlines[request]
                        try:
                            request.shutdown(socket.SHUT_RDWR)
                        except OSError:
                            pass
                soonest = min(self.deadlines.values(), default=None)
                self.changed.wait(None if soonest is None else max(0.0, soonest - now))


def main(argv=None):
    parser = argparse.ArgumentParser(description="Serves the browser version's folder on 127.0.0.1.")
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--workers", type=int, default=8, help="connections answered at once (8)")
    parser.add_argument("--queue", type=int, default=32, help="connections that may wait for a worker (32)")
    parser.add_argument("--time", type=float, default=10.0, help="seconds a connection may take in all (10)")
    args = parser.parse_args(argv)
    if not os.path.isdir(args.folder):
        print(f"web server: {args.folder} is not a folder", file=sys.stderr)
        return 2
    if args.workers < 1 or args.queue < 1 or args.time <= 0:
        print("web server: --workers and --queue must be at least 1, --time more than 0", file=sys.stderr)
        return 2
    try:
        server = Server(("127.0.0.1", args.port), os.path.abspath(args.folder), args.workers, args.queue, args.time)
    except OSError as error:
        print(f"web server: cannot listen on 127.0.0.1:{args.port}: {error.strerror}", file=sys.stderr)
        return 1
    print(f"Lander is served at http://127.0.0.1:{server.server_address[1]}/ (Ctrl+C stops)", flush=True)
    try:
        # The listening socket wakes it; no shutdown() is ever asked for, so no polling.
        server.serve_forever(poll_interval=3600)
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
