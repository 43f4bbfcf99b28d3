# What the bench scripts share, sourced by each: KEY=VALUE results, ratios,
# and private Xvfb servers. A script sets `results` (its results file) and
# `work` (its scratch folder) before it uses them; the messages are named
# after the script.

me="$(basename "$0" .sh)"

# The value of KEY in a KEY=VALUE file: val KEY FILE
val() { sed -n "s/^$1=//p" "$2" | head -1; }
# A KEY=VALUE line added to the results: put KEY VALUE
put() { echo "$1=$2" >>"$results"; }
# A / B to two places, or n/a when A is missing or B is not above 0: ratio A B
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a != "" && b > 0) printf "%.2f", a / b; else print "n/a" }'; }

# Xvfb servers of the script's own, ended by stop_xvfb (every one started).
xvfb_pids=""
start_xvfb() {  # start_xvfb WxHxD: sets DISPLAY; says why and fails when the server does not start
  local fifo="$work/displayfd" n=""
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$1" -br -nolisten tcp -noreset 3>"$fifo" 2>"$work/xvfb.log" &
  xvfb_pids="$xvfb_pids $!"
  # Xvfb writes its display number once it accepts clients.
  read -r -t 20 n <"$fifo" || true
  rm -f "$fifo"
  [ -n "$n" ] || { echo "$me: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; return 1; }
  export DISPLAY=":$n"
}
stop_xvfb() {
  for pid in $xvfb_pids; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  xvfb_pids=""
}
