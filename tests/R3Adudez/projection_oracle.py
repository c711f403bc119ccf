#!/usr/bin/env python3
"""Independent reference for the scene's projections.

Reads lines "near far width height aspect" (width of a 4:3 picture) and prints, per line,
the 16 entries of the perspective matrix, the 16 of the orthographic matrix (row-major,
row vectors) and the level-of-detail scale.
"""
import sys

import numpy as np

for line in sys.stdin:
    if not line.strip():
        continue
    n, f, w43, h, aspect = (np.float64(v) for v in line.split())
    w = aspect * w43 * 0.75
    persp = np.zeros((4, 4))
    persp[0, 0] = 2 * n / w
    persp[1, 1] = 2 * n / h
    persp[2, 2] = f / (f - n)
    persp[2, 3] = 1.0
    persp[3, 2] = -n * f / (f - n)
    ortho = np.zeros((4, 4))
    ortho[0, 0] = 2 / w
    ortho[1, 1] = 2 / h
    ortho[2, 2] = 1 / (f - n)
    ortho[3, 2] = -n / (f - n)
    ortho[3, 3] = 1.0
    lod = 2.0**28 * n / h
    print(" ".join(repr(float(v)) for v in np.concatenate([persp.ravel(), ortho.ravel(), [lod]])))
