#!/usr/bin/env python3
"""Ground-vehicle steps simulated in numpy from the vehicle's rules, with scipy's Slerp for the
body's tenth of a turn towards the fitted ground basis: an independent reference.

    vehicle_oracle.py     prints the terrains and the cases, one record a line:

    terrain NAME W T h(0,0) h(1,0) ... h(W-1,W-1)      cell heights, x fastest
    case NAME TERRAIN SMOOTH STEPS  def(15) corners(12)  pos(3) target_speed steer(3)
    step i  pos(3) speed turn_rate B(9) W(9)           the state after step i

Heights are per tile corner, T units apart; a point reads the plane of the triangle under it
(every cell split along its diagonal from its low corner to its high one), and in the last two
rows and columns, which have no triangles, the height of the corner below and left of it; 0 off
the grid. A corner on the ground stays on it; one in the air sinks 5 % of its excess a step and
touches down within 1 of its hover height; a body with no corner on the ground moves halfway to
its fit. Rows of B and W are the body's axes (row vectors). float64 throughout.
"""
import numpy as np
from scipy.spatial.transform import Rotation, Slerp

W, T = 32, 100
DEF_KEYS = ["topspeed", "maxacceleration", "maxdeceleration", "hoverheight", "skidfactor",
            "maxangularvelocity", "maxangularacceleration", "maxpitch", "maxpitchchange",
            "pitchaccelerationfactor", "pitchvelocityfactor", "maxroll", "maxrollchange", "rollfactor",
            "allowpitching"]


def terrains():
    cx, cy = np.meshgrid(np.arange(W), np.arange(W), indexing="xy")
    return {
        "flat": np.full((W, W), 100, dtype=np.int64),
        "ramp": (100 + 12 * cx).astype(np.int64),
        "waves": np.round(300 + 80 * np.sin(cx * 0.5) + 50 * np.cos(cy * 0.7)).astype(np.int64),
    }


def rot_z(a):
    c, s = np.cos(a), np.sin(a)
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1.0]])


def rot_x(a):
    c, s = np.cos(a), np.sin(a)
    return np.array([[1.0, 0, 0], [0, c, s], [0, -s, c]])


def rot_y(a):
    c, s = np.cos(a), np.sin(a)
    return np.array([[c, 0, s], [0, 1.0, 0], [-s, 0, c]])


def normalize(v):
    return v / np.linalg.norm(v)


class Vehicle:
    def __init__(self, d, corners, heights, pos):
        self.d, self.corners, self.h = d, corners, heights
        self.pos = np.array(pos, dtype=float)
        self.B = np.eye(3)
        self.Wo = np.eye(3)
        self.A = np.eye(3)  # heading (1, 0, 0)
        self.speed = self.sd = self.acc = self.w = self.td = self.pitch = self.roll = 0.0
        self.vel = np.zeros(3)
        self.on_ground = [False] * 4

    def height(self, x, y):
        if x < 0 or y < 0:
            return 0.0
        fx, fy = int(np.floor(x / T)), int(np.floor(y / T))
        if fx < W - 2 and fy < W - 2:
            u, v = x / T - fx, y / T - fy
            h00, h10 = float(self.h[fy, fx]), float(self.h[fy, fx + 1])
            h01, h11 = float(self.h[fy + 1, fx]), float(self.h[fy + 1, fx + 1])
            if u >= v:
                return h00 + u * (h10 - h00) + v * (h11 - h10)
            return h00 + v * (h01 - h00) + u * (h11 - h01)
        cx, cy = int(np.trunc(x)) // T, int(np.trunc(y)) // T
        if cx >= W or cy >= W:
            return 0.0
        return float(self.h[cy, cx])

    def target_speed(self, s):
        self.sd = np.clip(s - self.speed, -self.d["maxdeceleration"], self.d["maxacceleration"])

    def steer(self, v):
        a, wmax, w = self.d["maxangularacceleration"], self.d["maxangularvelocity"], self.w
        t = self.A @ self.B
        theta = np.arctan2(v @ t[1], v @ t[0])

        def brake():
            x = 2 * theta + w
            return 0.0 if abs(x) < 1e-6 else float(np.clip(-w * w / x, -a, a))

        if theta > 0:
            w1 = min(w + a, wmax)
            n = np.trunc(w1 / a)
            s = (n + 1) * w1 - 0.5 * n * (n + 1) * a
            self.td = a if s < theta else brake()
        else:
            w1 = max(w - a, -wmax)
            n = np.trunc(-w1 / a)
            s = (n + 1) * w1 + 0.5 * n * (n + 1) * a
            self.td = -a if s > theta else brake()

    def step(self, smooth):
        d = self.d
        t = self.A @ self.B
        q = self.vel @ t[1]
        ns = float(np.clip(self.speed + self.sd, -d["topspeed"], d["topspeed"]))
        self.acc, self.speed = ns - self.speed, ns
        self.vel = self.speed * t[0] + q * d["skidfactor"] * t[1]
        ground = np.linalg.norm(self.vel)
        if ground > d["topspeed"]:
            self.vel = self.vel * (d["topspeed"] / ground)
        z0 = self.pos[2]
        self.pos = self.pos + self.vel
        self.w = float(np.clip(self.w + self.td, -d["maxangularvelocity"], d["maxangularvelocity"]))
        self.B = rot_z(-self.w) @ self.B
        if smooth:
            self.fit_smooth()
            if not any(self.on_ground):
                self.pos[2] = z0 + 0.5 * (self.pos[2] - z0)
        else:
            self.fit_direct()

    def basis(self, p):
        self.pos = sum(p) / 4
        f = normalize((p[0] + p[1]) - (p[2] + p[3]))
        s = (p[3] + p[0]) - (p[1] + p[2])
        u = normalize(np.cross(f, s))
        return np.array([f, np.cross(u, f), u])

    def fit_smooth(self):
        hover = self.d["hoverheight"]
        pts = []
        for i, c in enumerate(self.corners):
            p = self.pos + c @ self.B
            p[0], p[1] = max(p[0], 0.0), max(p[1], 0.0)
            h = self.height(p[0], p[1])
            e = p[2] - h
            if e <= hover or self.on_ground[i]:
                e = hover
            else:
                e = e - (e - hover) * 0.05
                if e - hover < 1.0:
                    e = hover
            self.on_ground[i] = e == hover
            p[2] = h + e
            pts.append(p)
        fitted = self.basis(pts)
        # Row-vector matrices: scipy's rotations are their transposes.
        both = Rotation.from_matrix(np.array([self.B.T, fitted.T]))
        self.B = Slerp([0.0, 1.0], both)([0.1]).as_matrix()[0].T
        self.lean()

    def fit_direct(self):
        hover = self.d["hoverheight"]
        pts = []
        for i, c in enumerate(self.corners):
            p = self.pos + c @ self.B
            ground = self.height(p[0], p[1]) + hover
            self.on_ground[i] = not self.pos[2] > ground
            p[2] = max(ground, self.pos[2])
            pts.append(p)
        self.B = self.basis(pts)
        self.lean()

    def lean(self):
        d = self.d
        if d["allowpitching"] == 0:
            self.Wo = self.B.copy()
            return

        def follow(lean, target, rate):
            if abs(target - lean) >= rate:
                return lean + (rate if target > lean else -rate)
            return target

        pt = np.clip(self.acc * d["pitchaccelerationfactor"] + self.speed * d["pitchvelocityfactor"],
                     -d["maxpitch"], d["maxpitch"])
        self.pitch = follow(self.pitch, pt, d["maxpitchchange"])
        rt = np.clip(self.w * d["rollfactor"], -d["maxroll"], d["maxroll"])
        self.roll = follow(self.roll, rt, d["maxrollchange"])
        self.Wo = self.A.T @ rot_x(-self.roll) @ rot_y(-self.pitch) @ self.A @ self.B


def definition(**over):
    d = dict(topspeed=12.0, maxacceleration=1.5, maxdeceleration=2.5, hoverheight=20.0, skidfactor=0.5,
             maxangularvelocity=0.06, maxangularacceleration=0.01, maxpitch=0.2, maxpitchchange=0.02,
             pitchaccelerationfactor=0.05, pitchvelocityfactor=0.01, maxroll=0.25, maxrollchange=0.03,
             rollfactor=2.0, allowpitching=1)
    d.update(over)
    return d


CORNERS = np.array([[60.0, 40.0, 0.0], [60.0, -40.0, 0.0], [-60.0, -40.0, 0.0], [-60.0, 40.0, 0.0]])

CASES = [
    # name, terrain, smooth, steps, definition, start, target speed, steer direction
    ("flat_straight", "flat", 1, 30, definition(), (500.0, 500.0, 180.0), 10.0, (1.0, 0.0, 0.0)),
    ("ramp_climb", "ramp", 1, 60, definition(), (300.0, 1500.0, 200.0), 8.0, (1.0, 0.0, 0.0)),
    # Put down below the ground, it rises onto it and backs down the slope on its corners.
    ("ramp_descent", "ramp", 1, 60, definition(), (2500.0, 1500.0, 0.0), -8.0, (1.0, 0.0, 0.0)),
    # Ends before the turn arrives: there the braking law flips between +a and -a on every
    # small tilt of the body, and float32 and float64 runs part ways.
    ("waves_turning", "waves", 1, 34, definition(), (800.0, 800.0, 420.0), 9.0, (0.0, 1.0, 0.0)),
    ("waves_direct", "waves", 0, 40, definition(allowpitching=0), (900.0, 1200.0, 300.0), 6.0,
     (-0.6, 0.8, 0.0)),
]


def fmt(values):
    return " ".join("%.10g" % v for v in values)


def main():
    maps = terrains()
    for name, h in maps.items():
        print("terrain", name, W, T, fmt(h.reshape(-1)))
    for name, terrain, smooth, steps, d, start, speed, steer in CASES:
        print("case", name, terrain, smooth, steps, fmt(d[k] for k in DEF_KEYS), fmt(CORNERS.reshape(-1)),
              fmt(start), fmt([speed]), fmt(steer))
        v = Vehicle(d, CORNERS, maps[terrain], start)
        for i in range(steps):
            v.target_speed(speed)
            v.steer(np.array(steer))
            v.step(smooth)
            print("step", i, fmt(v.pos), fmt([v.speed, v.w]), fmt(v.B.reshape(-1)), fmt(v.Wo.reshape(-1)))


main()
