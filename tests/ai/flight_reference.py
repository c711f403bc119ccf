"""The flight controller's step as a scipy model, written from its rules.

Orientations are row-major with rows forward, side, up, turned by row vectors; the
orientation of angles (u, v, w) is RotX(u) RotY(v) RotZ(w) in that convention, which is
scipy's extrinsic 'xyz' rotation of (u, -v, -w) transposed. The ground is flat.
"""
import json
import math

import numpy as np
from scipy.spatial.transform import Rotation, Slerp

PI = 3.1415927
DEG = 0.0055555557 * PI


def unit(v):
    n = np.linalg.norm(v)
    return v / n if n > 0 else v


def rotation_of(roll, pitch, yaw):
    return Rotation.from_euler("xyz", [roll, -pitch, -yaw])


def row_matrix(r):
    return r.as_matrix().T


def yaw_of(v):
    return math.atan2(-v[1], v[0])


def facing(spin, d):
    return rotation_of(spin, math.asin(max(-1.0, min(1.0, d[2]))), yaw_of(d))


def slerp(a, b, t):
    return Slerp([0.0, 1.0], Rotation.concatenate([a, b]))([t])[0]


class Flier:
    def __init__(self, s):
        d = s["def"]
        names = ["cruiseheight", "cruisedistance", "approachdistance", "leavedistance", "leaveheight",
                 "maxga", "minga", "minspeed", "maxspeed", "acc", "dec", "maxturnspeed", "rotationfactor",
                 "fireangle", "bankfactor", "maxroll", "bankspeed", "maxignoretime", "minchasetime", "ceiling"]
        self.d = dict(zip(names, d))
        self.d["maxroll"] *= DEG
        self.d["bankspeed"] *= DEG * 0.033333335
        side = s["side"]
        self.amin, self.amax = side / 12.0, side * 11.0 / 12.0
        self.wall = self.amin * 0.9
        self.centre = side * 0.5
        self.g = s["ground"]
        self.p = np.array(s["start"], dtype=float)
        self.fwd = np.array(s["forward"], dtype=float)
        self.heading = unit(np.array(s["steer"], dtype=float))
        self.target_mode = bool(s["toPoint"])
        self.target = np.array(s["target"], dtype=float)
        self.speed = s["speed"]
        self.now = s["time"]
        self.step_ms = s["stepMs"]
        self.spin = self.bank = 0.0
        self.attack = self.timer = False
        self.deadline = 0
        self.o = np.eye(3)

    def aim(self, dot):
        d = self.d
        delta = self.target - self.p
        D2, H2 = delta @ delta, delta[0] ** 2 + delta[1] ** 2
        P = self.target.copy()
        if H2 > d["cruisedistance"] ** 2:
            P[2] = max(self.target[2], d["cruiseheight"])
            return P
        if dot > 0 and D2 < d["approachdistance"] ** 2:
            self.attack, self.timer = True, False
        if not self.attack:
            return P
        if not D2 < d["leavedistance"] ** 2:
            self.attack = self.timer = False
            return P
        u = np.array([1.0, 0.0]) if self.fwd[2] > 0.95 else unit(self.fwd[:2])
        P[0] = self.p[0] + u[0] * d["leavedistance"]
        P[1] = self.p[1] + u[1] * d["leavedistance"]
        high = self.target[2] - self.g > 600 and self.target[2] - self.g > 600
        P[2] = self.target[2] - 300 if high else self.target[2] + 300
        if dot < 0:
            if not self.timer:
                self.timer, self.deadline = True, self.now + d["maxignoretime"]
            elif self.now >= self.deadline:
                self.attack = self.timer = False
            P[2] = min(self.target[2] + d["leaveheight"], d["cruiseheight"])
        return P

    def step(self):
        d = self.d
        self.now += self.step_ms
        T = d["maxturnspeed"] * 0.0055555557 * PI
        p = self.p
        if p[0] < self.amin or p[0] > self.amax or p[1] < self.amin or p[1] > self.amax:
            c = np.array([self.centre - p[0], self.centre - p[1], 0.0])
            lo, hi = self.amin - self.wall, self.amax + self.wall
            for i in (0, 1):
                if p[i] < lo:
                    p[i] = lo
                    self.fwd[i] = -self.fwd[i]
                elif p[i] > hi:
                    p[i] = hi
                    self.fwd[i] = -self.fwd[i]
            self.heading = unit(c)
            self.target_mode = False
        if p[2] > d["ceiling"]:
            h = unit(np.array([self.fwd[0], self.fwd[1], 0.0]))
            h[2] = -0.5
            self.heading = unit(h)
            self.target_mode = False
        dot = self.fwd @ self.heading
        D = unit(self.aim(dot) - p) if self.target_mode else self.heading
        R = d["rotationfactor"] * self.speed + self.spin
        Qd = facing(R, D)
        a = p[2] - self.g
        lifted = a < 0
        if lifted:
            p[2] = self.g + 10.0
            a = 0.0
        Qa = Qd
        if not a > d["maxga"]:
            N = np.array([0.0, 0.0, 1.0])
            h = self.heading
            u = np.array([1.0, 0.0, 0.0])
            if h[0] ** 2 + h[1] ** 2 > 0.1:
                u = unit(np.cross(N, unit(np.cross(h, N))))
                u2 = unit(np.cross(N, unit(np.cross(self.fwd, N))))
                if u2[2] > u[2]:
                    u = u2
            if not D[2] > u[2]:
                t = min(1.0, max(0.0, (a - d["minga"]) / (d["maxga"] - d["minga"])))
                Qa = slerp(facing(R, u), Qd, t)
        if lifted:
            Qc, k = Qa, -1.0
        else:
            Fa = unit(row_matrix(Qa)[0])
            k = max(-1.0, min(1.0, Fa @ self.fwd))
            w = math.acos(k)
            f = 1.0 if w == 0 else min(1.0, max(0.0, T * 0.033333335 / abs(w)))
            Qc = slerp(facing(self.spin, self.fwd), Qa, f)
        self.spin = R
        o = row_matrix(Qc)
        s = o[1] @ self.fwd
        if d["maxroll"] > 1e-8 and T > 0 and (abs(s) > 1e-8 or abs(self.bank) > 1e-8):
            goal = (d["maxroll"] / T) * (math.acos(max(-1.0, min(1.0, s))) - 1.5707964) * -30.0
            goal = max(-d["maxroll"], min(d["maxroll"], goal))
            bs = d["bankspeed"]
            if goal > self.bank and goal - self.bank > 4 * bs:
                self.bank = min(self.bank + bs, goal)
            elif goal <= self.bank and self.bank - goal > 4 * bs:
                self.bank = max(self.bank - bs, goal)
            c, sn = math.cos(self.bank), math.sin(self.bank)
            o = np.array([[1, 0, 0], [0, c, sn], [0, -sn, c]]) @ o
        self.o = o
        self.fwd = unit(o[0].copy())
        if k > 0:
            self.speed = min(self.speed + d["acc"], d["maxspeed"]) if self.speed < d["maxspeed"] else self.speed - d["dec"]
        elif self.speed > d["minspeed"]:
            self.speed -= d["dec"]
        self.p = p + self.fwd * self.speed


def self_check():
    """The euler convention: row 0 of the orientation of (0, asin(z), yaw) is the direction."""
    d = unit(np.array([0.3, -0.5, 0.4]))
    return np.allclose(row_matrix(facing(0.7, d))[0], d, atol=1e-12)


def check(folder):
    import glob
    if not self_check():
        print("flight_reference: the euler convention does not give the direction back")
        return 1
    files = sorted(glob.glob(f"{folder}/flight_*.txt"))
    if not files:
        print("flight_reference: no scenarios")
        return 1
    for path in files:
        with open(path) as f:
            setup = json.loads(f.readline())
            rows = np.loadtxt(f, ndmin=2)
        flier = Flier(setup)
        for row in rows:
            flier.step()
            step = int(row[0])
            ok = (np.allclose(flier.p, row[1:4], atol=0.05, rtol=0)
                  and np.allclose(flier.o.reshape(9), row[4:13], atol=2e-3)
                  and abs(flier.speed - row[13]) < 1e-3 and abs(flier.bank - row[14]) < 2e-3)
            if not ok:
                print(f"flight_reference: {path} differs at step {step}:\n reference p={flier.p} o={flier.o.reshape(9)}"
                      f" speed={flier.speed} bank={flier.bank}\n controller {row[1:]}")
                return 1
    return 0
