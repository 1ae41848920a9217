#!/bin/sh
# The renderer benchmark: frontend_demo --benchmark at 1280x720 under Xvfb
# with Mesa's llvmpipe, on every core and then pinned to two cores with two
# rasteriser threads. Each case runs three times; compare the best medians,
# as other work on the machine only ever makes a run slower.
#   bench/frontend_bench.sh [BUILD_DIR]     (default build/release)
# Scenes: "field" is the benchmark's own, 2,000 boxes on a flat field with
# sky, shadows, the minimap, the HUD and particles; "world" adds the demo's
# terrain, road, 420 trees and houses under the same 2,000 boxes.
set -eu
build=${1:-build/release}
demo="$build/app/frontend/demo/frontend_demo"
[ -x "$demo" ] || { echo "no $demo: cmake --preset release && cmake --build --preset release --target frontend_demo" >&2; exit 1; }
run() {
  label=$1
  shift
  for i in 1 2 3; do
    printf '%-20s ' "$label"
    "$@" | awk '/median/ {m = $2 " ms, " substr($4, 2) " fps"} /p99/ {p = $2 " ms"} END {print "median " m ", p99 " p}'
  done
}
xvfb="xvfb-run -a -s '-screen 0 1280x720x24'"
for scene in field world; do
  run "$scene, all cores" sh -c "$xvfb $demo --benchmark --$scene"
  run "$scene, 2 cores" sh -c "LP_NUM_THREADS=2 taskset -c 0,1 $xvfb $demo --benchmark --$scene"
done
