#!/usr/bin/env bash
# Prints how fast the headless game plays each level under the autopilot: a
# whole process per level (start-up, the parse of the scenes and the
# teardown count too), on one core, each run with a fresh store.
# Usage: tools/bench_headless.sh [SECONDS] [LEVEL...]
#   SECONDS of game time a run plays (340 by default: the 5:30 countdown and
#   a little more); the levels 0 to 19 by default.
# HAULAGE=path picks the build (the release build by default), CORE=N the
# core the runs are pinned to (the last one by default).
# Prints one line a level: wall and CPU seconds and the game time over each,
# then the slowest level.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-340}"
shift || true
levels=("$@")
[ ${#levels[@]} -gt 0 ] || levels=($(seq 0 19))
bin="${HAULAGE:-$root/build/release/app/haulage}"
[ -x "$bin" ] || { echo "no $bin: build the release preset first (cmake --build --preset release)" >&2; exit 1; }
core="${CORE:-$(($(nproc) - 1))}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

printf '%-6s %8s %8s %8s %8s\n' level wall_s cpu_s x_wall x_cpu
worst=""
for n in "${levels[@]}"; do
  run="$tmp/$n"
  mkdir -p "$run"/{data,config,state}
  printf '{"haulage_prefs":1,"values":{"level":%d,"Car_no":0}}\n' "$n" >"$run/prefs.json"
  XDG_DATA_HOME="$run/data" XDG_CONFIG_HOME="$run/config" XDG_STATE_HOME="$run/state" \
    /usr/bin/time -f '%e %U %S' -o "$run/time" taskset -c "$core" "$bin" --headless --autopilot \
    --scene Gameplay --prefs "$run/prefs.json" --seconds "$seconds" >"$run/out" 2>&1 ||
    { echo "level $n failed:" >&2; tail -5 "$run/out" >&2; exit 1; }
  read -r wall user sys <"$run/time"
  line=$(awk -v n="$n" -v s="$seconds" -v w="$wall" -v u="$user" -v k="$sys" 'BEGIN {
    c = u + k; if (w <= 0) w = 0.01; if (c <= 0) c = 0.01
    printf "%-6s %8.2f %8.2f %7.0fx %7.0fx", n, w, c, s / w, s / c }')
  echo "$line"
  x=$(awk -v s="$seconds" -v w="$wall" 'BEGIN { if (w <= 0) w = 0.01; printf "%.0f", s / w }')
  if [ -z "$worst" ] || [ "$x" -lt "${worst%% *}" ]; then worst="$x level $n"; fi
done
echo "slowest: ${worst#* } at ${worst%% *}x real time (wall)"
