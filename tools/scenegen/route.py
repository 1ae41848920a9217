"""A level's route: spans of roads and free stretches joined into one line,
with sharp joins rounded so that a truck can follow it."""

import math

from . import geom


def circular_arc(a, c, b, step=1.5):
    """Points strictly between a and b on the circle that touches the line
    a-c at a and the line c-b at b (a and b equally far from the corner c)."""
    u = geom.normalize((c[0] - a[0], 0.0, c[2] - a[2]))
    v = geom.normalize((b[0] - c[0], 0.0, b[2] - c[2]))
    turn = math.atan2(u[2] * v[0] - u[0] * v[2], u[0] * v[0] + u[2] * v[2])  # signed, right positive
    cut = geom.dist_xz(a, c)
    if abs(turn) < 1e-4 or cut < 1e-6:
        return []
    radius = cut / math.tan(abs(turn) / 2)
    r = geom.right_of(u)
    side = 1.0 if turn > 0 else -1.0
    o = (a[0] + r[0] * radius * side, 0.0, a[2] + r[2] * radius * side)
    a0 = math.atan2(a[2] - o[2], a[0] - o[0])
    sweep = -turn  # a right turn goes clockwise seen from above (+y), a negative angle in x-z
    n = max(3, int(math.ceil(radius * abs(turn) / step)))
    out = []
    for k in range(1, n):
        t = k / n
        ang = a0 + sweep * t
        out.append((o[0] + radius * math.cos(ang), a[1] + (b[1] - a[1]) * t, o[2] + radius * math.sin(ang)))
    return out


class Route:
    def __init__(self, world, spans, corner_radius=14.0):
        self.world = world
        self.anchors = {}
        pts = []
        for span in spans:
            if "road" in span:
                road = world.roads[span["road"]]
                s0 = road.station(span.get("from", "start"))
                s1 = road.station(span.get("to", "end"))
                part = road.line.slice(s0, s1)
                for name, s in road.stations.items():
                    if min(s0, s1) - 0.01 <= s <= max(s0, s1) + 0.01:
                        self.anchors.setdefault(f"{road.name}.{name}", ("road", road, s))
            else:
                part = []
                for p in span["points"]:
                    y = p[2] if len(p) > 2 else world.surface(p[0], p[1])
                    part.append((float(p[0]), float(y), float(p[1])))
            if pts and geom.dist_xz(pts[-1], part[0]) < 0.05:
                part = part[1:]
            pts.extend(part)
        self.raw = geom.Polyline(pts)
        self.line = self._round_corners(self.raw, corner_radius)
        # Where each named road station lies along the finished route.
        self.stations = {}
        for name, (_, road, s) in self.anchors.items():
            d, off = self.line.nearest(road.line.at(s))
            if off < 40.0:
                self.stations[name] = d

    @staticmethod
    def _corners(line, min_deg=12.0):
        out = []
        pts = line.points
        for i in range(1, len(pts) - 1):
            a = geom.sub(pts[i], pts[i - 1])
            b = geom.sub(pts[i + 1], pts[i])
            ya, yb = geom.yaw_of(a), geom.yaw_of(b)
            turn = (yb - ya + 180) % 360 - 180
            if abs(turn) >= min_deg:
                out.append((line.dist[i], abs(turn)))
        return out

    def _round_corners(self, line, radius):
        for _ in range(64):
            corners = self._corners(line)
            if not corners:
                return line
            s, turn = corners[0]
            cut = radius * math.tan(math.radians(min(turn, 150)) / 2)
            cut = min(cut, 0.45 * s, 0.45 * (line.length - s), 30.0)
            a, c, b = line.at(s - cut), line.at(s), line.at(s + cut)
            arc = circular_arc(a, c, b)
            before = [p for p, d in zip(line.points, line.dist) if d < s - cut - 1e-6]
            after = [p for p, d in zip(line.points, line.dist) if d > s + cut + 1e-6]
            line = geom.Polyline(before + [a] + arc + [b] + after)
        raise ValueError("route has too many sharp corners to round")

    @property
    def length(self):
        return self.line.length

    def resolve(self, at):
        """A distance along the route: a number, "end", "end-12", a road
        station ("Coast_Highway.P1-30") or [x, z]."""
        if isinstance(at, (int, float)):
            return float(at)
        if isinstance(at, list):
            return self.line.nearest((at[0], 0, at[1]))[0]
        base, off = at, 0.0
        for sign in ("+", "-"):
            head, sep, tail = at.rpartition(sign)
            if sep and head and tail.replace(".", "", 1).isdigit():
                base, off = head, float(tail) * (1 if sign == "+" else -1)
                break
        if base == "end":
            return self.length + off
        if base == "start":
            return off
        if base not in self.stations:
            raise KeyError(f"the route passes no station {base!r}; it passes {sorted(self.stations)}")
        return self.stations[base] + off

    def frame(self, s, lateral=0.0, up=0.0, ground=True):
        """(position, yaw) at distance s, `lateral` metres to the right; on
        the ground there unless `ground` is false (then at the route's own
        height)."""
        (x, y, z), yaw = self.line.frame(s, lateral, up)
        if ground and abs(lateral) > 0.01:
            y = self.world.surface(x, z) + up
        return (x, y, z), yaw

    def max_turn(self):
        return self.line.max_turn(0, self.length)
