#!/usr/bin/env python3
"""Model and animation files for the pickup and wreck tests, written with the sample world's
writers from the file layouts alone.

    pickup_models.py OUTDIR

data/models/ (with plain.mtl, one triangle per mesh element):
    gem.rsm     class "rig": a mesh root with a child "arm"; the model's own sphere chunk
                (id 1) of radius 30 about its origin
    ball.rsm    a mesh root of radius 12 and no chunks: the bounding sphere is its collision
    hulk.rsm    a mesh root; the model's sphere chunk of radius 20 about its origin
    empty.rsm   no level-of-detail-0 tree: no hierarchy can be made from it
    strange.rsm class "odd", whose only element "foreign" is no node of the rig's animation
data/anims/gem_turn.txt   the rig's root and arm; the arm turns about z once a second
classdef/rig.def          class rig: root, arm
classdef/odd.def          class odd: foreign
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "sampleworld"))
sys.path.insert(0, os.path.join(HERE, "..", "R3Adudez"))
import animtext  # noqa: E402
import collisionchunks as cc  # noqa: E402
from rsm import MESH, Element, Model, model_bytes  # noqa: E402
from rsm_writer import PLAIN_MATERIAL, triangle_block  # noqa: E402


def mesh(name, radius, children=None):
    return Element(name, kind=MESH, radius=radius, mesh=triangle_block(106, size=radius), children=children)


def models():
    return {
        "gem": Model(106, "rig", chunks=[(cc.MODEL_CHUNK, cc.sphere((0.0, 0.0, 0.0), 30.0))],
                     root=mesh("root", 10.0, children=[mesh("arm", 5.0)])),
        "ball": Model(106, None, root=mesh("root", 12.0)),
        "hulk": Model(106, None, chunks=[(cc.MODEL_CHUNK, cc.sphere((0.0, 0.0, 0.0), 20.0))], root=mesh("root", 15.0)),
        "empty": Model(106, None, levels=[]),
        "strange": Model(106, "odd", root=mesh("foreign", 8.0)),
    }


def turn_animation():
    """The arm turns a full circle about z each second; the root stands still."""
    ticks = animtext.TICKS_PER_SECOND
    rot = []
    for k in range(5):
        half = math.pi * k / 4.0  # a quarter turn per quarter second, as half-angles
        rot.append((ticks * k / 4.0, math.cos(half), 0.0, 0.0, math.sin(half)))
    lines = animtext.hierarchy_lines(False, [("arm", "root", False)], root_name="root")
    lines += animtext.linear_block("root", [(0.0, 0.0, 0.0, 0.0)], [(0.0, 1.0, 0.0, 0.0, 0.0)], [(0.0, 1.0, 1.0, 1.0)])
    lines += animtext.linear_block("arm", [(0.0, 0.0, 0.0, 0.0)], rot, [(0.0, 1.0, 1.0, 1.0)])
    return "".join(lines)


def write(outdir):
    for sub in ("data/models", "data/anims", "classdef"):
        os.makedirs(os.path.join(outdir, sub), exist_ok=True)
    with open(os.path.join(outdir, "data", "models", "plain.mtl"), "w") as fh:
        fh.write(PLAIN_MATERIAL)
    for name, model in models().items():
        with open(os.path.join(outdir, "data", "models", name + ".rsm"), "wb") as fh:
            fh.write(model_bytes(model))
    with open(os.path.join(outdir, "data", "anims", "gem_turn.txt"), "w") as fh:
        fh.write(turn_animation())
    with open(os.path.join(outdir, "classdef", "rig.def"), "w") as fh:
        fh.write("class rig\n{\n  root\n  arm\n}\n")
    with open(os.path.join(outdir, "classdef", "odd.def"), "w") as fh:
        fh.write("class odd\n{\n  foreign\n}\n")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    write(sys.argv[1])
