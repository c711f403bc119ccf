#!/usr/bin/env python3
"""Model files with collision chunks, and what the collision hierarchy builder must make of
them: an independent reference for the builder's tests. Chunks are packed with `struct` by
the sample world's collision-chunk writer; models by its model-file writer.

    collision_models.py builder OUTDIR    the builder's models (*.rsm) and expectations (*.expect)
    collision_models.py clump OUTDIR      data/models/mesh105.rsm again, now with a model sphere chunk

Expectation lines, one per child shape in the order the builder must make them (an
element's chunks, then its next sibling's subtree, then its first child's subtree; the
model holds an element's children in the reverse of the file's order):
    sphere node=K r=R offset=X,Y,Z             K the frame-array entry it hangs on, - for none
    cylinder node=K r=R h=H offset=X,Y,Z rot=9 values
    hull node=K planes=N radius=R offset=X,Y,Z
preceded by a line "root KIND ..." (the root shape; "root model" for the bounding sphere).
In an animated model every shape hangs on the frame arrays: an element with an animation node
on its node's entry (offset: the chunk centre), any other on entry 0 (the root's frame).
Offsets of shapes not on a node of their own are the chunk centre x R + T, (R, T) the
element's frame in the model's space: R = local rotation x parent R, T = local translation x
parent R + parent T.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "sampleworld"))
sys.path.insert(0, os.path.join(HERE, "..", "R3Adudez"))
import collisionchunks as cc  # noqa: E402
from binio import as_f32, f32, u32  # noqa: E402,F401
from rsm import IDENTITY, MESH, Element, Model, model_bytes  # noqa: E402
from rsm_writer import PLAIN_MATERIAL, triangle_block  # noqa: E402

CLASS_NAMES = ["root", "arm", "hand", "leg"]
CLASS_FILE = "class rig\n{\n  root\n  arm\n  hand\n  leg\n}\n"
QUARTER_Z = (0.0, 1.0, 0.0, -1.0, 0.0, 0.0, 0.0, 0.0, 1.0)  # x -> y


def mat_mul(a, b):
    return tuple(sum(a[3 * r + k] * b[3 * k + c] for k in range(3)) for r in range(3) for c in range(3))


def row_times(v, m):
    return tuple(sum(v[k] * m[3 * k + c] for k in range(3)) for c in range(3))


def add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def fmt(v):
    return "%.5g" % (as_f32(v) + 0.0)


def vec(v):
    return ",".join(fmt(x) for x in v)


def parse(chunk):
    """(kind, centre, rest) of a packed chunk, read back with struct from the bytes alone."""
    import struct
    kind = struct.unpack_from("<I", chunk, 0)[0]
    centre = struct.unpack_from("<3f", chunk, 4)
    return kind, centre, chunk


def shape_line(chunk, node, R, T, entry=None):
    import struct
    kind, centre, _ = parse(chunk)
    where = "-" if entry is None else str(entry)
    offset = centre if node is not None else add(row_times(centre, R), T)
    if kind == cc.SPHERE:
        return "sphere node=%s r=%s offset=%s" % (where, fmt(struct.unpack_from("<f", chunk, 16)[0]), vec(offset))
    if kind == cc.CYLINDER:
        rot = struct.unpack_from("<9f", chunk, 16)
        if node is None:
            rot = mat_mul(rot, R)
        r, h = struct.unpack_from("<2f", chunk, 52)
        return "cylinder node=%s r=%s h=%s offset=%s rot=%s" % (where, fmt(r), fmt(h), vec(offset), vec(rot))
    radius, n = struct.unpack_from("<fI", chunk, 16)
    return "hull node=%s planes=%d radius=%s offset=%s" % (where, n, fmt(radius), vec(offset))


def expected_children(e, names, animated, R=IDENTITY, T=(0.0, 0.0, 0.0), out=None):
    out = [] if out is None else out
    # The element, then its siblings (the caller walks them), then its children.
    r = mat_mul(e.r, R)
    t = add(row_times(e.t, R), T)
    node = names.index(e.name) if animated and e.name in names else None
    entry = node if node is not None else (0 if animated else None)
    for cid, data in e.chunks or []:
        if cid != cc.ELEMENT_CHUNK:
            continue
        kind = parse(data)[0]
        if kind in (cc.SPHERE, cc.CYLINDER, cc.HULL):
            out.append(shape_line(data, node, r, t, entry))
    return out, r, t


def expect_lines(root, names, animated):
    # Visit as the builder does: element E's chunks, E.next sibling (recursively, same
    # parent frame), then E's first child with E's frame.
    out = []

    def collect(el, R, T):
        if el is None:
            return
        _, r, t = expected_children(el, names, animated, R, T, out)
        siblings = el._siblings
        collect(siblings[0] if siblings else None, R, T)
        collect(el._held[0] if el._held else None, r, t)

    def link(el):
        # The loader puts each child in front of the last: the model holds them reversed.
        held = list(reversed(el.children))
        el._held = held
        for i, child in enumerate(held):
            child._siblings = held[i + 1:i + 2]
            link(child)
    root._siblings = []
    link(root)
    collect(root, IDENTITY, (0.0, 0.0, 0.0))
    return out


def static_tree():
    cyl = cc.cylinder((0.0, 1.0, 0.0), 0.5, 4.0, rotation=cc.UPRIGHT)
    return Element("root", t=(1.0, 2.0, 3.0), chunks=[(cc.ELEMENT_CHUNK, cc.sphere((1.0, 0.0, 0.0), 1.0))], children=[
        Element("arm", t=(10.0, 0.0, 0.0), r=QUARTER_Z, chunks=[(cc.ELEMENT_CHUNK, cyl)], children=[
            Element("hand", t=(0.0, 5.0, 0.0), chunks=[(cc.ELEMENT_CHUNK, cc.box((0.5, 0.0, 0.0), 1.0, 2.0, 3.0))])]),
        Element("leg", t=(0.0, 0.0, 7.0), chunks=[(cc.ELEMENT_CHUNK, cc.sphere((0.0, 0.0, 0.0), 2.0)),
                                                  (9, b"ignored"),
                                                  (cc.ELEMENT_CHUNK, cc.sphere((0.0, 0.0, -1.0), 3.0))],
                children=[Element("foot", t=(0.0, 0.0, -2.0),
                                  chunks=[(cc.ELEMENT_CHUNK, cc.sphere((0.0, 0.0, 0.0), 0.75))])])])


def animated_tree():
    return Element("root", chunks=[(cc.ELEMENT_CHUNK, cc.sphere((0.0, 0.0, 1.0), 1.5))], children=[
        Element("arm", t=(2.0, 0.0, 0.0), chunks=[(cc.ELEMENT_CHUNK, cc.sphere((1.0, 0.0, 0.0), 0.5))], children=[
            Element("hand", t=(0.0, 3.0, 0.0), s=(2.0, 2.0, 2.0),
                    chunks=[(cc.ELEMENT_CHUNK, cc.box((0.0, 0.5, 0.0), 0.5, 0.5, 0.5))])]),
        Element("prop", t=(0.0, 4.0, 0.0), chunks=[(cc.ELEMENT_CHUNK, cc.sphere((0.0, 1.0, 0.0), 0.25))])])


def hulls_tree():
    """Two elements with hull chunks and a model hull: the instances share the elements' faces."""
    return Element("root", chunks=[(cc.ELEMENT_CHUNK, cc.box((0.0, 0.0, 0.0), 1.0, 1.0, 1.0))], children=[
        Element("arm", t=(4.0, 0.0, 0.0), chunks=[(cc.ELEMENT_CHUNK, cc.box((0.0, 0.0, 0.0), 2.0, 1.0, 1.0))])])


def builder_models():
    """name -> (Model, class names the loader will find, animated)."""
    f = {}
    f["bare"] = (Model(106, None, root=Element("root", children=[Element("arm")])), [], False)
    f["static"] = (Model(106, None, root=static_tree()), [], False)
    f["animated"] = (Model(106, "rig", root=animated_tree()), CLASS_NAMES, True)
    f["hulls"] = (Model(106, None, chunks=[(cc.MODEL_CHUNK, cc.box((0.0, 0.0, 1.0), 5.0, 5.0, 5.0))],
                        root=hulls_tree()), [], False)
    # The model's own chunks: a cylinder of id 2 first, then a sphere of id 1.
    f["modelchunks"] = (Model(106, None, chunks=[(7, b"other"), (cc.ELEMENT_CHUNK, cc.cylinder((0.0, 0.0, 2.0), 1.0, 6.0)),
                                                 (cc.MODEL_CHUNK, cc.sphere((0.0, 0.0, 0.0), 9.0))],
                              root=Element("root", chunks=[(cc.ELEMENT_CHUNK, cc.sphere((0.0, 0.0, 0.0), 4.0))])),
                        [], False)
    # Chunk 1 present but not chunk 2 on the model; the tree's root has an element sphere.
    f["rootsphere"] = (Model(106, None, chunks=[(cc.MODEL_CHUNK, cc.sphere((0.0, 0.0, 3.0), 8.0))],
                             root=Element("root", chunks=[(cc.ELEMENT_CHUNK, cc.sphere((0.0, 0.0, 0.0), 4.0))])),
                       [], False)
    # Model chunks without chunk 1: the bounding sphere stands in for the root.
    f["nochunk1"] = (Model(106, None, chunks=[(7, b"abc")], root=static_tree()), [], False)
    # No level-of-detail-0 tree: the level is 1.
    f["nolod0"] = (Model(106, None, levels=[]), [], False)
    return f


def bad_chunks():
    """name -> (bytes of a chunk 1, words of the report)."""
    sphere = cc.sphere((0.0, 0.0, 0.0), 1.0)
    cylinder = cc.cylinder((0.0, 0.0, 0.0), 1.0, 2.0)
    hull = cc.box((0.0, 0.0, 0.0), 1.0, 1.0, 1.0)
    many = cc.hull((0.0, 0.0, 0.0), 1.0, [((1.0, 0.0, 0.0), -1.0)] * 256)
    return {
        "short_sphere": (sphere[:19], "a sphere of 19 bytes"),
        "short_cylinder": (cylinder[:59], "a cylinder of 59 bytes"),
        "short_hull": (hull[:-1], "needs 120"),
        "hull_header": (hull[:23], "a convex hull of 23 bytes"),
        "no_planes": (cc.hull((0.0, 0.0, 0.0), 1.0, []), "a convex hull of 0 planes"),
        "many_planes": (many, "a convex hull of 256 planes"),
        "lying_planes": (hull[:20] + u32(0x10000000) + hull[24:], "a convex hull of 268435456 planes"),
        "kind3": (u32(3) + sphere[4:], "kind 3"),
        "kind9": (u32(9) + sphere[4:], "kind 9"),
        "empty": (b"", "shorter than its kind"),
    }


def write_builder(outdir):
    os.makedirs(os.path.join(outdir, "classdef"), exist_ok=True)
    with open(os.path.join(outdir, "classdef", "rig.def"), "w") as fh:
        fh.write(CLASS_FILE)
    for name, (model, names, animated) in builder_models().items():
        with open(os.path.join(outdir, name + ".rsm"), "wb") as fh:
            fh.write(model_bytes(model))
        lines = []
        if model.levels:
            root = dict(model.chunks or []).get(cc.MODEL_CHUNK)
            lines.append("root " + (shape_line(root, None, IDENTITY, (0.0, 0.0, 0.0)) if root else "model"))
            lines += expect_lines(model.levels[0][1], names, animated)
        with open(os.path.join(outdir, name + ".expect"), "w") as fh:
            fh.write("\n".join(lines) + "\n")
    for name, (chunk, words) in bad_chunks().items():
        model = Model(106, None, chunks=[(cc.MODEL_CHUNK, chunk)], root=Element("root"))
        with open(os.path.join(outdir, "bad_" + name + ".rsm"), "wb") as fh:
            fh.write(model_bytes(model))
        # The same chunk on an element: no child, the build goes on with the others.
        model = Model(106, None, root=Element("root", chunks=[(cc.ELEMENT_CHUNK, chunk),
                                                              (cc.ELEMENT_CHUNK, cc.sphere((0.0, 0.0, 0.0), 1.0))]))
        with open(os.path.join(outdir, "badel_" + name + ".rsm"), "wb") as fh:
            fh.write(model_bytes(model))
        with open(os.path.join(outdir, "bad_" + name + ".expect"), "w") as fh:
            fh.write(words + "\n")


def write_clump(outdir):
    """The clumps' merged model with a sphere chunk of its own (id 1) over its triangle."""
    os.makedirs(os.path.join(outdir, "data", "models"), exist_ok=True)
    with open(os.path.join(outdir, "data", "models", "plain.mtl"), "w") as fh:
        fh.write(PLAIN_MATERIAL)
    model = Model(106, "rig", chunks=[(cc.MODEL_CHUNK, cc.sphere((0.0, 0.0, 50.0), 30.0))],
                  root=Element("root", kind=MESH, t=(1.0, 2.0, 3.0), radius=2.0, mesh=triangle_block(106)))
    with open(os.path.join(outdir, "data", "models", "mesh105.rsm"), "wb") as fh:
        fh.write(model_bytes(model))


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "builder":
        write_builder(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == "clump":
        write_clump(sys.argv[2])
    else:
        sys.exit(__doc__)
