#!/usr/bin/env bash
# Key-to-picture latency, as a player feels it: the game's window on both display paths and its page, each against a minimal 60 fps reference measured in the same run.
#
# Usage: bench/tools/latency.sh BUILD_DIR [RESULTS_FILE]
#   BUILD_DIR holds lander and bench/lander_key_{latency,reference} (a release
#   build with -DLANDER_BENCH=ON). Results go to RESULTS_FILE as KEY=VALUE
#   lines (default BUILD_DIR/latency_results.txt), each press's latency to
#   latency.CASE.txt beside it; a readable summary goes to standard output.
#   Environment: PRESSES (default 200), WEB (the built page, default
#   build/web of the tree; without it the page is left out).
#
# Each desktop case runs alone on an Xvfb of its own (1280x1024, so the game's
# window opens at 1280x960; with no window manager SDL gives the window the
# focus). bench/tools/key_latency.cpp presses keys with XTest and grabs the
# X framebuffer with XShm 0.05 ms apart:
#   reference        bench/tools/key_reference.cpp: keys taken at each
#                    frame's start, presented at once, 60 fps, through the
#                    window's framebuffer (the yardstick of every ratio)
#   reference, renderer  the same through SDL's renderer (--renderer), as
#                    the card path draws
#   menu echo        `y` at the menu's prompt, framebuffer path
#   flight, fb       Left and Right in flight, framebuffer path
#   flight, card     the same on the card path (SDL's renderer)
# The page: bench/tools/web_latency.py, the game's page in flight and
# bench/tools/key_reference.html (drawing in requestAnimationFrame) in
# headless Chromium, the page's own timestamps.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build="$(cd "${1:?usage: bench/tools/latency.sh BUILD_DIR [RESULTS_FILE]}" && pwd)"
results="${2:-$build/latency_results.txt}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
presses="${PRESSES:-200}"
web="${WEB:-$root/build/web}"
lander="$build/lander"
probe="$build/bench/lander_key_latency"
reference="$build/bench/lander_key_reference"
for p in "$lander" "$probe" "$reference"; do
  [ -x "$p" ] || { echo "latency: $p is missing (build with -DLANDER_BENCH=ON)" >&2; exit 2; }
done
command -v Xvfb >/dev/null || { echo "latency: Xvfb is not installed (tools/deps.sh bench)" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/lander-latency.XXXXXX")"
trap 'stop_xvfb; rm -rf "$work"' EXIT
: >"$results"
samples="$(dirname "$results")"
mkdir -p "$work/data"
cp "$root/data/LOGO.DIZ" "$work/data/"

# The title's key, y and Enter at the menu, a key at the story, then Up
# forty times: the lander rises under the ceiling and stays there.
to_menu='space:1500'
to_flight='space:1500,y:300,Return:1500,space:0,Up*40:1000'

failed=0
measure() {  # measure CASE PRESENTER MEASURE STEPS PROGRAM...
  local name=$1 presenter=$2 how=$3 steps=$4
  shift 4
  start_xvfb 1280x1024x24
  if ! LANDER_PRESENTER=$presenter "$probe" --presses "$presses" --measure "$how" --steps "$steps" --dir "$work/data" \
    --samples "$samples/latency.$name.txt" -- "$@" >"$work/$name" 2>"$work/$name.err"; then
    echo "latency: $name failed:" >&2
    cat "$work/$name.err" "$work/$name" >&2
    failed=1
  fi
  stop_xvfb
  for k in presses measured misses wrong_way median_ms p90_ms min_ms max_ms grab_median_ms; do
    put "$name.$k" "$(val $k "$work/$name")"
  done
}

measure reference framebuffer column '' "$reference" --size 1280x960
measure reference_renderer card column '' "$reference" --size 1280x960 --renderer
measure menu framebuffer echo "$to_menu" "$lander"
measure flight_framebuffer framebuffer column "$to_flight" "$lander"
measure flight_card card column "$to_flight" "$lander"
ref=$(val reference.median_ms "$results")
for name in reference_renderer menu flight_framebuffer flight_card; do
  put "$name.to_reference" "$(ratio "$(val $name.median_ms "$results")" "$ref")"
done
put flight_card.to_reference_renderer \
  "$(ratio "$(val flight_card.median_ms "$results")" "$(val reference_renderer.median_ms "$results")")"

if [ -f "$web/index.html" ]; then
  if "$root/bench/tools/web_latency.py" --web "$web" --presses "$presses" --samples "$samples/latency.web" \
    >"$work/web" 2>"$work/web.err"; then
    sed 's/^/web./' "$work/web" >>"$results"
  else
    echo "latency: the page failed:" >&2
    cat "$work/web.err" >&2
    failed=1
  fi
else
  echo "latency: no built page in $web; the page is left out" >&2
fi

printf '%-60s %9s %9s %9s\n' "key to picture, 1280x960, $presses presses" "median" "max" "/ ref"
row() {  # row LABEL PREFIX REFERENCE_RATIO_KEY
  printf '%-60s %6s ms %6s ms %9s\n' "$1" "$(val "$2.median_ms" "$results")" "$(val "$2.max_ms" "$results")" \
    "$(val "$3" "$results")"
}
row "minimal SDL program at 60 fps (reference)" reference ""
row "the same through SDL's renderer" reference_renderer reference_renderer.to_reference
row "menu echo, framebuffer path" menu menu.to_reference
row "flight, Left/Right, framebuffer path" flight_framebuffer flight_framebuffer.to_reference
row "flight, Left/Right, card path" flight_card flight_card.to_reference
printf '%-60s %29s\n' "  card path / the reference through the renderer" "$(val flight_card.to_reference_renderer "$results")"
if [ -n "$(val web.page.median_ms "$results")" ]; then
  row "page drawing in requestAnimationFrame (reference)" web.reference ""
  row "page, flight: keydown to the picture put up" web.page web.page_to_reference
  printf '%-60s %6s ms %6s ms %9s\n' "page, flight: keydown to its animation frame" \
    "$(val web.page.frame_median_ms "$results")" "$(val web.page.frame_max_ms "$results")" \
    "$(val web.page_frame_to_reference "$results")"
fi
exit $failed
