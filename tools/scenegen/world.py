"""The gameplay map as the generator sees it: roads as smooth curves with
their surface heights, and the ground height everywhere else, shaped around
the roads, the flat yards, the lake and the desert."""

import math

from . import geom


class Road:
    def __init__(self, desc):
        self.name = desc["name"]
        self.width = float(desc["width"])
        ctrl = []
        self.stations = {}
        for p in desc["points"]:
            ctrl.append((float(p[0]), float(p[2]), float(p[1])))
        curve = geom.catmull_rom(ctrl, 2.0)
        self.line = geom.Polyline(curve)
        for p in desc["points"]:
            if len(p) > 3:
                s, off = self.line.nearest((p[0], 0, p[1]))
                if off > 0.01:
                    raise ValueError(f"road {self.name}: station {p[3]} is {off:.3f} m off the curve")
                self.stations[p[3]] = s
        self.control = ctrl

    def station(self, ref):
        """A distance along the road from a station name, a number, a name
        with an offset ("P1-20") or a point [x, z]."""
        if isinstance(ref, (int, float)):
            return float(ref)
        if isinstance(ref, list):
            return self.line.nearest((ref[0], 0, ref[1]))[0]
        for sign in ("+", "-"):
            if sign in ref[1:]:
                name, off = ref.rsplit(sign, 1)
                base = self.station(name)
                return base + float(off) if sign == "+" else base - float(off)
        if ref == "start":
            return 0.0
        if ref == "end":
            return self.line.length
        if ref not in self.stations:
            raise KeyError(f"road {self.name} has no station {ref!r}; it has {sorted(self.stations)}")
        return self.stations[ref]


class SpatialHash:
    def __init__(self, size):
        self.size = size
        self.cells = {}

    def add(self, x, z, item):
        self.cells.setdefault((int(x // self.size), int(z // self.size)), []).append(item)

    def near(self, x, z, reach):
        n = int(math.ceil(reach / self.size))
        cx, cz = int(x // self.size), int(z // self.size)
        for i in range(cx - n, cx + n + 1):
            for j in range(cz - n, cz + n + 1):
                yield from self.cells.get((i, j), ())


class World:
    ROAD_SINK = 0.06      # ground under a road lies this far below its surface
    ROAD_SHOULDER = 7.0   # flat ground beyond the road edge, at road height
    ROAD_BLEND = 26.0     # then the ground eases back to its own shape over this

    def __init__(self, desc):
        self.desc = desc
        self.cell = float(desc["cell"])
        self.x0, self.x1 = desc["bounds"]["x"]
        self.z0, self.z1 = desc["bounds"]["z"]
        self.ride_height = float(desc["ride_height"])
        self.ground = float(desc["ground"])
        self.roads = {r["name"]: Road(r) for r in desc["roads"]}
        self.lake = desc["lake"]
        self.desert = desc["desert"]["polygon"]
        self.flats = desc["flats"]
        self.road_hash = SpatialHash(20.0)
        for road in self.roads.values():
            for p in road.line.resample(2.0):
                self.road_hash.add(p[0], p[2], (p, road.width * 0.5, road))
        self.extra_flats = []
        # Yards and lots whose paved top is where wheels rest there.
        self.lot_tops = [(l["rect"], l["height"] + 0.03) for l in desc.get("lots", [])]

    # ------------------------------------------------------------ heights

    def in_desert(self, x, z):
        return geom.point_in_polygon(x, z, self.desert)

    def lake_factor(self, x, z):
        cx, cz = self.lake["center"]
        rx, rz = self.lake["radius"]
        return ((x - cx) / rx) ** 2 + ((z - cz) / rz) ** 2

    def in_lake(self, x, z, margin=0.0):
        cx, cz = self.lake["center"]
        rx, rz = self.lake["radius"]
        return ((x - cx) / (rx - margin)) ** 2 + ((z - cz) / (rz - margin)) ** 2 < 1.0

    def natural(self, x, z):
        """The ground before roads and yards shape it."""
        h = self.ground + 0.9 * math.sin(x / 83.0) * math.cos(z / 107.0) + 0.5 * math.sin((x + z) / 41.0)
        for hill in self.desc["hills"]:
            d2 = (x - hill["at"][0]) ** 2 + (z - hill["at"][1]) ** 2
            h += hill["height"] * math.exp(-3.0 * d2 / hill["radius"] ** 2)
        if self.in_desert(x, z):
            amp = self.desc["desert"]["dunes"]
            h += amp * (0.6 + 0.5 * math.sin(x / 29.0 + 0.7) * math.sin(z / 19.0) + 0.3 * math.sin((x - z) / 11.0))
        e = self.lake_factor(x, z)
        shore = 1.0 + self.lake["shore"] / min(self.lake["radius"])
        water = self.lake["water"]
        if e < 1.0:
            h = water - 0.5 - self.lake["depth"] * (1.0 - e) ** 0.6
        elif e < shore * shore:
            t = geom.smoothstep(1.0, shore * shore, e)
            h = (water - 0.5) + (max(h, water + 0.6) - (water - 0.5)) * t
        return h

    def flat_influence(self, x, z):
        """(weight, height) of the strongest flat yard at (x, z)."""
        best = (0.0, 0.0)
        for f in self.flats + self.extra_flats:
            ax, az, bx, bz = f["rect"]
            dx = max(ax - x, 0.0, x - bx)
            dz = max(az - z, 0.0, z - bz)
            d = math.hypot(dx, dz)
            w = 1.0 - geom.smoothstep(0.0, f.get("blend", 20.0), d)
            if w > best[0]:
                best = (w, f["height"])
        return best

    def road_influence(self, x, z):
        """(weight, surface height, distance from the edge) of the nearest road."""
        best = None
        reach = 6.0 + self.ROAD_SHOULDER + self.ROAD_BLEND
        for p, half, _ in self.road_hash.near(x, z, reach):
            d = math.hypot(p[0] - x, p[2] - z) - half
            if best is None or d < best[2]:
                best = (p, half, d)
        if best is None:
            return 0.0, 0.0, float("inf")
        p, _, d = best
        w = 1.0 - geom.smoothstep(self.ROAD_SHOULDER, self.ROAD_SHOULDER + self.ROAD_BLEND, d)
        return w, p[1], d

    def height(self, x, z):
        """The ground height at (x, z)."""
        h = self.natural(x, z)
        w, fh = self.flat_influence(x, z)
        h = h + (fh - 0.02 - h) * w
        w, rh, _ = self.road_influence(x, z)
        if w > 0:
            h = h + (rh - self.ROAD_SINK - h) * w
        return h

    def surface(self, x, z):
        """Where a wheel rests: the road surface on a road, a lot's paving,
        else the ground."""
        w, rh, d = self.road_influence(x, z)
        if d <= 0.5:
            return rh
        for (ax, az, bx, bz), top in self.lot_tops:
            if ax <= x <= bx and az <= z <= bz:
                return top
        return self.height(x, z)

    # ------------------------------------------------------------ terrain

    def terrain_tiles(self):
        """Tiles of the height grid: (x0, z0, cols, rows, heights row by row)."""
        tc = int(self.desc["tile_cells"])
        nx = int(round((self.x1 - self.x0) / self.cell))
        nz = int(round((self.z1 - self.z0) / self.cell))
        grid = {}

        def h(i, j):
            if (i, j) not in grid:
                grid[(i, j)] = round(self.height(self.x0 + i * self.cell, self.z0 + j * self.cell), 2)
            return grid[(i, j)]

        tiles = []
        for tj in range(0, nz, tc):
            for ti in range(0, nx, tc):
                cols = min(tc, nx - ti) + 1
                rows = min(tc, nz - tj) + 1
                heights = [h(ti + c, tj + r) for r in range(rows) for c in range(cols)]
                x0 = self.x0 + ti * self.cell
                z0 = self.z0 + tj * self.cell
                sand = sum(1 for r in range(0, rows, 5) for c in range(0, cols, 5)
                           if self.in_desert(x0 + c * self.cell, z0 + r * self.cell))
                total = len(range(0, rows, 5)) * len(range(0, cols, 5))
                tiles.append({"x0": x0, "z0": z0, "cols": cols, "rows": rows, "heights": heights,
                              "desert": sand * 2 > total, "name": f"Terrain_{tj // tc}_{ti // tc}"})
        return tiles
