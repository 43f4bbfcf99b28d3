#!/usr/bin/env bash
# The game in its window under a private Xvfb, on both of its display paths, against a minimal SDL presenter and the framebuffer's floor: flight CPU, memory, frame pacing, the title's idle CPU and the start-up time.
#
# Usage: bench/tools/cpu_compare.sh BUILD_DIR [RESULTS_FILE]
#   BUILD_DIR holds lander and bench/lander_{min_presenter,fb_floor,probe,autopilot}
#   (a build with -DLANDER_BENCH=ON). Results go to RESULTS_FILE as KEY=VALUE
#   lines (default BUILD_DIR/window_results.txt); a readable summary goes to
#   standard output. Environment: SECONDS_EACH (default 10), SIZES (default
#   "640x480 1280x960 1920x1080"), STARTS (start-up runs, default 5).
#
# For each window size four programs run side by side for SECONDS_EACH
# seconds of frames at 60 Hz, each on an Xvfb of its own (with no window
# manager SDL gives every new window the focus, and the game would hold):
#   - the minimal presenter: a 640x480 picture through SDL's renderer,
#     uploaded, copied and presented each frame (bench/tools/min_presenter.cpp);
#   - the game in a long flight on the card path (LANDER_PRESENTER=card:
#     SDL's renderer, here OpenGL through llvmpipe);
#   - the game in the same flight on the framebuffer path
#     (LANDER_PRESENTER=framebuffer);
#   - the framebuffer floor: the window's framebuffer sent unchanged each
#     frame (bench/tools/fb_floor.cpp), the transfer alone.
# The game is `lander --replay`, paced in real time, its frame trace read
# through a named pipe. Its window size follows the screen: on 1024x768 it
# opens at 640x480, on 1280x1024 at 1280x960; 1920x1080 is the whole screen
# (fullscreen's size: the game's windows are moved to 0,0 and sized to the
# screen, as there is no window manager to make them fullscreen). Start-up and the
# title's idle CPU are measured on both paths, one program at a time.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build="$(cd "${1:?usage: bench/tools/cpu_compare.sh BUILD_DIR [RESULTS_FILE]}" && pwd)"
results="${2:-$build/window_results.txt}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${SECONDS_EACH:-10}"
sizes="${SIZES:-640x480 1280x960 1920x1080}"
starts="${STARTS:-5}"
lander="$build/lander"
probe="$build/bench/lander_probe"
presenter="$build/bench/lander_min_presenter"
floor="$build/bench/lander_fb_floor"
autopilot="$build/bench/lander_autopilot"
for p in "$lander" "$probe" "$presenter" "$floor" "$autopilot"; do
  [ -x "$p" ] || { echo "cpu_compare: $p is missing (build with -DLANDER_BENCH=ON)" >&2; exit 2; }
done
command -v Xvfb >/dev/null || { echo "cpu_compare: Xvfb is not installed (tools/deps.sh bench)" >&2; exit 2; }
command -v xdotool >/dev/null || { echo "cpu_compare: xdotool is not installed (tools/deps.sh bench)" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/lander-cpu.XXXXXX")"
trap 'stop_xvfb; rm -rf "$work"' EXIT
: >"$results"

# The game runs in a folder of its own with the title text: the replays'
# pictures and anything else it writes stay out of the tree.
mkdir -p "$work/data"
cp "$root/data/LOGO.DIZ" "$work/data/"
# Straight into a flight that lasts: no waits before the keys, every descent
# held at a quarter pixel a frame (some 18 s each), far more frames than needed.
"$autopilot" --frames 100000 --think 0 --hover --data "$work/data" --out "$work/flight.replay" 2>/dev/null
# The title waiting for a key that comes after hours of asks.
printf 'lander-replay 1\n1000000 key " "\n' >"$work/title.replay"

# The game's windows sized to the whole screen once they are there.
fill_screen() {  # fill_screen W H: the window named Lander on $DISPLAY
  local ids="" deadline=$((SECONDS + 20))
  while [ $SECONDS -lt $deadline ]; do
    ids=$(xdotool search --name '^Lander$' 2>/dev/null || true)
    [ -n "$ids" ] && break
    sleep 0.1
  done
  for id in $ids; do
    xdotool windowmove --sync "$id" 0 0 windowsize --sync "$id" "$1" "$2" 2>/dev/null || true
  done
}

for size in $sizes; do
  w=${size%x*}
  h=${size#*x}
  full=0
  case "$size" in
    640x480) screen=1024x768x24 ;;
    1280x960) screen=1280x1024x24 ;;
    1920x1080) screen=1920x1080x24; full=1 ;;
    *) echo "cpu_compare: size $size: 640x480, 1280x960 or 1920x1080" >&2; exit 2 ;;
  esac
  start_xvfb "$screen"
  echo "== Window $size (Xvfb $screen)"

  for path in card framebuffer; do
    # From the start of the process to the title's stars on the screen.
    for i in $(seq 1 "$starts"); do
      LANDER_PRESENTER=$path "$probe" firstpicture --timeout 30 --dir "$work/data" -- "$lander" \
        --replay "$work/title.replay" >"$work/start.$i" 2>>"$work/game.log"
    done
    start_median=$(for i in $(seq 1 "$starts"); do val first_picture_s "$work/start.$i"; done | sort -g |
      awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
    put "$size.$path.first_picture_s" "$start_median"
    # The title waiting for a key: the game should sleep.
    LANDER_PRESENTER=$path "$probe" firstpicture --timeout 30 --settle 1 --idle "$seconds" --dir "$work/data" -- \
      "$lander" --replay "$work/title.replay" >"$work/idle" 2>>"$work/game.log"
    put "$size.$path.title_idle_cpu_pct" "$(val idle_cpu_pct "$work/idle")"
    put "$size.$path.title_maxrss_kb" "$(val maxrss_kb "$work/idle")"
    # The stop at the end of that wait: SIGTERM to the end of the process.
    put "$size.$path.title_stop_s" "$(val stop_s "$work/idle")"
    echo "$path path: start-up to the first title picture: median ${start_median} s of $starts;" \
      "title waiting for a key: $(val idle_cpu_pct "$work/idle") % of a core over $(val idle_wall_s "$work/idle") s;" \
      "SIGTERM there to the end: $(val stop_s "$work/idle") s"
  done

  # Side by side: the presenter, the game on both paths, the floor.
  start_xvfb "$screen"
  d_card=$DISPLAY
  start_xvfb "$screen"
  d_fb=$DISPLAY
  start_xvfb "$screen"
  d_floor=$DISPLAY
  start_xvfb "$screen"
  "$probe" frames --seconds "$seconds" --timeout 30 -- "$presenter" --size "$size" --seconds $((seconds + 4)) --ticks \
    >"$work/r.pres" 2>"$work/pres.err" &
  p1=$!
  DISPLAY=$d_card LANDER_PRESENTER=card "$probe" frames --seconds "$seconds" --timeout 60 --fifo "$work/trace.card" --dir "$work/data" -- \
    "$lander" --replay "$work/flight.replay" --trace "$work/trace.card" >"$work/r.card" 2>>"$work/game.log" &
  p2=$!
  DISPLAY=$d_fb LANDER_PRESENTER=framebuffer "$probe" frames --seconds "$seconds" --timeout 60 --fifo "$work/trace.fb" \
    --dir "$work/data" -- "$lander" --replay "$work/flight.replay" --trace "$work/trace.fb" \
    >"$work/r.fb" 2>>"$work/game.log" &
  p3=$!
  DISPLAY=$d_floor "$probe" frames --seconds "$seconds" --timeout 30 -- "$floor" --size "$size" --seconds $((seconds + 4)) --ticks \
    >"$work/r.floor" 2>"$work/floor.err" &
  p4=$!
  if [ $full = 1 ]; then
    DISPLAY=$d_card fill_screen "$w" "$h"
    DISPLAY=$d_fb fill_screen "$w" "$h"
  fi
  ok=0
  for p in $p1 $p2 $p3 $p4; do wait "$p" || ok=1; done
  if [ $ok != 0 ]; then
    echo "cpu_compare: a measurement failed:" >&2
    cat "$work/pres.err" "$work/floor.err" >&2
    tail -5 "$work/game.log" >&2
    exit 1
  fi
  renderer=$(sed -n 's/^min_presenter: renderer \([^,]*\),.*/\1/p' "$work/pres.err")
  pc=$(val cpu_pct "$work/r.pres")
  cc=$(val cpu_pct "$work/r.card")
  fc=$(val cpu_pct "$work/r.fb")
  lc=$(val cpu_pct "$work/r.floor")
  put "$size.renderer" "$renderer"
  put "$size.presenter_cpu_pct" "$pc"
  put "$size.card_cpu_pct" "$cc"
  put "$size.framebuffer_cpu_pct" "$fc"
  put "$size.floor_cpu_pct" "$lc"
  put "$size.card_to_presenter" "$(ratio "$cc" "$pc")"
  put "$size.framebuffer_to_presenter" "$(ratio "$fc" "$pc")"
  put "$size.framebuffer_to_floor" "$(ratio "$fc" "$lc")"
  for k in frames interval_mean_ms within_2ms_pct dev_p95_ms dev_max_ms maxrss_kb; do
    put "$size.card_$k" "$(val $k "$work/r.card")"
    put "$size.framebuffer_$k" "$(val $k "$work/r.fb")"
    put "$size.presenter_$k" "$(val $k "$work/r.pres")"
    put "$size.floor_$k" "$(val $k "$work/r.floor")"
  done
  printf '%-40s %8s %7s %9s %11s %8s %9s\n' "$size, renderer $renderer" "CPU %" "frames" "mean ms" "within 2ms" \
    "p95 ms" "RSS MiB"
  for who in pres card fb floor; do
    case $who in
      pres) name="minimal presenter (640x480, renderer)" ;;
      card) name="game in flight, card path" ;;
      fb) name="game in flight, framebuffer path" ;;
      floor) name="framebuffer floor (unchanged)" ;;
    esac
    printf '%-40s %8.2f %7s %9s %10s%% %8s %9.1f\n' "$name" "$(val cpu_pct "$work/r.$who")" \
      "$(val frames "$work/r.$who")" "$(val interval_mean_ms "$work/r.$who")" "$(val within_2ms_pct "$work/r.$who")" \
      "$(val dev_p95_ms "$work/r.$who")" "$(awk -v k="$(val maxrss_kb "$work/r.$who")" 'BEGIN { print k / 1024 }')"
  done
  echo "framebuffer path / minimal presenter: $(ratio "$fc" "$pc") (goal <= 0.15)" \
    "  framebuffer path / floor: $(ratio "$fc" "$lc") (goal <= 5)   card path / minimal presenter: $(ratio "$cc" "$pc")"
  stop_xvfb
done
