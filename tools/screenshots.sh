#!/usr/bin/env bash
# Takes screenshots of the game into a folder: the menu, the garage, cargo
# level 1 (loading, car crash cut scene, police stop), parking level 1 and a
# taxi shift (about five minutes), played by the autopilot in a window on a
# virtual display; each camera view of parking level 1 with the rear inset;
# and the driving screen of cargo level 1 driven by hand, at
# 1280x720 and 800x600 (driving_*_WxH.png).
# Usage: tools/screenshots.sh [OUT_DIR] [stories] (default: shots); HAULAGE=path picks the build.
# With "stories", takes instead every cut scene and opening of the cargo
# levels at its middle and two police stops (tools/shots/story_*.txt).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-shots}" && cd "${1:-shots}" && pwd)"
bin="${HAULAGE:-$root/build/release/app/haulage}"
[ -x "$bin" ] || bin="$root/build/debug/app/haulage"
command -v xvfb-run >/dev/null || { echo "screenshots need xvfb-run (tools/deps.sh xvfb xauth)" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

shoot() {  # scenario, scene, level, truck
  local prefs="$tmp/$1.json"
  echo "{\"haulage_prefs\": 1, \"values\": {\"level\": $3, \"Car_no\": $4}}" > "$prefs"
  (cd "$out" && XDG_DATA_HOME="$tmp/data" XDG_STATE_HOME="$tmp/state" HAULAGE_CONTENT="$root/content" \
     xvfb-run -a -s "-screen 0 1280x720x24" "$bin" --size 1280x720 --scene "$2" --prefs "$prefs" \
     --autopilot --scenario "$root/tools/shots/$1.txt" 2>/dev/null)
}
drive() {  # window size
  local dir="$tmp/driving_$1" prefs="$tmp/driving_$1.json"
  mkdir -p "$dir"
  echo '{"haulage_prefs": 1, "values": {"level": 0, "Car_no": 0}}' > "$prefs"
  (cd "$dir" && XDG_DATA_HOME="$tmp/data" XDG_STATE_HOME="$tmp/state" HAULAGE_CONTENT="$root/content" \
     xvfb-run -a -s "-screen 0 1920x1080x24" "$bin" --size "$1" --scene Gameplay --prefs "$prefs" \
     --scenario "$root/tools/shots/driving.txt" 2>/dev/null)
  for f in "$dir"/*.png; do mv "$f" "$out/$(basename "$f" .png)_$1.png"; done
}
if [ "${2:-}" = stories ]; then
  for n in 1 2 4 5 6 7 8 9; do shoot "story_cargo$n" Gameplay $((n - 1)) 0; done
else
  shoot menu MainMenu 0 0
  shoot cargo Gameplay 0 1
  shoot parking Gameplay 10 2
  shoot taxi MainMenu 0 0
  drive 1280x720
  drive 800x600
  shoot cameras Gameplay 10 2
fi
ls "$out"
