#!/usr/bin/env python3
"""Writes morph model sets for the morph-set tests into OUTDIR, through the sample world's
own writers, with the reference values the tests compare against:

    morph_writer.py OUTDIR

Files: the sample infantry's set and materials (tools/sampleworld/morph.py) and variants
beside it in data/models/infantry/: one.rsm (one frame), two.rsm (frames of two meshes),
uv2.rsm (a second texture pair), odd.rsm (frame 2 with one vertex fewer), far.rsm (a
coordinate past 327.67). expected_blend.txt: for positions 0 .. 4 in steps of 0.25, the
numpy lerp of the packed frames (x y z of every vertex).
"""
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "sampleworld"))
import meshblock as mb  # noqa: E402
import morph  # noqa: E402
import rsm  # noqa: E402


def element(name, positions, fvf=morph.FVF, materials=("morph.mtl",)):
    mats = []
    for material in materials:
        uvs = [(u, v) for u, v in morph.UVS] + [(0.5, 0.5)] * (len(positions) - len(morph.UVS))
        data = b"".join(mb.fvf_vertex(fvf, position=p, normal=(-1.0, 0.0, 0.0), uv=[uv, uv])
                        for p, uv in zip(positions, uvs))
        tris = [k for t in morph.TRIS for k in t if k < len(positions)] or [0, 0, 0]
        tris = tris[: len(tris) // 3 * 3]
        prim = mb.Primitive(mb.TRIANGLE_LIST, data, indices=tris, vertices=len(positions), fvf=fvf, index_size=2)
        mats.append(mb.Material(material, primitives=[prim]))
    return rsm.Element(name, kind=rsm.MESH, centre=(0.0, 0.0, 1.0), radius=2.5,
                       mesh=mb.mesh_block(morph.VERSION, mats))


def model(frames):
    root = rsm.Element("root", kind=rsm.NODE, children=frames)
    return rsm.model_bytes(rsm.Model(morph.VERSION, class_name=morph.CLASS_NAME, levels=[(1.0, root)]))


def write(out, path, data):
    full = os.path.join(out, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as fh:
        fh.write(data)


def main(out):
    for path, (data, _) in morph.files().items():
        write(out, path, data)
    folder = morph.MODEL_FOLDER + "/"
    pos = morph.frame_positions
    write(out, folder + "one.rsm", model([element("frame0", pos(0))]))
    write(out, folder + "two.rsm", model([element("frame%d" % i, pos(i), materials=("morph.mtl", "other.mtl"))
                                          for i in range(4)]))
    write(out, folder + "other.mtl", morph.MATERIAL.encode("latin-1"))
    write(out, folder + "other_vs.mtl", morph.VS_MATERIAL.encode("latin-1"))
    uv2 = mb.FVF_XYZ | mb.FVF_NORMAL | mb.FVF_TEX(2)
    write(out, folder + "uv2.rsm", model([element("frame%d" % i, pos(i), fvf=uv2, materials=("uv2.mtl",))
                                          for i in range(2)]))
    write(out, folder + "uv2.mtl", morph.MATERIAL.replace("xyz|normal|tex1", "xyz|normal|tex2").encode("latin-1"))
    write(out, folder + "odd.rsm", model([element("frame%d" % i, pos(i)[: 3 if i == 2 else 4]) for i in range(4)]))
    far = [list(p) for p in pos(1)]
    far[2][2] = 400.0
    write(out, folder + "far.rsm", model([element("frame0", pos(0)), element("frame1", far)]))

    # The blend the processor set must write: frames (32-bit floats in the file) packed as
    # hundredths, then lerped.
    packed = [np.trunc(np.array(pos(i), dtype=np.float32) * np.float32(100.0)).astype(np.float64) for i in range(4)]
    lines = []
    for step in range(17):
        position = step * 0.25
        prev = int(np.trunc(position))
        alpha = position - prev
        nxt = prev + 1 if prev + 1 <= 3 else 0
        prev = min(prev, 3)
        blend = packed[prev] * 0.01 + (packed[nxt] - packed[prev]) * 0.01 * alpha
        lines.append("%g %s" % (position, " ".join("%.6f" % v for v in blend.flatten())))
    write(out, "expected_blend.txt", ("\n".join(lines) + "\n").encode("ascii"))


if __name__ == "__main__":
    main(sys.argv[1])
