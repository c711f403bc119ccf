#!/usr/bin/env python3
"""Independent answers about a tiled water surface, from the words of its description.

    water_oracle.py rays FILE   one line per ray: 1 when it reaches the surface over water, else 0
    water_oracle.py mesh FILE   "vertices N area A": distinct corners of the wet tiles (numpy)
                                and the area of their union (shapely)

FILE holds "grid x0 y0 z W H X Y", then "wet ix iy" lines (tile ix along x, iy along y from
the minimum corner) or "row TEXT" lines (row 0 at the largest y, character k the k-th tile
from the smallest x, "1" wet), and for rays "ray ox oy oz dx dy dz".
"""
import sys

import numpy as np
from shapely.geometry import Point, box
from shapely.ops import unary_union


def read(path):
    grid, wet, rays = None, [], []
    rows = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "grid":
                x0, y0, z, w, h = map(float, parts[1:6])
                nx, ny = int(parts[6]), int(parts[7])
                grid = (x0, y0, z, w, h, nx, ny)
            elif parts[0] == "wet":
                wet.append((int(parts[1]), int(parts[2])))
            elif parts[0] == "row":
                rows.append(parts[1] if len(parts) > 1 else "")
            elif parts[0] == "ray":
                rays.append(tuple(map(float, parts[1:7])))
    if rows:
        ny = grid[6]
        for r, text in enumerate(rows):
            for k, c in enumerate(text[: grid[5]]):
                if c == "1":
                    wet.append((k, ny - 1 - r))
    return grid, wet, rays


def squares(grid, wet):
    x0, y0, _, w, h, _, _ = grid
    return [box(x0 + ix * w, y0 + iy * h, x0 + (ix + 1) * w, y0 + (iy + 1) * h) for ix, iy in wet]


def main():
    mode, path = sys.argv[1], sys.argv[2]
    grid, wet, rays = read(path)
    if mode == "rays":
        water = unary_union(squares(grid, wet))
        z = grid[2]
        for ox, oy, oz, dx, dy, dz in rays:
            if dz == 0.0:
                print(0)
                continue
            t = (z - oz) / dz
            if t < 0:
                print(0)
                continue
            print(1 if water.contains(Point(ox + t * dx, oy + t * dy)) else 0)
    elif mode == "mesh":
        x0, y0, _, w, h, _, _ = grid
        corners = np.array([(ix + a, iy + b) for ix, iy in wet for a in (0, 1) for b in (0, 1)], dtype=np.int64)
        count = len(np.unique(corners, axis=0)) if len(corners) else 0
        area = unary_union(squares(grid, wet)).area if wet else 0.0
        print(f"vertices {count} area {area:.6f}")
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
