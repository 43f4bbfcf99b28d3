# The scripts' one way to build a CMake folder: sourced, never run.
#
# lander_build DIR [ARGUMENTS...] builds DIR (ARGUMENTS go to cmake --build:
# --target ...) and shows only the compiler's errors and warnings; a second,
# silent run then fails the script if the build did. LANDER_JOBS is the
# number of jobs (default: every core), for every build of every script.
lander_jobs="${LANDER_JOBS:-$(nproc)}"

lander_build() {
  local dir="$1"; shift
  cmake --build "$dir" -j"$lander_jobs" "$@" 2>&1 | grep -E 'error:|warning:' || true
  cmake --build "$dir" -j"$lander_jobs" "$@" >/dev/null
}
