#!/usr/bin/env bash
# The game in its window under a private Xvfb: CPU of the flight against a minimal SDL presenter, frame pacing, the title's idle CPU and the start-up time.
#
# Usage: bench/cpu_compare.sh BUILD_DIR [RESULTS_FILE]
#   BUILD_DIR holds lander and bench/lander_{min_presenter,probe,autopilot}
#   (a build with -DLANDER_BENCH=ON). Results go to RESULTS_FILE as KEY=VALUE
#   lines (default BUILD_DIR/window_results.txt); a readable summary goes to
#   standard output. Environment: SECONDS_EACH (default 10), SIZES (default
#   "640x480 1280x960"), STARTS (start-up runs, default 5).
#
# For each window size one Xvfb runs, side by side for SECONDS_EACH seconds
# of frames: the minimal presenter (a 640x480 picture at 60 Hz), the game in
# a long flight (`lander --replay`, paced in real time, its frame trace read
# through a named pipe), and the presenter again drawing the flight's
# 640x350 picture the way the game's window does at that size (a whole
# multiple first, then stretched), which tells the game's own cost from that
# of the scaling. The game's window size follows the screen: on 1280x1024 it
# opens at 1280x960, on 1024x768 at 640x480.
set -euo pipefail

build="$(cd "${1:?usage: bench/cpu_compare.sh BUILD_DIR [RESULTS_FILE]}" && pwd)"
results="${2:-$build/window_results.txt}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${SECONDS_EACH:-10}"
sizes="${SIZES:-640x480 1280x960}"
starts="${STARTS:-5}"
lander="$build/lander"
probe="$build/bench/lander_probe"
presenter="$build/bench/lander_min_presenter"
autopilot="$build/bench/lander_autopilot"
for p in "$lander" "$probe" "$presenter" "$autopilot"; do
  [ -x "$p" ] || { echo "cpu_compare: $p is missing (build with -DLANDER_BENCH=ON)" >&2; exit 2; }
done
command -v Xvfb >/dev/null || { echo "cpu_compare: Xvfb is not installed (tools/deps.sh bench)" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/lander-cpu.XXXXXX")"
xvfb_pid=""
stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  fi
}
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

start_xvfb() {  # start_xvfb WxHxD: sets DISPLAY
  local fifo="$work/displayfd"
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$1" -br -nolisten tcp -noreset 3>"$fifo" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  local n=""
  # Xvfb writes its display number once it accepts clients.
  read -r -t 20 n <"$fifo" || true
  rm -f "$fifo"
  [ -n "$n" ] || { echo "cpu_compare: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$n"
}

val() { sed -n "s/^$1=//p" "$2" | head -1; }
put() { echo "$1=$2" >>"$results"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

for size in $sizes; do
  case "$size" in
    640x480) screen=1024x768x24 ;;
    1280x960) screen=1280x1024x24 ;;
    *) echo "cpu_compare: size $size: 640x480 or 1280x960" >&2; exit 2 ;;
  esac
  start_xvfb "$screen"
  echo "== Window $size (Xvfb $screen on $DISPLAY)"

  # From the start of the process to the title's stars on the screen.
  for i in $(seq 1 "$starts"); do
    "$probe" firstpicture --timeout 30 --dir "$work/data" -- "$lander" --replay "$work/title.replay" \
      >"$work/start.$i" 2>>"$work/game.log"
  done
  start_median=$(for i in $(seq 1 "$starts"); do val first_picture_s "$work/start.$i"; done | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
  put "$size.first_picture_s" "$start_median"
  echo "start-up to the first title picture: median ${start_median} s of $starts"
  # The title waiting for a key: the game should sleep.
  "$probe" firstpicture --timeout 30 --settle 1 --idle "$seconds" --dir "$work/data" -- \
    "$lander" --replay "$work/title.replay" >"$work/idle" 2>>"$work/game.log"
  put "$size.title_idle_cpu_pct" "$(val idle_cpu_pct "$work/idle")"
  echo "title waiting for a key: $(val idle_cpu_pct "$work/idle") % of a core over $(val idle_wall_s "$work/idle") s"

  # Side by side: the presenter, the game, and the presenter with the game's scaling.
  "$probe" frames --seconds "$seconds" --timeout 30 -- "$presenter" --size "$size" --seconds $((seconds + 2)) --ticks \
    >"$work/r.pres" 2>"$work/pres.err" &
  p1=$!
  "$probe" frames --seconds "$seconds" --timeout 60 --fifo "$work/trace.fifo" --dir "$work/data" -- \
    "$lander" --replay "$work/flight.replay" --trace "$work/trace.fifo" >"$work/r.game" 2>>"$work/game.log" &
  p2=$!
  "$probe" frames --seconds "$seconds" --timeout 30 -- "$presenter" --size "$size" --seconds $((seconds + 2)) --ticks \
    --picture 640x350 --sharp >"$work/r.sharp" 2>"$work/sharp.err" &
  p3=$!
  ok=0
  wait $p1 || ok=1
  wait $p2 || ok=1
  wait $p3 || ok=1
  if [ $ok != 0 ]; then
    echo "cpu_compare: a measurement failed:" >&2
    cat "$work/pres.err" "$work/sharp.err" >&2
    tail -5 "$work/game.log" >&2
    exit 1
  fi
  renderer=$(sed -n 's/^min_presenter: renderer \([^,]*\),.*/\1/p' "$work/pres.err")
  pc=$(val cpu_pct "$work/r.pres")
  gc=$(val cpu_pct "$work/r.game")
  sc=$(val cpu_pct "$work/r.sharp")
  put "$size.renderer" "$renderer"
  put "$size.presenter_cpu_pct" "$pc"
  put "$size.game_cpu_pct" "$gc"
  put "$size.ratio" "$(ratio "$gc" "$pc")"
  put "$size.sharp_presenter_cpu_pct" "$sc"
  put "$size.ratio_to_sharp" "$(ratio "$gc" "$sc")"
  for k in frames interval_mean_ms within_2ms_pct dev_p95_ms dev_max_ms maxrss_kb; do
    put "$size.game_$k" "$(val $k "$work/r.game")"
    put "$size.presenter_$k" "$(val $k "$work/r.pres")"
  done
  printf '%-34s %9s %9s %11s %11s %9s\n' "$size, renderer $renderer" "CPU %" "frames" "mean ms" "within 2ms" "p95 ms"
  for who in pres game sharp; do
    case $who in
      pres) name="minimal presenter 640x480" ;;
      game) name="game in flight (640x350)" ;;
      sharp) name="presenter 640x350, game's scaling" ;;
    esac
    printf '%-34s %9.1f %9s %11s %10s%% %9s\n' "$name" "$(val cpu_pct "$work/r.$who")" "$(val frames "$work/r.$who")" \
      "$(val interval_mean_ms "$work/r.$who")" "$(val within_2ms_pct "$work/r.$who")" "$(val dev_p95_ms "$work/r.$who")"
  done
  echo "game / minimal presenter: $(ratio "$gc" "$pc")   game / presenter with the game's scaling: $(ratio "$gc" "$sc")"
  stop_xvfb
done
