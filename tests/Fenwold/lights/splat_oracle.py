#!/usr/bin/env python3
"""Builds lightmap splat patches from an AI height map, in single precision.

Input:
  map W
  W lines of W cell heights (row j = 0 first)
  W lines of W split bits (1: the cell's bit 15 is set)
  splat x y hw hh        (one line per splat, angle 0)
Output per splat: "draw" and the vertex and index arrays, or "none" when nothing is drawn:
  draw NV NI
  NV lines "x y z u v" (%.9g)
  one line of NI indices
"""
import sys

import numpy as np

f32 = np.float32


def patch(heights, bits, x, y, hw, hh):
    w = heights.shape[0]
    x, y = f32(x), f32(y)
    hw, hh = min(f32(hw), f32(3500)), min(f32(hh), f32(3500))
    cell = lambda v: int(np.rint(f32(v) - f32(0.5)))
    x0 = max(cell((x - hw) * f32(0.01)), 0)
    y0 = max(cell((y - hh) * f32(0.01)), 0)
    x1 = min(cell((x + hw + f32(100)) * f32(0.01)), w - 1)
    y1 = min(cell((y + hh + f32(100)) * f32(0.01)), w - 1)
    if not (x0 < x1 and y0 < y1):
        return None
    jj, ii = np.meshgrid(np.arange(y0, y1 + 1), np.arange(x0, x1 + 1), indexing="ij")
    X = ii.astype(f32) * f32(100)
    Y = jj.astype(f32) * f32(100)
    Z = heights[jj, ii].astype(f32) + f32(7)
    U = (X - (x - hw)) / (f32(2) * hw)
    V = ((y + hh) - Y) / (f32(2) * hh)
    verts = np.stack([X, Y, Z, U, V], axis=-1).reshape(-1, 5).astype(f32)
    r = x1 - x0 + 1
    cj, ci = np.meshgrid(np.arange(y1 - y0), np.arange(x1 - x0), indexing="ij")
    a = (cj * r + ci).ravel()
    # getTriangleSplit is 0 where bit 15 is set: those cells take the first pair.
    first = bits[y0:y1, x0:x1].ravel() == 1
    tri_a = np.stack([a, a + r, a + 1, a + r, a + r + 1, a + 1], axis=-1)
    tri_b = np.stack([a + r, a + r + 1, a, a, a + r + 1, a + 1], axis=-1)
    idx = np.where(first[:, None], tri_a, tri_b).ravel()
    return verts, idx


def main():
    lines = open(sys.argv[1]).read().split("\n")
    w = int(lines[0].split()[1])
    heights = np.array([[int(t) for t in lines[1 + j].split()] for j in range(w)], dtype=np.int64)
    bits = np.array([[int(t) for t in lines[1 + w + j].split()] for j in range(w)], dtype=np.int64)
    out = []
    for line in lines[1 + 2 * w:]:
        t = line.split()
        if not t:
            continue
        got = patch(heights, bits, *[float(v) for v in t[1:5]])
        if got is None:
            out.append("none")
            continue
        verts, idx = got
        out.append("draw %d %d" % (len(verts), len(idx)))
        out.extend(" ".join("%.9g" % float(c) for c in v) for v in verts)
        out.append(" ".join(str(int(i)) for i in idx))
    print("\n".join(out))


if __name__ == "__main__":
    main()
