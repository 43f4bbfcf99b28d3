#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one from its seed corpus for a while; fails on any finding.
# Usage: tools/fuzz.sh [seconds-per-target]     (default 10)
# LANDER_FUZZ_BUILD names the build folder (default build/fuzz), LANDER_JOBS the build's parallel jobs.
# Inputs that found something are kept in the build folder's findings/TARGET/; the corpus each target has
# grown is kept in its corpus/TARGET/ and used again next time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-10}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: tools/fuzz.sh [seconds-per-target]  (a whole number of seconds, at least 1)" >&2
  exit 2
fi
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed (tools/deps.sh test installs it)" >&2
  exit 2
fi
build="${LANDER_FUZZ_BUILD:-$root/build/fuzz}"
. "$root/tools/build.sh"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DLANDER_FUZZ=ON -DLANDER_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
lander_build "$build" --target lander_fuzzers

logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

# All targets at once: each fuzzer runs in one thread.
names=()
pids=()
for fuzzer in "$build"/fuzz/*_fuzz; do
  name="$(basename "$fuzzer" _fuzz)"
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  seeds=()
  [ -d "$root/tests/fuzz_corpus/$name" ] && seeds=("$root/tests/fuzz_corpus/$name")
  # -timeout: no input may take this long (a hang is a finding too).
  "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -timeout=60 -rss_limit_mb=4096 \
    -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" >"$logs/$name.log" 2>&1 &
  names+=("$name")
  pids+=("$!")
done
if [ ${#names[@]} -eq 0 ]; then
  echo "fuzz: no fuzzers were built in $build/fuzz" >&2
  exit 1
fi

status=0
for i in "${!names[@]}"; do
  name="${names[$i]}"
  log="$logs/$name.log"
  if wait "${pids[$i]}"; then
    execs="$(awk '/stat::number_of_executed_units/ {print $2}' "$log")"
    rate="$(awk '/stat::average_exec_per_sec/ {print $2}' "$log")"
    printf 'fuzz %-10s %10s executions in %s s (%s per second)\n' "$name" "${execs:-?}" "$seconds" "${rate:-?}"
  else
    echo "fuzz $name: FAILED; the input is in $build/findings/$name/ (run $build/fuzz/${name}_fuzz FILE to see it again)" >&2
    # The finding and the game's own frames of its stack; the whole log if that says nothing.
    grep -E "ERROR|property broken|runtime error|SUMMARY|^ +#[0-9]+ .* $root/(state|game|flight|effects|platform|fuzz)/" "$log" | head -40 >&2 ||
      tail -40 "$log" >&2
    status=1
  fi
done
exit $status
