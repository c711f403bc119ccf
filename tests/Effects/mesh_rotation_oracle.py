"""Independent reference for the mesh particles' instance rotations, from scipy.

Each input line is a case:
  euler a0 a1 a2 b0 b1 b2 t k0 k1 k2 o00 .. o22
      K x S x O for row vectors, S from each angle interpolated the shorter way from a to b
      at t, each triple (z, y, x) turning as RotX(x) RotY(y) RotZ(z) with the row-vector
      rotations (+y toward +z about X, +x toward +z about Y, +x toward -y about Z).
  slerp x0 y0 z0 w0 x1 y1 z1 w1 t
      the rotation part way from the first quaternion to the second, shorter arc, as scipy's
      column-vector matrix.
Prints the 9 elements of each result, row by row.
"""
import sys

import numpy as np
from scipy.spatial.transform import Rotation, Slerp


def wrap(a):
    if a < -np.pi:
        return a + 2 * np.pi
    if a > np.pi:
        return a - 2 * np.pi
    return a


def row_matrix(z, y, x):
    # Column-vector Rz(-z) Ry(-y) Rx(x) is the transpose of the row-vector product.
    return Rotation.from_euler("ZYX", [-z, -y, x]).as_matrix().T


for line in sys.stdin:
    parts = line.split()
    if not parts:
        continue
    v = [float(p) for p in parts[1:]]
    if parts[0] == "euler":
        a, b, t, k, o = v[0:3], v[3:6], v[6], v[7:10], np.array(v[10:19]).reshape(3, 3)
        s = [wrap(a[n] + wrap(b[n] - a[n]) * t) for n in range(3)]
        m = row_matrix(*k) @ row_matrix(*s) @ o
    else:
        q0, q1, t = v[0:4], v[4:8], v[8]
        if np.dot(q0, q1) < 0:
            q1 = [-c for c in q1]
        m = Slerp([0, 1], Rotation.from_quat([q0, q1]))([t]).as_matrix()[0]
    print(" ".join(repr(float(x)) for x in m.reshape(9)))
