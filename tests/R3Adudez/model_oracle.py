#!/usr/bin/env python3
"""numpy reference for element placement and bounding spheres, from the transform
record's own definition (rotation, translation, per-axis scale).

    model_oracle.py transforms IN OUT
        IN:  "hier H", "inst <15>", "node <15>" per animation node, then per element
             "elem PARENT ANIM <15>" (PARENT -1 for the root, ANIM -1 for none)
        OUT: per element its world record, 15 numbers
    model_oracle.py spheres IN OUT
        IN:  per case "case", then per element "elem PARENT <15> cx cy cz radius" (pre-order)
        OUT: per case "cx cy cz radius"
A record is 9 rotation numbers (row-major), 3 translation, 3 scale.
"""
import sys

import numpy as np


def record(values):
    v = np.array(values, dtype=np.float64)
    return v[:9].reshape(3, 3), v[9:12], v[12:15]


def place(local, parent):
    lr, lt, ls = local
    pr, pt, ps = parent
    # Rotation of the local record first, then the parent's; scales per axis; the local
    # position scaled in the parent's space, turned and moved.
    return lr @ pr, (lt * ps) @ pr + pt, ls * ps


def transforms(lines):
    hier = True
    inst = None
    nodes, elems = [], []
    for line in lines:
        w = line.split()
        if not w:
            continue
        if w[0] == "hier":
            hier = w[1] == "1"
        elif w[0] == "inst":
            inst = record(list(map(float, w[1:])))
        elif w[0] == "node":
            nodes.append(record(list(map(float, w[1:]))))
        elif w[0] == "elem":
            elems.append((int(w[1]), int(w[2]), record(list(map(float, w[3:])))))
    worlds, frames = [], []  # frames: the record an element's children are placed in
    for parent, anim, local in elems:
        base = inst if parent < 0 else frames[parent]
        source = nodes[anim] if anim >= 0 else local
        world = place(source, base)
        worlds.append(world)
        frames.append(world if hier else base)
    out = []
    for r, t, s in worlds:
        out.append(" ".join("%.9g" % x for x in list(r.reshape(9)) + list(t) + list(s)))
    return out


def spheres(lines):
    cases, current = [], None
    for line in lines:
        w = line.split()
        if not w:
            continue
        if w[0] == "case":
            current = []
            cases.append(current)
        else:
            v = list(map(float, w[2:]))
            current.append((int(w[1]), record(v[:15]), np.array(v[15:18]), v[18]))
    out = []
    for elems in cases:
        parent, (rot, t, s), c, r = elems[0]
        if len(elems) == 1:
            centre = (c * s) @ rot + t
            radius = r * s.max()
        else:
            centre = t
            dist = [0.0] * len(elems)
            reach = []
            for i, (p, (er, et, es), ec, erad) in enumerate(elems):
                d = 0.0 if i == 0 else dist[p] + (np.linalg.norm(et) if et @ et > 1e-6 else 0.0)
                dist[i] = d
                reach.append(d + (np.linalg.norm(ec) if ec @ ec > 1e-6 else 0.0) + erad)
            radius = max(reach)
        out.append("%.9g %.9g %.9g %.9g" % (centre[0], centre[1], centre[2], radius))
    return out


if __name__ == "__main__":
    mode, src, dst = sys.argv[1:4]
    with open(src) as fh:
        lines = fh.read().splitlines()
    result = transforms(lines) if mode == "transforms" else spheres(lines)
    with open(dst, "w") as fh:
        fh.write("\n".join(result) + "\n")
