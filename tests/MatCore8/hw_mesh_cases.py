#!/usr/bin/env python3
"""Writes the mesh data blocks the hardware-mesh tests load, with the buffers a loader
must make of them, into the folder given as the only argument:

  materials/<name>.mtl   materials of one vertex format (and texture-set choice)
  <case>.blk             the mesh data block
  <case>.<m>.vb / .ib    expected vertex and index buffer of material block m
  <case>.<m>.mask        bytes of the .vb that are defined (absent: all of them)
"""

import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "sampleworld"))
from meshblock import *  # noqa: E402,F401

# What a loader makes of the data: texture-set choice and part-by-part copies between
# vertex formats, the reference for what lands in the buffers.

def convert_generic(vertex: GenericVertex, fvf: int, uv_source: Sequence[int] = tuple(range(8)),
                    base: Optional[bytes] = None) -> bytes:
    """A generic vertex in a material's format; texture set i comes from set uv_source[i].
    Parts the conversion does not write keep the bytes of `base` (zeros by default)."""
    layout = fvf_layout(fvf)
    out = bytearray(base if base is not None else bytes(layout["size"]))
    if "xyz" in layout:
        struct.pack_into("<3f", out, layout["xyz"], *vertex.position)
    if "normal" in layout:
        struct.pack_into("<3f", out, layout["normal"], *vertex.normal)
    if "diffuse" in layout:
        struct.pack_into("<I", out, layout["diffuse"], pack_colour(vertex.colour))
    for i in range(fvf_texsets(fvf)):
        struct.pack_into("<2f", out, layout["tex%d" % i], *vertex.uv_set(uv_source[i]))
    return bytes(out)


def convert_parts(vertex: bytes, from_fvf: int, to_fvf: int, base: Optional[bytes] = None) -> bytes:
    """A vertex copied into another format part by part; parts only the target has keep `base`."""
    src, dst = fvf_layout(from_fvf), fvf_layout(to_fvf)
    out = bytearray(base if base is not None else bytes(dst["size"]))
    for part, size in (("xyz", 12), ("normal", 12), ("diffuse", 4), ("specular", 4)):
        if part in src and part in dst:
            out[dst[part]:dst[part] + size] = vertex[src[part]:src[part] + size]
    for i in range(min(fvf_texsets(from_fvf), fvf_texsets(to_fvf))):
        key = "tex%d" % i
        out[dst[key]:dst[key] + 8] = vertex[src[key]:src[key] + 8]
    return bytes(out)


OUT = sys.argv[1]

FVF_WORDS = {FVF_XYZ: "xyz", FVF_NORMAL: "normal", FVF_DIFFUSE: "diffuse", FVF_SPECULAR: "specular"}


def fvf_text(fvf):
    words = [w for bit, w in FVF_WORDS.items() if fvf & bit]
    if fvf_texsets(fvf):
        words.append("tex%d" % fvf_texsets(fvf))
    return "|".join(words)


# name: (fvf, uvsource pairs, further shader lines)
MATERIALS = {
    "plain": (FVF_XYZ | FVF_DIFFUSE, [], ""),
    "lit2": (FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX(2), [(0, 3), (1, 1)], ""),
    "tex1": (FVF_XYZ | FVF_DIFFUSE | FVF_TEX(1), [], ""),
    "full2": (FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX(2), [], ""),
    "sorted": (FVF_XYZ | FVF_DIFFUSE, [], "sort poly\n"),
    "lit": (FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE, [],
            "diffusereflection model\nambientreflection model\n"),
}


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def write_materials():
    os.makedirs(os.path.join(OUT, "materials"), exist_ok=True)
    for name, (fvf, uvsource, extra) in MATERIALS.items():
        lighting = "true" if "reflection" in extra else "false"
        text = "shaders 1\n"
        text += "[shader]\npasses 1\nsimultaneoustextures 1\nlighting %s\nfvf %s\n" % (lighting, fvf_text(fvf))
        text += "".join("uvsource %d %d\n" % pair for pair in uvsource) + extra
        text += "[pass]\nstages 1\nsetrenderstate alphablendenable false\n[end]\n[end]\n"
        with open(os.path.join(OUT, "materials", name + ".mtl"), "w") as f:
            f.write(text)


def uv_source(material):
    source = list(range(8))
    for stage, from_set in MATERIALS[material][1]:
        source[stage] = from_set
    return source


def generic_grid(n, seed):
    """n generic vertices with distinct positions, colours, normals and all 8 UV sets."""
    out = []
    for i in range(n):
        k = i + seed
        out.append(GenericVertex(
            position=(k * 1.5, -k * 0.25, 3.0 + k),
            colour=((k % 5) / 4.0, 1.0 - (k % 3) / 2.0, (k % 7) / 6.0, 0.3 + 0.05 * (k % 4)),
            uv=[(s + 0.125 * k, -s - 0.5 * k) for s in range(8)],
            normal=(0.0, (k % 2) * 1.0, 1.0 - (k % 2)),
        ))
    return out


def expect(case, m, vb, indices, mask=None):
    write("%s.%d.vb" % (case, m), vb)
    write("%s.%d.ib" % (case, m), struct.pack("<%dH" % len(indices), *indices))
    if mask is not None:
        write("%s.%d.mask" % (case, m), mask)


def generic_case(case, version, material, vertices, indices, type=TRIANGLE_LIST, num_degen=0, index_size=4):
    fvf = MATERIALS[material][0]
    prim = Primitive(type, generic_vertices(vertices), indices, len(vertices), num_degen=num_degen,
                     index_size=index_size)
    write(case + ".blk", mesh_block(version, [Material(material + ".mtl", [prim], uv_sets=8)]))
    expect(case, 0, b"".join(convert_generic(v, fvf, uv_source(material)) for v in vertices), indices)


def fvf_vertices(fvf, n, seed):
    return [fvf_vertex(fvf, position=(i + seed, 2.0 * i, -1.0), normal=(0.0, 1.0, 0.0),
                       diffuse=0x80402010 + i, specular=0x01020304 * (i + 1),
                       uv=[(0.5 * i + s, s - i) for s in range(8)]) for i in range(n)]


def fvf_case(case, model_fvf, material, n, indices, index_size=2, mask_parts=False):
    mat_fvf = MATERIALS[material][0]
    verts = fvf_vertices(model_fvf, n, 7)
    prim = Primitive(TRIANGLE_LIST, b"".join(verts), indices, n, fvf=model_fvf, index_size=index_size)
    write(case + ".blk", mesh_block(106, [Material(material + ".mtl", [prim])]))
    mask = None
    if mask_parts:
        ones = b"\xff" * fvf_size(model_fvf)
        mask = convert_parts(ones, model_fvf, mat_fvf) * n
    expect(case, 0, b"".join(convert_parts(v, model_fvf, mat_fvf) for v in verts), indices, mask)


def good_cases():
    red = [GenericVertex(position=(0, 0, 0), colour=(1.0, 1.0, 0.0, 0.0)),
           GenericVertex(position=(1, 0, 0), colour=(1.0, 1.0, 0.0, 0.0)),
           GenericVertex(position=(0, 1, 0), colour=(1.0, 1.0, 0.0, 0.0))]
    generic_case("v105_red", 105, "plain", red, [0, 1, 2])
    # Every generic version, through a material that picks its texture sets.
    grid = generic_grid(6, 1)
    for version in range(100, 106):
        generic_case("v%d_uvsource" % version, version, "lit2", grid, [0, 1, 2, 2, 1, 3, 3, 4, 5])
    generic_case("v101_strip", 101, "lit2", grid, [0, 1, 2, 3, 3, 4, 5], TRIANGLE_STRIP, num_degen=2)
    # Colours outside 0..1 are held to the channel's range.
    wild = [GenericVertex(position=(0, 0, 0), colour=(2.0, -1.0, 0.999, 0.5))] * 3
    generic_case("v103_wild_colour", 103, "plain", wild, [0, 1, 2])
    generic_case("v106_generic16", 106, "lit2", grid, [5, 4, 3, 2, 1, 0], index_size=2)
    generic_case("v106_generic32", 106, "lit2", grid, [5, 4, 3, 2, 1, 0], index_size=4)

    same = FVF_XYZ | FVF_DIFFUSE | FVF_TEX(1)
    fvf_case("v106_same16", same, "tex1", 5, [0, 1, 2, 2, 3, 4])
    fvf_case("v106_same32", same, "tex1", 5, [0, 1, 2, 2, 3, 4], index_size=4)
    fvf_case("v106_redundant", FVF_XYZ | FVF_NORMAL | FVF_SPECULAR | FVF_DIFFUSE | FVF_TEX(3), "tex1", 4,
             [0, 1, 2, 1, 2, 3])
    fvf_case("v106_missing", FVF_XYZ | FVF_TEX(1), "full2", 4, [3, 2, 1], mask_parts=True)

    generic_case("v105_sorted", 105, "sorted", red, [0, 1, 2])
    generic_case("v105_lit", 105, "lit", red, [2, 1, 0])
    # The lit material under model colours: two models asking for other colours.
    for case, ambient, diffuse in (("v105_tinted", (0.25, 0.5, 0.75), (0.875, 0.625, 0.375)),
                                   ("v105_tinted_other", (0.125, 0.0, 1.0), (0.5, 0.25, 0.0))):
        prim = Primitive(TRIANGLE_LIST, generic_vertices(red), [2, 1, 0], len(red))
        write(case + ".blk", mesh_block(105, [Material("lit.mtl", [prim], uv_sets=8, ambient=ambient,
                                                       diffuse=diffuse)]))

    # Two materials: one vertex list each, in order.
    a = generic_grid(3, 10)
    b = generic_grid(4, 20)
    block = mesh_block(104, [
        Material("plain.mtl", [Primitive(TRIANGLE_LIST, generic_vertices(a), [0, 1, 2], 3)]),
        Material("lit2.mtl", [Primitive(TRIANGLE_FAN, generic_vertices(b), [0, 1, 2, 3], 4)]),
    ])
    write("v104_two.blk", block)
    expect("v104_two", 0, b"".join(convert_generic(v, MATERIALS["plain"][0]) for v in a), [0, 1, 2])
    expect("v104_two", 1, b"".join(convert_generic(v, MATERIALS["lit2"][0], uv_source("lit2")) for v in b),
           [0, 1, 2, 3])


def bad_cases():
    """Blocks every loader must refuse, named after the condition that fails."""
    grid = generic_grid(3, 0)
    g = generic_vertices(grid)
    fvf = FVF_XYZ | FVF_DIFFUSE
    f3 = fvf_vertex(fvf) * 3

    def v105(name, prim, **mat):
        write("bad_" + name + ".blk", mesh_block(105, [Material("plain.mtl", [prim], **mat)]))

    def v106(name, prim, **mat):
        write("bad_" + name + ".blk", mesh_block(106, [Material("plain.mtl", [prim], **mat)]))

    write("bad_index_70000.blk", mesh_block(104, [Material("plain.mtl", [Primitive(1, g, [0, 70000, 2], 3)])]))
    v105("index_at_vertices", Primitive(1, g, [0, 1, 3], 3))
    v106("index16_at_vertices", Primitive(1, f3, [0, 3, 1], 3, fvf=fvf, index_size=2))
    v106("index32_at_vertices", Primitive(1, f3, [0, 2, 3], 3, fvf=fvf, index_size=4))
    v105("no_vertices", Primitive(1, b"", [0, 0, 0], 0))
    v105("no_indices", Primitive(1, g, [], 3))
    v105("type_5", Primitive(5, g, [0, 1, 2], 3))
    v105("type_0", Primitive(0, g, [0, 1, 2], 3))
    v105("vertices_past_file", Primitive(1, g, [0, 1, 2], 300))
    v105("indices_past_file", Primitive(1, g, [0, 1, 2], 3, indices_override=1000))
    v105("huge_vertex_count", Primitive(1, g, [0, 1, 2], 0xFFFFFFFF))
    v105("huge_index_count", Primitive(1, g, [0, 1, 2], 3, indices_override=0x40000001))
    v106("index_size_3", Primitive(1, f3, [0, 1, 2], 3, fvf=fvf, index_size=3,
                                   index_data_override=b"\0" * 9))
    v106("index_size_0", Primitive(1, f3, [0, 1, 2], 3, fvf=fvf, index_size=0, index_data_override=b""))
    v106("vertex_size_unlike_fvf", Primitive(1, fvf_vertex(fvf) * 4, [0, 1, 2], 3, fvf=fvf,
                                             vertex_size_override=20))
    v106("generic_vertex_size", Primitive(1, g, [0, 1, 2], 3, vertex_size_override=100))
    v106("vertex_size_0", Primitive(1, b"", [0, 1, 2], 3, fvf=fvf, vertex_size_override=0))
    v106("fvf_point_size", Primitive(1, fvf_vertex(fvf) * 3, [0, 1, 2], 3, fvf=fvf | 0x020,
                                     vertex_size_override=16))
    v105("nine_textures", Primitive(1, g, [0, 1, 2], 3), textures=["t%d.tga" % i for i in range(9)])
    v105("long_texture_name", Primitive(1, g, [0, 1, 2], 3), textures=["x" * 300 + ".tga"])
    write("bad_long_material_name.blk", mesh_block(105, [Material("m" * 260 + ".mtl", [Primitive(1, g, [0, 1, 2], 3)])]))
    # A name that fits alone but not behind the model's folder ("data\materials\", 15).
    write("bad_name_with_folder.blk",
          mesh_block(105, [Material("plain.mtl", [Primitive(1, g, [0, 1, 2], 3)], textures=["y" * 245])]))
    write("bad_name_past_file.blk", struct.pack("<II", 1, 5000) + b"plain.mtl\0")
    write("bad_no_materials.blk", mesh_block(105, [], materials_override=0))
    write("bad_truncated.blk", mesh_block(105, [Material("plain.mtl", [Primitive(1, g, [0, 1, 2], 3)])])[:60])
    write("bad_two_primitives.blk", mesh_block(106, [Material("plain.mtl", [
        Primitive(1, f3, [0, 1, 2], 3, fvf=fvf, index_size=2),
        Primitive(1, f3, [0, 1, 2], 3, fvf=fvf, index_size=2)])]))
    v105("vertices_65536", Primitive(1, g, [0, 1, 2], 65536))


def tool_block(case, version, materials):
    """A block for the tool object, with the raw data each TMD must keep: <case>.<m>.<p>.vd / .id."""
    write(case + ".blk", mesh_block(version, materials))
    for m, material in enumerate(materials):
        for p, prim in enumerate(material.primitives):
            write("%s.%d.%d.vd" % (case, m, p), prim.vertex_data)
            write("%s.%d.%d.id" % (case, m, p), prim.index_bytes(version))


def tool_cases():
    """Blocks for the tool object: several primitive blocks per material, every field set."""
    fvf_a = FVF_XYZ | FVF_NORMAL | FVF_TEX(2)
    fvf_b = FVF_XYZ | FVF_DIFFUSE
    prims = [
        Primitive(TRIANGLE_STRIP, b"".join(fvf_vertices(fvf_a, 4, 1)), [0, 1, 2, 3], 4, num_degen=3,
                  fvf=fvf_a, index_size=2),
        Primitive(LINE_LIST, b"".join(fvf_vertices(fvf_b, 2, 2)), [0, 1], 2, fvf=fvf_b, index_size=4),
    ]
    m1 = Material("first.mtl", prims, textures=["a.tga", "sub\\b.tga"], header_word=0x11111111,
                  ambient=(0.1, 0.2, 0.3), diffuse=(0.4, 0.5, 0.6), header_words=(7, 8, 9),
                  extra_values=(1.5, -2.5, 3.25), last_header_word=0xABCDEF01)
    m2 = Material("second.mtl", [Primitive(TRIANGLE_FAN, generic_vertices(generic_grid(3, 4)), [2, 1, 0], 3,
                                           index_size=4)])
    tool_block("tool_v106", 106, [m1, m2])
    m3 = Material("old.mtl", [Primitive(TRIANGLE_STRIP, generic_vertices(generic_grid(3, 4)), [0, 1, 2], 3,
                                        num_degen=1)], textures=["c.tga"], header_word=5, uv_sets=3,
                  header_words=(1, 2, 3), last_header_word=4)
    tool_block("tool_v102", 102, [m3])
    tool_block("tool_v106_empty", 106, [Material("none.mtl", [])])


def embedded_cases():
    """Blocks inside a model file: 7 bytes before them and 4 after (embedded_<case>.blk)."""
    for name in ("v104_two", "v106_same16", "v101_strip", "tool_v106"):
        with open(os.path.join(OUT, name + ".blk"), "rb") as f:
            write("embedded_" + name + ".blk", b"HEADER!" + f.read() + b"TAIL")


def main():
    os.makedirs(OUT, exist_ok=True)
    write_materials()
    good_cases()
    bad_cases()
    tool_cases()
    embedded_cases()


if __name__ == "__main__":
    main()
