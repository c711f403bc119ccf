#!/usr/bin/env python3
"""Orders random light sets as the light manager's key does, in single precision.

Input: blocks of
  set cx cy cz radius room
  light slot type x y z range r g b ar ag ab priority active
  end
Output: one line per set, the slots chosen, best first.
"""
import sys

import numpy as np

f32 = np.float32


def choose(centre, radius, room, lights):
    r2 = f32(radius) * f32(radius)
    listed = []
    for slot, typ, pos, rng, colour, ambient, priority, active in lights:
        if not active:
            continue
        bright = (f32(colour[0]) + f32(colour[1]) + f32(colour[2]) + f32(ambient[0]) + f32(ambient[1])
                  + f32(ambient[2])) / f32(6)
        v = [f32(centre[i]) - f32(pos[i]) for i in range(3)]
        d2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2]
        if typ == 1:
            if not (d2 - r2 < f32(rng) * f32(rng)):
                continue
            key = (f32(1) - bright) * d2
        elif typ == 3:
            key = (f32(1) - bright) * f32(100)
        else:
            continue
        if not key >= 0:
            key = f32(0)
        if priority:
            key = f32(-1)
        listed.append((key, slot))
    listed.sort(key=lambda e: e[0])  # stable: equal keys keep slot order
    return [slot for _, slot in listed[:room]]


def main():
    out = []
    with open(sys.argv[1]) as f:
        for line in f:
            t = line.split()
            if not t:
                continue
            if t[0] == "set":
                centre = [float(x) for x in t[1:4]]
                radius, room, lights = float(t[4]), int(t[5]), []
            elif t[0] == "light":
                n = [float(x) for x in t[1:]]
                lights.append((int(n[0]), int(n[1]), n[2:5], n[5], n[6:9], n[9:12], n[12] != 0, n[13] != 0))
            elif t[0] == "end":
                out.append(" ".join(str(s) for s in choose(centre, radius, room, lights)))
    print("\n".join(out))


main()
