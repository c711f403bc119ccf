#!/usr/bin/env python3
"""Brute-force ray hits on an AI height map, with numpy.

  aimap_rays.py CELLS RAYS T

CELLS: "W" then W lines of W height words (bit 15: the cell's diagonal runs P10-P01).
RAYS: per line "sx sy sz dx dy dz length". Prints per ray every t (<= length) at which the
ray meets a triangle of any cell, from a Moller-Trumbore test in double precision with
corners off the grid at height 0, over the cells
the walks can list (all but the last column and row).
"""
import sys

import numpy as np


def main():
    cells_path, rays_path, T = sys.argv[1], sys.argv[2], float(sys.argv[3])
    lines = open(cells_path).read().split("\n")
    W = int(lines[0])
    word = np.array([[int(v) for v in lines[1 + r].split()] for r in range(W)], dtype=np.int64)
    H = np.zeros((W + 1, W + 1))
    H[:W, :W] = word & 0x7FFF
    tris = []
    # The walks keep to the cells before the last column and row.
    for cy in range(W - 1):
        for cx in range(W - 1):
            def P(i, j):
                return np.array([(cx + i) * T, (cy + j) * T, H[cy + j, cx + i]])
            p00, p10, p11, p01 = P(0, 0), P(1, 0), P(1, 1), P(0, 1)
            if word[cy, cx] & 0x8000:
                tris += [(p10, p11, p01), (p10, p01, p00)]
            else:
                tris += [(p00, p10, p11), (p00, p11, p01)]
    A = np.array([t[0] for t in tris])
    E1 = np.array([t[1] - t[0] for t in tris])
    E2 = np.array([t[2] - t[0] for t in tris])
    for line in open(rays_path):
        v = [float(x) for x in line.split()]
        if not v:
            continue
        o, d, length = np.array(v[0:3]), np.array(v[3:6]), v[6]
        P = np.cross(d, E2)
        det = np.einsum("ij,ij->i", E1, P)
        ok = np.abs(det) > 1e-6
        inv = np.where(ok, 1.0 / np.where(ok, det, 1.0), 0.0)
        s = o - A
        u = np.einsum("ij,ij->i", s, P) * inv
        Q = np.cross(s, E1)
        w = (Q @ d) * inv
        t = np.einsum("ij,ij->i", E2, Q) * inv
        eps = 1e-4
        hit = ok & (u >= -eps) & (u <= 1 + eps) & (w >= -eps) & (u + w <= 1 + eps) & (t >= -eps) & (t <= length + eps)
        print(" ".join("%.4f" % x for x in sorted(t[hit])))


if __name__ == "__main__":
    sys.exit(main())
