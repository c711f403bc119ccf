#!/usr/bin/env python3
"""What a run of the release program's trace says about the valley's units: whether every unit
within its activation range of a player's view was awake, how well the units on routes kept
to them, and a picture of the run from above.

Reads the log of a traced run (QUARNEL_TRACE=1, e.g. the quarnel.log that tools/level_watch.py
keeps) and the level's instance script (for the routes):

    tools/valley_trace.py RUN/quarnel.log build/release/data/sampleworld/vale/instancescript1.txt
        [--top RUN/top.png] [--settle 10]

Prints, per unit, its activation range, the position samples awake and asleep, and for route
units the share of samples after the first --settle seconds in the path follower state and
within two corridor radii of the route (fights, flights and the way back left out of the
second share as well); then the checks where a sleeping unit stood within its range of a view
(less a margin, since a unit is tested once a step and the view moves between); then each
unit's fastest second between two of its position lines (a flier, which says how high it
flies or keeps to a route named for the air, against --air-limit, every other against
--land-limit, units a second). The top view
(a PNG, 640 by 640 for the 6,400-unit map) shows the routes in grey, each unit's awake
positions in its colour, its sleeping places as hollow squares, and the view's track in white.
Exit 0 when the log could be read (the numbers are for a person to judge); with
--check-speeds, 1 when a unit went faster than its limit in any second."""
import argparse
import math
import re
import struct
import sys
import zlib

MAP = 6400.0
SIZE = 640
MARGIN = 50.0  # the view moves between the activation test and the trace
POSITION_STEPS = 30  # the brain's position lines come every 30 world updates

VIEW = re.compile(r"trace: view (\d+) at (\S+) (\S+) (\S+) time (\d+)")
MACHINE = re.compile(r"trace: machine at (\S+) (\S+) (\S+) heading \S+ time (\d+)")
RANGE = re.compile(r"trace: unit ([0-9a-f]{8}) (.*) activation range (\d+)$")
CHANGE = re.compile(r"trace: unit ([0-9a-f]{8}) (.*) (wakes|sleeps) at (\S+) (\S+) (\S+) view (\S+) (\S+) (\S+) range (\d+)")
ASLEEP = re.compile(r"trace: unit ([0-9a-f]{8}) (.*) asleep at (\S+) (\S+) (\S+)$")
ON_ROUTE = re.compile(r"trace: unit ([0-9a-f]{8}) (.*) at (\S+) (\S+) (\S+) route (-?\d+) target (-?\d+)")
FLYING = re.compile(r"trace: unit ([0-9a-f]{8}) (.*) at (\S+) (\S+) (\S+) above (\S+)")
STATE = re.compile(r"trace: unit ([0-9a-f]{8}) (.*) state (.*)$")
REACTIONS = ("weapons fire state", "Run Away heard State", "Avoiding State", "path error state")
FIGHTS = ("weapons fire state", "Run Away heard State", "Killed State")


def routes_of(script):
    """The instance script's paths, in their order (the path manager's indices): name, the
    waypoints' flat positions and the smallest radius."""
    with open(script, "rb") as f:
        text = f.read().decode("latin-1")
    start = text.find("class_super_path")
    end = text.find("class_player_spawn_point", start)
    body = text[start:end]
    routes = []
    for m in re.finditer(r"instancename\s+(\S+)(.*?)(?=instancename|\Z)", body, re.S):
        points = [(float(a), float(b)) for a, b in re.findall(r"Position\s+(-?[\d.]+),\s*(-?[\d.]+),", m.group(2))]
        radii = [float(r) for r in re.findall(r"Radius\s+([\d.]+)", m.group(2))]
        routes.append((m.group(1), points[1:] if len(points) > len(radii) else points, min(radii) if radii else 0.0))
    return routes


def route_distance(points, x, y):
    best = float("inf")
    n = len(points)
    for i in range(n):  # the routes are walked round: the last leg closes the loop
        (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
        dx, dy = bx - ax, by - ay
        ll = dx * dx + dy * dy
        t = 0.0 if ll == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / ll))
        best = min(best, math.hypot(ax + dx * t - x, ay + dy * t - y))
    return best


class Unit:
    def __init__(self, handle):
        self.handle = handle
        self.name = ""
        self.range = None
        self.state = None
        self.awake = []   # (x, y)
        self.asleep = []
        self.route_samples = self.following = self.within = 0
        self.calm_samples = self.calm_within = 0
        self.unfought = self.unfought_following = 0
        self.widest = 0.0
        self.wakes = self.sleeps = 0
        self.in_range_asleep = 0
        self.flies = False
        self.last = None  # (time ms, x, y, z) of its last position line
        self.fastest = (0.0, 0.0)  # units a second, at game time (s)

    def moved(self, now, x, y, z):
        """A position line at game time now: the speed since the last one, over a half second
        or more (the lines come every second of game time)."""
        if self.last and now - self.last[0] >= 500:
            speed = math.sqrt((x - self.last[1]) ** 2 + (y - self.last[2]) ** 2 + (z - self.last[3]) ** 2)
            speed *= 1000.0 / (now - self.last[0])
            if speed > self.fastest[0]:
                self.fastest = (speed, now / 1000.0)
        if not self.last or now - self.last[0] >= 500:
            self.last = (now, x, y, z)


def read(log, routes, settle_ms):
    units = {}
    views = []
    view = None
    now = 0
    bad = []
    with open(log, "rb") as f:
        lines = f.read().decode("latin-1").splitlines()
    for line in lines:
        line = line.strip()
        if not line.startswith("trace: "):
            continue

        def unit(handle, name):
            u = units.setdefault(handle, Unit(handle))
            if name.strip():
                if u.name and u.name != name.strip():
                    u.last = None  # the handle came back for another unit
                u.name = name.strip()
            return u

        def unit_at(m):
            """The unit a position line names and the flat place it gives."""
            return unit(m.group(1), m.group(2)), float(m.group(3)), float(m.group(4))
        m = VIEW.match(line)
        if m:
            if m.group(1) == "0":
                view = (float(m.group(2)), float(m.group(3)))
                now = int(m.group(5))
                views.append(view)
            continue
        m = RANGE.match(line)
        if m:
            unit(m.group(1), m.group(2)).range = int(m.group(3))
            continue
        m = CHANGE.match(line)
        if m:
            u = unit(m.group(1), m.group(2))
            u.range = int(m.group(10))
            if m.group(3) == "wakes":
                u.wakes += 1
            else:
                u.sleeps += 1
            continue
        m = ASLEEP.match(line)
        if m:
            u, x, y = unit_at(m)
            u.asleep.append((x, y))
            u.moved(now, x, y, float(m.group(5)))
            if view and u.range and math.hypot(x - view[0], y - view[1]) < u.range - MARGIN:
                u.in_range_asleep += 1
                bad.append((now, u, math.hypot(x - view[0], y - view[1])))
            continue
        m = STATE.match(line)
        if m:
            unit(m.group(1), m.group(2)).state = m.group(3)
            continue
        m = ON_ROUTE.match(line)
        if m:
            u, x, y = unit_at(m)
            u.awake.append((x, y))
            u.moved(now, x, y, float(m.group(5)))
            index = int(m.group(6))
            if 0 <= index < len(routes) and "air" in routes[index][0]:
                u.flies = True
            if now >= settle_ms and 0 <= index < len(routes):
                _, points, radius = routes[index]
                d = route_distance(points, x, y)
                u.route_samples += 1
                u.following += u.state == "path follower state"
                u.within += d <= 2 * radius
                u.widest = max(u.widest, d / radius if radius else 0.0)
                if u.state not in FIGHTS:
                    u.unfought += 1
                    u.unfought_following += u.state == "path follower state"
                if u.state not in REACTIONS:
                    u.calm_samples += 1
                    u.calm_within += d <= 2 * radius
            continue
        m = FLYING.match(line)
        if m:
            u, x, y = unit_at(m)
            u.awake.append((x, y))
            u.flies = True
            u.moved(now, x, y, float(m.group(5)))
    return units, views, bad, now


# --- the picture ---------------------------------------------------------------------------

COLOURS = [(230, 60, 60), (60, 200, 60), (70, 110, 240), (240, 200, 40), (200, 70, 220), (40, 210, 210),
           (250, 140, 30), (150, 220, 120), (160, 120, 250), (240, 110, 160), (120, 180, 250), (210, 210, 120)]


class Picture:
    def __init__(self):
        self.rows = [bytearray([24, 28, 34] * SIZE) for _ in range(SIZE)]

    def put(self, x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.rows[y][3 * x:3 * x + 3] = bytes(c)

    def at(self, wx, wy):
        return int(wx / MAP * SIZE), SIZE - 1 - int(wy / MAP * SIZE)

    def line(self, a, b, c):
        (x0, y0), (x1, y1) = self.at(*a), self.at(*b)
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.put(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def dot(self, w, c, r=1):
        x, y = self.at(*w)
        for dx in range(-r, r + 1):
            for dy in range(-r, r + 1):
                self.put(x + dx, y + dy, c)

    def square(self, w, c, r=3):
        x, y = self.at(*w)
        for k in range(-r, r + 1):
            for p in ((x + k, y - r), (x + k, y + r), (x - r, y + k), (x + r, y + k)):
                self.put(p[0], p[1], c)

    def save(self, path):
        raw = b"".join(b"\x00" + bytes(r) for r in self.rows)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


def draw(path, units, views, routes):
    p = Picture()
    for i in range(1, 8):  # a grid line every 800 units
        for k in range(SIZE):
            p.put(i * SIZE // 8, k, (40, 46, 56))
            p.put(k, i * SIZE // 8, (40, 46, 56))
    for _, points, _ in routes:
        for i in range(len(points)):
            p.line(points[i], points[(i + 1) % len(points)], (110, 110, 110))
    for i, u in enumerate(sorted(units.values(), key=lambda u: u.handle)):
        c = COLOURS[i % len(COLOURS)]
        for w in u.awake:
            p.dot(w, c)
        for w in set(u.asleep):
            p.square(w, c)
    for w in views:
        p.dot(w, (255, 255, 255), 0)
    if views:
        p.dot(views[0], (255, 255, 255), 3)
    p.save(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("log")
    parser.add_argument("script")
    parser.add_argument("--top")
    parser.add_argument("--settle", type=float, default=10.0)
    # Four and twelve times the players' walker's pace (about 47 units a second).
    parser.add_argument("--land-limit", type=float, default=4 * 47.0)
    parser.add_argument("--air-limit", type=float, default=12 * 47.0)
    parser.add_argument("--check-speeds", action="store_true")
    args = parser.parse_args()
    routes = routes_of(args.script)
    units, views, bad, last = read(args.log, routes, args.settle * 1000)
    print("game time %.0f s, %d view samples, first view at %s" % (last / 1000.0, len(views), views[0] if views else None))
    total_route = total_follow = total_within = total_calm = total_calm_within = 0
    for u in sorted(units.values(), key=lambda u: u.handle):
        line = "%s %-16s range %5s awake %4d asleep %4d wakes %d sleeps %d" % (
            u.handle, u.name or "-", u.range, len(u.awake), len(u.asleep), u.wakes, u.sleeps)
        if u.route_samples:
            line += (" | %d route samples: following %.0f %% (not fighting %.0f %%), within 2 radii %.0f %%"
                     " (calm %d: %.0f %%), widest %.1f radii") % (
                u.route_samples, 100.0 * u.following / u.route_samples,
                100.0 * u.unfought_following / u.unfought if u.unfought else 100.0, 100.0 * u.within / u.route_samples,
                u.calm_samples, 100.0 * u.calm_within / u.calm_samples if u.calm_samples else 100.0, u.widest)
            total_route += u.route_samples
            total_follow += u.following
            total_within += u.within
            total_calm += u.calm_samples
            total_calm_within += u.calm_within
        if u.in_range_asleep:
            line += " | ASLEEP IN RANGE %d" % u.in_range_asleep
        print(line)
    if total_route:
        print("route units: %d samples, following %.1f %%, within 2 radii %.1f %%, calm within %.1f %%" % (
            total_route, 100.0 * total_follow / total_route, 100.0 * total_within / total_route,
            100.0 * total_calm_within / total_calm if total_calm else 100.0))
    print("checks with a unit asleep within its range of the view: %d" % len(bad))
    for now, u, d in bad[:10]:
        print("  at %.1f s %s %s %.0f from the view (range %s)" % (now / 1000.0, u.handle, u.name, d, u.range))
    too_fast = 0
    print("fastest second of each unit that moved (limits: land %.0f, air %.0f units a second):"
          % (args.land_limit, args.air_limit))
    for u in sorted(units.values(), key=lambda u: -u.fastest[0]):
        if u.fastest[0] <= 0.0:
            continue
        limit = args.air_limit if u.flies else args.land_limit
        over = u.fastest[0] > limit
        too_fast += over
        print("  %s %-18s %-4s %6.0f at %.1f s%s" % (u.handle, u.name or "-", "air" if u.flies else "land",
                                                   u.fastest[0], u.fastest[1], " OVER" if over else ""))
    print("units faster than their limit in some second: %d" % too_fast)
    if args.top:
        draw(args.top, units, views, routes)
        print("top view: " + args.top)
    if args.check_speeds and too_fast:
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
