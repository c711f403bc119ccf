#!/usr/bin/env python3
"""The tilt of a clump object onto a ground normal, from the axis-angle rotation alone.

    tilt_oracle.py NX NY NZ   prints the 3x3 matrix (row-vector convention), row by row

The rotation turns the up axis (0, 0, 1) onto the unit normal N about the axis up x N;
built with scipy's Rotation.from_rotvec when scipy is there, else with Rodrigues' formula in
numpy. Row vectors: the printed matrix is the transpose of the column-vector matrix.
"""
import sys

import numpy as np

n = np.array([float(v) for v in sys.argv[1:4]])
n = n / np.linalg.norm(n)
axis = np.cross([0.0, 0.0, 1.0], n)
angle = np.arccos(np.clip(n[2], -1.0, 1.0))
if np.linalg.norm(axis) < 1e-6:
    m = np.eye(3)
else:
    rotvec = axis / np.linalg.norm(axis) * angle
    try:
        from scipy.spatial.transform import Rotation
        m = Rotation.from_rotvec(rotvec).as_matrix()
    except ImportError:
        k = np.array([[0, -rotvec[2], rotvec[1]], [rotvec[2], 0, -rotvec[0]], [-rotvec[1], rotvec[0], 0]]) / angle
        m = np.eye(3) + np.sin(angle) * k + (1 - np.cos(angle)) * (k @ k)
print(" ".join("%.9g" % v for v in m.T.flatten()))
