"""What a body's default senses must make of a scene, with scipy's cKDTree.

Usage: senses_reference.py PASSES
PASSES holds blocks "pass SIGHT HEAR MINSEP MAXSEP BX BY BZ BR FX FY FZ N" followed by N lines
"HANDLE X Y Z R CATEGORY DX DY DZ" (whole-number positions and radii). Per pass one line:
counts of the four tables (enemy friend own neutral), their sorted handles, the reference
(nearest) handle of each table or 0, the closest handle over all by gap, the separation
class, the own-kind separation, seen, heard, and the own kind's mean position and direction.

Rules, from the description of the senses: everything within the sight range of the body's
centre is sensed; a table's reference is its nearest entry (the earliest on a tie); the gap
is (whole part of the distance minus both radii) squared, 0 when they overlap; the closest
of all is the smallest gap, ties going own kind, enemy, friend, neutral; the separation is
CLOSE (2) when that gap is below the minimum separation squared; the own-kind separation is
1 when the body is within the maximum separation of the own kind's mean, 2 when the nearest
own kind's gap is below the minimum squared; an enemy is seen within sight range when the
facing's dot product with its direction is above cos 90 degrees, heard within hearing range.
"""
import sys

import numpy as np
from scipy.spatial import cKDTree

VIEW_COS = float(np.cos(np.float32(1.5707963705062866)))
ORDER = [2, 0, 1, 3]  # tie order of the closest: own kind, enemy, friend, neutral


def gap_sq(d2, r1, r2):
    gap = np.floor(np.sqrt(np.float32(d2))) - np.float32(r1) - np.float32(r2)
    return 0 if gap <= 0 else int(np.float32(gap) * np.float32(gap))


def run(header, rows):
    sight, hear, minsep, maxsep = (int(v) for v in header[:4])
    bx, by, bz, br, fx, fy, fz = (float(v) for v in header[4:11])
    body = np.array([bx, by, bz])
    pts = np.array([[r[1], r[2], r[3]] for r in rows]) if rows else np.zeros((0, 3))
    tree = cKDTree(pts)
    inside = sorted(tree.query_ball_point(body, sight)) if rows else []
    tables = {0: [], 1: [], 2: [], 3: []}
    for i in inside:
        handle, x, y, z, r, cat, dx, dy, dz = rows[i]
        d = pts[i] - body
        d2 = int(np.float32(d @ d))
        n = np.linalg.norm(d)
        tables[int(cat)].append((d2, gap_sq(d2, br, r), handle, d / n if n else d, pts[i], np.array([dx, dy, dz])))
    refs = {}
    for c, t in tables.items():
        ref = None
        for e in t:
            if ref is None or e[0] < ref[0]:
                ref = e
        refs[c] = ref
    best, closest = 0x7FFFFFFF, 0
    for c in ORDER:
        if refs[c] is not None and refs[c][1] < best:
            best, closest = refs[c][1], refs[c][2]
    separation = 2 if best < minsep * minsep else 0
    own = tables[2]
    pos = sum((e[4] for e in own), np.zeros(3)) / len(own) if own else np.zeros(3)
    dsum = sum((e[5] for e in own), np.zeros(3))
    direction = dsum / np.linalg.norm(dsum) if np.abs(dsum).sum() > 1e-6 else dsum
    own_sep = 0
    if own:
        own_sep = 1 if float(np.sum((body - pos) ** 2)) <= maxsep * maxsep else 0
        if refs[2][1] < minsep * minsep:
            own_sep = 2
    seen = heard = 0
    if tables[0]:
        e = refs[0]
        facing = np.array([fx, fy, fz])
        seen = int(e[1] < sight * sight and float(facing @ e[3]) > VIEW_COS)
        heard = int(e[1] < hear * hear)
    parts = [str(len(tables[c])) for c in range(4)]
    parts += [",".join(str(h) for h in sorted(e[2] for e in tables[c])) or "-" for c in range(4)]
    parts += [str(refs[c][2] if refs[c] else 0) for c in range(4)]
    parts += [str(closest), str(separation), str(own_sep), str(seen), str(heard)]
    parts += ["%.3f" % v for v in pos] + ["%.5f" % v for v in direction]
    print(" ".join(parts))


def main():
    lines = open(sys.argv[1]).read().split("\n")
    i = 0
    while i < len(lines):
        words = lines[i].split()
        i += 1
        if not words or words[0] != "pass":
            continue
        n = int(words[12])
        rows = [[float(v) for v in lines[i + k].split()] for k in range(n)]
        for r in rows:
            r[0] = int(r[0])
        i += n
        run(words[1:12], rows)


main()
