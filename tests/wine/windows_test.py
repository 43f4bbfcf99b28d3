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
import re
import select
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import time
import zipfile
from xml.etree import ElementTree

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


# Words of Linux's that a Windows player must never read.
LINUX_WORDS = ("$XDG", "XDG_", "~/", ".config", "user-dirs", "SIGHUP", "SIGINT", "SIGTERM", "/... or")


def version_info(data):
    """The strings of a VS_VERSIONINFO resource, name -> value: a tree of nodes, each its length, its value's length,
    its kind (1: text), a UTF-16 name, then its value and its children, every part on a 4-byte boundary."""
    def aligned(at):
        return (at + 3) & ~3

    strings = {}

    def node(at):
        length, value_length, kind = struct.unpack_from("<HHH", data, at)
        end_of_name = at + 6
        while data[end_of_name:end_of_name + 2] != b"\0\0":
            end_of_name += 2
        name = data[at + 6:end_of_name].decode("utf-16-le")
        pos = aligned(end_of_name + 2)
        size = value_length * 2 if kind == 1 else value_length
        value = data[pos:pos + size]
        if kind == 1 and value_length:
            strings[name] = value.decode("utf-16-le").rstrip("\0")
        pos = aligned(pos + size)
        while pos < at + length:
            pos = node(pos)
        return aligned(at + length)

    node(0)
    return strings


def subsystem(exe):
    """The subsystem field of a PE file's optional header: 2 a Windows program, 3 a console one."""
    with open(exe, "rb") as f:
        data = f.read(4096)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    check(data[pe:pe + 4] == b"PE\0\0", f"{exe} is no PE file")
    return struct.unpack_from("<H", data, pe + 24 + 68)[0]


def windows_path(path):
    """A Linux path as Wine's programs name it: drive Z: is the Linux file system."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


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
        expected_status = {"version": 0, "trace onto a full disk": 3,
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

    def no_console(self, folder, *args, box_log):
        """lander.exe started as Explorer starts it: no console and nothing redirected (Wine's start), in `folder`,
        its message boxes written to `box_log` instead of shown."""
        env = dict(os.environ, LANDER_MESSAGE_BOX_LOG=windows_path(box_log))
        return Run(subprocess.run([self.args.wine_run, "start", "/wait", "/d", windows_path(folder), "/unix",
                                   self.exe, *args], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=300, env=env))

    def test_lander_exe_is_a_windows_program_with_its_icon_version_and_manifest(self):
        for program in ("wrestool", "icotool"):
            check(shutil.which(program), f"{program} is not installed (tools/deps.sh test installs icoutils)")
        check(subsystem(self.exe) == 2, f"lander.exe's subsystem is {subsystem(self.exe)}, not 2 (a Windows program)")
        out = self.folder("resources")
        # The icon group: the game's icon at every size Explorer, the taskbar and Alt+Tab take.
        subprocess.run(["wrestool", "-x", "--type=14", "-o", out, self.exe], check=True, timeout=60)
        icons = glob.glob(os.path.join(out, "*.ico"))
        check(len(icons) == 1, f"lander.exe holds {len(icons)} icon groups, not one")
        listed = subprocess.run(["icotool", "-l", icons[0]], capture_output=True, text=True, check=True,
                                timeout=60).stdout
        sizes = sorted(int(line.split("--width=")[1].split()[0]) for line in listed.splitlines() if "--width=" in line)
        check(sizes == [16, 24, 32, 48, 256], f"the icon's sizes are {sizes}")
        with Image.open(icons[0]) as icon:
            icon.size = (256, 256)
            big = icon.convert("RGBA")
            check(big.getextrema()[3] == (0, 255), "the 256-pixel icon has no see-through background and drawing")

        # The version Explorer's Properties show is the program's own.
        version = self.windows(self.scratch, "--version")
        check(version.status == 0, f"--version ended with {version}")
        first, copyright_line = version.stdout.decode().splitlines()[:2]
        raw = subprocess.run(["wrestool", "-x", "--raw", "--type=16", self.exe], capture_output=True, check=True,
                             timeout=60).stdout
        strings = version_info(raw)
        check(first == "lander " + strings.get("FileVersion", "?"), f"{first!r} against {strings}")
        for name, want in (("ProductVersion", strings.get("FileVersion")), ("ProductName", "Lander"),
                           ("OriginalFilename", "lander.exe"), ("LegalCopyright", copyright_line)):
            check(strings.get(name) == want, f"the version's {name} is {strings.get(name)!r}, not {want!r}")
        check(strings.get("FileDescription"), f"the version has no description: {strings}")

        # The manifest: sharp on every monitor's scale, long names allowed.
        manifest = subprocess.run(["wrestool", "-x", "--raw", "--type=24", self.exe], capture_output=True,
                                  check=True, timeout=60).stdout.decode()
        settings = {element.tag.split("}")[1]: (element.text or "").strip()
                    for element in ElementTree.fromstring(manifest).iter() if "}" in element.tag}
        check(settings.get("dpiAwareness", "").startswith("PerMonitorV2"), f"the manifest's DPI awareness: {settings}")
        check(settings.get("dpiAware") == "true/pm", f"the manifest's DPI awareness before Windows 10: {settings}")
        check(settings.get("longPathAware") == "true", f"the manifest allows no long paths: {settings}")

    def test_the_help_and_the_written_settings_file_name_windows_places_in_windows_words(self):
        # Printed to a redirected output, as from cmd or PowerShell.
        run = self.windows(self.scratch, "--help")
        check(run.status == 0 and run.stderr == b"", f"--help ended with {run}")
        help_text = run.stdout.decode()
        for word in LINUX_WORDS:
            check(word not in help_text, f"the help says {word!r}:\n{help_text}")
        for word in ("%APPDATA%\\Lander\\lander.conf", "Pictures folder", "Ctrl+C", "lander.exe"):
            check(word in help_text, f"the help does not say {word!r}:\n{help_text}")
        check(all(len(line) <= 80 for line in help_text.splitlines()), "a line of the help is wider than 80")

        # The file --write-config writes: Notepad's line ends, Windows' words, and it reads back without a word.
        session = os.path.join(self.args.data, "session.replay")
        folder = self.folder("write-config", [session, self.args.logo])
        run = self.windows(folder, "--config", "w.conf", "--write-config", "--screenshot-dir", "C:\\shots")
        check(run.status == 0, f"--write-config ended with {run}")
        with open(os.path.join(folder, "w.conf"), "rb") as f:
            written = f.read()
        check(written.count(b"\n") > 20 and written.count(b"\n") == written.count(b"\r\n"),
              f"the settings file's lines do not all end in CR LF: {written[:200]!r}")
        text = written.decode()
        for word in LINUX_WORDS:
            check(word not in text, f"the settings file says {word!r}:\n{text}")
        check('screenshot-dir = "C:\\shots"\r\n' in text and "C:\\... or ~\\..." in text, text)
        run = self.windows(folder, "--headless", "--replay", "session.replay", "--config", "w.conf")
        check(run.status == 0 and run.stderr == b"", f"the written file read back: {run}")

        # The player's own file: its name in the message, with backslashes.
        roaming = glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Roaming"))
        check(len(roaming) == 1, f"no one roaming application data folder in the prefix: {roaming}")
        target = os.path.join(roaming[0], "Lander", "lander.conf")
        existed = os.path.exists(target)
        try:
            run = self.windows(folder, "--write-config")
            said = (run.stdout + run.stderr).decode()
            check("\\AppData\\Roaming\\Lander\\lander.conf" in said and "/" not in said.split(":", 1)[1],
                  f"--write-config named the player's file as {said!r}")
        finally:
            if not existed and os.path.exists(target):
                os.remove(target)
                if not os.listdir(os.path.dirname(target)):
                    os.rmdir(os.path.dirname(target))

    def test_with_no_console_what_went_wrong_is_shown_once_in_a_message_box(self):
        session = os.path.join(self.args.data, "session.replay")

        def bad_line(folder):
            with open(os.path.join(folder, "bad.conf"), "w") as f:
                f.write("fullscreen = maybe\n[keys]\nW = Jump\n")
            with open(os.path.join(folder, "shot.replay"), "w") as f:
                f.write('lander-replay 1\n0 shot CON.png\n0 key " "\n0 end\n')

        cases = [
            # (name, arguments, the status, the box's kind: the game goes on after a bad line, not after a failed start)
            ("a bad settings line", ["--headless", "--replay", "session.replay", "--config", "bad.conf"], 0, "warning"),
            ("a settings file that is not there", ["--config", "missing.conf"], 2, "error"),
            ("a wrong option", ["--headless", "--replay", "session.replay", "--fps", "9"], 2, "error"),
            # What a game that ends well says on its way is no start that failed: no box comes up after it.
            ("a refused picture in a game that ends well", ["--headless", "--replay", "shot.replay"], 0, None),
        ]
        failures = []
        for name, args, status, kind in cases:
            try:
                # With standard error redirected the words go there, and no box is shown.
                console = self.folder("console", [session, self.args.logo])
                bad_line(console)
                console_log = os.path.join(console, "boxes.txt")
                env = dict(os.environ, LANDER_MESSAGE_BOX_LOG=windows_path(console_log))
                told = self.windows(console, *args, env=env)
                check(told.status == status and told.stderr, f"{name}: with a console: {told}")
                check(not os.path.exists(console_log), f"{name}: a box was shown beside the console")

                folder = self.folder("no-console", [session, self.args.logo])
                bad_line(folder)
                log = os.path.join(folder, "boxes.txt")
                run = self.no_console(folder, *args, box_log=log)
                check(run.status == status, f"{name}: without a console: {run}")
                if kind is None:
                    check(not os.path.exists(log), f"{name}: a box came up after a game that ended well")
                    continue
                check(os.path.exists(log), f"{name}: no message box without a console")
                with open(log, "rb") as f:
                    boxes = f.read()
                want = f"-- {kind} --\n".encode() + told.stderr
                check(boxes == want, f"{name}: the boxes {boxes!r}, not one with the console's words {want!r}")
            except Failure as e:
                failures.append(str(e))
        check(not failures, "\n".join(failures))

    def test_windows_names_that_are_no_files_are_told_as_what_they_are(self):
        session = os.path.join(self.args.data, "session.replay")
        folder = self.folder("names", [session, self.args.logo])
        kept = files_of(folder)
        for name, what in (("NUL", "a device"), ("CON", "a device"), ("COM1", "a device"), ("nul.conf", "a device"),
                           ("\\\\.\\pipe\\x", "a named pipe"), ("w.conf:hidden", "a hidden stream of a file")):
            run = self.windows(folder, "--headless", "--replay", "session.replay", "--config", name)
            check(run.status == 2 and run.stderr.decode().startswith(f"lander: settings file {name}: it is {what}"),
                  f"--config {name}: {run}")
        run = self.windows(folder, "--config", "CON", "--write-config")
        check(run.status == 2 and run.stderr == b"lander: cannot write CON: it is a device, not a file; "
                                                b"nothing was written\n", f"--config CON --write-config: {run}")
        check(files_of(folder) == kept, f"the refusals changed the folder: {sorted(files_of(folder))}")
        os.mkdir(os.path.join(folder, "sub"))
        with open(os.path.join(folder, "shots.replay"), "w") as f:
            f.write('lander-replay 1\n0 shot CON.png\n0 shot sub\\x.png:ads.png\n0 shot "aux .png"\n'
                    '0 shot sub\\kept.png\n0 end\n')
        before = files_of(folder)
        run = self.windows(folder, "--headless", "--replay", "shots.replay", "--allow-shot-paths")
        check(run.status == 0, f"the shots: {run}")
        said = run.stderr.decode().splitlines()
        check(said == ["lander: picture CON.png not written: it is a device, not a file",
                       "lander: picture sub\\x.png:ads.png not written: it is a hidden stream of a file (the part "
                       "after the ':'), not a file",
                       "lander: picture aux .png not written: it is a device, not a file"], f"the shots said {said}")
        check(files_of(folder) == before and os.listdir(os.path.join(folder, "sub")) == ["kept.png"],
              f"the shots left {sorted(os.listdir(folder))} and {os.listdir(os.path.join(folder, 'sub'))}")

    def test_started_from_a_console_with_nothing_redirected_it_writes_to_that_console(self):
        # Wine's start runs lander.exe with no standard streams at all, from a program whose console is a
        # terminal: the game attaches to that console and --version shows there.
        master, slave = os.openpty()
        program = subprocess.Popen([self.args.wine_run, "start", "/wait", "/unix", self.exe, "--version"],
                                   stdin=slave, stdout=slave, stderr=slave, cwd=self.scratch)
        os.close(slave)
        shown = b""
        end = time.monotonic() + 120
        while time.monotonic() < end:
            if select.select([master], [], [], 1)[0]:
                try:
                    chunk = os.read(master, 65536)
                except OSError:  # the terminal's last reader has gone
                    break
                if not chunk:
                    break
                shown += chunk
            elif program.poll() is not None and not select.select([master], [], [], 0.5)[0]:
                break
        os.close(master)
        status = program.wait(timeout=60)
        # The console draws each character with its own cursor moves: the words are what is left without them.
        words = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\s", b"", shown).decode(errors="replace")
        version = self.windows(self.scratch, "--version").stdout.decode().splitlines()[0]
        check(status == 0 and version.replace(" ", "") in words,
              f"the console shows {words[:300]!r}, not {version!r} (status {status})")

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

            # The run the window left is kept in the local application data folder, in Lander\, and
            # --resume comes back to it: straight to the menu, without the title and its key.
            kept = glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Local",
                                          "Lander", "run.replay"))
            check(len(kept) == 1, f"the closed window's run is not kept in AppData\\Local\\Lander: {kept}")
            with open(kept[0], encoding="ascii") as f:
                text = f.read()
            check(text.startswith("lander-replay 1\n# kept by lander ") and ' key " "\n' in text,
                  f"the kept run is {text!r}")
            with open(errors, "wb") as err:
                game = start(self.args.wine_run, self.exe, "--scale", "1", "--resume", cwd=folder,
                             stdout=subprocess.DEVNULL, stderr=err)
            window = until("window titled Lander after --resume",
                           lambda: (xdotool("search", "--name", "^Lander$").stdout.split() or [None])[0])
            until("menu picture after --resume", lambda: shows(menu, window))
            xdotool("windowactivate", "--sync", window)
            xdotool("key", "alt+F4")
            status = game.wait(timeout=20)
            check(status == 0, f"closing the window after --resume ended the game with {status}: {read(errors)!r}")
            with open(kept[0], encoding="ascii") as f:
                again = f.read()
            check(again.startswith(text.split("# asks")[0]), f"the run that came back is kept as {again!r}")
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
