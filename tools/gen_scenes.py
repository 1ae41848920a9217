#!/usr/bin/env python3
"""Builds the game's scenes from their sources.

    tools/gen_scenes.py              writes content/scenes/Gameplay.json and MainMenu.json
    tools/gen_scenes.py --check      exits 1 when a committed scene differs from its sources
    tools/gen_scenes.py --out DIR    writes the scenes to DIR instead

The sources are content/src/map.json (terrain, roads, lake, town, lots),
content/src/trucks.json (the garage's trucks), content/src/taxi.json and one
file a level in content/src/levels/. See docs/content.md.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from scenegen import gameplay, menu, world as world_mod  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", action="store_true", help="compare with the committed scenes, write nothing")
    ap.add_argument("--out", help="directory for the scenes (default content/scenes)")
    ap.add_argument("--report", action="store_true", help="print each level's route length and events")
    args = ap.parse_args()
    root = os.path.dirname(HERE)
    src = os.path.join(root, "content", "src")
    out = args.out or os.path.join(root, "content", "scenes")

    world_spec, truck_specs, level_specs, taxi_spec = gameplay.load_sources(src)
    world = world_mod.World(world_spec)
    game_scene, levels = gameplay.build(world, world_spec, truck_specs, level_specs, taxi_spec)
    menu_scene = menu.build(truck_specs, level_specs, gameplay.SOUNDS, gameplay.SPRITES)
    files = {"Gameplay.json": game_scene.to_json() + "\n"}
    if menu_scene is not None:
        files["MainMenu.json"] = menu_scene.to_json() + "\n"

    if args.report:
        for lvl, _ in levels:
            print(f"{lvl.name}  {lvl.mode:8s} length {lvl.route.length:6.0f} m  checkpoints {lvl.checkpoint_count:2d}"
                  f"  waypoints {lvl.waypoint_count:3d}  markers {lvl.path_markers:2d}  sharpest turn"
                  f" {lvl.route.max_turn():.1f} deg/m")
    stale = []
    for name, text in files.items():
        path = os.path.join(out, name)
        if args.check:
            try:
                with open(path, encoding="utf-8") as f:
                    if f.read() != text:
                        stale.append(name)
            except FileNotFoundError:
                stale.append(name)
        else:
            os.makedirs(out, exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            print(f"wrote {path} ({len(text) / 1e6:.2f} MB)")
    if stale:
        print("out of date with content/src: " + ", ".join(stale) + "; run tools/gen_scenes.py", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
