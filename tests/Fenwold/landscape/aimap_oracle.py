#!/usr/bin/env python3
"""Checks an AI height-map cache against the landscape it was built from, with numpy.

  aimap_oracle.py HEIGHTMAP VERTICES T SUNX SUNY SUNZ

HEIGHTMAP is the cache: u32 W twice, then W x W cells (u16 height word, u16 shadow depth),
row by row, then the sun's direction the shadows were cast with (three f32). VERTICES holds "x y z" per landscape vertex after validation; the mesh splits
every tile along its low-to-high corner diagonal. Checked: each cell's height is the ground
at its corner truncated to whole units; each cell's diagonal is the one whose surface lies
nearer the true ground at the cell centre (unless it sinks more than 9 units below it while
the other does not); the last two rows and columns keep the first diagonal; the shadow
depths are the highest sun ray over each cell less its ground, rays cast in single
precision one cell per step from every cell.
"""
import struct
import sys

import numpy as np

f32 = np.float32


def main():
    path, verts_path, T = sys.argv[1], sys.argv[2], int(sys.argv[3])
    sun = [f32(float(v)) for v in sys.argv[4:7]]
    data = open(path, "rb").read()
    W, W2 = struct.unpack_from("<II", data, 0)
    assert W == W2, "widths differ: %d %d" % (W, W2)
    assert len(data) == 8 + 4 * W * W + 12, "size %d for width %d" % (len(data), W)
    made_under = [f32(v) for v in struct.unpack_from("<3f", data, 8 + 4 * W * W)]
    assert made_under == sun, "the cache names the sun %s, the shadows want %s" % (made_under, sun)
    cells = np.array(struct.unpack_from("<%dH" % (2 * W * W), data, 8), dtype=np.uint32).reshape(W, W, 2)
    word, shadow = cells[:, :, 0], cells[:, :, 1]
    H = (word & 0x7FFF).astype(np.int64)
    split = (word & 0x8000) != 0

    z = np.full((W + 1, W + 1), np.nan)
    for line in open(verts_path):
        x, y, zz = line.split()
        i, j = int(x) // T, int(y) // T
        if i <= W and j <= W:
            z[j, i] = float(zz)
    bad = []
    # Heights: truncated ground at each corner (a height a hair from a whole unit may land either side).
    for r in range(W):
        for c in range(W):
            want = int(np.clip(np.trunc(z[r, c]), 0, 32767))
            near_whole = abs(z[r, c] - round(z[r, c])) < 1e-3
            if H[r, c] != want and not (near_whole and abs(H[r, c] - want) <= 1):
                bad.append("height %d,%d: %d want %d (z %.6f)" % (c, r, H[r, c], want, z[r, c]))
    # Diagonals.
    chose_b = 0
    for r in range(W - 2):
        for c in range(W - 2):
            h = (z[r, c] + z[r + 1, c + 1]) / 2.0
            eA = h - (H[r, c] + H[r + 1, c + 1]) / 2.0
            eB = h - (H[r, c + 1] + H[r + 1, c]) / 2.0
            if abs(abs(eA) - abs(eB)) < 1e-3 or min(abs(eA - 9), abs(eB - 9), abs(eA), abs(eB)) < 1e-3:
                continue
            if abs(eA) <= abs(eB):
                want_b = eA >= 9.0 and eB <= 0.0
            else:
                want_b = not (eB > 9.0 and eA < 0.0)
            chose_b += want_b
            if split[r, c] != want_b:
                bad.append("diagonal %d,%d: %s want %s (eA %.4f eB %.4f)" % (c, r, split[r, c], want_b, eA, eB))
    if split[W - 2:, :].any() or split[:, W - 2:].any():
        bad.append("a cell of the last two rows or columns has the second diagonal")
    # Shadows.
    dx, dy, dz = sun
    depth = H.astype(np.int64).copy()
    longest = abs(dy) if dy * dy >= dx * dx else abs(dx)
    if longest > 0:
        sx, sy, sz = f32(dx / longest), f32(dy / longest), f32(f32(dz / longest) * f32(T))
        Wf = f32(W)
        for y in range(W):
            for x in range(W):
                px, py, pz = f32(x), f32(y), f32(H[y, x])
                while px > 0 and px < Wf and py > 0 and py < Wf:
                    cx, cy = int(px), int(py)
                    if depth[cy, cx] < pz:
                        depth[cy, cx] = int(pz)
                    px, py, pz = f32(px + sx), f32(py + sy), f32(pz + sz)
                    if not (0 <= pz <= 65535):
                        break
    depth -= H
    wrong = np.argwhere(depth != shadow)
    for (y, x) in wrong[:10]:
        bad.append("shadow %d,%d: %d want %d" % (x, y, shadow[y, x], depth[y, x]))
    if bad:
        print("\n".join(bad[:40]))
        print("%d faults" % len(bad))
        return 1
    print("W %d ok, %d second diagonals, %d shadowed cells" % (W, chose_b, int((depth > 0).sum())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
