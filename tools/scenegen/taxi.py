"""The taxi district: the passenger and their standing spots, the pick-up
and drop bays, and the boundary fences."""

import math

from . import geom, trucks
from .scene import obj, mesh, box_trigger, box_solid


def _heading_vec(deg):
    return (math.sin(math.radians(deg)), 0.0, math.cos(math.radians(deg)))


def bay(world, name, tag, desc, colour):
    x, z = desc["at"]
    w, d = desc["size"]
    y = world.surface(x, z)
    lines = []
    for i, lat in enumerate((-w / 2, w / 2)):
        lines.append(mesh(f"Line_{i}", "box", colour, (lat, 0.02, 0), (0.25, 0.02, d), shadows=False))
    lines.append(mesh("Line_Front", "box", colour, (0, 0.02, d / 2), (w, 0.02, 0.25), shadows=False))
    lines.append(mesh("Word", "box", colour, (0, 0.02, 0), (1.6, 0.02, 2.4), shadows=False))
    sign = obj("Sign", prefab="Sign", pos=(w / 2 + 2.2, 0, 0), rot=(0, -90, 0),
               overrides={"Board": {"components": {"MeshRenderer": {"material": colour}}}})
    return obj(name, tag=tag, pos=(x, y, z), rot=(0, desc["heading"], 0),
               comps=box_trigger((w, 4.0, d), (0, 2.0, 0)), children=lines + [sign])


def fence(world, name, a, b):
    ax, az = a
    bx, bz = b
    length = math.hypot(bx - ax, bz - az)
    yaw = math.degrees(math.atan2(bx - ax, bz - az))
    cx, cz = (ax + bx) / 2, (az + bz) / 2
    y = world.height(cx, cz)
    posts = [mesh(f"Post_{i}", "box", "steel_dark", (0, 0.55, -length / 2 + i * length / max(1, round(length / 4))),
                  (0.12, 1.1, 0.12)) for i in range(int(round(length / 4)) + 1)]
    return obj(name, tag="Boundary", pos=(cx, y, cz), rot=(0, yaw, 0),
               comps=box_solid((0.3, 1.1, length), (0, 0.55, 0)), children=posts + [
                   mesh("Rail_Top", "box", "white", (0, 1.0, 0), (0.08, 0.12, length)),
                   mesh("Rail_Mid", "box", "red", (0, 0.6, 0), (0.08, 0.12, length))])


def standing_spots(world, desc, truck_specs):
    """For each truck, the spot beside its door where the passenger waits:
    the truck stops as soon as its front enters the pick-up bay."""
    x, z = desc["pick"]["at"]
    d = desc["pick"]["size"][1]
    heading = desc["pick"]["heading"]
    f = _heading_vec(heading)
    r = geom.right_of(f)
    spots = []
    for i, t in enumerate(truck_specs):
        lay = trucks.layout(t)
        # The truck's origin when its front meets the bay's near edge.
        along = -d / 2 - lay["front"] + 0.3
        door = (lay["cab"][0] + lay["cab"][1]) / 2
        px = x + f[0] * (along + door) + r[0] * 2.6
        pz = z + f[2] * (along + door) + r[2] * 2.6
        spots.append(obj(f"Spot_{i}", pos=(px, world.surface(px, pz), pz), rot=(0, heading - 90, 0)))
    return spots


def passenger(world, desc, spots_path, count):
    x, z = desc["passenger"]["at"]
    p = desc["passenger"]
    anim = {"flags": {"Walk": False, "Enter": False, "Exit": False, "Dance": False, "Dead": False}, "clips": [
        {"name": "walk", "flag": "Walk", "loop": True, "keys": [
            {"time": 0, "path": "Figure", "position": [0, 0, 0]}, {"time": 0.25, "path": "Figure", "position": [0, 0.07, 0]},
            {"time": 0.5, "path": "Figure", "position": [0, 0, 0]}]},
        {"name": "enter", "flag": "Enter", "keys": [
            {"time": 0, "path": "Figure", "scale": [1, 1, 1]}, {"time": 0.1, "path": "Figure", "scale": [1, 0.9, 1]}]},
        {"name": "exit", "flag": "Exit", "keys": [
            {"time": 0, "path": "Figure", "scale": [1, 0.9, 1]}, {"time": 0.1, "path": "Figure", "scale": [1, 1, 1]}]},
        {"name": "dance", "flag": "Dance", "loop": True, "keys": [
            {"time": 0, "path": "Figure", "rotation": [0, 0, 0]}, {"time": 0.4, "path": "Figure", "rotation": [0, 0, 12]},
            {"time": 0.8, "path": "Figure", "rotation": [0, 0, -12]}, {"time": 1.2, "path": "Figure", "rotation": [0, 0, 0]}]},
        {"name": "dead", "flag": "Dead", "keys": [
            {"time": 0, "path": "Figure", "rotation": [0, 0, 0]}, {"time": 0.5, "path": "Figure", "rotation": [0, 0, 85]}]}]}
    return obj("Passenger", prefab="Person", tag="Passenger", pos=(x, world.surface(x, z), z), rot=(0, -90, 0),
               overrides={"Figure/Body": {"components": {"MeshRenderer": {"material": "cloth_red"}}}},
               comps={
                   "CapsuleCollider": {"radius": 0.35, "height": 1.8, "center": [0, 0.9, 0]},
                   "Rigidbody": {"mass": 70.0, "freezeRotation": True},
                   "NavMeshAgent": {"speed": 2.0},
                   "AudioSource": {"clip": "horn"},
                   "Animator": anim,
                   "PassangerAI": {"Speed": p["speed"], "CarPointDistance": p["arrive"],
                                   "Standing_point": [f"{spots_path}/Spot_{i}" for i in range(count)],
                                   "HeytexiSound": "horn", "ByeSound": "door"}},
               children=[mesh("Hat", "box", "yellow", (0, 1.93, 0), (0.32, 0.08, 0.32))])


def district(world, desc, truck_specs):
    root = "/Envionment/Taxi_District"
    sx, sz = desc["start"]["at"]
    start = obj("Taxi_Start", pos=(sx, world.surface(sx, sz) + world.ride_height, sz), rot=(0, desc["start"]["heading"], 0))
    pts = [(x, world.surface(x, z), z) for x, z in desc["route"]]
    line = geom.Polyline(pts)
    wps = [obj(f"WP_{i:03d}", pos=(p[0], p[1] + 0.3, p[2])) for i, p in enumerate(line.resample(8.0))]
    fences = [fence(world, f"Fence_{i}", f["from"], f["to"]) for i, f in enumerate(desc["fences"])]
    return obj("Taxi_District", children=[
        start,
        obj("Taxi_Route", children=wps),
        bay(world, "Pick", "Pick", desc["pick"], "yellow"),
        bay(world, "Drop", "Drop", desc["drop"], "green"),
        obj("Standing_Points", children=standing_spots(world, desc, truck_specs)),
        passenger(world, desc, f"{root}/Standing_Points", len(truck_specs)),
        obj("Fences", children=fences)])
