#!/usr/bin/env python3
"""The tree-clump tint of light effects at points, summed in single precision.

Input: blocks of
  set
  light type priority effects fade x y z range dr dg db ar ag ab   (newest first)
  point x y z                                                        (any number)
Output: one line per point, the colour as six hex digits (RRGGBB).
"""
import sys

import numpy as np

f32 = np.float32


def tint(lights, p):
    rgb = [f32(0.5)] * 3
    for typ, priority, effects, fade, pos, rng, diffuse, ambient in lights:
        if priority or not (effects & 4):
            continue
        if typ == 0:
            rgb = [rgb[i] + (diffuse[i] + ambient[i]) * fade * f32(0.75) for i in range(3)]
        elif typ == 1:
            d = [p[i] - pos[i] for i in range(3)]
            d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2]
            r2 = rng * rng
            if d2 < r2:
                rgb = [rgb[i] + (f32(1) - d2 / r2) * fade * diffuse[i] for i in range(3)]
    out = 0
    for c in rgb:
        v = float(np.rint(c * f32(255)))
        out = out << 8 | int(min(max(v, 0.0), 255.0))
    return out


def main():
    lights = []
    out = []
    for line in open(sys.argv[1]):
        t = line.split()
        if not t:
            continue
        if t[0] == "set":
            lights = []
        elif t[0] == "light":
            v = [f32(x) for x in t[4:]]
            lights.append((int(t[1]), int(t[2]), int(t[3]), v[0], v[1:4], v[4], v[5:8], v[8:11]))
        elif t[0] == "point":
            out.append("%06x" % tint(lights, [f32(x) for x in t[1:4]]))
    print("\n".join(out))


if __name__ == "__main__":
    main()
