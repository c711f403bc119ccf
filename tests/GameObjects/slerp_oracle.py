#!/usr/bin/env python3
"""Rotation matrix of the spherical interpolation between two rotations, from scipy's Slerp:
an independent reference for the falling trees.

    slerp_oracle.py x0 y0 z0 w0 x1 y1 z1 w1 t     prints the 3x3 matrix, row by row

Quaternions are (x, y, z, w); the matrix is scipy's as_matrix of the interpolated rotation.
"""
import sys

from scipy.spatial.transform import Rotation, Slerp

v = [float(a) for a in sys.argv[1:10]]
rotations = Rotation.from_quat([v[0:4], v[4:8]])
m = Slerp([0.0, 1.0], rotations)([v[8]]).as_matrix()[0]
print(" ".join("%.9g" % m[r][c] for r in range(3) for c in range(3)))
