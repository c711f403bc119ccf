#!/usr/bin/env python3
"""Independent reference for ray-sphere entry: reads rows "ox oy oz dx dy dz cx cy cz r"
and prints, per row, the smallest t >= 0 at which the ray o + t d (d unit) meets the
sphere (0 when o is inside), or "miss". Solves |o + t d - c|^2 = r^2 with numpy's roots."""
import sys

import numpy as np


def entry(o, d, c, r):
    oc = o - c
    if np.dot(oc, oc) <= r * r:
        return 0.0
    roots = np.roots([np.dot(d, d), 2.0 * np.dot(d, oc), np.dot(oc, oc) - r * r])
    real = sorted(x.real for x in roots if abs(x.imag) < 1e-12 and x.real >= 0.0)
    return real[0] if real else None


def main():
    for line in open(sys.argv[1]):
        v = np.array([float(x) for x in line.split()], dtype=np.float64)
        if v.size != 10:
            continue
        t = entry(v[0:3], v[3:6], v[6:9], v[9])
        print("miss" if t is None else f"{t:.9g}")


if __name__ == "__main__":
    main()
