#!/usr/bin/python3
"""The Windows version under Wine, as a player unzips it: its replays give the Linux build's pictures and trace byte
for byte, its messages and exit statuses are the Linux ones, and in a window under Xvfb it shows the headless title,
takes keys and ends with status 0 when the window is closed.

usage: windows_test.py --zip lander-VERSION-win64.zip --lander BUILD/lander --data tests/data --logo data/LOGO.DIZ
                       --wine-run tools/wine-run [-k NAME] [--keep DIR]
"""

import argparse
import glob
import os
import select
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
from cases import Failure, check, run_cases, wait_until  # noqa: E402


def files_of(folder):
    """Every file of a folder (not below), name -> bytes."""
    found = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                found[name] = f.read()
    return found


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return f"first at byte {i}"
    return f"{len(a)} bytes against {len(b)}"


def png_pixels(path):
    with Image.open(path) as image:
        return image.size, image.convert("RGB").tobytes()


def xwd_pixels(data):
    """The size and RGB bytes of an xwd dump of a 24- or 32-bit TrueColor window."""
    header = struct.unpack(">25I", data[:100])
    (header_size, _version, _format, depth, width, height, _xoffset, byte_order, _unit, _bit_order, _pad,
     bits_per_pixel, bytes_per_line, _visual_class, red_mask, green_mask, blue_mask, _bits_per_rgb, _entries,
     ncolors) = header[:20]
    check(bits_per_pixel == 32 and depth in (24, 32), f"xwd: {bits_per_pixel} bits a pixel, depth {depth}")
    start = header_size + ncolors * 12
    size = (width, height)
    pixels = data[start:start + bytes_per_line * height]
    if (red_mask, green_mask, blue_mask) == (0xFF0000, 0xFF00, 0xFF):
        raw = "BGRX" if byte_order == 0 else "XRGB"
        return size, Image.frombytes("RGB", size, pixels, "raw", raw, bytes_per_line).tobytes()
    endian = "<" if byte_order == 0 else ">"
    shifts = [(mask & -mask).bit_length() - 1 for mask in (red_mask, green_mask, blue_mask)]
    rgb = bytearray()
    for y in range(height):
        for (word,) in struct.iter_unpack(endian + "I", pixels[y * bytes_per_line:y * bytes_per_line + width * 4]):
            rgb += bytes((word >> shift) & 255 for shift in shifts)
    return size, bytes(rgb)


def unscale(size, rgb, width, height):
    """The picture shown in the largest 4:3 rectangle of a window, sampled at the centre of each of its pixels."""
    ww, wh = size
    if (ww, wh) == (width, height):
        return rgb
    rw, rh = (wh * 4 // 3, wh) if ww * 3 > wh * 4 else (ww, ww * 3 // 4)
    rx, ry = (ww - rw) // 2, (wh - rh) // 2
    out = bytearray()
    for y in range(height):
        sy = ry + int((y + 0.5) * rh / height)
        for x in range(width):
            sx = rx + int((x + 0.5) * rw / width)
            i = (sy * ww + sx) * 3
            out += rgb[i:i + 3]
    return bytes(out)


class Run:
    def __init__(self, completed):
        self.status = completed.returncode
        self.stdout = completed.stdout
        self.stderr = completed.stderr

    def __repr__(self):
        return f"status {self.status}, stderr {self.stderr!r}"


class WindowsTest:
    def __init__(self, args, scratch, exe):
        self.args = args
        self.scratch = scratch
        self.exe = exe

    def folder(self, name, files=()):
        """A fresh folder for one run, with copies of `files` (paths) in it."""
        path = tempfile.mkdtemp(prefix=name + "-", dir=self.scratch)
        for f in files:
            shutil.copy(f, os.path.join(path, os.path.basename(f)))
        return path

    def linux(self, folder, *args):
        return Run(subprocess.run([os.path.abspath(self.args.lander), *args], cwd=folder, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=300))

    def windows(self, folder, *args, env=None):
        return Run(subprocess.run([self.args.wine_run, self.exe, *args], cwd=folder, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=300, env=env))

    def both(self, name, args, files=(), prepare=None):
        """The same run of the Linux build and of lander.exe, each in a folder of its own holding `files`;
        the two runs and the two folders."""
        runs, folders = [], []
        for side, start in (("linux", self.linux), ("windows", self.windows)):
            folder = self.folder(f"{name}-{side}", files)
            if prepare:
                prepare(folder)
            runs.append(start(folder, *args))
            folders.append(folder)
        return runs, folders

    def same_runs(self, name, args, files=(), prepare=None):
        """lander.exe ends as the Linux build does: the same status, standard output and error, and the same files
        in its folder afterwards, byte for byte."""
        (linux, windows), (linux_dir, windows_dir) = self.both(name, args, files, prepare)
        check(windows.status == linux.status, f"{name}: lander.exe ended with {windows}; Linux with {linux}")
        check(windows.stdout == linux.stdout,
              f"{name}: standard output differs ({first_difference(windows.stdout, linux.stdout)}): "
              f"{windows.stdout[:300]!r} against {linux.stdout[:300]!r}")
        check(windows.stderr == linux.stderr, f"{name}: standard error {windows.stderr!r} against {linux.stderr!r}")
        got, want = files_of(windows_dir), files_of(linux_dir)
        check(sorted(got) == sorted(want), f"{name}: lander.exe left {sorted(got)}, Linux {sorted(want)}")
        for file in want:
            check(got[file] == want[file], f"{name}: {file} differs from Linux's ({first_difference(got[file], want[file])})")
        return linux

    def test_the_zip_holds_the_game_its_title_readme_and_licences(self):
        with zipfile.ZipFile(self.args.zip) as z:
            names = z.namelist()
        top = names[0].split("/")[0]
        check(all(n.startswith(top + "/") for n in names), f"the zip is not one folder: {names}")
        inside = {n[len(top) + 1:] for n in names}
        for needed in ("lander.exe", "LOGO.DIZ", "README.txt", "LICENSE.txt", "COPYRIGHT.txt",
                       "licences/SDL2-LICENSE.txt", "licences/libpng-LICENSE.txt", "licences/zlib-copyright.txt",
                       "licences/GCC-runtime-copyright.txt", "licences/GPL-3.txt"):
            check(needed in inside, f"the zip has no {needed}: {sorted(inside)}")
        size = os.path.getsize(self.args.zip)
        check(size < 3 * 1024 * 1024, f"the zip is {size} bytes, more than 3 MiB")
        with open(os.path.join(os.path.dirname(self.exe), "LOGO.DIZ"), "rb") as a, open(self.args.logo, "rb") as b:
            check(a.read() == b.read(), "the zip's LOGO.DIZ is not data/LOGO.DIZ")

    def test_replays_give_the_linux_pictures_and_trace_byte_for_byte(self):
        for replay in ("session.replay", "long_session.replay"):
            linux = self.same_runs(replay, ["--headless", "--replay", replay, "--trace", "trace.jsonl"],
                                   [os.path.join(self.args.data, replay), self.args.logo])
            check(linux.status == 0, f"{replay}: the Linux build ended with {linux}")

    def test_the_title_is_found_beside_lander_exe(self):
        # Started from an empty folder, as a double-click in another folder would: LOGO.DIZ comes from beside the
        # program, and the pictures are those of a run with LOGO.DIZ in the current folder.
        replay = os.path.join(self.args.data, "session.replay")
        linux_dir = self.folder("title-linux", [replay, self.args.logo])
        linux = self.linux(linux_dir, "--headless", "--replay", "session.replay")
        check(linux.status == 0, f"the Linux build ended with {linux}")
        windows_dir = self.folder("title-windows", [replay])
        windows = self.windows(windows_dir, "--headless", "--replay", "session.replay")
        check(windows.status == 0, f"lander.exe from an empty folder ended with {windows}")
        got, want = files_of(windows_dir), files_of(linux_dir)
        del want["LOGO.DIZ"]
        check(got == want, f"the pictures differ from Linux's: {sorted(got)} against {sorted(want)}")

    def test_help_version_and_refusals_are_the_linux_ones(self):
        session = os.path.join(self.args.data, "session.replay")

        def bad_replay(folder):
            with open(os.path.join(folder, "bad.replay"), "w") as f:
                f.write('lander-replay 1\n0 key "y"\n0 key Nope\n')

        cases = [
            ("help", ["--help"], [], None),
            ("version", ["--version"], [], None),
            ("unknown option", ["--bogus"], [], None),
            ("fps out of range", ["--headless", "--replay", "session.replay", "--fps", "9"], [session], None),
            ("malformed replay", ["--headless", "--replay", "bad.replay"], [self.args.logo], bad_replay),
            ("missing replay", ["--headless", "--replay", "none.replay"], [self.args.logo], None),
            ("trace onto the replay", ["--headless", "--replay", "session.replay", "--trace", "session.replay"],
             [session, self.args.logo], None),
            ("trace onto the title", ["--headless", "--replay", "session.replay", "--trace", "LOGO.DIZ"],
             [session, self.args.logo], None),
            ("trace onto a full disk", ["--headless", "--replay", "session.replay", "--trace", "/dev/full"],
             [session, self.args.logo], None),
            ("trace onto a file that takes no writes", ["--headless", "--replay", "session.replay", "--trace",
                                                         "/proc/self/status"], [session, self.args.logo], None),
            ("trace onto a read-only file", ["--headless", "--replay", "session.replay", "--trace",
                                             "/sys/kernel/notes"], [session, self.args.logo], None),
            ("trace into a missing folder", ["--headless", "--replay", "session.replay", "--trace", "no/such/t.jsonl"],
             [session, self.args.logo], None),
        ]
        expected_status = {"help": 0, "version": 0, "trace onto a full disk": 3,
                           "trace onto a file that takes no writes": 3}
        failures = []
        for name, args, files, prepare in cases:
            try:
                linux = self.same_runs(name.replace(" ", "-"), args, files, prepare)
                want = expected_status.get(name, 2)
                check(linux.status == want, f"{name}: the Linux build ended with {linux}, not {want}")
            except Failure as e:
                failures.append(str(e))
        check(not failures, "\n".join(failures))

    def test_the_window_shows_the_headless_title_takes_keys_and_closes_with_status_0(self):
        for program in ("Xvfb", "openbox", "xdotool", "xwd"):
            check(shutil.which(program), f"{program} is not installed (tools/deps.sh test installs it)")
        # The pictures the window must show, as the Linux build makes them without a window.
        waits = self.folder("waits", [self.args.logo])
        with open(os.path.join(waits, "waits.replay"), "w") as f:
            f.write('lander-replay 1\n0 shot title.png\n0 key " "\n0 shot menu.png\n0 end\n')
        run = self.linux(waits, "--headless", "--replay", "waits.replay")
        check(run.status == 0, f"the headless waits ended with {run}")
        title, menu = (png_pixels(os.path.join(waits, n)) for n in ("title.png", "menu.png"))

        env = dict(os.environ)
        started = []

        def start(*command, **kw):
            p = subprocess.Popen(list(command), env=env, stdin=subprocess.DEVNULL, **kw)
            started.append(p)
            return p

        def until(what, done, timeout=120):
            def still_running():
                check(game.poll() is None, f"the game ended while waiting for {what}: {read(errors)!r}")
                time.sleep(0.05)
            return wait_until(what, done, timeout, still_running, lambda: f"the game's errors: {read(errors)!r}")

        def read(path):
            with open(path, "rb") as f:
                return f.read()

        def xdotool(*args):
            return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True, timeout=30)

        def shows(picture, window):
            dump = subprocess.run(["xwd", "-silent", "-id", window], env=env, capture_output=True, timeout=30)
            if dump.returncode != 0 or len(dump.stdout) < 100:
                return False
            size, rgb = xwd_pixels(dump.stdout)
            (width, height), want = picture
            return size[0] >= width and size[1] >= height and unscale(size, rgb, width, height) == want

        folder = self.folder("window", [self.args.logo])
        errors = os.path.join(folder, "stderr.txt")
        # Wine's session keeps the display it started with: the headless runs before had none.
        subprocess.run([self.args.wine_run, "--new-session"], timeout=60)
        try:
            # An X server on a display nobody else uses: it picks the number and tells it once it takes connections.
            ready, told = os.pipe()
            start("Xvfb", "-displayfd", str(told), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                  pass_fds=(told,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(told)
            number = b""
            while select.select([ready], [], [], 20)[0]:
                chunk = os.read(ready, 16)
                if not chunk or chunk.endswith(b"\n"):
                    number += chunk
                    break
                number += chunk
            os.close(ready)
            check(number.strip().isdigit(), "Xvfb did not start")
            env["DISPLAY"] = ":" + number.strip().decode()
            # Without a window manager Wine waits 2 s on every window it closes. Debian's openbox takes Print
            # Screen for a screenshot tool of its own (the key then never reaches the game, whose window loses
            # the focus to the grab and holds): this one has only the key the test closes the window with.
            config = os.path.join(folder, "openbox.xml")
            with open(config, "w") as f:
                f.write('<?xml version="1.0" encoding="UTF-8"?>\n<openbox_config xmlns="http://openbox.org/3.4/rc">'
                        '<keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard>'
                        '</openbox_config>\n')
            start("openbox", "--sm-disable", "--config-file", config, stdout=subprocess.DEVNULL,
                  stderr=subprocess.DEVNULL)
            with open(errors, "wb") as err:
                game = start(self.args.wine_run, self.exe, "--scale", "1", cwd=folder,
                             stdout=subprocess.DEVNULL, stderr=err)
            window = until("window titled Lander",
                           lambda: (xdotool("search", "--name", "^Lander$").stdout.split() or [None])[0])
            until("title picture in the window", lambda: shows(title, window))
            xdotool("windowactivate", "--sync", window)
            xdotool("key", "space")
            until("menu picture after a key", lambda: shows(menu, window))
            # Print Screen saves the player's picture into Windows' Pictures folder, in Lander\.
            pictures = os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", "Pictures", "Lander")
            before = set(glob.glob(os.path.join(pictures, "lander-*.png")))
            def new_pictures():
                return sorted(set(glob.glob(os.path.join(pictures, "lander-*.png"))) - before)
            # The key once the game takes keys: its window has the focus, and the game says so in its title.
            xdotool("windowactivate", "--sync", window)
            until("game taking keys (its title Lander)",
                  lambda: xdotool("getwindowname", window).stdout.strip() == "Lander")
            xdotool("key", "Print")
            saved = until("new picture in Pictures\\Lander", new_pictures)
            with Image.open(saved[0]) as shot:
                check(shot.format == "PNG" and shot.size[0] * 3 == shot.size[1] * 4,
                      f"{saved[0]} is no 4:3 PNG: {shot.format} {shot.size}")
            # Alt+F4 goes to the window that has the focus.
            xdotool("windowactivate", "--sync", window)
            # Closing the window (openbox's Alt+F4) ends the game at once, with status 0.
            xdotool("key", "alt+F4")
            wait_until("end of the game", lambda: game.poll() is not None, 120)
            status = game.returncode
            check(status == 0, f"closing the window ended the game with {status}: {read(errors)!r}")
            check(read(errors) == b"", f"the game in a window printed on standard error: {read(errors)!r}")
        finally:
            for p in reversed(started):
                if p.poll() is None:
                    p.kill()
                    p.wait()
            # The next program should not join a session whose display is gone.
            subprocess.run([self.args.wine_run, "--new-session"], timeout=60)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip", required=True)
    parser.add_argument("--lander", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--logo", required=True)
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("-k", default="", help="run only the cases whose name holds this")
    parser.add_argument("--keep", help="keep every run's folder in this folder")
    args = parser.parse_args()
    for path in (args.zip, args.lander, args.logo, args.wine_run):
        if not os.path.exists(path):
            print(f"windows_test: {path} is missing")
            return 1
    args.wine_run = os.path.abspath(args.wine_run)
    with tempfile.TemporaryDirectory(prefix="lander-windows-test-") as temporary:
        scratch = os.path.abspath(args.keep or temporary)
        os.makedirs(scratch, exist_ok=True)
        # The game as the player gets it: the zip unpacked.
        unpacked = tempfile.mkdtemp(prefix="unzipped-", dir=scratch)
        with zipfile.ZipFile(args.zip) as z:
            z.extractall(unpacked)
            exe = os.path.join(unpacked, z.namelist()[0].split("/")[0], "lander.exe")
        os.chmod(exe, os.stat(exe).st_mode | stat.S_IXUSR)
        suite = WindowsTest(args, scratch, exe)
        return run_cases(suite, (n for n in dir(WindowsTest) if n.startswith("test_") and args.k in n), "windows",
                         timed=True)


if __name__ == "__main__":
    sys.exit(main())
