"""The trucks, built from primitives: cab, bed, wheels and trim, the cargo
holder with its fourteen loads, the finish camera and confetti, and the
taxi door and points."""

import math

from .scene import obj, mesh

RIDE = 0.73          # the truck's origin rides this high above the road (the vehicle kit's rest height)
WHEEL_R = 0.5
# Wheel centres with the suspension unloaded: the kit hangs each wheel its
# rest length below the suspension's top and moves the wheel objects to
# where the suspension holds them.
WHEEL_Y = -0.30


def layout(desc):
    """Lengthwise layout of a truck: axles, cab, bed, in the truck's frame
    (+Z forward, origin at the centre of mass)."""
    if desc["wheels"] == 4:
        axles = [2.7, -2.3]
    else:
        axles = [2.9, -1.3, -2.7]
    front = axles[0] + (1.2 if desc["cab"] == "flat" else 1.4)
    rear = axles[-1] - 1.3
    if desc["cab"] == "flat":
        cab = (front - 2.1, front)
        hood = None
    else:
        hood = (front - 2.0, front)
        cab = (hood[0] - 1.8, hood[0])
    bed = (rear, cab[0] - 0.25)
    return {"axles": axles, "front": front, "rear": rear, "cab": cab, "hood": hood, "bed": bed}


def mid(a):
    return (a[0] + a[1]) * 0.5


def span(a):
    return abs(a[1] - a[0])


def truck_body(desc, lay):
    paint, trim, bed_c = desc["paint"], desc["trim"], desc["bed"]
    parts = []
    cab, hood = lay["cab"], lay["hood"]
    cab_h = 2.4 if desc["cab"] == "flat" else 2.2
    cab_y0 = 0.15
    # Frame and bed.
    parts.append(mesh("Frame", "box", "steel_dark", (0, 0.05, mid((lay["rear"], lay["front"]))),
                      (1.0, 0.3, span((lay["rear"], lay["front"])) - 0.2)))
    parts.append(mesh("Bed", "box", "paint", (0, 0.5, mid(lay["bed"])), (2.45, 0.2, span(lay["bed"])), tint=bed_c))
    for side in (-1, 1):
        parts.append(mesh(f"Rail_{'L' if side < 0 else 'R'}", "box", "paint", (side * 1.2, 0.72, mid(lay["bed"])),
                          (0.08, 0.25, span(lay["bed"])), tint=trim))
    parts.append(mesh("Headboard", "box", "metal", (0, 1.2, lay["bed"][1] - 0.05), (2.4, 1.2, 0.1)))
    parts.append(mesh("Tail_Lights", "box", "taillight", (0, 0.5, lay["rear"] - 0.02), (2.2, 0.16, 0.05),
                      shadows=False))
    # Cab.
    parts.append(mesh("Cab", "box", "paint", (0, cab_y0 + cab_h / 2, mid(cab)), (2.4, cab_h, span(cab)), tint=paint))
    parts.append(mesh("Roof", "box", "paint", (0, cab_y0 + cab_h + 0.05, mid(cab)), (2.3, 0.1, span(cab) - 0.1),
                      tint=trim))
    glass_front = cab[1] + 0.01
    if hood:
        parts.append(mesh("Hood", "box", "paint", (0, 0.85, mid(hood)), (2.1, 1.3, span(hood)), tint=paint))
        parts.append(mesh("Grille", "box", "chrome", (0, 0.85, hood[1] + 0.02), (1.5, 1.0, 0.06)))
        parts.append(mesh("Fender_L", "box", "paint", (-1.1, 0.45, hood[1] - 0.8), (0.35, 0.35, 1.4), tint=trim))
        parts.append(mesh("Fender_R", "box", "paint", (1.1, 0.45, hood[1] - 0.8), (0.35, 0.35, 1.4), tint=trim))
        lamp_z = hood[1] + 0.02
        bumper_z = hood[1] + 0.12
    else:
        parts.append(mesh("Grille", "box", "chrome", (0, 0.75, cab[1] + 0.02), (1.7, 0.7, 0.06)))
        lamp_z = cab[1] + 0.02
        bumper_z = cab[1] + 0.12
    parts.append(mesh("Windscreen", "box", "glass", (0, cab_y0 + cab_h - 0.55, glass_front), (2.2, 0.85, 0.06)))
    for side in (-1, 1):
        s = "L" if side < 0 else "R"
        parts.append(mesh(f"Window_{s}", "box", "glass", (side * 1.21, cab_y0 + cab_h - 0.6, mid(cab) + 0.2),
                          (0.04, 0.7, span(cab) * 0.55)))
        parts.append(mesh(f"Mirror_{s}", "box", "steel_dark", (side * 1.4, cab_y0 + cab_h - 0.5, cab[1] - 0.1),
                          (0.12, 0.45, 0.08)))
        parts.append(mesh(f"Headlight_{s}", "box", "headlight", (side * 0.85, 0.55, lamp_z), (0.4, 0.22, 0.05),
                          shadows=False))
        parts.append(mesh(f"Step_{s}", "box", "steel_dark", (side * 1.22, 0.05, mid(cab)), (0.12, 0.1, 0.8)))
        parts.append(mesh(f"Tank_{s}", "cylinder", "chrome", (side * 0.95, 0.0, cab[0] - 0.7), (0.55, 1.1, 0.55),
                          rot=(90, 0, 0)))
    parts.append(mesh("Bumper", "box", "steel_dark", (0, 0.1, bumper_z), (2.45, 0.35, 0.22)))
    extras = desc.get("extras", [])
    if "stripe" in extras:
        for side in (-1, 1):
            parts.append(mesh(f"Stripe_{'L' if side < 0 else 'R'}", "box", "paint",
                              (side * 1.215, cab_y0 + 0.75, mid(cab)), (0.03, 0.25, span(cab) - 0.1), tint=trim))
    if "spoiler" in extras:
        parts.append(mesh("Spoiler", "ramp", "paint", (0, cab_y0 + cab_h + 0.45, mid(cab) - 0.2),
                          (2.2, 0.7, span(cab) * 0.7), rot=(0, 180, 0), tint=paint))
    if "beacon" in extras:
        parts.append(mesh("Beacon", "cylinder", "light_amber", (0, cab_y0 + cab_h + 0.2, mid(cab)),
                          (0.3, 0.22, 0.3), shadows=False))
    if "stacks" in extras:
        for side in (-1, 1):
            parts.append(mesh(f"Stack_{'L' if side < 0 else 'R'}", "cylinder", "chrome",
                              (side * 1.0, cab_y0 + cab_h * 0.75, cab[0] - 0.15), (0.2, cab_h * 1.2, 0.2)))
    if "bullbar" in extras:
        parts.append(mesh("Bullbar", "box", "chrome", (0, 0.6, bumper_z + 0.2), (2.2, 0.1, 0.1)))
        parts.append(mesh("Bullbar_Top", "box", "chrome", (0, 1.0, bumper_z + 0.2), (1.8, 0.1, 0.1)))
        for x in (-0.9, 0.9):
            parts.append(mesh(f"Bullbar_Post_{'L' if x < 0 else 'R'}", "box", "chrome", (x, 0.55, bumper_z + 0.2),
                              (0.1, 0.9, 0.1)))
    parts += mudguards(lay)
    return obj("Body", children=parts)


def wheels(desc, lay):
    """The wheel objects, which the vehicle kit takes for its wheel layout and
    then turns and moves with the suspension. Each carries its tyre and hub."""
    dual = desc.get("dual", False)
    out = []
    for ai, z in enumerate(lay["axles"]):
        for side in (-1, 1):
            s = "L" if side < 0 else "R"
            parts = [mesh("Tyre", "cylinder", "rubber", (0, 0, 0), (2 * WHEEL_R, 0.42, 2 * WHEEL_R), rot=(0, 0, 90)),
                     mesh("Hub", "cylinder", "chrome", (side * 0.22, 0, 0), (0.5, 0.04, 0.5), rot=(0, 0, 90)),
                     mesh("Spoke", "box", "steel_dark", (side * 0.23, 0, 0), (0.02, 0.6, 0.12))]
            if dual and ai > 0:
                parts.append(mesh("Tyre_Inner", "cylinder", "rubber", (-side * 0.45, 0, 0),
                                  (2 * WHEEL_R, 0.38, 2 * WHEEL_R), rot=(0, 0, 90)))
            out.append(obj(f"Wheel_{ai}{s}", pos=(side * 1.05, WHEEL_Y, z), children=parts))
    return out


def mudguards(lay):
    return [mesh(f"Mudguard_{ai}", "box", "steel_dark", (0, 0.32, z), (2.5, 0.06, 1.15))
            for ai, z in enumerate(lay["axles"]) if ai > 0]


def hull(desc, lay):
    """The truck's solid shape: the cab and the bed with its frame."""
    cab = lay["cab"]
    cab_h = 2.4 if desc["cab"] == "flat" else 2.2
    front = lay["hood"] or cab
    parts = [obj("Hull_Cab", pos=(0, 0.15 + cab_h / 2, mid((cab[0], front[1]))),
                 comps={"BoxCollider": {"size": [2.4, cab_h, round(front[1] - cab[0] + 0.2, 3)]}}),
             obj("Hull_Bed", pos=(0, 0.3, mid(lay["bed"])),
                 comps={"BoxCollider": {"size": [2.45, 0.6, round(span(lay["bed"]), 3)]}})]
    return parts


# ------------------------------------------------------------------ cargo

def _piece(name, size, parts):
    """One load on the bed: its parts and a collider that fits them, so the
    load can touch what it passes."""
    return obj(name, active=False, comps={"BoxCollider": {"size": [round(c, 3) for c in size],
                                                           "center": [0, round(size[1] / 2, 3), 0]},
                                          "Truck_Object_collide_": {}},
               children=parts)


def cargo_pieces():
    """The fourteen loads, in the order the game's lists name them."""
    pieces = []
    crates = [mesh(f"Crate_{i}", "box", "wood", ((i % 2 - 0.5) * 1.0, 0.45 + (i // 4) * 0.9, ((i // 2) % 2 - 0.5) * 1.0),
                   (0.9, 0.88, 0.9)) for i in range(6)]
    pieces.append(_piece("Load_Crates", (2.0, 1.8, 2.0), crates))
    hay = [mesh(f"Bale_{i}", "cylinder", "hay", (0, 0.65, (i - 1) * 1.3), (1.3, 2.0, 1.3), rot=(0, 0, 90))
           for i in range(3)]
    pieces.append(_piece("Load_Hay", (2.0, 1.3, 3.9), hay))
    sacks = [mesh("Pallet", "box", "wood_light", (0, 0.08, 0), (2.0, 0.16, 2.4))]
    sacks += [mesh(f"Sack_{i}", "capsule", "hay", ((i % 3 - 1) * 0.62, 0.4 + (i // 3) * 0.45, 0), (0.55, 0.5, 0.55),
                   rot=(90, 0, 0)) for i in range(6)]
    pieces.append(_piece("Load_Sacks", (2.0, 1.2, 2.4), sacks))
    barrels = [mesh(f"Barrel_{i}", "cylinder", "blue" if i % 2 else "red",
                    ((i % 2 - 0.5) * 0.9, 0.5, (i // 2 - 1) * 0.9), (0.8, 1.0, 0.8)) for i in range(6)]
    pieces.append(_piece("Load_Barrels", (1.8, 1.0, 2.7), barrels))
    pipes = [mesh(f"Pipe_{i}", "cylinder", "metal", ((i % 3 - 1) * 0.55, 0.28 + (i // 3) * 0.5, 0), (0.5, 3.9, 0.5),
                  rot=(90, 0, 0)) for i in range(5)]
    pipes += [mesh("Strap", "box", "orange", (0, 0.6, 0), (1.9, 1.1, 0.12))]
    pieces.append(_piece("Load_Pipes", (1.8, 1.0, 3.9), pipes))
    pieces.append(_piece("Load_Machine", (2.2, 1.8, 3.0), [
        mesh("Crate", "box", "wood_light", (0, 0.9, 0), (2.2, 1.8, 3.0)),
        mesh("Frame", "box", "wood", (0, 0.9, 0), (2.25, 0.2, 3.05)),
        mesh("Label", "box", "red", (1.115, 1.1, 0), (0.02, 0.5, 1.2))]))
    bricks = []
    for i in range(2):
        z = (i - 0.5) * 1.5
        bricks += [mesh(f"Pallet_{i}", "box", "wood_light", (0, 0.08, z), (1.4, 0.16, 1.3)),
                   mesh(f"Bricks_{i}", "box", "brick", (0, 0.6, z), (1.3, 0.9, 1.2))]
    pieces.append(_piece("Load_Bricks", (1.4, 1.05, 2.9), bricks))
    logs = [mesh(f"Log_{i}", "cylinder", "trunk", ((i % 3 - 1) * 0.62, 0.32 + (i // 3) * 0.55, 0), (0.62, 4.0, 0.62),
                 rot=(90, 0, 0)) for i in range(5)]
    logs += [mesh(f"Stake_{i}", "box", "steel_dark", (s * 1.05, 0.6, z), (0.08, 1.2, 0.08))
             for i, (s, z) in enumerate([(-1, -1.4), (1, -1.4), (-1, 1.4), (1, 1.4)])]
    pieces.append(_piece("Load_Logs", (2.1, 1.2, 4.0), logs))
    gas = [mesh(f"Cylinder_{i}", "cylinder", "green" if i % 3 else "yellow",
                ((i % 4 - 1.5) * 0.45, 0.7, (i // 4 - 1) * 0.5), (0.4, 1.4, 0.4)) for i in range(12)]
    gas += [mesh("Rack", "box", "steel_dark", (0, 0.05, 0), (1.9, 0.1, 1.7))]
    pieces.append(_piece("Load_Gas", (1.9, 1.4, 1.7), gas))
    ribs = [mesh(f"Rib_{i}", "box", "paint", (0, 1.0, (i - 3) * 0.6), (2.34, 1.96, 0.06), tint=(0.75, 0.3, 0.15))
            for i in range(7)]
    pieces.append(_piece("Load_Container", (2.3, 2.0, 3.8), [
        mesh("Box", "box", "paint", (0, 1.0, 0), (2.3, 2.0, 3.8), tint=(0.85, 0.35, 0.18))] + ribs))
    fruit = [mesh(f"Box_{i}", "box", "wood_light", ((i % 3 - 1) * 0.62, 0.25 + (i // 6) * 0.5, ((i // 3) % 2 - 0.5) * 0.8),
                  (0.58, 0.45, 0.75)) for i in range(12)]
    fruit += [mesh(f"Fruit_{i}", "sphere", "orange" if i % 2 else "red",
                   ((i % 3 - 1) * 0.62, 1.05, ((i // 3) % 2 - 0.5) * 0.8), (0.45, 0.2, 0.6)) for i in range(6)]
    pieces.append(_piece("Load_Fruit", (1.9, 1.2, 1.6), fruit))
    tyres = [mesh(f"Tyre_{i}", "cylinder", "rubber", ((i % 2 - 0.5) * 1.0, 0.15 + (i // 2) * 0.32, 0), (0.95, 0.3, 0.95))
             for i in range(8)]
    pieces.append(_piece("Load_Tyres", (2.0, 1.3, 1.0), tyres))
    cement = [mesh(f"Bag_{i}", "box", "concrete", ((i % 3 - 1) * 0.62, 0.15 + (i // 6) * 0.3, ((i // 3) % 2 - 0.5) * 0.9),
                   (0.58, 0.28, 0.85)) for i in range(12)]
    pieces.append(_piece("Load_Cement", (1.9, 0.6, 1.8), cement))
    pieces.append(_piece("Load_Generator", (1.9, 1.6, 2.6), [
        mesh("Skid", "box", "steel_dark", (0, 0.1, 0), (1.9, 0.2, 2.6)),
        mesh("Housing", "box", "yellow", (0, 0.85, 0), (1.7, 1.3, 2.4)),
        mesh("Exhaust", "cylinder", "steel_dark", (0.5, 1.7, -0.8), (0.18, 0.5, 0.18)),
        mesh("Panel", "box", "steel_dark", (0.86, 0.9, 0.4), (0.02, 0.5, 0.6))]))
    assert len(pieces) == 14
    return pieces


# ----------------------------------------------------------- celebrations

def confetti(name, height=5.0, spread=3.0, active=False):
    """A celebration: the front end's confetti pours from an effect object
    named "Confetti" while it is shown. A ring of flags marks the spot."""
    del spread
    return obj(name, active=active, pos=(0, height, 0))


def look_at(eye, target):
    """Euler rotation [pitch, yaw, 0] that points +Z from eye to target."""
    dx, dy, dz = target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = math.degrees(math.atan2(-dy, math.hypot(dx, dz)))
    return (round(pitch, 2), round(yaw, 2), 0)


def camera(name, eye, target, active=False, priority=10, fov=55):
    return obj(name, active=active, pos=eye, rot=look_at(eye, target),
               comps={"Camera": {"fov": fov, "priority": priority}})


# ------------------------------------------------------------------ truck

def door_animator():
    return {"Animator": {"flags": {"OpenDoor": False, "CloseDoor": False}, "clips": [
        {"name": "open", "flag": "OpenDoor", "keys": [{"time": 0, "path": "", "rotation": [0, 0, 0]},
                                                      {"time": 0.1, "path": "", "rotation": [0, 75, 0]}]},
        {"name": "close", "flag": "CloseDoor", "keys": [{"time": 0, "path": "", "rotation": [0, 75, 0]},
                                                        {"time": 0.8, "path": "", "rotation": [0, 0, 0]}]}]}}


def truck(desc, index, components):
    """The truck object of the gameplay scene; `components` are the scripts
    and physics the game puts on its root."""
    lay = layout(desc)
    cab = lay["cab"]
    cab_h = 2.4 if desc["cab"] == "flat" else 2.2
    door_z = cab[1] - 0.25
    children = [truck_body(desc, lay)] + wheels(desc, lay) + hull(desc, lay)
    children.append(obj("Cargo", pos=(0, 0.6, mid(lay["bed"])), children=cargo_pieces()))
    children.append(confetti("Confetti", height=6.0))
    eye = (-7.5, 3.2, lay["front"] + 6.5)
    children.append(camera("Finish_Camera", eye, (0, 0.8, 0), priority=20))
    children.append(obj("Door", pos=(1.22, 0.2 + cab_h * 0.45, door_z), comps=door_animator(), children=[
        mesh("Panel", "box", "paint", (0, 0, -0.55), (0.06, cab_h * 0.8, 1.1), tint=desc["paint"]),
        mesh("Handle", "box", "chrome", (0.05, 0, -0.9), (0.04, 0.06, 0.2))]))
    children.append(obj("CarPoint", pos=(2.0, -RIDE, mid(cab))))
    children.append(obj("CarPointinside", pos=(0.5, 0.35, mid(cab))))
    children.append(obj("CarPointoutside", pos=(4.5, -RIDE, mid(cab))))
    children.append(headlights(lay))
    children.append(mesh("Shadow", "plane", "shadow", (0, -RIDE + 0.03, mid((lay["rear"], lay["front"]))),
                         (2.8, 1, span((lay["rear"], lay["front"])) + 0.4), shadows=False))
    return obj(desc["name"], tag="Player", active=False, comps=components, children=children)


def headlights(lay):
    """The lamps' glow and the light they throw on the road ahead, shown
    while the driving screen's light switch is on (the Headlights script)."""
    lamp_z = lay["front"] + 0.06
    ground = -RIDE + 0.04
    return obj("Headlights", active=False, children=[
        mesh("Glow_L", "box", "headlight_glow", (-0.85, 0.55, lamp_z), (0.46, 0.26, 0.05), shadows=False),
        mesh("Glow_R", "box", "headlight_glow", (0.85, 0.55, lamp_z), (0.46, 0.26, 0.05), shadows=False),
        mesh("Beam_Near", "plane", "headlight_beam", (0, ground, lay["front"] + 5.0), (3.6, 1, 8.0), shadows=False),
        mesh("Beam_Far", "plane", "headlight_beam", (0, ground + 0.01, lay["front"] + 13.0), (6.0, 1, 10.0),
             shadows=False)])


def wheel_paths(desc, root):
    lay = layout(desc)
    return [f"{root}/Wheel_{ai}{s}" for ai in range(len(lay["axles"])) for s in ("L", "R")]


def show_truck(desc, active):
    """The garage's copy of a truck: the same look, no scripts."""
    lay = layout(desc)
    wl = wheels(desc, lay)
    for w in wl:   # standing on the turntable, the suspension holds the wheels up
        w["transform"]["position"][1] = round(-RIDE + WHEEL_R, 3)
    return obj(desc["name"], active=active, children=[truck_body(desc, lay)] + wl)
