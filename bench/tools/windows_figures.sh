#!/usr/bin/env bash
# The Windows version under Wine against the Linux build, in one run on the same machine: the zip's size, --timedemo of five minutes of play, start-up to the title's first ask (headless), and to the first picture in a window under Xvfb.
#
# Usage: bench/tools/windows_figures.sh BENCH_BUILD WINDOWS_DIR [RESULTS]
#   BENCH_BUILD  a release build with -DLANDER_BENCH=ON (./benchmark's build/bench:
#                lander, bench/lander_probe, bench/lander_autopilot)
#   WINDOWS_DIR  ./windows' build/windows (the zip, and the folder it was made from)
#   RESULTS      KEY=VALUE lines (default WINDOWS_DIR/figures.txt); a summary is printed
# Environment: RUNS (timedemo runs of each, default 5), STARTS (headless
# start-ups of each, default 20), LANDER_SKIP_WINDOW=1 leaves the window out.
#
# Wine runs in a prefix of this script's own, WINDOWS_DIR/figures/wineprefix
# (made on the first run in about 4 s; some 700 MB), so that ending its
# session, for the figure of a session's first program and for the window's
# display, disturbs no suite running the build's prefix at the same time.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
[ $# -ge 2 ] || { echo "usage: $0 BENCH_BUILD WINDOWS_DIR [RESULTS]" >&2; exit 2; }
build="$(cd "$1" && pwd)"
windows="$(cd "$2" && pwd)"
results="${3:-$windows/figures.txt}"
runs="${RUNS:-5}"
starts="${STARTS:-20}"
lander="$build/lander"
probe="$build/bench/lander_probe"
autopilot="$build/bench/lander_autopilot"
wine_run="$root/tools/wine-run"
for f in "$lander" "$probe" "$autopilot"; do
  [ -x "$f" ] || { echo "windows_figures: $f is missing (a build with -DLANDER_BENCH=ON)" >&2; exit 2; }
done
version="$(sed -n -E 's/^project\(lander VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")"
zip="$windows/lander-$version-win64.zip"
exe="$windows/lander-$version-win64/lander.exe"
[ -f "$zip" ] && [ -f "$exe" ] || { echo "windows_figures: no $zip (./windows --build-only)" >&2; exit 2; }

work="$windows/figures"
mkdir -p "$work/data"
cp "$root/data/LOGO.DIZ" "$work/data/"
export WINEPREFIX="$work/wineprefix"
trap stop_xvfb EXIT
: >"$results"
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print ""; else print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
ms() { awk -v s="$1" 'BEGIN { if (s == "") print "n/a"; else printf "%.0f ms", s * 1000 }'; }

put zip_bytes "$(stat -c %s "$zip")"
put exe_bytes "$(stat -c %s "$exe")"

# Five minutes of play at 60 frames a second, as ./benchmark flies it.
"$autopilot" --frames 18000 --data "$work/data" --out "$work/long.replay" 2>/dev/null
# A replay that ends at the title's first ask: the title's picture is drawn.
printf 'lander-replay 1\n0 end\n' >"$work/title_end.replay"
# The prefix is made before anything is timed.
"$wine_run" "$exe" --version >/dev/null

# --timedemo, the two in turn so that both see the same load.
fps() { tr -d '\a' | sed -n 's/.*: \([0-9.]*\) frames per second.*/\1/p'; }
: >"$work/fps.linux"; : >"$work/fps.wine"
for _ in $(seq "$runs"); do
  (cd "$work/data" && "$lander" --headless --timedemo --replay ../long.replay) | fps >>"$work/fps.linux"
  (cd "$work/data" && "$wine_run" "$exe" --headless --timedemo --replay ../long.replay) | fps >>"$work/fps.wine"
done
# The whole runs timed, each last run's line kept.
"$probe" run --runs "$runs" --dir "$work/data" --out "$work/line.linux" -- \
  "$lander" --headless --timedemo --replay ../long.replay >"$work/long.linux"
"$probe" run --runs "$runs" --dir "$work/data" --out "$work/line.wine" -- \
  "$wine_run" "$exe" --headless --timedemo --replay ../long.replay >"$work/long.wine"
line_linux="$(tr -d '\a' <"$work/line.linux")"
line_wine="$(tr -d '\a' <"$work/line.wine")"
# The same frames on both: the line up to its time.
if [ "${line_linux%% in *}" != "${line_wine%% in *}" ]; then
  echo "windows_figures: the timedemos differ: '$line_linux' / '$line_wine'" >&2
  exit 1
fi
put timedemo_frames "${line_linux%% flight frames*}"
put timedemo_fps_linux "$(median <"$work/fps.linux")"
put timedemo_fps_wine "$(median <"$work/fps.wine")"
put timedemo_wall_linux_s "$(val wall_median_s "$work/long.linux")"
put timedemo_wall_wine_s "$(val wall_median_s "$work/long.wine")"

# Start-up to the title's first ask, headless: the Wine session running (its
# server stays 5 s after a program), and Wine's own floor, a program that
# does nothing.
"$probe" run --runs "$starts" --dir "$work/data" -- "$lander" --headless --replay ../title_end.replay >"$work/start.linux"
"$probe" run --runs "$starts" --dir "$work/data" -- "$wine_run" "$exe" --headless --replay ../title_end.replay >"$work/start.wine"
"$probe" run --runs "$starts" --dir "$work/data" -- "$wine_run" 'C:\windows\system32\cmd.exe' /c exit 0 >"$work/start.floor"
for f in long.linux long.wine start.linux start.wine start.floor; do
  [ "$(val status "$work/$f")" = 0 ] || { echo "windows_figures: $f did not end with status 0" >&2; exit 1; }
done
put start_linux_s "$(val wall_median_s "$work/start.linux")"
put start_wine_s "$(val wall_median_s "$work/start.wine")"
put start_wine_floor_s "$(val wall_median_s "$work/start.floor")"
# The first program of a Wine session: its server and services start too.
: >"$work/cold"
for _ in 1 2 3; do
  "$wine_run" --new-session
  "$probe" run --runs 1 --dir "$work/data" -- "$wine_run" "$exe" --headless --replay ../title_end.replay >"$work/cold.1"
  val wall_median_s "$work/cold.1" >>"$work/cold"
done
put start_wine_cold_s "$(median <"$work/cold")"

window=0
if [ "${LANDER_SKIP_WINDOW:-0}" != 1 ] && command -v Xvfb >/dev/null; then
  # A private Xvfb with a black root: the first picture is the first pixel
  # that is not black. No window manager: the probe ends the game itself.
  if start_xvfb 1280x1024x24; then
    # A session that has this display.
    "$wine_run" --new-session
    : >"$work/window.linux"; : >"$work/window.wine"
    for _ in 1 2 3; do
      "$probe" firstpicture --timeout 30 --dir "$work/data" -- "$lander" >"$work/w.1" || true
      val first_picture_s "$work/w.1" >>"$work/window.linux"
      "$probe" firstpicture --timeout 30 --dir "$work/data" -- "$wine_run" "$exe" >"$work/w.1" || true
      val first_picture_s "$work/w.1" >>"$work/window.wine"
    done
    put window_first_picture_linux_s "$(median <"$work/window.linux")"
    put window_first_picture_wine_s "$(median <"$work/window.wine")"
    window=1
  fi
  "$wine_run" --new-session
fi

kib() { awk -v b="$1" 'BEGIN { printf "%.0f KiB (%.2f MiB)", b / 1024, b / 1048576 }'; }
echo "== Windows under Wine $(dpkg-query -W -f='${Version}' wine 2>/dev/null) against Linux, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-58s %s\n' "zip / lander.exe" "$(kib "$(val zip_bytes "$results")") / $(kib "$(val exe_bytes "$results")")"
printf '%-58s %s\n' "--timedemo, $(val timedemo_frames "$results") flight frames: Linux / Wine" \
  "$(val timedemo_fps_linux "$results") / $(val timedemo_fps_wine "$results") frames/s"
printf '%-58s %s\n' "  the whole run, start to end: Linux / Wine" \
  "$(ms "$(val timedemo_wall_linux_s "$results")") / $(ms "$(val timedemo_wall_wine_s "$results")")"
printf '%-58s %s\n' "start-up to the title's first ask, headless: Linux / Wine" \
  "$(ms "$(val start_linux_s "$results")") / $(ms "$(val start_wine_s "$results")")"
printf '%-58s %s\n' "  Wine: a program that does nothing / a session's first" \
  "$(ms "$(val start_wine_floor_s "$results")") / $(ms "$(val start_wine_cold_s "$results")")"
if [ $window = 1 ]; then
  printf '%-58s %s\n' "start-up to the first picture in a window: Linux / Wine" \
    "$(ms "$(val window_first_picture_linux_s "$results")") / $(ms "$(val window_first_picture_wine_s "$results")")"
fi
