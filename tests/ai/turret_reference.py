"""The turret's aim with numpy: wanted angles in the pivot frame, the turn steps and the aim test.

Usage: turret_reference.py CASES
Each line of CASES: psi tx ty tz  px py pz  speed ms steps tolerance
(the gun model turned by psi about z and moved to t, its barrel 15 above it on the yaw axis,
a target point p, both axes at speed degrees per second, `steps` updates of ms each, aim
tolerance in degrees). Prints per case: yaw pitch aimed after the steps, angles in [0, 2 pi).
The model's rows are forward, side and up; RotZ(a) has rows (c, -s, 0), (s, c, 0), (0, 0, 1)
and RotY(a) rows (c, 0, s), (0, 1, 0), (-s, 0, c); child world = local x parent.
"""
import math
import sys

import numpy as np

TWO_PI = 2 * math.pi


def rot_z(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


def rot_y(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def turn(current, wanted, step):
    ccw = (wanted - current) % TWO_PI
    cw = TWO_PI - ccw
    if ccw < 1e-6 or cw < 1e-6:
        return current % TWO_PI
    if cw <= ccw:
        return (current - min(cw, step)) % TWO_PI
    return (current + min(ccw, step)) % TWO_PI


def main():
    for line in open(sys.argv[1]):
        psi, tx, ty, tz, px, py, pz, speed, ms, steps, tol = map(float, line.split())
        frame = rot_z(psi)
        origin = np.array([tx, ty, tz])
        barrel = origin + np.array([0, 0, 15.0]) @ frame
        target = np.array([px, py, pz])
        v = frame @ (target - barrel)  # components along the frame's rows
        wanted_yaw = math.atan2(-v[1], v[0])
        wanted_pitch = math.asin(v[2] / np.linalg.norm(v))
        yaw = pitch = 0.0
        step = ms * speed * math.pi / 180000.0
        for _ in range(int(steps)):
            yaw = turn(yaw, wanted_yaw, step)
            pitch = turn(pitch, wanted_pitch, step)
        forward = (rot_y(pitch) @ rot_z(yaw) @ frame)[0]
        d = (target - barrel) / np.linalg.norm(target - barrel)
        aimed = float(forward @ d) > math.cos(math.radians(tol)) - 1e-6
        print("%.6f %.6f %d" % (yaw % TWO_PI, pitch % TWO_PI, int(aimed)))


main()
