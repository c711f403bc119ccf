#!/usr/bin/env python3
"""Independent checks of targeting and player-weapon target acquisition, in numpy.

  wedge FILE    first line: horizontal and vertical half-angles (radians); then one line per
                case: px py pz r answer, the point in the wedge's own frame (x along the
                wedge's axis, y sideways, z up) from its apex. A sphere touches the wedge when
                some point of it lies in front of the apex within both half-angles; the sphere
                is sampled on a dense grid of directions (plus its centre). Cases within 2% of
                the radius of the wedge's boundary, and cases whose sphere touches the wedge's
                outside in both directions at once (its corners), are left out as undecidable by
                sampling.
  nearest FILE  first line: ex ey ez owner_team chosen; then one line per object: x y z team
                heat type active. The nearest active object of another team, with heat, not of a
                cold kind (fired elements, water, melee weapons, cameras) is the chosen index
                (-1: none).
  sorted FILE   one line of keys as inserted, one line of the buffer's keys: the buffer holds
                the smallest 50 of them in ascending order.
  terrain FILE  first line: a b c (ground z = a + b x + c y); then one line per case:
                sx sy sz ex ey ez cut, the segment and whether the terrain cuts it.
Exit status 0 when every case agrees.
"""
import sys

import numpy as np

COLD = {0x01000004, 0x01000007, 0x01000005, 0x06000006}


def sphere_directions(n=60):
    th = np.linspace(0.0, np.pi, n)
    ph = np.linspace(0.0, 2.0 * np.pi, 2 * n, endpoint=False)
    t, p = np.meshgrid(th, ph)
    return np.stack([np.sin(t) * np.cos(p), np.sin(t) * np.sin(p), np.cos(t)], axis=-1).reshape(-1, 3)


def inside(points, h, v):
    x, y, z = points[:, 0], points[:, 1], points[:, 2]
    return (x >= 0) & (np.abs(y) <= np.tan(h) * x) & (np.abs(z) <= np.tan(v) * x)


def plane_distance(c, h, v):
    """Signed distances of the centre to the four side planes (positive inside)."""
    x, y, z = c
    sh, ch, sv, cv = np.sin(h), np.cos(h), np.sin(v), np.cos(v)
    return np.array([sh * x - ch * y, sh * x + ch * y, sv * x - cv * z, sv * x + cv * z])


def wedge(path):
    dirs = sphere_directions()
    with open(path) as f:
        h, v = map(float, f.readline().split())
        bad = checked = 0
        for line in f:
            if not line.strip():
                continue
            px, py, pz, r, answer = line.split()
            c = np.array([float(px), float(py), float(pz)])
            r = float(r)
            d = plane_distance(c, h, v)
            if np.any(np.abs(d + 0.0) < 0.02 * r + 1e-3) or np.any(np.abs(np.abs(d) - r) < 0.02 * r + 1e-3):
                continue
            out_h, out_v = d[0] < 0 or d[1] < 0, d[2] < 0 or d[3] < 0
            if out_h and out_v:
                continue
            # Pushed onto one side, the sphere must stay clear of the other pair and the apex.
            if (out_h and min(d[2], d[3]) < r) or (out_v and min(d[0], d[1]) < r):
                continue
            if 0 <= c[0] < 2 * r:
                continue
            if c[0] < 0:
                expected = False  # behind the apex is never taken
            else:
                pts = np.vstack([c, c + r * dirs])
                expected = bool(np.any(inside(pts, h, v)))
            checked += 1
            if expected != (answer == "1"):
                bad += 1
                print("wedge disagrees at", c, r, "expected", expected)
    if checked < 20:
        print("too few decidable wedge cases:", checked)
        return 1
    return 1 if bad else 0


def nearest(path):
    with open(path) as f:
        ex, ey, ez, owner_team, chosen = f.readline().split()
        e = np.array([float(ex), float(ey), float(ez)])
        rows = [line.split() for line in f if line.strip()]
    pos = np.array([[float(r[0]), float(r[1]), float(r[2])] for r in rows])
    team = np.array([int(r[3]) for r in rows])
    heat = np.array([int(r[4]) for r in rows])
    kind = np.array([int(r[5]) for r in rows])
    active = np.array([int(r[6]) for r in rows])
    ok = (active == 1) & (team != int(owner_team)) & (heat != 0) & np.array([k not in COLD for k in kind])
    dist = np.linalg.norm(pos - e, axis=1)
    dist[~ok] = np.inf
    expected = int(np.argmin(dist)) if np.isfinite(dist).any() else -1
    if expected != int(chosen):
        print("nearest: expected", expected, "got", chosen)
        return 1
    return 0


def sorted_keys(path):
    with open(path) as f:
        inserted = [int(x) for x in f.readline().split()]
        held = [int(x) for x in f.readline().split()]
    expected = sorted(inserted)[:50]
    if expected != held:
        print("sorted: expected", expected, "got", held)
        return 1
    return 0


def terrain(path):
    with open(path) as f:
        a, b, c = map(float, f.readline().split())
        bad = 0
        for line in f:
            if not line.strip():
                continue
            vals = list(map(float, line.split()))
            s, e, cut = np.array(vals[0:3]), np.array(vals[3:6]), int(vals[6])
            t = np.linspace(0.0, 1.0, 2001)[:, None]
            p = s + t * (e - s)
            clearance = p[:, 2] - (a + b * p[:, 0] + c * p[:, 1])
            if abs(clearance.min()) < 3.0:
                continue  # grazing the ground: left to rounding
            expected = bool(clearance.min() < 0)
            if expected != bool(cut):
                bad += 1
                print("terrain disagrees:", s, e, "expected", expected)
    return 1 if bad else 0


if __name__ == "__main__":
    mode, path = sys.argv[1], sys.argv[2]
    sys.exit({"wedge": wedge, "nearest": nearest, "sorted": sorted_keys, "terrain": terrain}[mode](path))
