#!/usr/bin/env python3
"""The light registers a vertex-shader morph set writes, from their description, in numpy:

    morph_lights.py px py pz r00 r01 .. r22 [type cr cg cb ar ag ab lx ly lz dx dy dz range]...

The instance at p with rotation rows r, then the lights in the order the light manager
gives them (at most two used). Prints registers 5, 6, 7, 8 and 9, four numbers each.
"""
import sys

import numpy as np

args = [float(a) for a in sys.argv[1:]]
p = np.array(args[0:3])
rows = np.array(args[3:12]).reshape(3, 3)
lights = [args[12 + 14 * i: 26 + 14 * i] for i in range((len(args) - 12) // 14)]


def direction_colour(light):
    kind = int(light[0])
    colour, position, direction, rng = np.array(light[1:4]), np.array(light[7:10]), np.array(light[10:13]), light[13]
    if kind == 1:  # point
        d = rows @ (p - position)
        sq = float(d @ d)
        if sq < 1.0:
            d, sq = np.array([1.0, 0.0, 0.0]), 1.0
        a = max(0.0, 1.0 - sq / rng)
        return d / np.linalg.norm(d), colour * a
    if kind == 3:  # directional
        d = rows @ direction
        return d / np.linalg.norm(d), colour
    return np.array([1.0, 0.0, 0.0]), np.zeros(3)


regs = {r: np.zeros(4) for r in range(5, 10)}
for k, light in enumerate(lights[:2]):
    d, c = direction_colour(light)
    if k == 0:
        regs[5][:3], regs[6][:3], regs[9][:3] = d, c, light[4:7]
    else:
        regs[7][:3], regs[8][:3] = d, c
print(" ".join("%.7g" % v for r in range(5, 10) for v in regs[r]))
