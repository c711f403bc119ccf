#!/usr/bin/env python3
"""Reference integrators of the motion controllers, written from their rules.

  motion_reference.py walkers DIR   kinds 0-2 and the hover vehicle's climb (DIR/kind*.txt)
  motion_reference.py flight DIR    the flight controller's cases (DIR/flight*.txt)

Each trace line: step x y z m00..m22 speed extra. The walkers' requests are the test's
fixed schedule; the ground is a triangle lookup of DIR/map.txt of its own.
Exit status 0 when every trace agrees, 1 otherwise (the first difference is printed).
"""
import math
import sys

import numpy as np

T = 100.0          # tile length
STEP_MS = 33
OFFSET_Z = 5.0     # the group's first static position's height
CONTACTS = np.array([[40.0, 25.0, 5.0], [40.0, -25.0, 5.0], [-40.0, -25.0, 5.0], [-40.0, 25.0, 5.0]])
DEG = 3.1415927 * 0.0055555557


def unit(v):
    n = np.linalg.norm(v)
    return v / n if n > 0 else v


class Ground:
    def __init__(self, path):
        with open(path) as f:
            w = int(f.readline())
            self.h = np.array([[float(t) for t in f.readline().split()] for _ in range(w)])  # [y][x]
        self.w = w

    def corner(self, cx, cy):
        return np.array([cx * T, cy * T, self.h[cy][cx]])

    def at(self, x, y):
        """Height and upward unit normal under (x, y); None off the map."""
        cx, cy = math.floor(x / T), math.floor(y / T)
        if not (0 <= cx < self.w - 2 and 0 <= cy < self.w - 2):
            return None
        p00, p10 = self.corner(cx, cy), self.corner(cx + 1, cy)
        p11, p01 = self.corner(cx + 1, cy + 1), self.corner(cx, cy + 1)
        fx, fy = x / T - cx, y / T - cy
        a, b, c = (p00, p10, p11) if fx >= fy else (p00, p11, p01)
        n = unit(np.cross(b - a, c - a))
        if n[2] < 0:
            n = -n
        z = a[2] - (n[0] * (x - a[0]) + n[1] * (y - a[1])) / n[2]
        return z, n


def request(step):
    if step < 100:
        return 1, 150.0, 20.0
    if step < 200:
        return 1, 80.0, -35.0
    if step < 250:
        return 2, 60.0, 0.0
    return 0, 0.0, 45.0


def turn(o, degrees):
    r = degrees * DEG
    c, s = math.cos(r), math.sin(r)
    return np.array([[c, -s, 0.0], [s, c, 0.0], [0.0, 0.0, 1.0]]) @ o


def on_normal(forward, n):
    side = unit(np.cross(n, forward))
    fwd = unit(np.cross(side, n))
    return np.array([fwd, side, n]), fwd


class Walker:
    def __init__(self, kind, ground, start, phase):
        self.kind, self.g = kind, ground
        self.o = np.eye(3)
        self.fwd = self.o[0].copy()
        self.p = np.array(start, dtype=float)
        self.demanded = self.current = self.yaw = self.dirx = 0.0
        self.alt = bool(phase)
        if kind == 1:
            self.rest()
        else:
            hn = ground.at(self.p[0], self.p[1])
            if hn:
                self.p[2] = hn[0] + OFFSET_Z
                if kind == 0:
                    self.o, self.fwd = on_normal(self.fwd, hn[1])

    def rest(self):
        w = []
        for c in CONTACTS:
            q = self.p + c[0] * self.o[0] + c[1] * self.o[1] + c[2] * self.o[2]
            hn = self.g.at(q[0], q[1])
            if hn:
                q[2] = hn[0]
            w.append(q)
        self.p = sum(w) * 0.25
        f = unit((w[0] + w[1]) * 0.5 - (w[2] + w[3]) * 0.5)
        s = unit((w[0] + w[3]) * 0.5 - (w[1] + w[2]) * 0.5)
        u = unit(np.cross(f, s))
        self.o = np.array([f, np.cross(u, f), u])
        self.fwd = f

    def request(self, flags, speed, yaw):
        self.demanded = speed
        self.dirx = 1.0 if flags & 1 else (-1.0 if flags & 2 else 0.0)
        self.yaw = yaw

    def step(self, dt):
        if self.kind == 0:
            if self.dirx != 0 or self.yaw != 0:
                if self.yaw != 0:
                    self.fwd = turn(self.o, dt * self.yaw * 0.001)[0]
                self.current = self.demanded
                self.p = self.p + self.fwd * (self.current * dt * 0.001 * self.dirx)
                hn = self.g.at(self.p[0], self.p[1])
                n = self.o[2]
                if hn:
                    self.p[2] = hn[0] + OFFSET_Z
                    n = hn[1]
                self.o, self.fwd = on_normal(self.fwd, n)
            return
        if self.demanded == 0 and self.current == 0 and self.yaw == 0:
            return
        if self.yaw != 0:
            self.o = turn(self.o, dt * self.yaw * 0.001)
            self.fwd = self.o[0].copy()
        if self.demanded != 0:
            self.current += (self.demanded - self.current) * 0.1
            self.p = self.p + self.fwd * (self.current * dt * 0.001 * self.dirx)
            if self.kind == 2:
                hn = self.g.at(self.p[0], self.p[1])
                if hn:
                    self.p[2] = hn[0]
            else:
                was = self.alt
                self.alt = not self.alt
                if was:
                    self.rest()


def read_trace(path):
    rows = np.loadtxt(path)
    return rows[0], rows[1:]


def fail(what, step, ours, theirs):
    print(f"motion_reference: {what} differs at step {step}: reference {ours} controller {theirs}")
    return 1


def check_walker(kind, ground, folder):
    first, rows = read_trace(f"{folder}/kind{kind}.txt")
    w = Walker(kind, ground, (2000.0, 2200.0, 0.0), first[14])
    if not np.allclose(w.p, first[1:4], atol=1e-3):
        return fail(f"kind {kind} placed position", -1, w.p, first[1:4])
    for row in rows:
        step = int(row[0])
        w.request(*request(step))
        w.step(STEP_MS)
        # float32 against float64 over 300 steps: a thousandth of a unit, 1e-4 of a row.
        if not np.allclose(w.p, row[1:4], atol=2e-2, rtol=0):
            return fail(f"kind {kind} position", step, w.p, row[1:4])
        if not np.allclose(w.o.reshape(9), row[4:13], atol=2e-4):
            return fail(f"kind {kind} orientation", step, w.o.reshape(9), row[4:13])
        if abs(w.current - row[13]) > 1e-3:
            return fail(f"kind {kind} speed", step, w.current, row[13])
    return 0


def check_hover(folder):
    """The climb: vertical speed and height from the rules, the track from the physics."""
    first, rows = read_trace(f"{folder}/kind4.txt")
    target = np.array([3500.0, 2100.0, 1250.0])
    vmax, acc = 2.0, 0.15
    vs = 0.0
    prev = first
    for row in rows:
        step = int(row[0])
        p = prev[1:4]
        d = target - p
        limit = min(max(d[2] * 0.05, -vmax), vmax)
        if d[2] > 0:
            if vs < 0:
                vs *= 0.5
            vs = min(vs + acc, limit)
        else:
            if vs > 0:
                vs *= 0.5
            vs = max(vs - acc, limit)
        if abs(vs - row[14]) > 1e-4:
            return fail("kind 4 vertical speed", step, vs, row[14])
        if abs(p[2] + vs - row[3]) > 1e-3:
            return fail("kind 4 height", step, p[2] + vs, row[3])
        prev = row
    if abs(rows[-1][3] - target[2]) > 1.0:
        return fail("kind 4 final height", len(rows), target[2], rows[-1][3])
    return 0


def walkers(folder):
    ground = Ground(f"{folder}/map.txt")
    for kind in (0, 1, 2):
        if check_walker(kind, ground, folder):
            return 1
    return check_hover(folder)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    command, folder = sys.argv[1], sys.argv[2]
    if command == "walkers":
        return walkers(folder)
    if command == "flight":
        sys.path.insert(0, __file__.rsplit("/", 1)[0])
        import flight_reference
        return flight_reference.check(folder)
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
