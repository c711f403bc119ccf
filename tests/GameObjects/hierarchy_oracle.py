#!/usr/bin/env python3
"""Brute-force reference for the collision hierarchy's searches over a forest of spheres.

Input rows: "s x y z r e" (a leaf sphere; e = 1 when it takes part in tests), then queries
"ray ox oy oz dx dy dz len" (a finite ray, d unit, starting outside every sphere) and
"ball x y z r" (a sphere). Output, one line per query:
    ray: "ray N i1 .. iN closest px py pz" (the enabled spheres the segment meets, by index,
         and the entry point nearest to the ray's start), or "ray 0"
    ball: "ball N i1 .. iN" (the enabled spheres it overlaps, touching counts)
"""
import sys

import numpy as np


def main():
    leaves, queries = [], []
    for line in open(sys.argv[1]):
        f = line.split()
        if not f:
            continue
        if f[0] == "s":
            leaves.append([float(v) for v in f[1:6]])
        else:
            queries.append((f[0], np.array([float(v) for v in f[1:]], dtype=np.float64)))
    s = np.array(leaves, dtype=np.float64).reshape(-1, 5)
    c, r, on = s[:, 0:3], s[:, 3], s[:, 4] > 0.5
    for kind, q in queries:
        if kind == "ball":
            d = np.linalg.norm(c - q[0:3], axis=1)
            hit = np.nonzero(on & (d <= r + q[3]))[0]
            print("ball %d %s" % (len(hit), " ".join(str(i) for i in hit)))
            continue
        o, dirn, length = q[0:3], q[3:6], q[6]
        oc = o - c
        b = oc @ dirn
        disc = b * b - (np.einsum("ij,ij->i", oc, oc) - r * r)
        t = -b - np.sqrt(np.where(disc >= 0.0, disc, 0.0))
        hit = on & (disc >= 0.0) & (t >= 0.0) & (t <= length)
        idx = np.nonzero(hit)[0]
        if len(idx) == 0:
            print("ray 0")
            continue
        best = idx[np.argmin(t[idx])]
        p = o + dirn * t[best]
        print("ray %d %s closest %.9g %.9g %.9g" % (len(idx), " ".join(str(i) for i in idx), p[0], p[1], p[2]))


if __name__ == "__main__":
    main()
