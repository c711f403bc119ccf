"""Independent reference for the sprite triangle list.

Input: the first line holds the 16 elements of the camera matrix (row-major; its columns
are the camera's forward, left and up axes); every further line one sprite:
x y z size angle colour uL vT uR vB. Output: six vertices per sprite, one per line, as
x y z colour u v: corners P0 P1 P2 P3 P2 P1 of a square of edge `size` turned by `angle`
about the view direction, with the texture's top-left at the camera's upper left at angle 0.
"""
import sys

import numpy as np

lines = sys.stdin.read().split("\n")
camera = np.array(lines[0].split(), dtype=np.float64).reshape(4, 4)
left = camera[:3, 1]
up = camera[:3, 2]
for line in lines[1:]:
    if not line.strip():
        continue
    v = line.split()
    w = np.array(v[0:3], dtype=np.float64)
    size, angle = float(v[3]), float(v[4])
    colour = int(v[5])
    ul, vt, ur, vb = (float(x) for x in v[6:10])
    u_axis = -np.sin(angle) * left + np.cos(angle) * up
    v_axis = np.cos(angle) * left + np.sin(angle) * up
    h = size * 0.5
    p = [w - h * v_axis - h * u_axis, w + h * v_axis - h * u_axis, w - h * v_axis + h * u_axis, w + h * v_axis + h * u_axis]
    for corner, (tu, tv) in zip([0, 1, 2, 3, 2, 1], [(ur, vb), (ul, vb), (ur, vt), (ul, vt), (ur, vt), (ul, vb)]):
        x = p[corner]
        print(f"{x[0]!r} {x[1]!r} {x[2]!r} {colour} {tu!r} {tv!r}")
