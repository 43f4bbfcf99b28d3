#!/usr/bin/python3
"""The ./web server (tools/web_server.py) as an attacker on this machine and a page elsewhere would try it:
only the folder's regular files, only to Host names of this machine, bounded threads and time, one log line
per request and no tracebacks.

usage: web_server_test.py --server tools/web_server.py
"""

import argparse
import os
import re
import resource
import select
import socket
import subprocess
import sys
import tempfile
import time

from cases import Failure, check, run_cases


def readable(s, seconds):
    """Whether the socket has something to read (or its end) within `seconds`."""
    poll = select.poll()
    poll.register(s, select.POLLIN)
    return bool(poll.poll(seconds * 1000))


class Served:
    """The server on a fixture folder, in its own process, with its log collected."""

    def __init__(self, script, folder, *options):
        self.log = tempfile.TemporaryFile(mode="w+")
        self.process = subprocess.Popen([sys.executable, script, folder, *options], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=self.log, text=True)
        line = self.process.stdout.readline()
        match = re.fullmatch(r"Lander is served at http://127\.0\.0\.1:(\d+)/ \(Ctrl\+C stops\)\n", line)
        check(match, f"the server said {line!r}")
        self.port = int(match.group(1))

    def connect(self):
        return socket.create_connection(("127.0.0.1", self.port), timeout=30)

    def ask(self, request):
        """The raw answer to the raw request: status, headers, body."""
        with self.connect() as s:
            s.sendall(request)
            answer = b""
            while chunk := s.recv(65536):
                answer += chunk
        check(answer, f"no answer at all to {request!r}: the connection was dropped")
        head, _, body = answer.partition(b"\r\n\r\n")
        lines = head.decode("iso-8859-1").split("\r\n")
        status = int(lines[0].split()[1])
        headers = {k.lower(): v.strip() for k, _, v in (line.partition(":") for line in lines[1:])}
        return status, headers, body

    def get(self, path, host=None):
        host = f"127.0.0.1:{self.port}" if host is None else host
        host_line = b"" if host is False else b"Host: " + host.encode() + b"\r\n"
        return self.ask(b"GET " + path.encode("latin-1") + b" HTTP/1.1\r\n" + host_line + b"Connection: close\r\n\r\n")

    def threads(self):
        for line in open(f"/proc/{self.process.pid}/status"):
            if line.startswith("Threads:"):
                return int(line.split()[1])
        raise Failure("no thread count")

    def lines(self):
        self.log.seek(0)
        return self.log.read().splitlines()

    def close(self):
        self.process.terminate()
        self.process.wait(10)
        self.process.stdout.close()


def fixture(root):
    """A page's folder with what an unlucky or hostile one holds: links out and in, a FIFO, a subfolder."""
    site = os.path.join(root, "site")
    os.makedirs(os.path.join(site, "sub"))
    os.makedirs(os.path.join(root, "victim"))
    files = {"index.html": b"<!doctype html>index", "page.js": b"'use strict';", "lander.wasm": b"\0asm\1\0\0\0",
             "sub/b.txt": b"inside", ".hidden": b"secret", "name with space.png": b"\x89PNG"}
    for name, data in files.items():
        with open(os.path.join(site, name), "wb") as out:
            out.write(data)
    with open(os.path.join(root, "victim", "passwd"), "wb") as out:
        out.write(b"root:x:0:0")
    os.symlink(os.path.join(root, "victim"), os.path.join(site, "rootlink"))
    os.symlink(os.path.join(root, "victim", "passwd"), os.path.join(site, "passwd"))
    os.symlink("index.html", os.path.join(site, "inner_link.html"))
    os.mkfifo(os.path.join(site, "pipe"))
    return site, files


class ServerTest:
    def __init__(self, args, scratch):
        self.args = args
        self.scratch = scratch
        self.site, self.files = fixture(scratch)

    def serve(self, *options):
        return Served(self.args.server, self.site, *options)

    def test_only_the_folders_regular_files_to_this_machines_names(self):
        server = self.serve()
        port = server.port
        try:
            cases = [  # path, Host (None: 127.0.0.1:PORT, False: none), status, the file served
                ("/", None, 200, "index.html"),
                ("/index.html", None, 200, "index.html"),
                ("/index.html?replay=x.replay&timedemo=1", None, 200, "index.html"),
                ("/page.js", f"localhost:{port}", 200, "page.js"),
                ("/lander.wasm", "LOCALHOST", 200, "lander.wasm"),
                ("/sub/b.txt", "127.0.0.1", 200, "sub/b.txt"),
                ("/name%20with%20space.png", None, 200, "name with space.png"),
                # Links out of the folder, and in it: refused by name.
                ("/rootlink/passwd", None, 404, None),
                ("/passwd", None, 404, None),
                ("/inner_link.html", None, 404, None),
                # Out of the folder by its name.
                ("/../victim/passwd", None, 404, None),
                ("/%2e%2e/victim/passwd", None, 404, None),
                ("/sub/%2E%2E/index.html", None, 404, None),
                ("//etc/passwd", None, 404, None),
                ("/" + os.path.join(self.scratch, "victim", "passwd"), None, 404, None),
                # No listing, no FIFO (which would hold a worker), no hidden file, nothing missing.
                ("/sub/", None, 404, None),
                ("/sub", None, 404, None),
                ("/pipe", None, 404, None),
                ("/.hidden", None, 404, None),
                ("/missing.html", None, 404, None),
                # A NUL byte is a bad request, answered.
                ("/index.html%00", None, 400, None),
                ("/index.html%00.png", None, 400, None),
                ("http://127.0.0.1/index.html", None, 400, None),
                # Names of elsewhere (DNS rebinding) and ports of others.
                ("/index.html", "evil.example", 421, None),
                ("/index.html", f"evil.example:{port}", 421, None),
                ("/index.html", f"127.0.0.1.evil.example:{port}", 421, None),
                ("/index.html", f"127.0.0.1:{port + 1 if port < 65535 else port - 1}", 421, None),
                ("/index.html", "", 421, None),
                ("/index.html", False, 421, None),
            ]
            for path, host, status, served in cases:
                got, headers, body = server.get(path, host)
                check(got == status, f"GET {path} (Host {host!r}) answered {got}, not {status}")
                if served:
                    check(body == self.files[served], f"GET {path} gave {body[:40]!r}")
                else:
                    check(b"root:x" not in body and b"secret" not in body, f"GET {path} gave {body[:80]!r}")
            _, headers, _ = server.get("/lander.wasm")
            check(headers.get("content-type") == "application/wasm", f"lander.wasm is served as {headers}")
            status, headers, body = server.ask(f"HEAD /page.js HTTP/1.1\r\nHost: localhost:{port}\r\n\r\n".encode())
            check(status == 200 and body == b"" and headers.get("content-length") == "13", f"HEAD: {status} {headers}")
            status, _, _ = server.ask(f"POST /index.html HTTP/1.1\r\nHost: localhost:{port}\r\n\r\n".encode())
            check(status == 501, f"POST answered {status}")
            requests = len(cases) + 3
            # One line per request, written out: a request cannot write into the terminal.
            status, _, _ = server.get("/\x1b[2J\"forged\"")
            requests += 1
            lines = server.lines()
            check(len(lines) == requests and not any("Traceback" in line for line in lines),
                  f"{len(lines)} log lines for {requests} requests: {lines}")
            check(all(re.fullmatch(r'127\.0\.0\.1 "[ -~]*" \d{3} (\d+|-)', line) for line in lines), f"{lines}")
            check(lines[-1] == '127.0.0.1 "GET /\\x1b[2J\\"forged\\" HTTP/1.1" 404 -', f"{lines[-1]!r}")
        finally:
            server.close()

    def test_thousands_of_half_sent_requests_take_a_few_threads_and_no_log(self):
        workers, waiting = 4, 8
        server = self.serve("--workers", str(workers), "--queue", str(waiting))
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        count = min(3000, hard - 100)
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, count + 100), hard))
        half = []
        try:
            base = server.threads()
            busy_from = time.monotonic()
            for _ in range(count):
                s = server.connect()
                s.sendall(f"GET /index.html HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\n".encode())
                half.append(s)
            # The ones past the workers and their waiting line are told at once that the server is busy.
            check(readable(half[-1], 30) and half[-1].recv(100).startswith(b"HTTP/1.0 503"), "a connection past the bound was not refused")
            threads = server.threads()
            check(threads <= base, f"{threads} threads for {count} half-sent requests ({base} when idle)")
            for s in half:
                s.close()
            half = []
            # With them gone the server answers again, and has said nothing of them but that it was busy.
            deadline = time.monotonic() + 60
            while True:
                try:
                    status = server.get("/index.html")[0]
                except (ConnectionError, Failure):
                    status = None
                if status == 200:
                    break
                check(time.monotonic() < deadline, f"the server answers {status} after the half-sent requests went")
            busy_for = time.monotonic() - busy_from
            lines = server.lines()
            busy = "web server: too many connections at once; refusing more until some end"
            said = [line for line in lines if line != busy]
            # The busy note once in 10 s at most, however long this machine took to make the connections.
            check(lines[:1] == [busy] and len(lines) - len(said) <= 1 + busy_for / 10
                  and all(line.startswith('127.0.0.1 "GET /index.html HTTP/1.1" ') for line in said)
                  and len(said) < 10, f"the log, {busy_for:.1f} s busy: {len(lines)} lines: {lines[:5]}")
        finally:
            for s in half:
                s.close()
            server.close()

    def test_a_connection_has_its_time_however_slowly_it_sends(self):
        server = self.serve("--time", "1")
        try:
            for trickle in (False, True):
                started = time.monotonic()
                with server.connect() as s:
                    s.sendall(b"GET /index.html HTTP/1.1\r\n")
                    # A byte of a header whenever the server is still listening: never the end of the request.
                    while True:
                        if readable(s, 0.2 if trickle else 30):
                            check(s.recv(100) == b"", "the server answered a request that never ended")
                            break
                        check(time.monotonic() - started < 60, "the connection is never cut")
                        s.sendall(b"X")
                took = time.monotonic() - started
                # Never before its time; how soon after it is this machine's speed.
                check(took > 0.5, f"cut after {took:.1f} s, given 1 s")
            check(server.lines() == [], f"the log: {server.lines()}")
            check(server.get("/")[0] == 200, "the server does not answer after the slow ones")
        finally:
            server.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("-k", default="", help="run only the cases whose name holds this")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="lander-web-server-test-") as scratch:
        suite = ServerTest(args, scratch)
        return run_cases(suite, (n for n in dir(ServerTest) if n.startswith("test_") and args.k in n), "web server")


if __name__ == "__main__":
    sys.exit(main())
