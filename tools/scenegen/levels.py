"""One level of the gameplay scene from its source: the start point, the
checkpoint and waypoint groups, the route markers, and the events placed
along the route by distance, with the game manager's list entries they
fill."""

import json
import math
import os

from . import geom, trucks
from .route import Route
from .scene import obj, mesh, box_trigger, box_solid

WAYPOINT_SPACING = 24.0
VOLUME_WIDTH = 13.0
# Route markers entered less than half a second apart write only once, so
# consecutive markers stand at least this far apart (half a second at 86 km/h).
MARKER_GAP = 12.0

# The police stopping places, by the level each is named for: the entry of the
# police lists it fills, its volume's tag, where the truck is put, how long the
# check lasts, and whether the overlay is lifted for the check. The game's code
# and its tests read the same file.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "src",
                       "police_stops.json"), encoding="utf-8") as _f:
    POLICE_STOPS = {s["level"]: s for s in json.load(_f)["stops"]}

CARGO_NAMES = ["Crates", "Hay", "Sacks", "Barrels", "Pipes", "Machine", "Bricks", "Logs", "Gas", "Container",
               "Fruit", "Tyres", "Cement", "Generator"]


class Refs:
    """The game manager's fields that levels fill: lists by entry, and
    single objects."""

    def __init__(self):
        self.lists = {}
        self.single = {}

    def put(self, field, entry, path):
        lst = self.lists.setdefault(field, {})
        if entry in lst:
            raise ValueError(f"{field}[{entry}] is filled twice: {lst[entry]} and {path}")
        lst[entry] = path

    def set(self, field, path):
        if field in self.single:
            raise ValueError(f"{field} is filled twice")
        self.single[field] = path

    def as_list(self, field, size):
        lst = self.lists.get(field, {})
        missing = [i for i in range(size) if i not in lst]
        if missing or len(lst) != size:
            raise ValueError(f"{field} needs entries 0 to {size - 1}; missing {missing}, has {sorted(lst)}")
        return [lst[i] for i in range(size)]


def check_delivered_cargo(desc):
    """A delivery unloads what the level put on the truck: the cargo of its
    loading point or of its opening, or nothing when neither loads one."""
    events = desc.get("events", [])
    loaded = [e["cargo"] for e in events if e["type"] == "loading"]
    loaded += [desc["opening"]["cargo"]] if "cargo" in desc.get("opening", {}) else []
    for e in events:
        if e["type"] == "finish" and [e["cargo"]] != (loaded or [None]):
            raise ValueError(f"level {desc['index']}: the delivery unloads cargo {e['cargo']}, "
                             f"but the truck carries {loaded or 'nothing'}")


def cargo_look(index, name="Cargo"):
    """The look of cargo piece `index` without its collider, for cargo that
    waits at a loading point or stands delivered."""
    piece = trucks.cargo_pieces()[index]
    return obj(name, children=[mesh("Base_Pallet", "box", "wood_light", (0, 0.06, 0), (2.3, 0.12, 2.4))] +
               [dict(c) for c in piece["children"]])


def local(route_frame, lateral, forward, up=0.0):
    """Position `lateral` right and `forward` ahead of a frame (pos, yaw)."""
    (x, y, z), yaw = route_frame
    v = geom.rotate_y((lateral, up, forward), yaw)
    return (x + v[0], y + v[1], z + v[2])


class Level:
    def __init__(self, world, desc, refs, truck_specs):
        self.world = world
        self.desc = desc
        self.refs = refs
        self.truck_specs = truck_specs
        self.index = desc["index"]
        self.mode = desc["mode"]
        self.number = self.index + 1 if self.index <= 9 else self.index - 9
        self.name = f"Level_{self.index + 1:02d}"
        self.path = f"/Levels/{self.name}"
        self.route = Route(world, desc["route"], desc.get("corner_radius", 14.0))
        self.events = []
        self.used = []   # (s0, s1, what) of route stretches claimed by volumes

    # ---------------------------------------------------------- helpers

    def ev_path(self, name):
        return f"{self.path}/Events/{name}"

    def at(self, ref):
        s = self.route.resolve(ref)
        if not (0 <= s <= self.route.length + 1e-6):
            raise ValueError(f"{self.name}: {ref!r} is off the route (0 to {self.route.length:.0f})")
        return s

    def frame(self, s, lateral=0.0, up=0.0):
        return self.route.frame(s, lateral, up, ground=abs(lateral) > 0.01)

    def ground(self, p):
        return self.world.surface(p[0], p[2])

    def place(self, name, s, lateral=0.0, turn=0.0, **kw):
        (x, y, z), yaw = self.frame(s, lateral)
        return obj(name, pos=(x, y, z), rot=(0, yaw + turn, 0), **kw)

    def claim(self, s0, s1, what):
        for a, b, w in self.used:
            if s0 < b and a < s1:
                raise ValueError(f"{self.name}: {what} at {s0:.0f}-{s1:.0f} m overlaps {w} at {a:.0f}-{b:.0f} m")
        self.used.append((s0, s1, what))

    def free(self, s0, s1):
        return not any(s0 < b and a < s1 for a, b, _ in self.used)

    def volume(self, name, tag, s, depth=4.0, width=VOLUME_WIDTH, height=5.0, what=None, children=None, active=None):
        self.claim(s - depth / 2 - 2, s + depth / 2 + 2, what or tag)
        (x, y, z), yaw = self.route.frame(s, 0, ground=False)
        return obj(name, tag=tag, pos=(x, y, z), rot=(0, yaw, 0), active=active,
                   comps=box_trigger((width, height, depth)), children=children)

    def local_frame(self, s):
        return self.route.frame(s, 0, ground=False)

    def local_pt(self, s, lateral, forward, up=0.0, ground=True):
        """A point in the frame of the route at s, lifted onto the ground."""
        f = self.local_frame(s)
        p = local(f, lateral, forward)
        y = self.ground(p) if ground else f[0][1]
        return (p[0], y + up, p[2])

    def rel(self, origin, p):
        """p in the local frame of an object at origin (pos, yaw)."""
        (ox, oy, oz), yaw = origin
        d = geom.rotate_y((p[0] - ox, p[1] - oy, p[2] - oz), -yaw)
        return d

    # ------------------------------------------------------------ build

    def build(self):
        route = self.route
        children = []
        # Start point: the truck's origin rides above the road.
        (x, y, z), yaw = route.frame(0, 0, ground=False)
        start = obj("Start", pos=(x, y + self.world.ride_height, z), rot=(0, yaw, 0))
        children.append(start)
        self.start_path = f"{self.path}/Start"

        check_delivered_cargo(self.desc)
        for e in self.desc.get("events", []):
            self.events.append(self.event(e))
        if "opening" in self.desc:
            self.events.extend(self.opening(self.desc["opening"]))

        children.append(self.markers())
        children.append(self.checkpoints())
        children.append(self.waypoints())
        children.append(obj("Events", children=self.events))
        return obj(self.name, active=False, children=children)

    def waypoints(self):
        pts = [self.route.line.at(s) for s in self.waypoint_stations()]
        self.waypoint_count = len(pts)
        wps = [obj(f"WP_{i:03d}", pos=(p[0], p[1] + 0.3, p[2])) for i, p in enumerate(pts)]
        return obj("Waypoints", children=wps)

    def markers(self):
        """The "start" marker just ahead of the start point, and a "path"
        marker at every waypoint after the first, so the route line folds
        onto the truck as it passes them. Path marker n writes the truck into
        line point n + 1, so it must stand at waypoint n + 1: where another
        volume holds that stretch (a police stop or a parking gate is longer
        than the spacing), the marker moves along the road to the nearest
        free place, earlier first, keeping the markers in route order and
        short of the neighbouring waypoints."""
        out = [self.volume("Start_Marker", "start", 14.0, depth=2, what="start marker")]
        out[0]["prefab"] = "Start_Marker"
        out[0].pop("components")
        end = self.route.length - 30
        stations = self.waypoint_stations()
        reach = (stations[1] - stations[0]) - 3.0 if len(stations) > 1 else 0.0
        shifts = [0.0] + [d * sign for d in range(1, int(reach) + 1) for sign in (-1, 1)]
        n = 0
        last = 14.0 - MARKER_GAP + 6.0   # clear of the start marker
        for k, wp in enumerate(stations[1:], start=1):
            if wp >= end:
                break
            s = next((wp + d for d in shifts if last + MARKER_GAP <= wp + d <= end and self.free(wp + d - 3, wp + d + 3)),
                     None)
            if s is None:
                raise ValueError(f"{self.name}: no free place within {reach:.0f} m of waypoint {k} "
                                 f"at {wp:.0f} m for its route marker")
            o = self.volume(f"Path_{n:02d}", "path", s, depth=2, what="route marker")
            last = s
            o["prefab"] = "Path_Marker"
            o.pop("components")
            out.append(o)
            n += 1
        self.path_markers = n
        return obj("Markers", children=out)

    def waypoint_stations(self):
        """Distances along the route of the waypoints, in order."""
        n = max(1, int(round(self.route.length / WAYPOINT_SPACING)))
        return [self.route.length * k / n for k in range(n + 1)]

    def checkpoints(self):
        desc = self.desc.get("checkpoints", {"every": 180})
        length = self.route.length
        if isinstance(desc, dict):
            every = desc["every"]
            wanted = [every * k for k in range(1, int((length - 40) // every) + 1)]
        else:
            wanted = [self.at(s) for s in desc]
        wanted.append(length - self.desc.get("last_checkpoint", 20))
        cps = []
        for i, s in enumerate(wanted):
            # Nudge a checkpoint off any volume it would overlap.
            for _ in range(60):
                if self.free(s - 3.5, s + 3.5):
                    break
                s -= 2
            o = self.volume(f"CP_{i + 1:02d}", "Check_point", s, depth=3, what="checkpoint")
            o["prefab"] = "Checkpoint_Gate"
            o.pop("components")
            cps.append(o)
        self.checkpoint_count = len(cps)
        return obj("Checkpoints", children=cps)

    # ----------------------------------------------------------- events

    def event(self, e):
        kind = e["type"]
        fn = getattr(self, "ev_" + kind, None)
        if fn is None:
            raise ValueError(f"{self.name}: unknown event type {kind!r}")
        return fn(e)

    def side(self, e, default):
        lat = e.get("lateral", default)
        return -lat if e.get("side", "right") == "left" else lat

    def ev_loading(self, e):
        """A loading point: the crane's animation starts when the truck
        stops at the volume, and the waiting cargo becomes the truck's load."""
        s = self.at(e["at"])
        h, w = e["entry"], e["cargo"]
        name = f"Loading_{h}"
        base = self.local_frame(s)
        vol = self.volume("Volume", e["tag"], s, depth=4)
        vol["name"] = "Volume"
        crane_at = self.local_pt(s - 6, 9.5, 0)
        crane = crane_object("Crane", crane_at, base[1] - 90, enabled=False)
        cargo_at = self.local_pt(s - 6, 5.6, 0)
        cargo = cargo_look(w, "Waiting_Cargo")
        cargo.update({"transform": {"position": [round(c, 3) for c in cargo_at], "rotation": [0, round(base[1], 2), 0]}})
        self.refs.put("Hit_Start_Level_Start", h, self.ev_path(f"{name}/Crane"))
        self.refs.put("WoodBox_All_ITem_Start", h, self.ev_path(f"{name}/Waiting_Cargo"))
        shed = obj("Shed", pos=self.local_pt(s - 6, 16, 0), rot=(0, base[1], 0), children=shed_parts())
        return obj(name, children=[vol, crane, cargo, shed])

    def ev_cutscene(self, e):
        s = self.at(e["at"])
        name = e["field"]
        vol = self.volume("Volume", e["tag"], s, depth=4)
        base = self.local_frame(s - 6)
        scene = cut_scene(self, name, e["kind"], s - 6, e["seconds"])
        self.refs.set(name, self.ev_path(f"Cut_{name}/{name}"))
        parts = [vol, scene]
        if e["kind"] == "car_crash":
            wreck = wreck_object("Car_Destory_Level_1", self, s - 6 + 36, -4.2)
            parts.append(wreck)
            self.refs.set("Car_Destory_Level_1", self.ev_path(f"Cut_{name}/Car_Destory_Level_1"))
        del base
        return obj(f"Cut_{name}", children=parts)

    def ev_police(self, e):
        stop = e["stop"]
        police = POLICE_STOPS[stop]
        P = tuple(police["place"])
        k = police["entry"]
        surface = (P[0], P[1] - self.world.ride_height, P[2])
        sP, off = self.route.line.nearest(surface)
        if off > 0.05:
            raise ValueError(f"{self.name}: the police stop {stop} at {P} is {off:.2f} m off the route")
        road_y = self.route.line.at(sP)[1]
        if abs(road_y - surface[1]) > 0.05:
            raise ValueError(f"{self.name}: the road at police stop {stop} is at {road_y:.3f}, not {surface[1]:.3f}")
        name = f"Police_Stop_{stop}"
        vol = self.volume("Volume", police["tag"], sP - 14, depth=4, what=f"police stop {stop}")
        self.claim(sP - 9, sP + 12, f"police stop {stop} place")
        frame = self.local_frame(sP)
        check = police["check_seconds"]
        seconds = 4.5 + check + (0.5 if police.get("overlay_lifted_for_check") else 0)
        kit = dict(POLICE_SETS[stop], side=self.police_side(sP))
        cut = police_cut_scene(self, "Cut_Scene", sP, seconds, kit)
        men = police_men(self, "Police_Men", sP, kit)
        post = police_post(self, "Post", sP, kit)
        self.refs.put("Police_Cut_Scene", k, self.ev_path(f"{name}/Cut_Scene"))
        self.refs.put("Police_Men", k, self.ev_path(f"{name}/Police_Men"))
        del frame
        return obj(name, children=[vol, post, cut, men])

    def police_side(self, sP):
        """The side of the road where the police set up at a stopping place:
        the one whose verge lies closest to the road's height."""
        road_y = self.route.line.at(sP)[1]

        def roughness(side):
            return sum(abs(self.local_pt(sP, side * lat, fwd)[1] - road_y)
                       for lat in (6.0, 9.0, 12.0) for fwd in (-8.0, 0.0, 8.0, 16.0))
        return 1 if roughness(1) <= roughness(-1) else -1

    def ev_finish(self, e):
        """A cargo delivery: the finish volume, the warehouse, the confetti,
        the unloaded cargo and the forklift that unloads it."""
        s = self.at(e.get("at", "end-10"))
        entry = e["entry"]
        name = e.get("group", "Delivery")
        hold = s - 6
        base = self.local_frame(hold)
        vol = self.volume(e["tag"], e["tag"], s, depth=4, what="delivery")
        conf = trucks.confetti("Confetti")
        p = self.local_pt(hold, 0, 0, up=6.5)
        conf["transform"] = {"position": [round(c, 3) for c in p]}
        # A level whose truck runs empty unloads nothing: its delivery shows
        # only the confetti.
        cargo = obj("Unloaded_Cargo") if e["cargo"] is None else cargo_look(e["cargo"], "Unloaded_Cargo")
        cargo["active"] = False
        cargo["transform"] = {"position": [round(c, 3) for c in self.local_pt(hold, 5.8, 0)],
                              "rotation": [0, round(base[1], 2), 0]}
        at_hold = self.local_pt(hold, 0, 0)
        unloader = unloader_object("Unloader", at_hold, base[1], e.get("unload_side", 1),
                                   lambda lat: self.local_pt(hold, lat, 0)[1] - at_hold[1])
        house = obj("Warehouse", pos=self.local_pt(hold, 17, 0), rot=(0, base[1] - 90, 0),
                    comps=box_solid((16, 8, 12), (0, 4, 0)), children=warehouse_parts(e.get("colour", (0.75, 0.7, 0.6))))
        parts = [vol, conf, cargo, unloader, house]
        path = f"{self.path}/Events/{name}" if "parent" not in e else f"{e['parent']}/{name}"
        self.refs.put("Confetti", entry, f"{path}/Confetti")
        self.refs.put("WoodBox_All_ITem_End", entry, f"{path}/Unloaded_Cargo")
        self.refs.put("Item_Load_Hit_End", entry, f"{path}/Unloader")
        if e.get("ending"):
            self.refs.set("Ending_Level_4", path)
        if e.get("rock"):
            rock = obj("Desert_Rock_level_4_End", pos=self.local_pt(hold, -3.5, 14), children=[
                obj("Rock_A", prefab="Desert_Rock", pos=(0, 0, 0)),
                obj("Rock_B", prefab="Desert_Rock", pos=(-3, 0, 2.5), rot=(0, 40, 0), scale=0.7)])
            parts.append(rock)
            self.refs.set("Desert_Rock_level_4_End", f"{path}/Desert_Rock_level_4_End")
        if e.get("sacks"):
            sacks = cargo_look(2, "Sack_Box_Level_3_End")
            sacks["transform"] = {"position": [round(c, 3) for c in self.local_pt(hold, 9.5, 6)]}
            parts.append(sacks)
            self.refs.set("Sack_Box_Level_3_End", f"{path}/Sack_Box_Level_3_End")
        return obj(name, children=parts)

    def ev_parking_finish(self, e):
        """A parking bay at the end of the route, closed by a wall that the
        truck touches to finish."""
        L = self.route.length
        sb = L - 1.5
        self.claim(L - 16, L, "parking bay")
        base = self.local_frame(sb)
        (x, y, z), yaw = base
        wall = obj("Bay_Wall", tag="__Finish", pos=(x, y - 0.05, z), rot=(0, yaw, 0),
                   comps=box_solid((4.0, 2.4, 0.6), (0, 1.2, 0)), children=[
                       mesh("Wall", "box", "concrete", (0, 1.2, 0), (4.0, 2.4, 0.6)),
                       mesh("Stripe_1", "box", "yellow", (-1.0, 1.2, -0.31), (0.5, 2.4, 0.02), shadows=False),
                       mesh("Stripe_2", "box", "yellow", (1.0, 1.2, -0.31), (0.5, 2.4, 0.02), shadows=False),
                       mesh("Lamp", "box", "finish_glow", (0, 2.5, 0), (3.6, 0.15, 0.3), shadows=False)])
        lines = []
        for i, lat in enumerate((-2.3, 2.3)):
            (lx, ly, lz), _ = self.route.frame(L - 9, lat, ground=False)
            lines.append(obj(f"Bay_Line_{i}", pos=(lx, ly + 0.02, lz), rot=(0, yaw, 0), children=[
                mesh("Paint", "box", "white", (0, 0, 0), (0.22, 0.02, 15), shadows=False)]))
        (gx, gy, gz), _ = self.route.frame(L - 9, 0, ground=False)
        glow = obj("Bay_Glow", pos=(gx, gy + 0.02, gz), rot=(0, yaw, 0), children=[
            mesh("Veil", "box", "finish_veil", (0, 0.02, 0), (4.4, 0.03, 15), shadows=False),
            mesh("Sign", "box", "finish_glow", (0, 0.03, -5.5), (2.2, 0.02, 2.2), shadows=False)])
        return obj("Parking_Bay", children=[wall, glow] + lines)

    def ev_gate(self, e):
        """Parking gates: booms that rise while the truck is in the volume
        in front of them."""
        s = self.at(e["at"])
        half = e.get("half_width", 4.2)
        vol = self.volume("P_G", "P_G", s - 4, depth=22, what="parking gate")
        base = self.local_frame(s)
        booms = []
        for i, side in enumerate((-1, 1)):
            (x, y, z), yaw = self.route.frame(s, side * (half + 0.6), ground=False)
            roll = -82 if side < 0 else 82
            booms.append(obj(f"Gate_{'L' if side < 0 else 'R'}", tag="Parking_Gate", pos=(x, y, z),
                             rot=(0, yaw, 0), comps={"Animator": {"flags": {"P_G_On": False}, "clips": [
                                 {"name": "open", "flag": "P_G_On", "when": True, "keys": [
                                     {"time": 0, "path": "Pivot", "rotation": [0, 0, 0]},
                                     {"time": 1.0, "path": "Pivot", "rotation": [0, 0, roll]}]},
                                 {"name": "close", "flag": "P_G_On", "when": False, "keys": [
                                     {"time": 0, "path": "Pivot", "rotation": [0, 0, roll]},
                                     {"time": 1.2, "path": "Pivot", "rotation": [0, 0, 0]}]}]}},
                             children=[
                                 mesh("Post", "box", "yellow", (0, 0.6, 0), (0.5, 1.2, 0.5)),
                                 mesh("Stripe", "box", "black", (0, 0.9, 0), (0.52, 0.15, 0.52), shadows=False),
                                 obj("Pivot", pos=(0, 1.05, 0), children=[
                                     mesh("Arm", "box", "white", (-side * (half + 0.4) / 2, 0, 0),
                                          (half + 0.4, 0.16, 0.14)),
                                     mesh("Band_1", "box", "red", (-side * (half + 0.4) * 0.25, 0, 0),
                                          (0.5, 0.17, 0.15), shadows=False),
                                     mesh("Band_2", "box", "red", (-side * (half + 0.4) * 0.75, 0, 0),
                                          (0.5, 0.17, 0.15), shadows=False)])]))
        booth = obj("Booth", pos=self.local_pt(s + 2, half + 3.4, 0), rot=(0, base[1], 0), children=[
            mesh("Walls", "box", "white", (0, 1.3, 0), (2.2, 2.6, 2.2)),
            mesh("Roof", "box", "blue", (0, 2.7, 0), (2.6, 0.2, 2.6)),
            mesh("Window", "box", "glass", (-1.11, 1.6, 0), (0.04, 0.9, 1.6), shadows=False)])
        return obj(e.get("name", "Parking_Gate"), children=[vol, booth] + booms)

    def ev_cones(self, e):
        """A lane of cones; touching one counts as a hurdle."""
        s0, s1 = self.at(e["from"]), self.at(e["to"])
        half = e.get("half_width", 3.8)
        step = e.get("spacing", 5.0)
        cones = []
        s, i = s0, 0
        while s <= s1 + 1e-6:
            for side in (-1, 1):
                if e.get("sides", "both") in ("both", "left" if side < 0 else "right"):
                    o = self.place(f"Cone_{i}", s, side * half, prefab="Cone", tag="_Hit11",
                                   comps=box_trigger((0.55, 1.0, 0.55), (0, 0.5, 0)))
                    cones.append(o)
                    i += 1
            s += step
        return obj(e.get("name", f"Cones_{int(s0)}"), children=cones)

    def ev_hurdle(self, e):
        s = self.at(e["at"])
        lat = self.side(e, 4.3)
        o = self.place(e.get("name", f"Hurdle_{int(s)}"), s, lat, prefab="Barrier", tag="_Hit11",
                       comps=box_trigger((2.8, 1.4, 0.8), (0, 0.7, 0)))
        return o

    def ev_car6(self, e):
        s = self.at(e["at"])
        lat = self.side(e, 6.5)
        tint = e.get("tint", [0.2, 0.5, 0.85])
        o = self.place(e.get("name", f"Car_6_{int(s)}"), s, lat, turn=e.get("turn", 0), prefab="Car", tag="Car_6",
                       comps=box_trigger((2.2, 1.8, 4.6), (0, 0.9, 0)),
                       overrides={"Body": {"components": {"MeshRenderer": {"material": "paint", "tint": tint}}},
                                  "Cabin": {"components": {"MeshRenderer": {"material": "paint", "tint": tint}}}})
        return o

    def ev_crash(self, e):
        """A solid obstacle tagged as a crash object."""
        s = self.at(e["at"])
        lat = self.side(e, 5.0)
        kind = e.get("kind", "barrels")
        if kind == "barrels":
            parts = [obj(f"Barrel_{i}", prefab="Barrel", pos=((i % 2 - 0.5) * 0.8, 0, (i // 2 - 0.5) * 0.8))
                     for i in range(4)]
            size = (1.7, 1.0, 1.7)
        else:
            parts = [obj(f"Crate_{i}", prefab="Crate", pos=((i % 2 - 0.5) * 1.0, (i // 2) * 1.0, 0))
                     for i in range(3)]
            size = (2.0, 2.0, 1.0)
        return self.place(e.get("name", f"Crash_{int(s)}"), s, lat, tag="_Hit",
                          comps=box_solid(size, (0, size[1] / 2, 0)), children=parts)

    def ev_item_hit(self, e):
        """Scaffolding whose beam reaches over the lane at load height: the
        load must not touch it."""
        s = self.at(e["at"])
        side = -1 if e.get("side", "right") == "left" else 1
        inner = e.get("inner", 2.7)
        reach = 2.2
        (x, y, z), yaw = self.frame(s, side * (inner + reach / 2))
        yaw_face = yaw
        beam_y = e.get("height", 2.6)
        return obj(e.get("name", f"Scaffold_{int(s)}"), tag="Truck_Item_Hit", pos=(x, y, z), rot=(0, yaw_face, 0),
                   comps=box_solid((reach, 0.5, 0.6), (0, beam_y, 0)), children=[
                       mesh("Post_A", "box", "orange", (side * (reach / 2 + 0.3), beam_y / 2 + 0.3, -0.6),
                            (0.18, beam_y + 0.6, 0.18)),
                       mesh("Post_B", "box", "orange", (side * (reach / 2 + 0.3), beam_y / 2 + 0.3, 0.6),
                            (0.18, beam_y + 0.6, 0.18)),
                       mesh("Beam", "box", "yellow", (0, beam_y, 0), (reach, 0.5, 0.6)),
                       mesh("Stripe", "box", "black", (-side * (reach / 2 - 0.3), beam_y, 0), (0.4, 0.52, 0.62),
                            shadows=False)])

    def ev_walker_animal(self, e):
        """An animal that walks a loop of four waypoints in a field."""
        s = self.at(e["at"])
        side = -1 if e.get("side", "right") == "left" else 1
        near, far, length = e.get("near", 9.0), e.get("far", 18.0), e.get("length", 16.0)
        corners = [(near, -length / 2), (near, length / 2), (far, length / 2), (far, -length / 2)]
        wps = []
        for i, (lat, fwd) in enumerate(corners):
            p = self.local_pt(s, side * lat, fwd)
            wps.append(obj(f"Waypoint_{i}", pos=p))
        name = e.get("name", f"Animal_Walk_{int(s)}")
        start = self.local_pt(s, side * near, -length / 2)
        animal = obj("Animal", prefab=e.get("kind", "Cow"), tag="Waypoint_Animal_Hit", pos=start, comps={
            **box_trigger((1.2, 1.8, 2.4)),
            "Animator": {"flags": {"Dead": False}, "clips": [_fall("Dead")]},
            "WayPointScript_3": {"MoveToW": [f"{self.ev_path(name)}/Waypoints/Waypoint_{i}" for i in range(4)],
                                 "speed": e.get("speed", 1.3), "Distance": 1}})
        return obj(name, children=[animal, obj("Waypoints", children=wps)])

    def ev_animal(self, e):
        s = self.at(e["at"])
        lat = self.side(e, 9.0)
        return self.place(e.get("name", f"Animal_{int(s)}"), s, lat, turn=e.get("turn", 90),
                          prefab=e.get("kind", "Cow"), tag="Animal_Hit", comps={
                              **box_trigger((1.2, 1.8, 2.4)),
                              "Animator": {"flags": {"Dead": False}, "clips": [_fall("Dead")]}})

    def ev_pedestrians(self, e):
        """People walking to and fro along the pavement."""
        s0, s1 = self.at(e["from"]), self.at(e["to"])
        lat = self.side(e, 6.5)
        name = e.get("name", f"Pedestrians_{int(s0)}")
        ends = [obj("Point_A", pos=self.local_pt(s0, lat, 0)), obj("Point_B", pos=self.local_pt(s1, lat, 0))]
        people = []
        for i in range(e.get("count", 2)):
            t = (i + 0.5) / e.get("count", 2)
            p = self.local_pt(s0 + (s1 - s0) * t, lat, 0)
            cloth = ["cloth_red", "cloth_green", "cloth_blue", "yellow"][i % 4]
            people.append(obj(f"Person_{i}", prefab="Person", tag="People_Hit", pos=p, comps={
                "CapsuleCollider": {"radius": 0.35, "height": 1.8, "center": [0, 0.9, 0]},
                "Animator": {"flags": {"Dying": False}, "clips": [_walk_clip(), _fall("Dying")]},
                "Walker": {"path": [f"{self.ev_path(name)}/Path/Point_{'B' if i % 2 == 0 else 'A'}",
                                    f"{self.ev_path(name)}/Path/Point_{'A' if i % 2 == 0 else 'B'}"],
                           "speed": 1.2 + 0.15 * i, "loop": True}},
                overrides={"Figure/Body": {"components": {"MeshRenderer": {"material": cloth}}}}))
        return obj(name, children=[obj("Path", children=ends)] + people)

    def ev_prop(self, e):
        s = self.at(e["at"])
        lat = self.side(e, 8.0)
        return self.place(e.get("name", f"{e['prefab']}_{int(s)}_{int(lat)}"), s, lat, turn=e.get("turn", 0),
                          prefab=e["prefab"], scale=e.get("scale"))

    def ev_parked_truck(self, e):
        s = self.at(e["at"])
        lat = self.side(e, 8.0)
        desc = self.truck_specs[e.get("truck", 1) % len(self.truck_specs)]
        lay = trucks.layout(desc)
        o = self.place(e.get("name", f"Parked_Truck_{int(s)}"), s, lat, turn=e.get("turn", 0),
                       comps=box_solid((2.5, 3, lay["front"] - lay["rear"]),
                                       (0, 1.5, (lay["front"] + lay["rear"]) / 2)))
        body = trucks.truck_body(desc, lay)
        body["transform"] = {"position": [0, trucks.RIDE, 0]}
        o["children"] = [body]
        return o

    # ---------------------------------------------------------- openings

    def opening(self, desc):
        kind = desc["kind"]
        return getattr(self, "op_" + kind)(desc)

    def op_accident4(self, desc):
        """Level 4 opens with a crash on the road ahead: an accident scene
        with its own camera, then the wreck it leaves by the road."""
        s = self.at(desc["at"])
        # The lorry comes to rest on the left verge and the car it hit on the
        # right one, each beside the road where it bends on ahead; the scene
        # moves them in its own straight frame.
        origin = self.local_frame(s)
        rests = {}
        for what, (ahead, lat, turn) in (("lorry", LORRY_REST), ("car", CAR_REST)):
            (x, y, z), yaw = self.frame(s + ahead, lat)
            d = self.rel(origin, (x, y, z))
            rests[what] = ((x, y, z), yaw + turn, (d[0], d[2], yaw + turn - origin[1]))
        scene = cut_scene(self, "Truck_Accident_Level_4", "truck_crash", s, 6.0,
                          rests={k: v[2] for k, v in rests.items()})
        scene["active"] = False
        # The wreck stands where the scene leaves the lorry, the car beside.
        lorry_at = rests["lorry"][:2]
        wreck = wreck_object("Truck_Level4_End_Accident", self, s, 0, truck=True, at=lorry_at)
        car = obj("Car_Wreck", pos=self.rel(lorry_at, rests["car"][0]),
                  rot=(0, rests["car"][1] - lorry_at[1], 0), children=wreck_parts(False))
        wreck["children"].append(car)
        self.refs.set("Truck_Accident_Level_4", self.ev_path("Opening/Truck_Accident_Level_4"))
        self.refs.set("Truck_Level4_End_Accident", self.ev_path("Opening/Truck_Level4_End_Accident"))
        return [obj("Opening", children=[scene, wreck])]

    def op_loading5(self, desc):
        """Level 5 opens with the truck loaded at the start point."""
        s = 0.0
        base = self.local_frame(s)
        crane = crane_object("Crane", self.local_pt(s, 9.5, 0), base[1] - 90, enabled=False)
        cargo = cargo_look(desc["cargo"], "Waiting_Cargo")
        cargo["transform"] = {"position": [round(c, 3) for c in self.local_pt(s, 5.6, 0)],
                              "rotation": [0, round(base[1], 2), 0]}
        shed = obj("Shed", pos=self.local_pt(s, 16, 0), rot=(0, base[1], 0), children=shed_parts())
        self.refs.put("Hit_Start_Level_Start", 3, self.ev_path("Opening/Crane"))
        self.refs.put("WoodBox_All_ITem_Start", 3, self.ev_path("Opening/Waiting_Cargo"))
        return [obj("Opening", children=[crane, cargo, shed])]

    def op_rockfall8(self, desc):
        """Level 8 opens with a truck accident on the road ahead: rocks come
        down the hillside in front of an oncoming lorry, which runs into them
        and is thrown onto the verge. The rocks, the wreck and a warning sign
        stay by the road afterwards."""
        s = self.at(desc["at"])
        scene = cut_scene(self, "Accident", "rockfall", s, 8.5)
        scene["active"] = False
        origin = self.local_frame(s)

        def at(lat, fwd):
            return self.rel(origin, self.local_pt(s, lat, fwd))

        lat, fwd, heading = ROCKFALL_LORRY_REST
        rocks = obj("Fallen_Rocks", pos=origin[0], rot=(0, origin[1], 0), children=[
            obj(f"Rock_{i}", prefab="Rock", pos=at(r_lat, r_fwd), rot=(0, 35 * i, 0), scale=size)
            for i, (r_lat, r_fwd, size) in enumerate(ROCKFALL_RESTS)] + [
            obj("Lorry_Wreck", pos=at(lat, fwd), rot=(0, heading, 0), comps=box_solid((2.8, 2.6, 8.5), (0, 1.3, 0)),
                children=wreck_parts(True))])
        sign = self.place("Rockfall_Sign", s + 10, 6.5, turn=180, prefab="Sign",
                          overrides={"Board": {"components": {"MeshRenderer": {"material": "orange"}}}})
        group = "Opening"
        for i, n in enumerate(["Accident", "Fallen_Rocks", "Rockfall_Sign"]):
            self.refs.put("Level_8_Truck_Accident_Animation", i, self.ev_path(f"{group}/{n}"))
        return [obj(group, children=[scene, rocks, sign])]

    def op_crane9(self, desc):
        """Level 9 opens with a crane lifting the load onto the truck at the
        start; the crane and an empty pallet remain."""
        scene = cut_scene(self, "Crane_Scene", "crane_load", 0.0, 10.5, cargo=desc["cargo"])
        scene["active"] = False
        base = self.local_frame(0)
        crane = crane_object("Crane_Parked", self.local_pt(0, 10.5, 0), base[1] - 90, enabled=False, parked=True)
        pallet = obj("Empty_Pallet", pos=self.local_pt(0, 6.0, 3), rot=(0, base[1], 0), children=[
            mesh("Pallet", "box", "wood_light", (0, 0.06, 0), (2.3, 0.12, 2.4))])
        for i, n in enumerate(["Crane_Scene", "Crane_Parked", "Empty_Pallet"]):
            self.refs.put("Level_9_Truck_Accident_Animation", i, self.ev_path(f"Opening/{n}"))
        return [obj("Opening", children=[scene, crane, pallet])]


# ---------------------------------------------------------------- pieces

def _fall(flag):
    return {"name": flag.lower(), "flag": flag, "keys": [
        {"time": 0, "path": "Figure", "rotation": [0, 0, 0]},
        {"time": 0.6, "path": "Figure", "rotation": [0, 0, 88]}]}


def _walk_clip():
    return {"name": "walk", "loop": True, "keys": [
        {"time": 0, "path": "Figure", "position": [0, 0, 0]},
        {"time": 0.3, "path": "Figure", "position": [0, 0.06, 0]},
        {"time": 0.6, "path": "Figure", "position": [0, 0, 0]}]}


def shed_parts():
    return [mesh("Floor", "box", "concrete", (0, 0.1, 0), (8, 0.2, 10)),
            mesh("Post_1", "box", "steel_dark", (-3.8, 2.4, -4.8), (0.2, 4.8, 0.2)),
            mesh("Post_2", "box", "steel_dark", (3.8, 2.4, -4.8), (0.2, 4.8, 0.2)),
            mesh("Post_3", "box", "steel_dark", (-3.8, 2.4, 4.8), (0.2, 4.8, 0.2)),
            mesh("Post_4", "box", "steel_dark", (3.8, 2.4, 4.8), (0.2, 4.8, 0.2)),
            mesh("Roof", "box", "roof_grey", (0, 4.9, 0), (8.6, 0.25, 10.6))]


def warehouse_parts(col):
    return [mesh("Walls", "box", "paint", (0, 4, 0), (16, 8, 12), tint=col),
            mesh("Roof", "box", "roof_grey", (0, 8.3, 0), (16.8, 0.6, 12.8)),
            mesh("Door", "box", "steel_dark", (0, 2.5, 6.02), (6, 5, 0.08), shadows=False),
            mesh("Dock", "box", "concrete", (0, 0.6, 7.5), (10, 1.2, 3)),
            mesh("Sign", "box", "green", (0, 6.6, 6.05), (6, 1.0, 0.06), shadows=False)]


def crane_object(name, pos, yaw, enabled=False, parked=False):
    """A loading crane beside the road. Enabling its animation controller
    swings the jib over the truck and lowers the hook."""
    jib_keys = [{"time": 0, "path": "Mast/Jib", "rotation": [0, 90, 0]},
                {"time": 1.5, "path": "Mast/Jib", "rotation": [0, 15, 0]},
                {"time": 3.0, "path": "Mast/Jib", "rotation": [0, 0, 0]}]
    hook_keys = [{"time": 0, "path": "Mast/Jib/Hook", "position": [0, -1.0, 8.5]},
                 {"time": 1.5, "path": "Mast/Jib/Hook", "position": [0, -1.0, 9.5]},
                 {"time": 3.0, "path": "Mast/Jib/Hook", "position": [0, -4.5, 9.5]}]
    anim = {"enabled": enabled, "clips": [{"name": "load", "keys": jib_keys + hook_keys}]}
    comps = {} if parked else {"Animator": anim}
    return obj(name, pos=pos, rot=(0, yaw, 0), comps=comps, children=[
        mesh("Base", "box", "yellow", (0, 0.5, 0), (3.2, 1.0, 3.2)),
        obj("Mast", pos=(0, 1.0, 0), children=[
            mesh("Tower", "box", "yellow", (0, 4.5, 0), (0.8, 9.0, 0.8)),
            mesh("Cab", "box", "yellow", (0.8, 8.2, 0), (1.4, 1.4, 1.6)),
            mesh("Cab_Glass", "box", "glass", (1.51, 8.3, 0), (0.04, 0.9, 1.2), shadows=False),
            obj("Jib", pos=(0, 9.2, 0), rot=(0, 0 if parked else 90, 0), children=[
                mesh("Arm", "box", "yellow", (0, 0, 4.5), (0.6, 0.6, 12.0)),
                mesh("Counterweight", "box", "steel_dark", (0, -0.3, -1.8), (1.4, 1.2, 1.6)),
                obj("Hook", pos=(0, -1.0, 8.5), children=[
                    mesh("Cable", "box", "steel_dark", (0, 1.0, 0), (0.06, 2.0, 0.06), shadows=False),
                    mesh("Block", "box", "red", (0, 0, 0), (0.5, 0.5, 0.5))])])])])


def unloader_object(name, pos, yaw, side, rise):
    """A forklift by the delivery point. Enabling its animation controller
    drives it up to the truck and back to the warehouse with the load, over
    the ground: `rise(x)` is the ground's height x metres to the side,
    from `pos`."""
    far = side * 14.0
    near = side * 3.4
    turn = (0, -90 * side, 0)
    keys = ground_track(lambda x, _: (x, rise(x), 0.0), "Forklift",
                        [(0, far, 0, turn), (0.9, near, 0, turn)], step=2.0)
    keys += ground_track(lambda x, _: (x, rise(x), 0.0), "Forklift",
                         [(1.3, near, 0, turn), (2.2, far, 0, turn)], step=2.0)
    keys += [{"time": 1.2, "path": "Forklift/Forks", "position": [0, 1.3, 1.3]},
             {"time": 0, "path": "Forklift/Forks", "position": [0, 0.2, 1.3]}]
    keys.sort(key=lambda k: k["time"])
    return obj(name, pos=pos, rot=(0, yaw, 0),
               comps={"Animator": {"enabled": False, "clips": [{"name": "unload", "keys": keys}]}}, children=[
                   obj("Forklift", pos=(far, rise(far), 0), rot=turn, children=[
                       mesh("Chassis", "box", "orange", (0, 0.6, 0), (1.2, 0.8, 2.2)),
                       mesh("Cage", "box", "steel_dark", (0, 1.6, -0.3), (1.1, 1.2, 1.0)),
                       mesh("Mast", "box", "steel_dark", (0, 1.4, 1.1), (0.9, 2.6, 0.12)),
                       obj("Forks", pos=(0, 0.2, 1.3), children=[
                           mesh("Fork_L", "box", "metal", (-0.3, 0, 0.5), (0.12, 0.06, 1.1)),
                           mesh("Fork_R", "box", "metal", (0.3, 0, 0.5), (0.12, 0.06, 1.1))]),
                       mesh("Wheel_F", "cylinder", "rubber", (0, 0.3, 0.7), (0.6, 1.3, 0.6), rot=(0, 0, 90)),
                       mesh("Wheel_R", "cylinder", "rubber", (0, 0.3, -0.7), (0.6, 1.3, 0.6), rot=(0, 0, 90))])])


# Where cargo 4's opening leaves the lorry and the car it hit: (metres on
# along the route, lateral, heading from the road's).
LORRY_REST = (30.0, -4.6, 25.0)
CAR_REST = (24.0, 6.4, 95.0)
LORRY_TINT = (0.55, 0.55, 0.6)
# Where cargo 8's opening leaves its rocks (lateral, forward, scale) and the
# lorry (lateral, forward, heading), on the verge clear of the lane.
ROCKFALL_RESTS = [(-5.6, 31.5, 0.8), (-6.4, 28.0, 1.0), (-7.8, 33.5, 1.2), (-7.0, 25.5, 1.3)]
ROCKFALL_LORRY_REST = (-5.8, 38.5, 190.0)


def wreck_parts(truck):
    """The look of a crashed lorry or car."""
    if truck:
        return [mesh("Cab", "box", "paint", (0, 1.2, 2.5), (2.4, 2.2, 2.0), rot=(0, 0, 12), tint=LORRY_TINT),
                mesh("Bed", "box", "steel_dark", (0, 0.6, -1.5), (2.4, 0.4, 5.5), rot=(0, 8, 6)),
                mesh("Wheel", "cylinder", "rubber", (1.4, 0.5, -3.2), (1.0, 0.4, 1.0), rot=(0, 0, 90)),
                mesh("Smoke", "sphere", "rock", (0, 3.5, 2.5), (1.6, 1.4, 1.6), shadows=False)]
    return [mesh("Body", "box", "paint", (0, 0.55, 0), (1.8, 0.6, 4.0), rot=(0, 0, 6), tint=(0.5, 0.12, 0.1)),
            mesh("Roof", "box", "paint", (0, 1.0, -0.3), (1.6, 0.35, 2.0), rot=(8, 0, 10), tint=(0.4, 0.1, 0.08)),
            mesh("Glass", "box", "glass", (0, 1.0, 0.9), (1.5, 0.3, 0.05), rot=(30, 0, 0)),
            mesh("Wheel_F", "cylinder", "rubber", (-0.9, 0.35, 1.3), (0.7, 0.25, 0.7), rot=(0, 20, 90)),
            mesh("Wheel_R", "cylinder", "rubber", (0.9, 0.35, -1.3), (0.7, 0.25, 0.7), rot=(0, 0, 90)),
            mesh("Debris", "box", "glass", (0.8, 0.05, 2.6), (1.2, 0.05, 0.9), shadows=False)]


def lorry(name, pos, yaw):
    """A lorry on the road, whole; keys on "Cab", "Bed" and "Smoke" turn it
    into the wreck `wreck_parts(True)` shows."""
    return obj(name, pos=pos, rot=(0, yaw, 0), children=[
        mesh("Cab", "box", "paint", (0, 1.2, 2.5), (2.4, 2.2, 2.0), tint=LORRY_TINT),
        mesh("Glass", "box", "glass", (0, 1.6, 3.52), (2.0, 0.8, 0.05)),
        mesh("Bed", "box", "steel_dark", (0, 0.6, -1.5), (2.4, 0.4, 5.5)),
        mesh("Wheel_FL", "cylinder", "rubber", (-1.3, 0.5, 2.4), (1.0, 0.4, 1.0), rot=(0, 0, 90)),
        mesh("Wheel_FR", "cylinder", "rubber", (1.3, 0.5, 2.4), (1.0, 0.4, 1.0), rot=(0, 0, 90)),
        mesh("Wheel_RL", "cylinder", "rubber", (-1.3, 0.5, -3.2), (1.0, 0.4, 1.0), rot=(0, 0, 90)),
        mesh("Wheel_RR", "cylinder", "rubber", (1.3, 0.5, -3.2), (1.0, 0.4, 1.0), rot=(0, 0, 90)),
        obj("Smoke", active=False, children=[
            mesh("Puff", "sphere", "rock", (0, 3.5, 2.5), (1.6, 1.4, 1.6), shadows=False)])])


def wreck_keys(path, t):
    """Keys that turn a `lorry` into its wreck at time t."""
    return [_key(f"{path}/Cab", t, rot=(0, 0, 12)), _key(f"{path}/Bed", t, rot=(0, 8, 6)),
            _key(f"{path}/Smoke", t, active=True)]


def wreck_object(name, level, s, lateral, truck=False, at=None):
    """A crashed vehicle left at the roadside: a crash object to steer
    around. `at` (position, heading) puts it there instead of at s."""
    if at is None:
        (x, y, z), yaw = level.frame(s, lateral)
        yaw += 25
    else:
        (x, y, z), yaw = at
    size = (2.8, 2.6, 8.5) if truck else (2.0, 1.4, 4.2)
    return obj(name, tag="_Hit", active=False, pos=(x, y, z), rot=(0, yaw, 0),
               comps=box_solid(size, (0, size[1] / 2, 0)), children=wreck_parts(truck))


def _car(name, tint, pos, yaw):
    return obj(name, prefab="Car", pos=pos, rot=(0, yaw, 0),
               overrides={"Body": {"components": {"MeshRenderer": {"material": "paint", "tint": list(tint)}}},
                          "Cabin": {"components": {"MeshRenderer": {"material": "paint", "tint": list(tint)}}}})


def _key(path, t, pos=None, rot=None, active=None, scale=None):
    k = {"time": round(t, 3), "path": path}
    if pos is not None:
        k["position"] = [round(c, 3) for c in pos]
    if rot is not None:
        k["rotation"] = [round(c, 2) for c in rot]
    if scale is not None:
        k["scale"] = [round(c, 3) for c in scale]
    if active is not None:
        k["active"] = active
    return k


def _turn(a, b, u):
    """Euler angles a to b, a fraction u of the way, each the short way round."""
    return tuple(x + ((y - x + 180) % 360 - 180) * u for x, y in zip(a, b))


def ground_track(at, path, stops, step=2.5, bend=None):
    """Keys that move the object at `path` over the ground through `stops`,
    (time, lateral, forward, rotation) each: between two stops a key every
    `step` metres or less, each lifted onto the ground by `at`, so that the
    straight stretches the animation makes between keys never run under a
    hill or over a dip. Where `at` follows a bending road, `bend(forward)`
    is the road's turn there, added to each key's heading."""
    def key(t, lat, fwd, rot):
        if bend is not None:
            rot = (rot[0], rot[1] + bend(fwd), rot[2])
        return _key(path, t, pos=at(lat, fwd), rot=rot)
    keys = []
    for (t0, l0, f0, r0), (t1, l1, f1, r1) in zip(stops, stops[1:]):
        n = max(1, int(math.ceil(math.hypot(l1 - l0, f1 - f0) / step)))
        for i in range(n):
            u = i / n
            keys.append(key(t0 + (t1 - t0) * u, l0 + (l1 - l0) * u, f0 + (f1 - f0) * u, _turn(r0, r1, u)))
    keys.append(key(*stops[-1]))
    return keys


def road_frame(level, sP):
    """Helpers for a set laid along the road around the route at sP: the
    local position of a point `lateral` off the route `forward` metres on
    (on the ground), and the road's turn there from its heading at sP."""
    origin = level.local_frame(sP)

    def at(lat, fwd, up=0.0):
        (x, y, z), _ = level.frame(sP + fwd, lat if abs(lat) > 0.01 else 0.02, up)
        return level.rel(origin, (x, y, z))

    def bend(fwd):
        return (level.local_frame(sP + fwd)[1] - origin[1] + 180) % 360 - 180
    return origin, at, bend


def cut_scene(level, name, kind, s, seconds, cargo=5, rests=None):
    """A cut scene in the frame of the route at s (x right, z ahead): its
    own camera and an animation that lasts `seconds`. `rests` gives where
    vehicles of the scene come to rest, (lateral, forward, heading) each."""
    origin = level.local_frame(s)
    (ox, oy, oz), oyaw = origin

    def at(lat, fwd, up=0.0):
        p = level.local_pt(s, lat, fwd, up)
        return level.rel(origin, p)

    keys, parts = [], []

    def cam(eye0, look0, eye1, look1):
        e0, l0, e1, l1 = at(*eye0), at(*look0), at(*eye1), at(*look1)
        parts.append(obj("Camera", pos=e0, rot=trucks.look_at(e0, l0), comps={"Camera": {"fov": 55, "priority": 10}}))
        keys.append(_key("Camera", 0, pos=e0, rot=trucks.look_at(e0, l0)))
        keys.append(_key("Camera", seconds, pos=e1, rot=trucks.look_at(e1, l1)))

    if kind == "car_crash":
        hit = (-3.0, 36.0)
        cam((-13, 20, 4.5), (-3, 36, 1), (-9, 26, 3.5), (-3.5, 37, 0.8))
        parts.append(_car("Car_A", (0.85, 0.15, 0.12), at(-2.8, 120), 180))
        parts.append(_car("Car_B", (0.2, 0.45, 0.9), at(-40, hit[1] + 2), 90))
        keys += ground_track(at, "Car_A", [(0, -2.8, 120, (0, 180, 0)),
                                           (3.5, hit[0] + 0.2, hit[1] + 2.2, (0, 180, 0)),
                                           (4.4, -4.2, hit[1], (0, 320, 8))])
        keys += ground_track(at, "Car_B", [(0, -40, hit[1] + 2, (0, 90, 0)),
                                           (3.5, hit[0] - 1.5, hit[1] + 2, (0, 90, 0)),
                                           (4.4, -7.5, hit[1] + 5.5, (0, 40, -10))])
        parts.append(obj("Smoke", active=False, pos=at(hit[0], hit[1] + 1, 1.2), children=[
            mesh(f"Puff_{i}", "sphere", "rock", ((i - 1) * 0.8, i * 0.5, 0), (1.4, 1.2, 1.4), shadows=False)
            for i in range(3)]))
        parts.append(obj("Sparks", active=False, pos=at(hit[0], hit[1] + 1, 0.8), children=[
            mesh(f"Spark_{i}", "box", "light_amber", ((i - 2) * 0.4, (i % 2) * 0.4, 0), (0.12, 0.12, 0.12),
                 shadows=False) for i in range(5)]))
        keys += [_key("Smoke", 3.6, active=True), _key("Sparks", 3.5, active=True), _key("Sparks", 4.5, active=False),
                 _key("Smoke", 3.6, scale=(0.5, 0.5, 0.5)), _key("Smoke", seconds, scale=(1.8, 2.2, 1.8))]
    elif kind == "truck_crash":
        # A car drifts over into the path of a lorry ahead of the truck; they
        # meet at 2 s (the crash sound), the lorry spins onto the left verge
        # where its wreck stays, the car is thrown onto the right one.
        hit = 2.0
        cam((9, -4, 4), (-1, 28, 1), (7, 6, 3.5), (-1, 28, 1))
        parts.append(lorry("Lorry", at(2.2, -8), 0))
        lorry_lat, lorry_fwd, lorry_turn = rests["lorry"]
        car_lat, car_fwd, car_turn = rests["car"]
        keys += ground_track(at, "Lorry", [(0, 2.2, -8, (0, 0, 0)), (1.7, 2.2, 22, (0, 0, 0)),
                                           (hit, 0.8, 26.5, (0, -18, 0)), (2.5, -3.0, 30.5, (0, 40, 0)),
                                           (3.1, lorry_lat, lorry_fwd, (0, lorry_turn, 0))])
        keys += wreck_keys("Lorry", hit)
        parts.append(_car("Car", (0.5, 0.12, 0.1), at(-2.6, 85), 180))
        keys += ground_track(at, "Car", [(0, -2.6, 85, (0, 180, 0)), (1.4, -2.2, 45, (0, 180, 0)),
                                         (hit, 0.9, 31.5, (0, 165, 0)), (2.5, 3.8, 27.5, (0, 115, 12)),
                                         (3.0, car_lat, car_fwd, (0, car_turn, 0))])
        parts.append(obj("Smoke", active=False, pos=at(0.8, 30, 1.5), children=[
            mesh(f"Puff_{i}", "sphere", "rock", ((i - 1) * 0.9, i * 0.6, 0), (1.6, 1.4, 1.6), shadows=False)
            for i in range(3)]))
        parts.append(obj("Sparks", active=False, pos=at(0.8, 30, 1.0), children=[
            mesh(f"Spark_{i}", "box", "light_amber", ((i - 2) * 0.4, (i % 2) * 0.4, 0), (0.12, 0.12, 0.12),
                 shadows=False) for i in range(5)]))
        keys += [_key("Sparks", hit, active=True), _key("Sparks", hit + 0.8, active=False),
                 _key("Smoke", hit, active=True), _key("Smoke", hit, scale=(0.4, 0.4, 0.4)),
                 _key("Smoke", seconds, scale=(2.0, 2.5, 2.0))]
    elif kind == "rockfall":
        # Rocks come down the hillside on the left as a lorry comes the other
        # way; the first lands in its lane, the lorry runs into it at 4 s (the
        # stone crash sound) and is thrown onto the verge, where the rocks
        # and the wreck lie when the level goes on.
        hit = 4.0
        cam((8, -6, 5), (-4, 32, 2.5), (6, 2, 4), (-4, 33, 1))
        for i, (lat, fwd, size) in enumerate(ROCKFALL_RESTS):
            top = at(-16 - i * 2, fwd + 2, 14 + i * 2)
            land = at(-2.0, 31.0) if i == 0 else at(lat, fwd)
            fall = 2.4 + 0.35 * i
            parts.append(obj(f"Boulder_{i}", prefab="Rock", pos=top, rot=(0, 35 * i, 0), scale=size))
            keys += [_key(f"Boulder_{i}", 0, pos=top, rot=(0, 35 * i, 0)),
                     _key(f"Boulder_{i}", fall, pos=top, rot=(0, 35 * i, 0)),
                     _key(f"Boulder_{i}", fall + 0.8, pos=land, rot=(0, 35 * i, 0))]
            if i == 0:  # shoved off the lane by the lorry
                keys += [_key("Boulder_0", hit, pos=land, rot=(0, 0, 0)),
                         _key("Boulder_0", hit + 0.4, pos=at(lat, fwd), rot=(0, 0, 0))]
        lat, fwd, heading = ROCKFALL_LORRY_REST
        parts.append(lorry("Lorry", at(-2.2, 95), 180))
        keys += ground_track(at, "Lorry", [(0, -2.2, 95, (0, 180, 0)), (3.7, -2.2, 36, (0, 180, 0)),
                                           (hit, -3.4, 33.5, (0, 205, 0)), (4.6, lat, fwd, (0, heading, 0))])
        keys += wreck_keys("Lorry", hit)
        parts.append(obj("Dust", active=False, pos=at(-4, 31, 1.5), children=[
            mesh(f"Puff_{i}", "sphere", "sand", ((i - 2) * 1.2, (i % 2) * 0.6, 0), (2.0, 1.6, 2.0), shadows=False)
            for i in range(5)]))
        keys += [_key("Dust", 3.0, active=True), _key("Dust", 3.0, scale=(0.5, 0.5, 0.5)),
                 _key("Dust", seconds, scale=(1.8, 2.0, 1.8))]
    elif kind == "crane_load":
        cam((-9, -9, 5), (2, 0, 2), (-10, 7, 6), (2, 0, 2))
        piece = cargo_look(cargo, "Load")
        lifted, placed = at(9.5, 0, 1.0), at(0, 0, 1.35)
        piece["transform"] = {"position": list(lifted)}
        parts.append(piece)
        parts.append(crane_object("Crane", at(10.5, 0), -90, enabled=True))
        keys += [_key("Load", 0, pos=lifted), _key("Load", 2.0, pos=lifted),
                 _key("Load", 5.0, pos=(lifted[0], lifted[1] + 5, lifted[2])),
                 _key("Load", 7.5, pos=(placed[0], placed[1] + 5, placed[2])), _key("Load", 9.5, pos=placed)]
    elif kind == "animals":
        cam((12, -6, 4.5), (-2, 26, 1), (9, 1, 3.5), (-4, 27, 1))
        herd = ["Cow", "Cow", "Sheep", "Cow"] if level.index != 3 else ["Deer", "Deer", "Deer"]
        for i, kind_ in enumerate(herd):
            a0 = (22 + i * 3, 24 + (i % 2) * 4)
            a1 = (-26 - i * 2, 26 + (i % 2) * 4)
            parts.append(obj(f"Animal_{i}", prefab=kind_, pos=at(*a0), rot=(0, -90, 0)))
            keys += ground_track(at, f"Animal_{i}", [(0, *a0, (0, -90, 0)),
                                                     (seconds * (0.85 + 0.05 * i), *a1, (0, -90, 0))])
    else:
        raise ValueError(f"unknown cut scene {kind!r}")
    keys.sort(key=lambda k: k["time"])
    return obj(name, active=False, pos=origin[0], rot=(0, oyaw, 0),
               comps={"Animator": {"clips": [{"name": kind, "keys": keys}]}}, children=parts)


# Each police stop's own set: the patrol car parked at the post (forward,
# heading from the road's direction), its paint, what closes the verge, the
# crew around the truck and where the pulling-over car comes from.
POLICE_SETS = {
    1: {"car": (10, 200), "paint": (0.12, 0.16, 0.32), "barrier": "cones", "crew": "pair", "from": "ahead"},
    2: {"car": (-11, 165), "paint": (0.12, 0.16, 0.32), "barrier": "barriers", "crew": "front", "from": "behind"},
    3: {"car": (14, 230), "paint": None, "barrier": "drums", "crew": "three", "from": "ahead"},
    5: {"car": (-9, 20), "paint": (0.85, 0.85, 0.88), "barrier": "barriers", "crew": "pair", "from": "behind"},
    6: {"car": (12, 185), "paint": None, "barrier": "cones", "crew": "three", "from": "ahead"},
    10: {"car": (-13, 340), "paint": None, "barrier": "drums", "crew": "front", "from": "ahead"},
    7: {"car": (9, 150), "paint": (0.12, 0.16, 0.32), "barrier": "barriers", "crew": "three", "from": "behind"},
    9: {"car": (15, 210), "paint": None, "barrier": "cones", "crew": "front", "from": "behind"},
}


def _police_car(name, pos, yaw, paint):
    look = {"components": {"MeshRenderer": {"material": "paint", "tint": list(paint)}}} if paint else None
    over = {} if paint is None else {"Body": look, "Cabin": look}
    return obj(name, prefab="Police_Car", pos=pos, rot=(0, yaw, 0), overrides=over)


def police_cut_scene(level, name, sP, seconds, kit):
    """The police pulling the truck over at its stopping place: a patrol car
    draws up in front, from ahead or overtaking from behind, and the camera
    looks back at the truck with the police post behind it."""
    origin, at, bend = road_frame(level, sP)
    side = kit["side"]
    e0, e1 = at(-side * 10, 20, 4.0), at(-side * 8, 14, 3.0)
    look = at(side * 2, 0, 1.2)
    if kit["from"] == "ahead":
        stops = [(0, -3.5, 60, (0, 180, 0)), (3.0, side * 1.5, 13, (0, 180 - side * 5, 0)),
                 (3.6, side * 2.0, 12, (0, 180, 0))]
    else:
        stops = [(0, -side * 2.6, -45, (0, 0, 0)), (2.2, -side * 2.6, 8, (0, 0, 0)),
                 (3.0, side * 1.2, 15, (0, side * 35, 0)), (3.6, side * 2.0, 13, (0, 180, 0))]
    keys = [_key("Camera", 0, pos=e0, rot=trucks.look_at(e0, look)),
            _key("Camera", seconds, pos=e1, rot=trucks.look_at(e1, look)),
            *ground_track(at, "Patrol_Car", stops, bend=bend)]
    keys.sort(key=lambda k: k["time"])
    return obj(name, active=False, pos=origin[0], rot=(0, origin[1], 0),
               comps={"Animator": {"clips": [{"name": "pull_over", "keys": keys}]}}, children=[
                   obj("Camera", pos=e0, rot=trucks.look_at(e0, look), comps={"Camera": {"fov": 50, "priority": 10}}),
                   _police_car("Patrol_Car", at(*stops[0][1:3]), stops[0][3][1] + bend(stops[0][2]), kit["paint"])])


def police_men(level, name, sP, kit):
    """The crew that checks the truck: at the cab door and the far side, in
    front of the cab, or three with one by the patrol car."""
    origin, at, _ = road_frame(level, sP)
    side = kit["side"]

    board = mesh("Clipboard", "box", "wood_light", (0.25, 1.2, 0.25), (0.3, 0.4, 0.03), rot=(-30, 0, 0))
    crew = kit["crew"]
    if crew == "front":
        officers = [obj("Officer_A", prefab="Policeman", pos=at(0.6, 6.8), rot=(0, 180, 0), children=[board]),
                    obj("Officer_B", prefab="Policeman", pos=at(-side * 2.8, -1.5), rot=(0, side * 90, 0))]
    else:
        officers = [obj("Officer_A", prefab="Policeman", pos=at(side * 2.8, 2.0), rot=(0, -side * 90, 0),
                        children=[board]),
                    obj("Officer_B", prefab="Policeman", pos=at(-side * 2.8, -1.0), rot=(0, side * 90, 0))]
        if crew == "three":
            officers.append(obj("Officer_C", prefab="Policeman", pos=at(side * 2.4, 11.5), rot=(0, 200, 0)))
    wand = -side * 2.4
    scanner = obj("Scanner", pos=at(wand, -1.0), children=[
        mesh("Wand", "box", "light_blue", (0.3, 1.1, 0), (0.08, 0.08, 0.5), shadows=False)])
    keys = [_key("Scanner", 0, pos=at(wand, -3.5)), _key("Scanner", 2.5, pos=at(wand, 3.5)),
            _key("Scanner", 5.0, pos=at(wand, -3.5))]
    return obj(name, active=False, pos=origin[0], rot=(0, origin[1], 0),
               comps={"Animator": {"clips": [{"name": "check", "loop": True, "keys": keys}]}},
               children=officers + [scanner])


def police_post(level, name, sP, kit):
    """The police post by the road at a stopping place, on its flatter
    side: a patrol car with its lights going, a sign, and cones, barriers
    or drums along the verge."""
    origin, at, bend = road_frame(level, sP)
    side = kit["side"]
    fwd, heading = kit["car"]
    sign_fwd = -8 if fwd > 0 else 8
    parts = [_police_car("Patrol_Car", at(side * 8.5, fwd), (heading if side > 0 else -heading) + bend(fwd),
                         kit["paint"]),
             obj("Sign", prefab="Sign", pos=at(side * 7.5, sign_fwd), rot=(0, 180 + bend(sign_fwd), 0),
                 overrides={"Board": {"components": {"MeshRenderer": {"material": "police"}}}})]
    barrier = kit["barrier"]
    if barrier == "cones":
        spots = [("Cone", -6 + i * 3) for i in range(6)]
    elif barrier == "barriers":
        spots = [("Barrier", -7 + i * 4.5) for i in range(4)]
    else:
        spots = [("Barrel", -6 + i * 3.5) for i in range(5)]
    label = {"Cone": "Cone", "Barrier": "Barrier", "Barrel": "Drum"}
    parts += [obj(f"{label[prefab]}_{i}", prefab=prefab, pos=at(side * 6.4, f),
                  rot=(0, (90 if prefab == "Barrier" else 0) + bend(f), 0)) for i, (prefab, f) in enumerate(spots)]
    return obj(name, pos=origin[0], rot=(0, origin[1], 0), children=parts)
