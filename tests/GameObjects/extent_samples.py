#!/usr/bin/env python3
"""Independent reference for the filing queries: samples the true extent of a shape with
numpy and says whether it lies inside an x-y rectangle shrunk by a margin, and whether it
meets the rectangle grown by the margin. Rows:
  sphere cx cy cz r minX minY maxX maxY margin
  ray sx sy sz dx dy dz length minX minY maxX maxY margin
  cylinder bx by bz ax ay az radius height minX minY maxX maxY margin
Prints "inside overlap" (0 or 1 each) per row."""
import sys

import numpy as np

RNG = np.random.default_rng(1)


def sphere_points(c, r):
    # The six extremes, a Fibonacci covering of the surface and points inside.
    n = 4000
    k = np.arange(n) + 0.5
    phi = np.arccos(1 - 2 * k / n)
    theta = np.pi * (1 + 5 ** 0.5) * k
    surface = np.stack([np.cos(theta) * np.sin(phi), np.sin(theta) * np.sin(phi), np.cos(phi)], axis=1)
    extremes = np.vstack([np.eye(3), -np.eye(3)])
    inner = RNG.normal(size=(4000, 3))
    inner *= (RNG.random(4000) ** (1 / 3) / np.linalg.norm(inner, axis=1))[:, None]
    return c + r * np.vstack([extremes, surface, inner])


def ray_points(s, d, length):
    return s + np.linspace(0.0, length, 4001)[:, None] * d


def cylinder_points(b, a, r, h):
    # The two rims (where the x-y extremes lie), the axis and points inside.
    helper = np.array([0.0, 0.0, 1.0]) if abs(a[2]) < 0.9 else np.array([1.0, 0.0, 0.0])
    u = np.cross(a, helper)
    u /= np.linalg.norm(u)
    w = np.cross(a, u)
    t = np.linspace(0.0, 2 * np.pi, 4000, endpoint=False)
    rim = r * (np.cos(t)[:, None] * u + np.sin(t)[:, None] * w)
    along = np.linspace(0.0, h, 200)[:, None] * a
    inner = RNG.random((2000, 3))
    inside = (inner[:, 0:1] * h) * a + (np.sqrt(inner[:, 1:2]) * r) * (
        np.cos(2 * np.pi * inner[:, 2:3]) * u + np.sin(2 * np.pi * inner[:, 2:3]) * w)
    return b + np.vstack([rim, rim + h * a, along, inside])


def classify(points, lo_x, lo_y, hi_x, hi_y, shrink, grow):
    x, y = points[:, 0], points[:, 1]
    inside = np.all((x >= lo_x + shrink) & (x <= hi_x - shrink) & (y >= lo_y + shrink) & (y <= hi_y - shrink))
    meets = np.any((x >= lo_x - grow) & (x <= hi_x + grow) & (y >= lo_y - grow) & (y <= hi_y + grow))
    return int(inside), int(meets)


def main():
    for line in open(sys.argv[1]):
        f = line.split()
        if not f:
            continue
        v = np.array([float(x) for x in f[1:]], dtype=np.float64)
        if f[0] == "sphere":
            pts = sphere_points(v[0:3], v[3])
            rect, margin = v[4:8], v[8]
            print(*classify(pts, *rect, margin, margin))
        elif f[0] == "cylinder":
            pts = cylinder_points(v[0:3], v[3:6], v[6], v[7])
            rect, margin = v[8:12], v[12]
            print(*classify(pts, *rect, margin, margin))
        else:
            pts = ray_points(v[0:3], v[3:6], v[6])
            rect = v[7:11]
            print(*classify(pts, *rect, 0.0, 0.0))  # a ray's margin plays no part


if __name__ == "__main__":
    main()
