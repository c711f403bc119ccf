"""Reference strip of a trail, worked out apart from the program with numpy.

Input (stdin): a line "L n t", then one line per logic step fed to the trail, oldest
first, with the n followed points' x y z. Output: one line per strip vertex,
"x y z colour u v".

The trail keeps L + 2 past arrays of its points, newest first, each holding the points as
the trail was given them (the first step's line) at the start; each step moves every array one place back and puts the fed points in front. Between
neighbouring points i and i + 1 a strip runs through the steps j = 0..L: the point at
step j is the older array plus t times the way to the newer one; u is the point's place
along the polyline (i / (n - 1)), v is j / L. Two repeated vertices join one strip to the
next: the last and the first vertex of point i + 1, with u = v = 0. Every colour is
0x00FFFFFF.
"""
import sys

import numpy as np


def main():
    lines = sys.stdin.read().split("\n")
    L, n, t = lines[0].split()
    L, n, t = int(L), int(n), float(t)
    steps = [np.array(line.split(), dtype=np.float64).reshape(n, 3) for line in lines[1:] if line.strip()]
    history = np.repeat(steps[0][None], L + 2, axis=0)
    for points in steps:
        history = np.concatenate([points[None], history[:-1]])

    def at(j, k):
        return history[j + 1, k] + (history[j, k] - history[j + 1, k]) * t

    out = []
    for i in range(n - 1):
        for j in range(L + 1):
            out.append((*at(j, i), 0x00FFFFFF, i / (n - 1), j / L))
            out.append((*at(j, i + 1), 0x00FFFFFF, (i + 1) / (n - 1), j / L))
        if i < n - 2:
            out.append((*at(L, i + 1), 0x00FFFFFF, 0.0, 0.0))
            out.append((*at(0, i + 1), 0x00FFFFFF, 0.0, 0.0))
    for v in out:
        print("%.9g %.9g %.9g %d %.9g %.9g" % v)


main()
