"""The taxi district: the passenger and their standing spots, the pick-up
and drop bays, and the boundary fences."""

import math

from . import geom, trucks
from .route import circular_arc
from .scene import obj, mesh, box_trigger, box_solid, call


def _heading_vec(deg):
    return (math.sin(math.radians(deg)), 0.0, math.cos(math.radians(deg)))


def bay(world, name, tag, desc, colour, active=None, extra=None):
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
    return obj(name, tag=tag, active=active, pos=(x, y, z), rot=(0, desc["heading"], 0),
               comps=box_trigger((w, 4.0, d), (0, 2.0, 0)), children=lines + [sign] + (extra or []))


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


def standing_spots(world, pick, truck_specs):
    """For each truck, the spot beside its door where the passenger waits:
    the truck stops as soon as its front enters the pick-up bay `pick`."""
    x, z = pick["at"]
    d = pick["size"][1]
    heading = pick["heading"]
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


def passenger(world, p, spots_path, count, yaw=-90, active=None, comps=None, call_clip="hey_taxi"):
    """A passenger standing at p["at"], walking at p["speed"], calling with
    `call_clip`; entry t of its standing spots is `spots_path`/Spot_t."""
    x, z = p["at"]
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
    return obj("Passenger", prefab="Person", tag="Passenger", active=active, pos=(x, world.surface(x, z), z),
               rot=(0, yaw, 0), overrides={"Figure/Body": {"components": {"MeshRenderer": {"material": "cloth_red"}}}},
               comps={**{
                   "CapsuleCollider": {"radius": 0.35, "height": 1.8, "center": [0, 0.9, 0]},
                   "Rigidbody": {"mass": 70.0, "freezeRotation": True},
                   "NavMeshAgent": {"speed": 2.0},
                   "AudioSource": {"clip": call_clip},
                   "Animator": anim,
                   "PassangerAI": {"Speed": p["speed"], "CarPointDistance": p["arrive"],
                                   "Standing_point": [f"{spots_path}/Spot_{i}" for i in range(count)],
                                   "HeytexiSound": call_clip, "ByeSound": "door"}}, **(comps or {})},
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
        obj("Standing_Points", children=standing_spots(world, desc["pick"], truck_specs)),
        passenger(world, desc["passenger"], f"{root}/Standing_Points", len(truck_specs)),
        obj("Fences", children=fences)])


# ------------------------------------------------------------------ shift

SHIFT = "/Taxi_Shift"


def shift_loop(desc):
    """The block the shift's routes run round, as one closed line with its
    corners rounded, starting just past the first corner."""
    corners = [(x, 0.0, z) for x, z in desc["loop"]]
    cut = desc["corner_cut"]
    blocks = []
    for i, c in enumerate(corners):
        u = geom.normalize(geom.sub(c, corners[i - 1]))
        v = geom.normalize(geom.sub(corners[(i + 1) % len(corners)], c))
        a, b = geom.sub(c, geom.mul(u, cut)), geom.add(c, geom.mul(v, cut))
        blocks.append([a] + circular_arc(a, c, b) + [b])
    pts = [blocks[0][-1]] + [p for blk in blocks[1:] for p in blk] + blocks[0]
    return geom.Polyline(pts)


def _waypoints(world, name, pts):
    line = geom.Polyline(pts)
    return obj(name, children=[obj(f"WP_{i:03d}", pos=(p[0], world.surface(p[0], p[2]) + 0.3, p[2]))
                               for i, p in enumerate(line.resample(8.0))])


def shift_routes(desc):
    """Per ride, the route from the previous ride's drop bay to its pick-up
    bay and from there to its drop bay; and the route from the rank to the
    first pick-up bay. Each runs round the loop and a little past its bay."""
    loop = shift_loop(desc)
    two_laps = geom.Polyline(loop.points + loop.points[1:])
    over = desc["overshoot"]

    def s_of(bay):
        return loop.nearest((bay["at"][0], 0.0, bay["at"][1]))[0]

    def leg(a, b):
        if b <= a:
            b += loop.length
        return two_laps.slice(a, b + over)

    rides = desc["rides"]
    picks = [s_of(r["pick"]) for r in rides]
    drops = [s_of(r["drop"]) for r in rides]
    to_pick = [leg(drops[i - 1], picks[i]) for i in range(len(rides))]
    to_drop = [leg(picks[i], drops[i]) for i in range(len(rides))]
    rx, rz = desc["rank"]["at"]
    rank = [(rx, 0.0, rz)] + loop.slice(0.0, picks[0] + over)
    return rank, to_pick, to_drop


def _beacon(colour):
    """A marker over the bay, seen from the road and on the minimap."""
    return mesh("Beacon", "cone", colour, (0, 7.0, 0), (1.8, 2.2, 1.8), rot=(180, 0, 0), shadows=False)


def shift_ride(world, desc, i, ride, to_pick, to_drop, truck_specs):
    size = desc["bay_size"]
    pick = dict(ride["pick"], size=size)
    drop = dict(ride["drop"], size=size)
    root = f"{SHIFT}/Ride_{i}"
    p = desc["passenger"]
    f = _heading_vec(pick["heading"])
    r = geom.right_of(f)
    at = (pick["at"][0] + r[0] * p["aside"] + f[0] * p["ahead"], pick["at"][1] + r[2] * p["aside"] + f[2] * p["ahead"])
    # Inactive: the shift puts a copy of it at the bay for each ride there.
    hail = {"Hail_Range": {"radius": desc["call_radius"], "onCarNear": [call(".", "PassangerAI.playheyTaxi")]}}
    template = passenger(world, dict(p, at=at), f"{root}/Spots", len(truck_specs), yaw=pick["heading"] - 90,
                         active=False, comps=hail, call_clip="taxi_call")
    # Both bays wait switched off until the shift needs them.
    pick_bay = bay(world, "Pick", "Pick", pick, "yellow", active=False, extra=[_beacon("yellow")])
    drop_bay = bay(world, "Drop", "Drop", drop, "green", active=False, extra=[_beacon("green")])
    return obj(f"Ride_{i}", children=[
        pick_bay, drop_bay, obj("Spots", children=standing_spots(world, pick, truck_specs)), template,
        _waypoints(world, "To_Pick", to_pick), _waypoints(world, "To_Drop", to_drop)])


def shift(world, desc, truck_specs, hud):
    """The shift's hub, its rank, its rides and their routes. `hud` maps the
    shift script's interface fields to their paths."""
    rank_route, to_pick, to_drop = shift_routes(desc)
    rides = [shift_ride(world, desc, i, r, to_pick[i], to_drop[i], truck_specs) for i, r in enumerate(desc["rides"])]
    sx, sz = desc["rank"]["at"]
    n = len(rides)
    fields = {
        "Rank": f"{SHIFT}/Rank", "Rank_Route": f"{SHIFT}/Rank_Route",
        "Picks": [f"{SHIFT}/Ride_{i}/Pick" for i in range(n)], "Drops": [f"{SHIFT}/Ride_{i}/Drop" for i in range(n)],
        "Passengers": [f"{SHIFT}/Ride_{i}/Passenger" for i in range(n)],
        "To_Pick": [f"{SHIFT}/Ride_{i}/To_Pick" for i in range(n)],
        "To_Drop": [f"{SHIFT}/Ride_{i}/To_Drop" for i in range(n)],
        "Shift_Seconds": float(desc["seconds"]), "Fare_Base": desc["fare_base"],
        "Fare_Per_Metre": float(desc["fare_per_metre"])}
    fields.update(hud)
    return obj("Taxi_Shift", comps={"Taxi_Shift": fields}, children=[
        obj("Rank", pos=(sx, world.surface(sx, sz) + world.ride_height, sz), rot=(0, desc["rank"]["heading"], 0)),
        _waypoints(world, "Rank_Route", rank_route)] + rides)
