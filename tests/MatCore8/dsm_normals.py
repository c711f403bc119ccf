#!/usr/bin/env python3
"""Smooth vertex normals of a triangle list, computed independently with numpy.

Input (little-endian): u32 vertices, u32 indices, vertices x 3 float32 positions,
indices x u16. Output: vertices x 3 float32 normals. Each face normal is
(p0 - p1) x (p2 - p1) made unit length, added to its three vertices; each vertex sum is
then made unit length. Triangles naming a vertex past the end are left out; zero
vectors stay zero.
"""
import sys

import numpy as np


def unit(v):
    length = np.linalg.norm(v, axis=-1, keepdims=True)
    return np.divide(v, length, out=np.zeros_like(v), where=length > 0)


def main():
    data = open(sys.argv[1], "rb").read()
    nv, ni = np.frombuffer(data, dtype="<u4", count=2)
    positions = np.frombuffer(data, dtype="<f4", count=3 * nv, offset=8).reshape(nv, 3).astype(np.float64)
    indices = np.frombuffer(data, dtype="<u2", count=ni, offset=8 + 12 * nv).astype(np.int64)
    triangles = indices[: (ni // 3) * 3].reshape(-1, 3)
    triangles = triangles[(triangles < nv).all(axis=1)]
    p0, p1, p2 = (positions[triangles[:, k]] for k in range(3))
    faces = unit(np.cross(p0 - p1, p2 - p1))
    normals = np.zeros((nv, 3))
    for k in range(3):
        np.add.at(normals, triangles[:, k], faces)
    open(sys.argv[2], "wb").write(unit(normals).astype("<f4").tobytes())


if __name__ == "__main__":
    main()
