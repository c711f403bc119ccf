#!/usr/bin/env python3
"""Reference for a simple collision hierarchy's animation-node frames, composed with scipy's
rotations. Row-vector convention: v x R is R's transpose applied to v, and the matrix
product A x B (A first) is the rotation B after A.

Input rows: "owner R(9) T(3)", then one "node P R(9) t(3) s(3)" per element in pre-order,
P the index of its parent row (-1 for the root), with the transform the element is placed
by (its animation node's, or its own local one). Output, one line per node row: the world
rotation (9 values, row-major) and the world position (3): R' = R x Rparent,
t' = (t * sparent) x Rparent + Tparent, s' = s * sparent.
"""
import sys

import numpy as np
from scipy.spatial.transform import Rotation


def as_rotation(m9):
    return Rotation.from_matrix(np.array(m9, dtype=np.float64).reshape(3, 3).T)


def main():
    owner = None
    frames = []
    for line in open(sys.argv[1]):
        f = line.split()
        if not f:
            continue
        v = [float(x) for x in f[1:]]
        if f[0] == "owner":
            owner = (as_rotation(v[0:9]), np.array(v[9:12]), np.ones(3))
            continue
        parent = int(v[0])
        rot, t, s = as_rotation(v[1:10]), np.array(v[10:13]), np.array(v[13:16])
        pr, pt, ps = owner if parent < 0 else frames[parent]
        world = pr * rot  # rot first, then the parent's
        position = pr.apply(t * ps) + pt
        frames.append((world, position, s * ps))
        m = world.as_matrix().T.reshape(-1)
        print(" ".join("%.9g" % x for x in list(m) + list(position)))


if __name__ == "__main__":
    main()
