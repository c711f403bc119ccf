#!/usr/bin/env python3
"""Independent reference for the level's paths and their followers, written from the rules
in words: world conversion with transforms3d's rotations, the used-path proximity test with
shapely's distances, the nearest-segment choice with shapely's projection, and a numpy
integrator of followed paths.

  path_reference.py conversion DIR    DIR/cells.txt in; writes paths.txt, parent.txt, expected.txt
  path_reference.py near DIR          writes paths.txt, queries.txt, expected.txt
  path_reference.py nearest DIR       writes polylines.txt (points and expected targets)
  path_reference.py scenario DIR      DIR/cells.txt and DIR/trace.txt in (after the program ran
                                      with paths.txt and objects.txt, which "scenario-setup"
                                      writes); exit 1 with the first difference

cells.txt: "W T" then W lines of W height words (bit 15: the cell's diagonal runs P10-P01).
"""
import math
import os
import random
import sys

import numpy as np
from shapely.geometry import LineString, Point
from transforms3d.axangles import axangle2mat

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "GameManagement"))
from instance_script import write_paths  # noqa: E402


# --- rotations and ground ---------------------------------------------------------------

def euler_matrix(x, y, z):
    """RotX(x) RotY(y) RotZ(z) in the game's layouts for row vectors: its X turn is the
    transpose of the usual right-handed one, its Y and Z turns are the usual ones."""
    return axangle2mat([1, 0, 0], -x) @ axangle2mat([0, 1, 0], y) @ axangle2mat([0, 0, 1], z)


class Ground:
    def __init__(self, path):
        lines = open(path).read().split("\n")
        w, t = lines[0].split()
        self.W, self.T = int(w), float(t)
        self.word = np.array([[int(v) for v in lines[1 + r].split()] for r in range(self.W)], dtype=np.int64)

    def corner(self, cx, cy):
        h = 0.0
        if 0 <= cx < self.W and 0 <= cy < self.W:
            h = float(self.word[cy, cx] & 0x7FFF)
        return np.array([cx * self.T, cy * self.T, h])

    def height(self, x, y):
        cx, cy = int(math.floor(x / self.T)), int(math.floor(y / self.T))
        if not (0 <= cx < self.W - 2 and 0 <= cy < self.W - 2):
            return -1.0
        p00, p10 = self.corner(cx, cy), self.corner(cx + 1, cy)
        p11, p01 = self.corner(cx + 1, cy + 1), self.corner(cx, cy + 1)
        if self.word[cy, cx] & 0x8000:
            tris = [(p10, p11, p01), (p00, p10, p01)]
        else:
            tris = [(p00, p10, p11), (p00, p11, p01)]
        for a, b, c in tris:
            m = np.array([[b[0] - a[0], c[0] - a[0]], [b[1] - a[1], c[1] - a[1]]])
            u, v = np.linalg.solve(m, [x - a[0], y - a[1]])
            if u >= -1e-9 and v >= -1e-9 and u + v <= 1 + 1e-9:
                return a[2] + u * (b[2] - a[2]) + v * (c[2] - a[2])
        return -1.0


def world_unparented(path, ground):
    origin = np.array(path.get("position", (0, 0, 0)), dtype=float)
    origin[2] += ground.height(origin[0], origin[1])
    m = euler_matrix(*path.get("orientation", (0, 0, 0)))
    out = []
    for wp in path["waypoints"]:
        read = np.array(wp["position"], dtype=float)
        w = read @ m + origin
        if path.get("ground_relative", 0) == 1:
            w[2] = ground.height(w[0], w[1]) + read[2]
        out.append(w)
    return out


def world_parented(path, parent_position, parent_matrix, ground):
    origin = np.array(parent_position) + np.array(path.get("position", (0, 0, 0))) @ parent_matrix
    m = parent_matrix @ euler_matrix(*path.get("orientation", (0, 0, 0)))
    out = []
    for wp in path["waypoints"]:
        local = np.array(wp["position"], dtype=float)
        w = local @ m + origin
        if path.get("ground_relative", 0) == 1:
            w[2] = ground.height(w[0], w[1]) + local[2]
        out.append(w)
    return out


# --- conversion -------------------------------------------------------------------------

def conversion(folder):
    ground = Ground(os.path.join(folder, "cells.txt"))
    square = [(0, 0, 5), (300, 0, 5), (300, 300, 5), (0, 300, 5)]
    wps = lambda pts: [{"position": p, "radius": 20} for p in pts]
    paths = [
        {"name": "plain", "position": (1000, 1200, 7), "orientation": (0.1, 0.2, 0.3), "waypoints": wps(square)},
        {"name": "onground", "position": (600, 700, 0), "orientation": (0, 0, 0.7), "ground_relative": 1,
         "waypoints": wps(square)},
        {"name": "carried", "parent": "carrier", "position": (10, 20, 3), "orientation": (0.3, -0.2, 0.5),
         "waypoints": wps(square)},
        {"name": "carriedground", "parent": "carrier", "position": (-40, 15, 0), "orientation": (0, 0, -0.4),
         "ground_relative": 1, "waypoints": wps(square)},
        # Another letter case is a parent name, which no object has: never converted.
        {"name": "lowercase", "parent": "sys_none", "position": (500, 500, 0), "waypoints": wps(square)},
    ]
    write_paths(os.path.join(folder, "paths.txt"), paths)
    poses = [((1200, 900, 40), (0.0, 0.0, 0.0)), ((1250, 950, 60), (0.2, 0.1, 0.9)),
             ((1400, 1000, 30), (-0.3, 0.25, 2.0))]
    with open(os.path.join(folder, "parent.txt"), "w") as f:
        for p, a in poses:
            f.write("%s %s\n" % (" ".join("%.6f" % v for v in p), " ".join("%.6f" % v for v in a)))
    with open(os.path.join(folder, "expected.txt"), "w") as f:
        for p, a in poses:
            for path in paths:
                if path["name"] in ("plain", "onground"):
                    pts = world_unparented(path, ground)
                elif path.get("parent") == "carrier":
                    pts = world_parented(path, p, euler_matrix(*a), ground)
                else:
                    pts = [np.array(wp["position"], dtype=float) for wp in path["waypoints"]]
                f.write(" ".join("%.5f" % v for w in pts for v in w) + "\n")


# --- used-path proximity ------------------------------------------------------------------

def near_segment(p, r, a, b, ra, rb):
    big = max(ra, rb)
    if r < big and big / r > 2.5:
        return False
    seg = LineString([tuple(a), tuple(b)])
    d = seg.distance(Point(tuple(p)))
    ab = np.array(b) - np.array(a)
    t = float(np.dot(np.array(p) - np.array(a), ab) / np.linalg.norm(ab))
    q = ra if t < 0 else rb if t > np.linalg.norm(ab) else big
    return d < q or (d - r) / q < 0.8


def near(folder):
    rng = random.Random(63)
    paths = []
    for i in range(4):
        pts = [(rng.uniform(0, 2000), rng.uniform(0, 2000), 0.0) for _ in range(rng.randint(2, 5))]
        paths.append({"name": "route%d" % i,
                      "waypoints": [{"position": p, "radius": rng.choice([3.0, 20.0, 60.0, 150.0])} for p in pts]})
    write_paths(os.path.join(folder, "paths.txt"), paths)
    used = [0, 2]  # paths 1 and 3 have no live user
    queries = []
    for _ in range(400):
        queries.append((rng.uniform(-100, 2100), rng.uniform(-100, 2100), 0.0, rng.choice([1.0, 10.0, 50.0, 300.0])))
    with open(os.path.join(folder, "queries.txt"), "w") as f, open(os.path.join(folder, "expected.txt"), "w") as e:
        for x, y, z, r in queries:
            f.write("%.6f %.6f %.6f %.6f\n" % (x, y, z, r))
            hit = False
            for i in used:
                w = paths[i]["waypoints"]
                for k in range(1, len(w)):
                    if near_segment((x, y), r, w[k - 1]["position"][:2], w[k]["position"][:2],
                                    w[k - 1]["radius"], w[k]["radius"]):
                        hit = True
            e.write("%d\n" % hit)


# --- nearest segment ----------------------------------------------------------------------

def nearest(folder):
    """Random polylines and points; the expected target travelling up: the vertex when
    shapely's nearest point is one, else the end of the segment it lies on. Points whose best
    two candidates lie within 1.5 units are marked ambiguous (the follower compares truncated
    distances)."""
    rng = random.Random(163)
    with open(os.path.join(folder, "polylines.txt"), "w") as f:
        for _ in range(60):
            n = rng.randint(2, 7)
            pts = [(rng.uniform(0, 1000), rng.uniform(0, 1000)) for _ in range(n)]
            line = LineString(pts)
            f.write("line %s\n" % " ".join("%.4f %.4f" % p for p in pts))
            for _ in range(20):
                p = Point(rng.uniform(-200, 1200), rng.uniform(-200, 1200))
                along = line.project(p)
                foot = line.interpolate(along)
                cum = [0.0]
                for k in range(1, n):
                    cum.append(cum[-1] + math.dist(pts[k - 1], pts[k]))
                target = None
                for k in range(n):
                    if abs(along - cum[k]) < 1e-6:
                        target = k
                if target is None:
                    seg = max(k for k in range(n - 1) if cum[k] <= along)
                    target = seg + 1
                # Distances of every candidate the follower weighs, for the ambiguity mark.
                cands = []
                for k in range(n - 1):
                    s = LineString([pts[k], pts[k + 1]])
                    a, b = np.array(pts[k]), np.array(pts[k + 1])
                    t = np.dot(np.array(p.coords[0]) - a, b - a) / np.linalg.norm(b - a)
                    if 0 <= t <= np.linalg.norm(b - a):
                        cands.append(s.distance(p))
                for k in range(n):
                    cands.append(Point(pts[k]).distance(p))
                cands.sort()
                best = foot.distance(p)
                others = [c for c in cands if c > best + 1e-6]
                ambiguous = bool(others) and others[0] - best < 1.5
                f.write("point %.4f %.4f %d %d\n" % (p.x, p.y, target, ambiguous))


# --- scenario -----------------------------------------------------------------------------

SPEED = 7.0
STEPS = 600


def scenario_paths():
    def ring(cx, cy, r, n, radius, z=3.0):
        return [{"position": (cx + r * math.cos(2 * math.pi * k / n), cy + r * math.sin(2 * math.pi * k / n), z),
                 "radius": radius} for k in range(n)]
    return [
        {"name": "patrol", "ground_relative": 1, "path_params": 0, "waypoints": ring(800, 800, 300, 5, 25)},
        {"name": "loop", "ground_relative": 1, "path_params": 3, "waypoints": ring(1500, 700, 250, 6, 30)},
        {"name": "down", "ground_relative": 1, "positive_steps": 0, "path_params": 3,
         "waypoints": ring(700, 1600, 200, 4, 20)},
        {"name": "hold", "ground_relative": 1, "path_params": 4, "waypoints": ring(1600, 1600, 260, 4, 15)},
        {"name": "handover", "ground_relative": 1, "path_params": 1, "waypoints": ring(1100, 1200, 150, 4, 20)},
    ]


def scenario_objects():
    rng = random.Random(600)
    objects = []
    for i in range(10):
        path = i % 5
        nxt = 1 if path == 4 else -1
        objects.append((path, rng.randint(0, 3), nxt, rng.uniform(300, 1900), rng.uniform(300, 1900),
                        rng.uniform(0, 60)))
    return objects


def scenario_setup(folder):
    write_paths(os.path.join(folder, "paths.txt"), scenario_paths())
    with open(os.path.join(folder, "objects.txt"), "w") as f:
        for path, start, nxt, x, y, z in scenario_objects():
            f.write("%d %d %d %.4f %.4f %.4f %.4f\n" % (path, start, nxt, x, y, z, SPEED))


class Follower:
    def __init__(self, world, paths):
        self.world, self.paths = world, paths
        self.path = -1
        self.flags = 0
        self.target = 0
        self.next_path = -1
        self.resync = False
        self.holding = False
        self.direction = np.array([1.0, 0.0, 0.0])

    def follow(self, path, start, nxt):
        self.path, self.target, self.next_path = path, start, nxt
        self.resync, self.holding = True, False
        p = self.paths[path]
        self.flags = (0x02 if p.get("positive_steps", 1) == 1 else 0) | (0x04 << p.get("path_params", 0))

    def wp(self, k):
        return self.world[self.path][k]

    def radius(self, k):
        return self.paths[self.path]["waypoints"][k]["radius"]

    def up(self):
        return bool(self.flags & 0x02)

    def next_waypoint(self):
        n = len(self.world[self.path])
        if self.holding:
            return self.target
        if self.up():
            if self.target < n - 1:
                return self.target + 1
            return n - 2 if self.flags & 0x04 else 0 if self.flags & 0x20 else None
        if self.target > 0:
            return self.target - 1
        return 1 if self.flags & 0x04 else n - 1 if self.flags & 0x20 else None

    def previous_waypoint(self):
        n = len(self.world[self.path])
        if self.holding:
            return None
        if self.up():
            prev = self.target - 1 if self.target > 0 else (n - 1 if self.flags & 0x20 else None)
        else:
            prev = self.target + 1 if self.target < n - 1 else (0 if self.flags & 0x20 else None)
        return None if prev == self.target else prev

    def find_nearest(self, p):
        pts = self.world[self.path]
        n = len(pts)
        seg_d, seg, before, beyond = 2**31 - 1, -1, [], []
        for i in range(n - 1):
            a, b = pts[i], pts[i + 1]
            length = np.linalg.norm(b - a)
            t = np.dot(p - a, b - a) / length
            before.append(t < 0)
            beyond.append(t > length)
            if 0 <= t <= length:
                d = int(np.linalg.norm(p - (a + (b - a) * (t / length))))
                if d < seg_d:
                    seg_d, seg = d, i
        wp_d, wp = 2**31 - 1, -1
        for i in range(n):
            ok = before[0] if i == 0 else beyond[n - 2] if i == n - 1 else beyond[i - 1] and before[i]
            if ok:
                d = int(np.linalg.norm(p - pts[i]))
                if d < wp_d:
                    wp_d, wp = d, i
        if wp != -1 and wp_d < seg_d:
            self.target = wp
        elif seg != -1:
            self.target = seg + 1 if self.up() else seg
        else:
            self.target = 1 if self.up() else 0

    @staticmethod
    def unit(v, fallback):
        length = np.linalg.norm(v)
        return v / length if length > 1e-6 else fallback

    def update(self, p):
        if self.path == -1:
            return
        n = len(self.world[self.path])
        if np.linalg.norm(self.wp(self.target) - p) < self.radius(self.target):
            up = self.up()
            if up and self.target < n - 1:
                self.target += 1
            elif not up and self.target > 0:
                self.target -= 1
            else:
                if self.flags & 0x04:
                    self.flags ^= 0x02
                    self.target = n - 2 if up else 1
                elif self.flags & 0x20:
                    self.target = 0 if up else n - 1
                if self.flags & 0x08:
                    nxt = self.next_path
                    self.path = -1
                    self.direction = np.array([1.0, 0.0, 0.0])
                    if nxt != -1:
                        self.follow(nxt, 0 if up else len(self.world[nxt]) - 1, -1)
                elif self.flags & 0x40:
                    self.holding = True
        self.steer(p)

    def steer(self, p):
        if self.path == -1:
            self.direction = np.array([1.0, 0.0, 0.0])
            return
        if self.holding:
            self.direction = self.unit(self.wp(self.target) - p, self.direction)
            return
        nxt = self.next_waypoint()
        if self.resync or nxt is None:
            self.resync = False
            self.find_nearest(p)
            d = self.wp(self.target) - p
            length = np.linalg.norm(d)
            self.direction = d / length if length > 1e-6 else np.array([1.0, 0.0, 0.0])
            return
        # The corridor of the segment travelled: from the waypoint before the target.
        t = self.wp(self.target)
        prev = self.previous_waypoint()
        if prev is None:
            self.direction = self.unit(t - p, self.direction)
            return
        a = self.wp(prev)
        r = min(self.radius(self.target), self.radius(prev))
        length = np.linalg.norm(t - a)
        u = (t - a) / length
        s = np.dot(p - a, u)
        if s < 0 or s > length:
            self.direction = self.unit(t - p, self.direction)
        else:
            f = a + u * s
            off = np.linalg.norm(f - p)
            margin = int(r - off)
            self.direction = self.unit(f - p if margin < 0 else t - p, self.direction)


def scenario(folder):
    ground = Ground(os.path.join(folder, "cells.txt"))
    paths = scenario_paths()
    world = [world_unparented(p, ground) for p in paths]
    objects = scenario_objects()
    followers, positions = [], []
    for path, start, nxt, x, y, z in objects:
        f = Follower(world, paths)
        f.follow(path, start, nxt)
        followers.append(f)
        positions.append(np.array([x, y, z]))
    trace = [l.split() for l in open(os.path.join(folder, "trace.txt")) if l.strip()]
    row = 0
    for step in range(STEPS):
        for i, f in enumerate(followers):
            f.update(positions[i])
            positions[i] = positions[i] + f.direction * SPEED
            got = trace[row]
            row += 1
            want_target = f.target if f.path != -1 else -1
            got_pos = np.array([float(v) for v in got[4:7]])
            if (int(got[0]) != step or int(got[1]) != i or int(got[2]) != f.path or int(got[3]) != want_target
                    or np.linalg.norm(got_pos - positions[i]) > 0.05):
                print("step %d object %d: program path %s target %s at %s, reference path %d target %d at %s"
                      % (step, i, got[2], got[3], got_pos, f.path, want_target, positions[i]))
                return 1
    if row != len(trace):
        print("trace has %d rows, expected %d" % (len(trace), row))
        return 1
    return 0


def main():
    command, folder = sys.argv[1], sys.argv[2]
    if command == "conversion":
        conversion(folder)
    elif command == "near":
        near(folder)
    elif command == "nearest":
        nearest(folder)
    elif command == "scenario-setup":
        scenario_setup(folder)
    elif command == "scenario":
        return scenario(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
