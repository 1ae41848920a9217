"""The surroundings shared by every level: terrain, roads, the lake and its
water volumes, the town and its lots, scenery, the cargo-mode road signs,
and the taxi district."""

import math

from . import geom
from .scene import obj, mesh, box_trigger, box_solid

PARK_TOP = 0.03   # lot surfaces stand this far above their yard's height


def terrain(scene, world):
    tiles = []
    for t in world.terrain_tiles():
        name = t["name"].lower()
        scene.assets["meshes"][name] = {"primitive": "terrain", "rows": t["rows"], "cols": t["cols"],
                                        "size": [(t["cols"] - 1) * world.cell, 1, (t["rows"] - 1) * world.cell],
                                        "heights": t["heights"]}
        tiles.append(obj(t["name"], pos=(t["x0"], 0, t["z0"]), comps={
            "MeshRenderer": {"mesh": name, "material": "sand" if t["desert"] else "grass", "castShadows": False},
            "TerrainCollider": {"columns": t["cols"], "rows": t["rows"], "spacing": world.cell,
                                "heights": t["heights"]}}))
    return obj("Terrain", children=tiles)


def roads(scene, world):
    out = []
    for road in world.roads.values():
        name = "road_" + road.name.lower()
        scene.assets["meshes"][name] = {"primitive": "road", "width": road.width,
                                        "points": [[round(p[0], 3), round(p[1], 3), round(p[2], 3)]
                                                   for p in road.line.points]}
        verts, tris = road_strip(road)
        out.append(obj(road.name, comps={
            "MeshRenderer": {"mesh": name, "material": "asphalt", "castShadows": False},
            "MeshCollider": {"vertices": verts, "triangles": tris}}))
    return obj("Roads", children=out)


def road_strip(road):
    """The road's surface as triangles: its two edges along the centre line,
    level across, at the surface height."""
    pts = road.line.points
    half = road.width / 2
    verts, tris = [], []
    for i, p in enumerate(pts):
        a = pts[max(0, i - 1)]
        b = pts[min(len(pts) - 1, i + 1)]
        r = geom.right_of(geom.sub(b, a))
        for side in (-1, 1):
            verts.append([round(p[0] + r[0] * half * side, 3), round(p[1], 3), round(p[2] + r[2] * half * side, 3)])
    for i in range(len(pts) - 1):
        l0, r0, l1, r1 = 2 * i, 2 * i + 1, 2 * i + 2, 2 * i + 3
        tris += [l0, r0, l1, r0, r1, l1]
    return verts, tris


def lake(world):
    desc = world.lake
    cx, cz = desc["center"]
    rx, rz = desc["radius"]
    water = desc["water"]
    children = [mesh("Water", "plane", "water", (cx, water, cz), (2 * rx + 30, 1, 2 * rz + 30), shadows=False)]
    # Volumes that fail a level when the truck drives into the water: bands
    # across the lake, each inside the shore.
    band = 20.0
    z = cz - rz + 8
    i = 0
    while z + band <= cz + rz - 8 + 1e-6:
        zc = z + band / 2
        half = rx * math.sqrt(max(0.0, 1 - ((max(abs(z - cz), abs(z + band - cz))) / rz) ** 2)) - 6
        if half > 5:
            children.append(obj(f"Water_hit_{i}", tag="Water_hit", pos=(cx, water - 1.0, zc),
                                comps=box_trigger((2 * half, 2.5, band))))
            i += 1
        z += band
    for k in range(10):
        a = k * 0.63 + 0.4
        x, zz = cx + (rx + 6) * math.cos(a), cz + (rz + 6) * math.sin(a)
        children.append(obj(f"Reed_{k}", pos=(x, world.height(x, zz), zz), children=[
            mesh("Reeds", "cone", "foliage_light", (0, 0.6, 0), (1.6, 1.3, 1.6))]))
    # A jetty where the dock lane ends.
    children.append(obj("Jetty", pos=(-838, water + 0.45, -368), rot=(0, -60, 0), children=[
        mesh("Deck", "box", "wood", (0, 0, 0), (4, 0.25, 18))] + [
        mesh(f"Post_{j}_{'L' if s < 0 else 'R'}", "cylinder", "trunk", (s * 1.8, -1.0, -8 + j * 4), (0.3, 2.2, 0.3))
        for j in range(5) for s in (-1, 1)]))
    return obj(desc["name"], children=children)


def lots(world, desc):
    out = []
    for lot in desc["lots"]:
        ax, az, bx, bz = lot["rect"]
        top = lot["height"] + PARK_TOP
        w, d = bx - ax, bz - az
        cx, cz = (ax + bx) / 2, (az + bz) / 2
        parts = [obj("Surface", pos=(cx, top - 0.25, cz), comps=box_solid((w, 0.5, d)), children=[
            mesh("Slab", "box", "asphalt" if lot["bays"] != "none" else "concrete", (0, 0, 0), (w, 0.5, d),
                 shadows=False)])]
        if lot["bays"] == "rows":
            k = 0
            for row_z in range(int(az + 14), int(bz - 10), 34):
                for x in range(int(ax + 6), int(bx - 4), 5):
                    parts.append(mesh(f"Line_{k}", "box", "white", (x, top + 0.01, row_z), (0.18, 0.02, 7),
                                      shadows=False))
                    k += 1
        for side, (px, pz, sx, sz) in enumerate([(cx, az, w, 0.4), (cx, bz, w, 0.4), (ax, cz, 0.4, d), (bx, cz, 0.4, d)]):
            parts.append(mesh(f"Kerb_{side}", "box", "concrete", (px, top + 0.08, pz), (sx, 0.16, sz), shadows=False))
        lamps = []
        for j, (px, pz) in enumerate([(ax + 2, az + 2), (bx - 2, az + 2), (ax + 2, bz - 2), (bx - 2, bz - 2)]):
            lamps.append(obj(f"Lamp_{j}", prefab="Street_Lamp", pos=(px, top, pz), rot=(0, 45 + 90 * j, 0)))
        out.append(obj(lot["name"], children=parts + lamps))
    return obj("Lots", children=out)


def town(world, desc):
    t = desc["town"]
    rng = geom.Rng(t["seed"])
    keep = [tuple(r) for r in t["keep_clear"]]
    buildings = []
    palette = [(0.86, 0.8, 0.7), (0.75, 0.55, 0.45), (0.62, 0.7, 0.78), (0.9, 0.88, 0.82), (0.7, 0.74, 0.6),
               (0.82, 0.62, 0.5)]
    n = 0
    for block in t["blocks"]:
        if tuple(block) in keep:
            continue
        ax, az, bx, bz = block
        # Buildings along the block's two long edges, facing the street.
        x = ax + 2
        while x < bx - 8:
            w = rng.uniform(9, 16)
            w = min(w, bx - 2 - x)
            if w < 6:
                break
            for face, z_edge in (("south", az + 2), ("north", bz - 2)):
                depth = min(rng.uniform(9, 14), (bz - az) / 2 - 3)
                h = rng.uniform(6, 16)
                zc = z_edge + depth / 2 if face == "south" else z_edge - depth / 2
                col = palette[int(rng.next() * len(palette)) % len(palette)]
                buildings.append(building(f"Building_{n}", (x + w / 2, world.height(x + w / 2, zc), zc), (w, h, depth),
                                          col, 180 if face == "south" else 0, rng))
                n += 1
            x += w + rng.uniform(2, 5)
    return obj(t["name"], children=buildings + [sidewalks(world, t.get("streets", []))])


def sidewalks(world, streets):
    """Pavements along both sides of the town's streets, stopping short of
    the streets that cross them."""
    parts = []
    width = 3.0
    for name in streets:
        road = world.roads[name]
        line = road.line
        half = road.width / 2
        n = max(1, int(line.length // 10))
        for k in range(n):
            s0, s1 = line.length * k / n, line.length * (k + 1) / n
            mid = (s0 + s1) / 2
            for side in (-1, 1):
                (x, y, z), yaw = line.frame(mid, side * (half + width / 2))
                # Leave the crossings open: no pavement over another road.
                crossing = False
                for p, other_half, other in world.road_hash.near(x, z, 20.0):
                    if other is not road and math.hypot(p[0] - x, p[2] - z) < other_half + width:
                        crossing = True
                        break
                if crossing:
                    continue
                parts.append(mesh(f"Pavement_{name}_{k}_{'L' if side < 0 else 'R'}", "box", "paving",
                                  (x, line.at(mid)[1] + 0.02, z), (width, 0.08, s1 - s0 + 0.05), rot=(0, yaw, 0),
                                  shadows=False))
    return obj("Pavements", children=parts)


def building(name, base, size, col, yaw, rng):
    w, h, d = size
    floors = max(1, int(h // 3.2))
    parts = [mesh("Walls", "box", "paint", (0, h / 2, 0), (w, h, d), tint=col),
             mesh("Roof", "box", "roof" if rng.next() < 0.5 else "roof_grey", (0, h + 0.25, 0), (w + 0.6, 0.5, d + 0.6))]
    for f in range(floors):
        parts.append(mesh(f"Windows_{f}", "box", "glass", (0, 1.8 + f * 3.2, d / 2 + 0.02), (w * 0.8, 1.2, 0.05),
                          shadows=False))
    parts.append(mesh("Door", "box", "wood", (0, 1.1, d / 2 + 0.03), (1.6, 2.2, 0.06), shadows=False))
    return obj(name, pos=base, rot=(0, yaw, 0), comps=box_solid((w, h, d), (0, h / 2, 0)), children=parts)


def scenery(world, desc):
    sc = desc["scenery"]
    rng = geom.Rng(sc["seed"])
    rects = [f["rect"] for f in world.flats]
    trees, rocks = [], []
    clearance = sc["road_clearance"]

    def free(x, z, margin):
        if world.in_lake(x, z, -world.lake["shore"] - margin):
            return False
        for ax, az, bx, bz in rects:
            if ax - margin < x < bx + margin and az - margin < z < bz + margin:
                return False
        _, _, d = world.road_influence(x, z)
        return d > clearance

    def place(count, kinds, desert, out, prefix, margin):
        tries = 0
        while len(out) < count and tries < count * 40:
            tries += 1
            x = rng.uniform(world.x0 + 10, world.x1 - 10)
            z = rng.uniform(world.z0 + 10, world.z1 - 10)
            if world.in_desert(x, z) != desert or not free(x, z, margin):
                continue
            kind = rng.choice(kinds)
            s = rng.uniform(0.8, 1.35)
            out.append(obj(f"{prefix}_{len(out)}", prefab=kind, pos=(x, world.height(x, z) - 0.05, z),
                           rot=(0, round(rng.uniform(0, 360)), 0), scale=round(s, 2)))

    place(sc["trees"], ["Pine", "Pine", "Oak", "Bush"], False, trees, "Tree", 8)
    place(sc["rocks"], ["Rock"], False, rocks, "Rock", 6)
    desert = []
    place(sc["cacti"], ["Cactus", "Desert_Rock", "Cactus", "Palm"], True, desert, "Desert", 6)
    # Trees along the town's streets.
    street = []
    k = 0
    for z in range(120, 400, 24):
        for x in (-777.5, -762.5):
            street.append(obj(f"Street_Tree_{k}", prefab="Oak", pos=(x, world.height(x, z), z), scale=0.7))
            k += 1
    return obj("Scenery", children=[obj("Trees", children=trees), obj("Rocks", children=rocks),
                                    obj("Desert", children=desert), obj("Street_Trees", children=street)])


def map_edge(world):
    """Walls round the map, unseen, so that a truck cannot drive off its edge."""
    x0, x1, z0, z1 = world.x0, world.x1, world.z0, world.z1
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    w, d = x1 - x0, z1 - z0
    walls = [("North", (cx, 0, z1 - 2), (w, 200, 2)), ("South", (cx, 0, z0 + 2), (w, 200, 2)),
             ("East", (x1 - 2, 0, cz), (2, 200, d)), ("West", (x0 + 2, 0, cz), (2, 200, d))]
    return obj("Map_Edge", children=[obj(n, pos=p, comps=box_solid(size)) for n, p, size in walls])


def road_signs(world):
    """The cargo routes' direction and warning signs along the highways;
    parking levels hide them."""
    signs = []
    for i, (road, station, lateral, text_col) in enumerate([
            ("Coast_Highway", "town_gate-20", 7.5, (0.16, 0.5, 0.25)), ("Coast_Highway", "lake_junction+40", 7.5, (0.16, 0.36, 0.78)),
            ("Coast_Highway", "dock_junction-40", 7.5, (0.16, 0.36, 0.78)), ("Lake_Road", "north_shore", -7.0, (0.16, 0.36, 0.78)),
            ("Lake_Road", "hill_junction-40", 7.0, (0.16, 0.5, 0.25)), ("Hill_Road", "valley_junction-30", 6.5, (0.9, 0.6, 0.1)),
            ("Ridge_Road", "P7-120", 6.5, (0.9, 0.6, 0.1)), ("Ridge_Road", "P9+60", 6.5, (0.9, 0.6, 0.1)),
            ("Coast_Highway", "ridge_junction-40", 7.5, (0.16, 0.36, 0.78)), ("Lake_Road", "desert_gate-30", 7.0, (0.8, 0.4, 0.1))]):
        r = world.roads[road]
        s = r.station(station)
        (x, y, z), yaw = r.line.frame(s, lateral)
        signs.append(obj(f"Sign_{i}", prefab="Sign", pos=(x, world.height(x, z), z), rot=(0, yaw + 180, 0),
                         overrides={"Board": {"components": {"MeshRenderer": {"material": "paint",
                                                                              "tint": list(text_col)}}}}))
    return obj("I_Shape", children=signs)
