"""Blob-shadow grid positions worked out apart, in double precision, from the rule: angles
brought into (-pi, pi], the roll kept pi/8 away from +-pi/2, the local grid point
(2cs/n - s, s - 2rs/n, 0) turned by RotX(ax) RotY(ay) RotZ(-az) as a row vector, dropped
onto the plane z = h0 + gx x + gy y and lifted 3.5 along its unit normal, relative to the
ground under the machine.  Each input line: az ay ax n s px py h0 gx gy.  Output: one line
"x y z" per grid vertex, rows first."""
import math
import sys

import numpy as np


def wrap(a):
    a = math.fmod(a, 2 * math.pi)
    if a > math.pi:
        a -= 2 * math.pi
    if a <= -math.pi:
        a += 2 * math.pi
    return a


def roll(a):
    a = wrap(a)
    q3, q4, q5 = 3 * math.pi / 8, math.pi / 2, 5 * math.pi / 8
    if q3 < a < q4:
        return q3
    if q4 <= a < q5:
        return q5
    if -q4 < a < -q3:
        return -q3
    if -q5 < a <= -q4:
        return -q5
    return a


def rot_x(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[1, 0, 0], [0, c, s], [0, -s, c]])


def rot_y(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def rot_z(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


for line in sys.stdin:
    if not line.strip():
        continue
    az, ay, ax, n, s, px, py, h0, gx, gy = (float(v) for v in line.split())
    n = int(n)
    turn = rot_x(roll(ax)) @ rot_y(wrap(ay)) @ rot_z(-az)
    normal = np.array([-gx, -gy, 1.0])
    normal /= np.linalg.norm(normal)
    ground = lambda x, y: h0 + gx * x + gy * y
    base = ground(px, py)
    for r in range(n + 1):
        for c in range(n + 1):
            d = np.array([2 * c * s / n - s, s - 2 * r * s / n, 0.0]) @ turn
            h = ground(px + d[0], py + d[1])
            p = (d[0] + 3.5 * normal[0], d[1] + 3.5 * normal[1], h - base + 3.5 * normal[2])
            print("%.9f %.9f %.9f" % p)
