#!/usr/bin/env python3
"""Writes the morph-blend benchmark's model set into OUTDIR: data/models/bench/morph.rsm, two
frames ("frame0", "frame1") of one mesh of VERTICES vertices in the sample infantry's vertex
format, with its class and material, through the sample world's writers.

    morph_bench_model.py SAMPLEWORLD_TOOLS OUTDIR VERTICES
"""
import math
import os
import sys

sys.path.insert(0, sys.argv[1])
import meshblock as mb  # noqa: E402
import morph  # noqa: E402
import rsm  # noqa: E402

out, count = sys.argv[2], int(sys.argv[3])


def frame(i):
    verts = b"".join(mb.fvf_vertex(morph.FVF, position=(round(math.cos(k * 0.01) * (1 + i), 3),
                                                         round(math.sin(k * 0.01) * 2.0, 3), round(k * 0.001, 3)),
                                   normal=(0.0, 0.0, 1.0), uv=[(k / count, i * 0.5)]) for k in range(count))
    indices = list(range(count // 3 * 3))
    prim = mb.Primitive(mb.TRIANGLE_LIST, verts, indices=indices, vertices=count, fvf=morph.FVF, index_size=2)
    return rsm.Element("frame%d" % i, kind=rsm.MESH, radius=10.0,
                       mesh=mb.mesh_block(morph.VERSION, [mb.Material("morph.mtl", primitives=[prim])]))


def write(path, data):
    full = os.path.join(out, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as fh:
        fh.write(data)


root = rsm.Element("root", kind=rsm.NODE, children=[frame(0), frame(1)])
write("data/models/bench/morph.rsm", rsm.model_bytes(rsm.Model(morph.VERSION, class_name=morph.CLASS_NAME,
                                                                levels=[(1.0, root)])))
write("data/models/bench/morph.mtl", morph.MATERIAL.encode("latin-1"))
write("classdef/%s.def" % morph.CLASS_NAME, morph.class_text(2).encode("latin-1"))
