#!/usr/bin/env python3
"""Independent reference for convex solids given as planes: qhull's qhalf intersects the
half-spaces n.x + d <= 0 (the origin lies inside) into the solid's vertices, and scipy's
ConvexHull over those vertices gives its outward triangles and the area of the face on
each plane. Input (argument 1, qhalf's path as argument 2): sets of planes, each
  S count
  nx ny nz d      (count lines)
Output per set:
  V count, then one "x y z" line per vertex
  T count, then one "i j k" line per triangle, wound counter-clockwise seen from outside
  A count, then one line per input plane: the area of the solid's face on it (0 when the
  plane only touches the solid or misses it)
  or "U" alone for an unbounded set."""
import subprocess
import sys

import numpy as np
from scipy.spatial import ConvexHull


def qhalf_vertices(qhalf, planes):
    text = "3 1\n0 0 0\n4\n%d\n" % len(planes)
    text += "".join("%.17g %.17g %.17g %.17g\n" % tuple(p) for p in planes)
    run = subprocess.run([qhalf, "Fp"], input=text, capture_output=True, text=True)
    # Too few planes to bound anything is an error to qhalf.
    if run.returncode != 0:
        return np.zeros((0, 3))
    out = run.stdout.split("\n")
    count = int(out[1])
    points = np.array([[float(v) for v in line.split()] for line in out[2:2 + count]])
    # Where more than three planes meet, qhalf lists the corner once per meeting.
    unique = []
    for p in points:
        if not any(np.linalg.norm(p - q) <= 1e-9 * (1 + np.linalg.norm(p)) for q in unique):
            unique.append(p)
    return np.array(unique)


def describe(qhalf, planes):
    vertices = qhalf_vertices(qhalf, planes)
    # qhalf writes a point at infinity as -10.101 in every coordinate.
    if len(vertices) == 0 or np.any(np.all(np.abs(vertices + 10.101) < 1e-9, axis=1)):
        return ["U"]
    hull = ConvexHull(vertices)
    triangles = []
    areas = np.zeros(len(planes))
    for simplex, equation in zip(hull.simplices, hull.equations):
        a, b, c = vertices[simplex]
        cross = np.cross(b - a, c - a)
        if np.dot(cross, equation[:3]) < 0:
            simplex = simplex[[0, 2, 1]]
        triangles.append(simplex)
        area = 0.5 * np.linalg.norm(cross)
        # The facet's plane is the input plane with the same outward normal and offset.
        best = max(range(len(planes)),
                   key=lambda i: np.dot(planes[i][:3], equation[:3]) - abs(planes[i][3] - equation[3]))
        areas[best] += area
    lines = ["V %d" % len(vertices)]
    lines += ["%.17g %.17g %.17g" % tuple(v) for v in vertices]
    lines += ["T %d" % len(triangles)] + ["%d %d %d" % tuple(t) for t in triangles]
    lines += ["A %d" % len(planes)] + ["%.17g" % a for a in areas]
    return lines


def main():
    tokens = open(sys.argv[1]).read().split()
    qhalf = sys.argv[2] if len(sys.argv) > 2 else "qhalf"
    at = 0
    out = []
    while at < len(tokens):
        assert tokens[at] == "S"
        count = int(tokens[at + 1])
        at += 2
        planes = np.array([[float(v) for v in tokens[at + 4 * i:at + 4 * i + 4]] for i in range(count)])
        at += 4 * count
        out += describe(qhalf, planes)
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
