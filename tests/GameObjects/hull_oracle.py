#!/usr/bin/env python3
"""Independent reference for convex solids given as planes: qhull's qhalf intersects the
half-spaces n.x + d <= 0 (the origin lies inside) into the solid's vertices (through
scipy's binding of the same library where that gives qhalf's answer, the program itself
where it does not), and scipy's ConvexHull over those vertices gives its outward triangles and the area of the face on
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
from scipy.spatial import ConvexHull, HalfspaceIntersection, QhullError


def qhalf_corners(qhalf, planes):
    """The corners qhalf prints for the planes (none when it refuses them)."""
    text = "3 1\n0 0 0\n4\n%d\n" % len(planes)
    text += "".join("%.17g %.17g %.17g %.17g\n" % tuple(p) for p in planes)
    run = subprocess.run([qhalf, "Fp"], input=text, capture_output=True, text=True)
    # Too few planes to bound anything is an error to qhalf.
    if run.returncode != 0:
        return np.zeros((0, 3))
    out = run.stdout.split("\n")
    count = int(out[1])
    return np.array([[float(v) for v in line.split()] for line in out[2:2 + count]])


def library_corners(planes):
    """The same corners from scipy's binding of the qhull library that qhalf runs, without
    starting a program per set. qhalf's point on each facet of the dual hull is the facet's
    normal over minus its offset (plus the inside point, here the origin), printed with 16
    significant digits; a facet with a positive offset is a corner at infinity, which qhalf
    marks with -10.101 in every coordinate. None when the library refuses the set or an
    offset is too near 0 to say which side it falls on: qhalf itself settles those."""
    try:
        # A corner at infinity divides by an offset of 0: settled below, not worth a warning.
        with np.errstate(divide="ignore", invalid="ignore"):
            dual = HalfspaceIntersection(planes, np.zeros(3))
    except QhullError:
        return None
    offsets = dual.dual_equations[:, 3]
    if np.any(offsets > 1e-12):
        return np.full((1, 3), -10.101)
    if not np.all(offsets < -1e-12):
        return None
    return np.array([[float("%.16g" % v) for v in corner] for corner in dual.intersections])


def distinct(points):
    """Where more than three planes meet, qhalf lists the corner once per meeting: the first
    of the points within 1e-9 (relative) of each other stays."""
    gaps = np.sqrt(((points[:, None, :] - points[None, :, :]) ** 2).sum(axis=2))
    limits = 1e-9 * (1 + np.sqrt((points ** 2).sum(axis=1)))
    kept = []
    for i, p in enumerate(points):
        near = gaps[i, kept]
        if np.any(np.abs(near - limits[i]) <= 1e-6 * limits[i]):
            # Too close to the limit for the sums above: decide with the norm itself.
            same = any(np.linalg.norm(p - points[k]) <= 1e-9 * (1 + np.linalg.norm(p)) for k in kept)
        else:
            same = bool(np.any(near <= limits[i]))
        if not same:
            kept.append(i)
    return points[kept]


def facet_planes(planes, equations):
    """For each hull facet, the input plane with the same outward normal and offset: the
    plane that best matches the facet's normal less their offsets' difference."""
    scores = equations[:, :3] @ planes[:, :3].T - np.abs(planes[None, :, 3] - equations[:, None, 3])
    best = []
    for equation, row in zip(equations, scores):
        second, top = np.sort(row)[-2:]
        if top - second > 1e-9:
            best.append(int(np.argmax(row)))
        else:
            # A near tie (a plane that only touches the solid there): the first best plane,
            # scored one by one so that rounding picks the same one every time.
            best.append(max(range(len(planes)),
                            key=lambda i: np.dot(planes[i][:3], equation[:3]) - abs(planes[i][3] - equation[3])))
    return best


def describe(qhalf, planes):
    corners = library_corners(planes)
    if corners is None:
        corners = qhalf_corners(qhalf, planes)
    vertices = distinct(corners) if len(corners) else corners
    # qhalf writes a point at infinity as -10.101 in every coordinate.
    if len(vertices) == 0 or np.any(np.all(np.abs(vertices + 10.101) < 1e-9, axis=1)):
        return ["U"]
    hull = ConvexHull(vertices)
    # Each facet's cross product (twice its area, along its normal), all facets at once.
    corners_of = vertices[hull.simplices]
    crosses = np.cross(corners_of[:, 1] - corners_of[:, 0], corners_of[:, 2] - corners_of[:, 0])
    triangles = []
    areas = np.zeros(len(planes))
    best_planes = facet_planes(planes, hull.equations)
    for simplex, equation, cross, best in zip(hull.simplices, hull.equations, crosses, best_planes):
        if np.dot(cross, equation[:3]) < 0:
            simplex = simplex[[0, 2, 1]]
        triangles.append(simplex)
        areas[best] += 0.5 * np.linalg.norm(cross)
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
