#!/usr/bin/env python3
"""Independent model of the player machine's motion formulas, written from their
description: the Euler rotation builder, aim points (row vector times a 3x3 rotation), the
slope factor, the downhill vector, the speed approach, banking and the recovery blend.

Reads the cases the C++ test wrote (one per line: a kind, its inputs, the C++ results),
recomputes each with numpy and exits 1 naming every case off by more than 1e-5
(relative for values above 1)."""
import math
import sys

import numpy as np

TOL = 1e-5


def rot_x(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[1, 0, 0], [0, c, s], [0, -s, c]], dtype=np.float64)


def rot_y(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]], dtype=np.float64)


def rot_z(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]], dtype=np.float64)


def euler_zyx(z, y, x):
    # RotX(x) * RotY(y) * RotZ(z) for row vectors.
    return rot_x(x) @ rot_y(y) @ rot_z(z)


def angle_between(a, b):
    na, nb = np.linalg.norm(a), np.linalg.norm(b)
    if na == 0 or nb == 0:
        return math.pi / 2
    return math.acos(max(-1.0, min(1.0, float(np.dot(a, b) / (na * nb)))))


def slope_factor(n, d, max_elevation):
    w = np.cross(np.cross(n, d), n)
    theta = angle_between(w, np.array([0.0, 0.0, 1.0]))
    f = (theta - math.pi / 2) / max_elevation
    return max(-1.0, min(1.0, f)) + 1.0


def downhill(n):
    if abs(n[0]) <= 1e-6 and abs(n[1]) <= 1e-6 and abs(n[2] - 1.0) <= 1e-6:
        return np.array([0.0, 0.0, -1.0])
    return np.cross(n, np.cross(n, np.array([0.0, 0.0, 1.0])))


def approach(c, t, d, dt, inertia):
    if c <= t:
        return min(c + 2.0 * t / inertia * dt, t)
    return max(c - d * dt, t)


def bank(impulse, yaw_rate, yaw_speed, pitch, angle):
    target = impulse - (yaw_rate / yaw_speed) * math.pi / 2
    if abs(pitch) > math.pi / 2:
        target = -target
    angle = angle + (target - angle) * 0.2
    angle = max(-math.pi / 2, min(math.pi / 2, angle))
    return [target, angle]


def blend(d, t):
    d = d / np.linalg.norm(d)
    d = d + (t - d) * (2.0 / 19.0)
    return d / np.linalg.norm(d)


def expected(kind, x):
    if kind == "euler":
        return list(euler_zyx(x[0], x[1], x[2]).reshape(9))
    if kind == "aim":
        world, offset = np.array(x[0:3]), np.array(x[3:6])
        r = euler_zyx(-x[6], -x[7], x[8])
        return list(world + offset @ r)
    if kind == "slope":
        return [slope_factor(np.array(x[0:3]), np.array(x[3:6]), x[6])]
    if kind == "downhill":
        return list(downhill(np.array(x[0:3])))
    if kind == "approach":
        return [approach(*x)]
    if kind == "bank":
        return bank(*x)
    if kind == "blend":
        return list(blend(np.array(x[0:3]), np.array(x[3:6])))
    raise ValueError(kind)


INPUTS = {"euler": 3, "aim": 9, "slope": 7, "downhill": 3, "approach": 5, "bank": 5, "blend": 6}


def main():
    bad = 0
    cases = 0
    with open(sys.argv[1]) as f:
        for number, line in enumerate(f, 1):
            parts = line.split()
            if not parts:
                continue
            kind = parts[0]
            values = [float(v) for v in parts[1:]]
            n = INPUTS[kind]
            want = expected(kind, values[:n])
            got = values[n:]
            cases += 1
            if len(got) != len(want):
                print(f"line {number}: {kind} gave {len(got)} results, expected {len(want)}")
                bad += 1
                continue
            for g, w in zip(got, want):
                if abs(g - w) > TOL * max(1.0, abs(w)):
                    print(f"line {number}: {kind} {values[:n]} gave {got}, expected {want}")
                    bad += 1
                    break
    print(f"{cases} cases, {bad} off")
    return 1 if bad or cases == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
