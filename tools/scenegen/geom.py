"""Plane and space geometry for the scene generator: vectors as tuples,
smooth curves through control points, polylines measured by distance."""

import math


def add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def mul(a, s):
    return tuple(x * s for x in a)


def lerp(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def length(a):
    return math.sqrt(sum(x * x for x in a))


def dist_xz(a, b):
    """Horizontal distance between two points given as (x, y, z)."""
    return math.hypot(a[0] - b[0], a[2] - b[2])


def normalize(a):
    n = length(a)
    return tuple(x / n for x in a) if n > 1e-9 else a


def yaw_of(direction):
    """Heading in degrees about +Y that turns +Z toward `direction` (x, y, z)."""
    return math.degrees(math.atan2(direction[0], direction[2]))


def right_of(direction):
    """The horizontal unit vector to the right of a heading (x, y, z)."""
    f = normalize((direction[0], 0.0, direction[2]))
    return (f[2], 0.0, -f[0])


def rotate_y(v, yaw_deg):
    """Turns (x, y, z) about +Y by `yaw_deg` (positive turns +Z toward +X)."""
    c, s = math.cos(math.radians(yaw_deg)), math.sin(math.radians(yaw_deg))
    return (v[0] * c + v[2] * s, v[1], -v[0] * s + v[2] * c)


def smoothstep(e0, e1, x):
    if e1 == e0:
        return 0.0 if x < e0 else 1.0
    t = min(1.0, max(0.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def catmull_rom(points, spacing):
    """A smooth curve through every control point (centripetal Catmull-Rom),
    sampled about `spacing` apart. Points are (x, y, z); the curve passes
    exactly through each of them."""
    if len(points) < 2:
        return list(points)
    ext = [sub(mul(points[0], 2), points[1])] + list(points) + [sub(mul(points[-1], 2), points[-2])]
    out = [points[0]]
    for i in range(1, len(ext) - 2):
        p0, p1, p2, p3 = ext[i - 1], ext[i], ext[i + 1], ext[i + 2]
        seg = length(sub(p2, p1))
        n = max(1, int(math.ceil(seg / spacing)))

        def tj(ti, a, b):
            return ti + max(length(sub(b, a)), 1e-6) ** 0.5

        t0 = 0.0
        t1 = tj(t0, p0, p1)
        t2 = tj(t1, p1, p2)
        t3 = tj(t2, p2, p3)
        for k in range(1, n + 1):
            t = t1 + (t2 - t1) * k / n
            a1 = add(mul(p0, (t1 - t) / (t1 - t0)), mul(p1, (t - t0) / (t1 - t0)))
            a2 = add(mul(p1, (t2 - t) / (t2 - t1)), mul(p2, (t - t1) / (t2 - t1)))
            a3 = add(mul(p2, (t3 - t) / (t3 - t2)), mul(p3, (t - t2) / (t3 - t2)))
            b1 = add(mul(a1, (t2 - t) / (t2 - t0)), mul(a2, (t - t0) / (t2 - t0)))
            b2 = add(mul(a2, (t3 - t) / (t3 - t1)), mul(a3, (t - t1) / (t3 - t1)))
            c = add(mul(b1, (t2 - t) / (t2 - t1)), mul(b2, (t - t1) / (t2 - t1)))
            out.append(p2 if k == n else c)
    return out


class Polyline:
    """Points (x, y, z) with their distances along the line, measured in the
    horizontal plane."""

    def __init__(self, points):
        pts = []
        for p in points:
            if not pts or dist_xz(pts[-1], p) > 1e-4:
                pts.append(tuple(float(c) for c in p))
        if len(pts) < 2:
            raise ValueError("a line needs two distinct points")
        self.points = pts
        self.dist = [0.0]
        for a, b in zip(pts, pts[1:]):
            self.dist.append(self.dist[-1] + dist_xz(a, b))

    @property
    def length(self):
        return self.dist[-1]

    def _segment(self, s):
        s = min(max(s, 0.0), self.length)
        lo, hi = 0, len(self.dist) - 1
        while hi - lo > 1:
            mid = (lo + hi) // 2
            if self.dist[mid] <= s:
                lo = mid
            else:
                hi = mid
        return lo, s

    def at(self, s):
        """The point at distance `s` along the line (clamped to its ends)."""
        i, s = self._segment(s)
        a, b = self.points[i], self.points[i + 1]
        span = self.dist[i + 1] - self.dist[i]
        return lerp(a, b, (s - self.dist[i]) / span if span > 0 else 0.0)

    def direction(self, s, reach=3.0):
        """Horizontal unit heading at distance `s`, averaged over `reach`."""
        a = self.at(max(0.0, s - reach))
        b = self.at(min(self.length, s + reach))
        d = sub(b, a)
        return normalize((d[0], 0.0, d[2]))

    def yaw(self, s):
        return yaw_of(self.direction(s))

    def frame(self, s, lateral=0.0, up=0.0):
        """Position `lateral` metres to the right of the line at `s`, raised
        by `up`, and the heading there in degrees."""
        p = self.at(s)
        r = right_of(self.direction(s))
        return (p[0] + r[0] * lateral, p[1] + up, p[2] + r[2] * lateral), self.yaw(s)

    def nearest(self, q):
        """(distance along the line, horizontal offset) of the point nearest q."""
        best = (float("inf"), 0.0)
        for i, (a, b) in enumerate(zip(self.points, self.points[1:])):
            ax, az, bx, bz = a[0], a[2], b[0], b[2]
            dx, dz = bx - ax, bz - az
            l2 = dx * dx + dz * dz
            t = 0.0 if l2 == 0 else max(0.0, min(1.0, ((q[0] - ax) * dx + (q[2] - az) * dz) / l2))
            px, pz = ax + dx * t, az + dz * t
            d = math.hypot(q[0] - px, q[2] - pz)
            if d < best[0]:
                best = (d, self.dist[i] + t * (self.dist[i + 1] - self.dist[i]))
        return best[1], best[0]

    def slice(self, s0, s1):
        """The part between s0 and s1, reversed when s1 < s0."""
        lo, hi = min(s0, s1), max(s0, s1)
        pts = [self.at(lo)] + [p for p, d in zip(self.points, self.dist) if lo < d < hi] + [self.at(hi)]
        return pts if s1 >= s0 else pts[::-1]

    def resample(self, spacing):
        n = max(1, int(round(self.length / spacing)))
        return [self.at(self.length * k / n) for k in range(n + 1)]

    def max_turn(self, s0, s1, step=2.0):
        """Sharpest change of heading, in degrees per metre, between s0 and s1."""
        worst = 0.0
        s = s0
        while s + step <= s1:
            a, b = self.yaw(s), self.yaw(s + step)
            d = (b - a + 180) % 360 - 180
            worst = max(worst, abs(d) / step)
            s += step
        return worst


def point_in_polygon(x, z, poly):
    inside = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, zi = poly[i]
        xj, zj = poly[j]
        if (zi > z) != (zj > z) and x < (xj - xi) * (z - zi) / (zj - zi + 1e-12) + xi:
            inside = not inside
        j = i
    return inside


class Rng:
    """A small deterministic generator, so the same sources always give the
    same scene on every machine and Python version."""

    def __init__(self, seed):
        self.state = (seed * 2654435761 + 1) & 0xFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x & 0xFFFFFFFF
        return self.state / 4294967296.0

    def uniform(self, a, b):
        return a + (b - a) * self.next()

    def choice(self, seq):
        return seq[min(len(seq) - 1, int(self.next() * len(seq)))]
