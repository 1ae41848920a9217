#!/usr/bin/env bash
# Takes screenshots of the game into a folder, played by the autopilot in a
# window on a virtual display.
# The standard set, one subfolder a window size (1280x720, 800x600, a tall
# 640x900, fullscreen 1920x1080): the menu, the garage, the mode choice, the
# level tiles, the settings, the loading, cargo level 1 (driving, the
# cargo's loading, the car crash cut scene, the police stop, pause, settings
# over the pause), the complete and fail panels, and parking level 1.
# Beside it, at the top of the folder: a taxi shift (about five minutes),
# each camera view of parking level 1 with the rear inset, and the driving
# screen of cargo level 1 driven by hand at 1280x720 and 800x600
# (driving_*_WxH.png).
# Usage: tools/screenshots.sh [OUT_DIR] [SIZE...] (default: shots, all four
# sizes and the extras; naming sizes takes only their standard sets);
# The shots show the full look (--quality high) on any renderer.
# HAULAGE=path picks the build. tools/screenshots.sh OUT_DIR extras takes only
# the extras; tools/screenshots.sh OUT_DIR ghost takes parking level 1
# raced against the ghost of a first run (ghost_road, ghost_gap, at 1280x720
# and as *_800x600) and the parking tiles with that run's medal
# (records_tiles.png); tools/screenshots.sh OUT_DIR stories takes
# instead every cut scene and opening of the cargo levels at its middle and
# two police stops (tools/shots/story_*.txt) at 1280x720.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-shots}" && cd "${1:-shots}" && pwd)"
shift || true
sizes=("$@")
extras=0
[ ${#sizes[@]} -gt 0 ] || { sizes=(1280x720 800x600 640x900 fullscreen); extras=1; }
bin="${HAULAGE:-$root/build/release/app/haulage}"
[ -x "$bin" ] || bin="$root/build/debug/app/haulage"
command -v xvfb-run >/dev/null || { echo "screenshots need xvfb-run (tools/deps.sh xvfb xauth)" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# A player some way into the game: three cargo levels and the first parking
# level done, coins in hand, the second truck bought.
progress='"LevelsUnlocked": 3, "LevelsUnlocked_1": 11, "Points": 1500, "Harbour_HaulerIsUnlock": 1'

shoot() {  # size, scenario, scene, level, truck
  local dir="$out/$1" prefs="$tmp/$2.json" screen="$1" window=(--size "$1")
  # Fullscreen at the screen's own size, so the virtual display never has to
  # resize the window's buffers.
  if [ "$1" = fullscreen ]; then screen=1920x1080; window=(--fullscreen --size 1920x1080); fi
  mkdir -p "$dir"
  echo "{\"haulage_prefs\": 1, \"values\": {\"level\": $4, \"Car_no\": $5, $progress}}" > "$prefs"
  rm -rf "$tmp/data" "$tmp/state" "$tmp/config"
  (cd "$dir" && XDG_DATA_HOME="$tmp/data" XDG_STATE_HOME="$tmp/state" XDG_CONFIG_HOME="$tmp/config" \
     HAULAGE_CONTENT="$root/content" xvfb-run -a -s "-screen 0 ${screen}x24" "$bin" "${window[@]}" --quality high \
     --scene "$3" --prefs "$prefs" --autopilot --scenario "$root/tools/shots/$2.txt" 2>/dev/null)
}
extra() {  # scenario, scene, level, truck: at 1280x720 into the folder's top
  local prefs="$tmp/$1.json"
  echo "{\"haulage_prefs\": 1, \"values\": {\"level\": $3, \"Car_no\": $4}}" > "$prefs"
  (cd "$out" && XDG_DATA_HOME="$tmp/data" XDG_STATE_HOME="$tmp/state" HAULAGE_CONTENT="$root/content" \
     xvfb-run -a -s "-screen 0 1280x720x24" "$bin" --quality high --size 1280x720 --scene "$2" --prefs "$prefs" \
     --autopilot --scenario "$root/tools/shots/$1.txt" 2>/dev/null)
}
drive() {  # window size
  local dir="$tmp/driving_$1" prefs="$tmp/driving_$1.json"
  mkdir -p "$dir"
  echo '{"haulage_prefs": 1, "values": {"level": 0, "Car_no": 0}}' > "$prefs"
  (cd "$dir" && XDG_DATA_HOME="$tmp/data" XDG_STATE_HOME="$tmp/state" HAULAGE_CONTENT="$root/content" \
     xvfb-run -a -s "-screen 0 1920x1080x24" "$bin" --quality high --size "$1" --scene Gameplay --prefs "$prefs" \
     --scenario "$root/tools/shots/driving.txt" 2>/dev/null)
  for f in "$dir"/*.png; do mv "$f" "$out/$(basename "$f" .png)_$1.png"; done
}
if [ "${sizes[*]}" = ghost ]; then
  prefs="$tmp/ghost.json"
  echo '{"haulage_prefs": 1, "values": {"level": 10, "Car_no": 0, "LevelsUnlocked_1": 11}}' > "$prefs"
  # The first run, headless, leaves its records and ghost beside the store.
  XDG_DATA_HOME="$tmp/data" XDG_STATE_HOME="$tmp/state" HAULAGE_CONTENT="$root/content" \
    "$bin" --headless --scene Gameplay --prefs "$prefs" --autopilot --seconds 60 2>/dev/null
  for size in 1280x720 800x600; do
    mkdir -p "$tmp/ghost_$size"
    (cd "$tmp/ghost_$size" && XDG_DATA_HOME="$tmp/data" XDG_STATE_HOME="$tmp/state" XDG_CONFIG_HOME="$tmp/config" \
       HAULAGE_CONTENT="$root/content" xvfb-run -a -s "-screen 0 1920x1080x24" "$bin" --size "$size" \
       --scene Gameplay --prefs "$prefs" --autopilot --scenario "$root/tools/shots/ghost.txt" 2>/dev/null)
  done
  for f in "$tmp"/ghost_1280x720/*.png; do mv "$f" "$out/"; done
  for f in "$tmp"/ghost_800x600/*.png; do mv "$f" "$out/$(basename "$f" .png)_800x600.png"; done
  (cd "$out" && XDG_DATA_HOME="$tmp/data" XDG_STATE_HOME="$tmp/state" XDG_CONFIG_HOME="$tmp/config" \
     HAULAGE_CONTENT="$root/content" xvfb-run -a -s "-screen 0 1280x720x24" "$bin" --size 1280x720 \
     --scene MainMenu --prefs "$prefs" --scenario "$root/tools/shots/ghost_tiles.txt" 2>/dev/null)
  ls "$out"
  exit 0
fi
if [ "${sizes[*]}" = stories ]; then
  for n in 1 2 4 5 6 7 8 9; do extra "story_cargo$n" Gameplay $((n - 1)) 0; done
  ls "$out"
  exit 0
fi
[ "${sizes[*]}" = extras ] && { sizes=(); extras=1; }
for size in "${sizes[@]}"; do
  shoot "$size" menu MainMenu 0 0
  shoot "$size" loading MainMenu 0 0
  shoot "$size" cargo Gameplay 0 1
  shoot "$size" outcome Gameplay 3 1
  shoot "$size" fail Gameplay 3 1
  shoot "$size" parking Gameplay 10 2
  ls "$out/$size"
done
if [ "$extras" = 1 ]; then
  extra taxi MainMenu 0 0
  drive 1280x720
  drive 800x600
  extra cameras Gameplay 10 2
  ls "$out"
fi
