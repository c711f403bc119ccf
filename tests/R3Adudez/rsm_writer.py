#!/usr/bin/env python3
"""Writes model files (.rsm) through the sample world's model writer, and the tree a loader
must build from each: an independent reference for the model loader's tests and benchmark.

    rsm_writer.py fixtures OUTDIR      the fixture set, each NAME.rsm with NAME.expect
    rsm_writer.py large OUTDIR COUNT   one level-106 file of COUNT elements (benchmark)

Layout (see tools/sampleworld/rsm.py): all integers u32 little-endian, reals f32. Header: version; obsolete word below
106; from 101 the class name (length, bytes; 104 on the length counts the terminator,
101 to 103 one more zero byte follows); from 106 a model-chunk word (+ chunk block) and
the level count, then per level {switch f32, element record}; older files one record.
Element record: name (length, bytes with terminator), type (1 mesh, 8 node), translation,
rotation (3x3 row-major), scale, for meshes from 102 bounds centre and radius, for meshes
the mesh data block, from 106 an element-chunk word (+ block), child count, children.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "sampleworld"))
import meshblock  # noqa: E402  the sample world's writers do the bytes
from binio import as_f32, f32, u32  # noqa: E402
from rsm import IDENTITY, Element, Model, chunk_block, element_bytes, model_bytes, name_bytes  # noqa: E402,F401

NO_ANIM = 0x7FFFFFFF
UNBOUNDED, LIT, TRANSPARENCY, TOOL, VSLIT = 1, 2, 4, 8, 16


# ---- the tree a loader builds ----

def fmt(v):
    return "%.6g" % as_f32(v)


def vec(vs):
    return ",".join(fmt(v) for v in vs)


def chunks_text(chunks):
    if not chunks:
        return "-"
    return ";".join("%d:%d:%d" % (cid, len(data), sum(data)) for cid, data in chunks)


def expect_element(e, depth, version, names, lines):
    anim = names.index(e.name.lower()) if e.name is not None and e.name.lower() in names else NO_ANIM
    if e.kind == 1:
        centre, radius = (e.centre, e.radius) if version >= 102 else ((0.0, 0.0, 0.0), 100.0)
    else:
        centre, radius = (0.0, 0.0, 0.0), 0.0
    lines.append("%selement anim=%d t=%s r=%s s=%s c=%s radius=%s chunks=%s" % (
        "  " * depth, anim, vec(e.t), vec(e.r), vec(e.s), vec(centre), fmt(radius),
        chunks_text(e.chunks if version >= 106 else None)))
    for child in reversed(e.children):  # the loader puts each child in front of the last
        expect_element(child, depth + 1, version, names, lines)


def expect_model(m, names, lod=0, switch_arg=1.0, tool=False):
    """names: the class's element names (lower case) the loader will find, or [] for none."""
    v = m.version
    levels = {}
    if v >= 106:
        for k, (switch, root) in enumerate(m.levels):
            levels[lod if len(m.levels) == 1 else k] = (switch, root)
    else:
        levels[lod] = (switch_arg if switch_arg >= 0.00001 else 1.0, m.levels[0][1])
    flags = 0
    if levels:
        if not tool:
            flags |= TRANSPARENCY  # nodes only: every mesh (none) allows it
        if v < 102:
            flags |= UNBOUNDED
        if tool:
            flags |= TOOL  # tool objects report no properties
    lines = ["model flags=%d numLods=%d numAnimNodes=%d chunks=%s" % (
        flags, len(m.levels) if v >= 106 else 1, len(names), chunks_text(m.chunks if v >= 106 else None))]
    for k in sorted(levels):
        switch, root = levels[k]
        lines.append("level %d switch=%s" % (k, fmt(switch)))
        expect_element(root, 1, v, names, lines)
    return "\n".join(lines) + "\n"


# ---- fixtures ----

CLASS_NAMES = ["root", "arm", "hand", "leg"]
CLASS_FILE = "class rig\n{\n  root\n  arm\n  hand\n  leg\n}\n"


def small_tree(tag=0.0):
    rot = (0.0, 1.0, 0.0, -1.0, 0.0, 0.0, 0.0, 0.0, 1.0)
    hand = Element("hand", t=(0.0, 0.0, -2.5), s=(0.5, 0.5, 0.5))
    e1 = Element("arm", t=(1.0, 2.0, 3.0), r=rot, children=[hand])
    e2 = Element("Unknown_Part", t=(-4.0, 0.25, 0.0))
    e3 = Element("LEG", t=(0.0, 0.0, 7.0 + tag), s=(2.0, 1.0, 3.0))
    return Element("root", t=(10.0, 20.0, 30.0), children=[e1, e2, e3])


def fixtures():
    f = {}
    for v in range(100, 106):
        f["v%d" % v] = (Model(v, None if v == 100 else "rig", root=small_tree()), {})
    f["v106"] = (Model(106, "rig", chunks=[(7, b"abc"), (9, b""), (7, b"zz")],
                       root=Element("root", chunks=[(3, bytes(range(10)))],
                                    children=[Element("arm", chunks=[]), Element("hand")])), {})
    f["v107"] = (Model(107, "rig", root=small_tree()), {})
    f["n0"] = (Model(106, "rig", levels=[]), {})
    f["n3"] = (Model(106, "rig", levels=[(4.0, small_tree(0.0)), (1.0, small_tree(1.0)),
                                                (0.25, Element("root"))]), {})
    f["unknownclass"] = (Model(106, "nosuchclass", root=small_tree()), {"names": []})
    f["noclassname"] = (Model(104, None, root=small_tree()), {"names": []})
    # 101 to 103 add a zero byte after a class name only: a length of 0 has none after it.
    f["noclassname101"] = (Model(101, None, root=small_tree()), {"names": []})
    f["noclassname103"] = (Model(103, None, root=small_tree()), {"names": []})
    f["sib_med"] = (Model(106, "rig", root=Element("root", t=(0.0, 0.0, 1.0))), {})
    f["sib"] = (Model(106, "rig", root=Element("root", t=(0.0, 0.0, 2.0))), {})
    return f


PLAIN_MATERIAL = ("shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf xyz|diffuse\n"
                  "[pass]\nstages 1\nsetrenderstate alphablendenable false\n[end]\n[end]\n")


def triangle_block(version, size=1.0):
    """One material ("plain.mtl", beside the model) with one triangle."""
    verts = [meshblock.GenericVertex(position=p) for p in ((0, 0, 0), (size, 0, 0), (0, size, 0))]
    prim = meshblock.Primitive(meshblock.TRIANGLE_LIST, meshblock.generic_vertices(verts), indices=[0, 1, 2],
                               vertices=3)
    return meshblock.mesh_block(version, [meshblock.Material("plain.mtl", primitives=[prim])])


def quad_block(version, size=1.0):
    """One material ("plain.mtl") with a quad: one vertex more than the triangle."""
    verts = [meshblock.GenericVertex(position=p) for p in ((0, 0, 0), (size, 0, 0), (size, size, 0), (0, size, 0))]
    prim = meshblock.Primitive(meshblock.TRIANGLE_LIST, meshblock.generic_vertices(verts), indices=[0, 1, 2, 0, 2, 3],
                               vertices=4)
    return meshblock.mesh_block(version, [meshblock.Material("plain.mtl", primitives=[prim])])


def mesh_fixtures():
    """Files with mesh elements: name -> Model."""
    f = {}
    f["mesh101"] = Model(101, "rig", root=Element("root", kind=1, mesh=triangle_block(101),
                                                  children=[Element("arm", kind=1, centre=(1, 2, 3), radius=4,
                                                                    mesh=triangle_block(101))]))
    f["mesh106"] = Model(106, "rig", chunks=[(1, b"hdr")], levels=[(2.0, Element(
        "root", kind=1, t=(1.0, 2.0, 3.0), centre=(0.5, 0.0, 0.0), radius=2.0, mesh=triangle_block(106),
        chunks=[(4, b"el")], children=[Element("arm", kind=1, t=(0.0, 5.0, 0.0), radius=1.0, mesh=triangle_block(106)),
                                       Element("hand", t=(0.0, 0.0, 1.0))]))])
    # A newer file is read as a current one: its mesh blocks have the 106 layout.
    f["mesh107"] = Model(107, "rig", root=Element("root", kind=1, t=(1.0, 2.0, 3.0), radius=2.0,
                                                  mesh=triangle_block(107),
                                                  children=[Element("arm", kind=1, radius=1.0,
                                                                    mesh=triangle_block(107))]))
    for v in (100, 103, 105):
        f["mesh%d" % v] = Model(v, None if v == 100 else "rig",
                                root=Element("root", kind=1, t=(1.0, 2.0, 3.0), radius=2.0, mesh=triangle_block(v)))
    # A one-mesh model whose vertex count differs from mesh105's (clump state models).
    f["quad105"] = Model(105, "rig", root=Element("root", kind=1, radius=2.0, mesh=quad_block(105)))
    # Three mesh elements in a chain and a sibling, for drawing.
    f["draw"] = Model(106, "rig", root=Element(
        "root", kind=1, radius=3.0, mesh=triangle_block(106),
        children=[Element("arm", kind=1, t=(1.0, 0.0, 0.0), radius=1.0, mesh=triangle_block(106),
                          children=[Element("hand", kind=1, t=(0.0, 1.0, 0.0), s=(2.0, 2.0, 2.0), radius=1.0,
                                            mesh=triangle_block(106))]),
                  Element("leg", kind=8, t=(0.0, 0.0, -1.0))]))
    return f


def header_offset(m):
    """Where the header reader leaves the file: the first root's mesh data block."""
    whole = model_bytes(m)
    root = m.levels[0][1]
    return len(whole) - len(element_bytes(root, m.version)) + len(element_bytes(root, m.version).split(root.mesh)[0])


def write_fixtures(outdir):
    os.makedirs(os.path.join(outdir, "classdef"), exist_ok=True)
    os.makedirs(os.path.join(outdir, "data", "models"), exist_ok=True)
    with open(os.path.join(outdir, "data", "models", "plain.mtl"), "w") as fh:
        fh.write(PLAIN_MATERIAL)
    for name, model in mesh_fixtures().items():
        with open(os.path.join(outdir, "data", "models", name + ".rsm"), "wb") as fh:
            fh.write(model_bytes(model))
        with open(os.path.join(outdir, "data", "models", name + ".offset"), "w") as fh:
            fh.write("%d\n" % header_offset(model))
        with open(os.path.join(outdir, "data", "models", name + ".expect"), "w") as fh:
            fh.write(expect_model(model, CLASS_NAMES if model.version >= 101 else [], tool=True))
    with open(os.path.join(outdir, "classdef", "rig.def"), "w") as fh:
        fh.write(CLASS_FILE)
    for name, (model, opts) in fixtures().items():
        with open(os.path.join(outdir, name + ".rsm"), "wb") as fh:
            fh.write(model_bytes(model))
        names = opts.get("names", CLASS_NAMES if model.version >= 101 else [])
        with open(os.path.join(outdir, name + ".expect"), "w") as fh:
            fh.write(expect_model(model, names))
    with open(os.path.join(outdir, "v99.rsm"), "wb") as fh:
        fh.write(u32(99) + u32(0) + u32(0))
    write_lying(outdir)


def write_lying(outdir):
    """Files whose counts the rest of the file cannot hold, and too deep a nesting."""
    def save(name, data):
        with open(os.path.join(outdir, name + ".rsm"), "wb") as fh:
            fh.write(data)

    head = u32(106) + name_bytes("rig", 106)
    node = name_bytes("root", 106) + u32(8) + b"".join(f32(v) for v in (0, 0, 0) + IDENTITY + (1, 1, 1))
    save("lie_levels", head + u32(0) + u32(9) + b"".join(f32(1.0) + node + u32(0) + u32(0) for _ in range(9)))
    save("lie_children", head + u32(0) + u32(1) + f32(1.0) + node + u32(0) + u32(0xFFFFFFFF) + node + u32(0) + u32(0))
    save("lie_chunksize", head + u32(1) + u32(1) + u32(5) + u32(0x7FFFFFF0) + b"abcd")
    save("lie_chunkcount", head + u32(1) + u32(0x40000000) + u32(5) + u32(0))
    save("lie_namelength", u32(106) + u32(0xFFFFFF00) + b"abc")
    deep = node + u32(0) + u32(0)
    for _ in range(300):
        deep = node + u32(0) + u32(1) + deep
    save("deep", head + u32(0) + u32(1) + f32(1.0) + deep)


def write_large(outdir, count):
    """One root with `count` node children in chains of four, plus chunks: a big tree."""
    children = []
    made = 0
    while made < count:
        leaf = Element("hand", t=(0.5, 0.5, 0.5))
        mid = Element("arm", t=(1.0, 0.0, 0.0), children=[leaf])
        children.append(Element("leg", t=(0.0, float(made), 0.0), chunks=[(1, b"x" * 16)], children=[mid]))
        made += 3
    model = Model(106, "rig", root=Element("root", children=children))
    with open(os.path.join(outdir, "large.rsm"), "wb") as fh:
        fh.write(model_bytes(model))


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "fixtures":
        write_fixtures(sys.argv[2])
    elif len(sys.argv) >= 4 and sys.argv[1] == "large":
        write_large(sys.argv[2], int(sys.argv[3]))
    else:
        sys.exit(__doc__)
