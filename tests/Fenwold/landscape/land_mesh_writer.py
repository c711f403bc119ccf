#!/usr/bin/env python3
"""Writes synthetic landscape meshes as model files (.rsm), each with the import a reader
must make of it, from the file layout alone (the sample world's landscape-mesh writer does
the bytes):

  land_mesh_writer.py fixtures OUTDIR   every fixture NAME.rsm with NAME.expect
  land_mesh_writer.py large OUTPATH TILES   one 106 landscape of TILES x TILES tiles

NAME.expect: "M <count>" and the material paths, "V <count>" and per vertex
"x y z a r g b u0 v0 u1 v1 index", "F <count>" and per triangle "g0 g1 g2 material".
Vertex x and y are what the import keeps: rounded half away from zero, then reduced by
their remainder of the division by the tile length (100).
"""
from array import array
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools", "sampleworld"))
import meshblock as mb  # noqa: E402
import rsm as rw  # noqa: E402
from landmesh import FVF_LAND, Chunk, land_model_bytes  # noqa: E402

T = 100


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def f32s(values):
    """f32 of each value: an array of C floats rounds each the same way."""
    return array("f", values).tolist()


def snap(c):
    r = int(math.floor(abs(c) + 0.5)) * (1 if c >= 0 else -1)
    return r - int(math.fmod(r, T))


def grid_chunks(tiles, height, bands=1, materials=("ground.mtl",), material_of=None, jitter=None):
    """The grid in `bands` row bands, one chunk per band and material (a band's rows of
    corner vertices repeated in every chunk that needs them)."""
    made = {}  # a corner's vertex is the same in every chunk that repeats it

    def vertex(ci, cj):
        dx, dy = jitter(ci, cj) if jitter else (0.0, 0.0)
        return ((ci * T + dx, cj * T + dy, height(ci, cj)),
                (1.0, (ci % 5) / 5.0, 0.5, (cj % 3) / 3.0),
                ((ci * 0.25, cj * 0.25), (ci / tiles, cj / tiles)))

    chunks = []
    rows_per = max(1, tiles // bands)
    for b in range(bands):
        j0, j1 = b * rows_per, tiles if b == bands - 1 else (b + 1) * rows_per
        for m, name in enumerate(materials):
            c = Chunk(name, textures=["ground%d.tga" % m, "detail.tga"])
            # Without a material map every tile is the first material's.
            if material_of or m == 0:
                index, verts, tris = {}, c.verts, c.tris
                for j in range(j0, j1):
                    for i in range(tiles):
                        if material_of and material_of(i, j) != m:
                            continue
                        # A chunk's vertices in the order its tiles first use them.
                        corners = []
                        for key in ((i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)):
                            k = index.get(key)
                            if k is None:
                                k = index[key] = len(verts)
                                v = made.get(key)
                                if v is None:
                                    v = made[key] = vertex(*key)
                                verts.append(v)
                            corners.append(k)
                        a, bb, cc, d = corners
                        tris.append((a, bb, cc))
                        tris.append((a, cc, d))
            if c.tris:
                chunks.append(c)
    return chunks


def colour_byte(f):
    s = f * 255.0
    return 0 if not s > 0 else (255 if s >= 255 else int(s))


def write(path, chunks, version, fvf=0, index_size=4, base="data\\levels\\test\\"):
    with open(path, "wb") as f:
        f.write(land_model_bytes(chunks, version, fvf=fvf, index_size=index_size))

    # What the import must make of it.
    names, material_index = [], []
    for c in chunks:
        p = base + c.material
        if p not in names:
            names.append(p)
        material_index.append(names.index(p))
    lines = ["M %d" % len(names)] + names
    verts, faces = [], []
    colour_texts = {}  # a landscape has few distinct vertex colours: each is formatted once
    for ci, c in enumerate(chunks):
        first = len(verts)
        # The positions and texture coordinates as the file's 32-bit floats, all at once.
        xyz = f32s(v for p, _, _ in c.verts for v in p)
        uvs = f32s(v for _, _, uv in c.verts for pair in uv for v in pair)
        for k, (_, col, _) in enumerate(c.verts):
            text = colour_texts.get(col)
            if text is None:
                if fvf == 0:
                    colour = [f32(v) for v in col]
                else:
                    packed = mb.pack_colour(col)
                    colour = [f32(((packed >> s) & 255) / 255.0) for s in (24, 16, 8, 0)]
                text = colour_texts[col] = " ".join("%.9g" % v for v in colour)
            verts.append("%d %d %.9g %s %.9g %.9g %.9g %.9g %d" % (
                snap(xyz[3 * k]), snap(xyz[3 * k + 1]), xyz[3 * k + 2], text, *uvs[4 * k:4 * k + 4], k))
        faces += ["%d %d %d %d" % (t[0] + first, t[1] + first, t[2] + first, material_index[ci]) for t in c.tris]
    lines += ["V %d" % len(verts)] + verts + ["F %d" % len(faces)] + faces
    with open(path[:-4] + ".expect", "w") as f:
        f.write("\n".join(lines) + "\n")


def rolling(i, j):
    return 300.0 + 200.0 * math.sin(i * 0.21) * math.cos(j * 0.13) + ((i * 7 + j * 3) % 11)


def fixtures(out):
    os.makedirs(out, exist_ok=True)
    w = lambda name, *a, **k: write(os.path.join(out, name + ".rsm"), *a, **k)  # noqa: E731
    w("grid64_v104", grid_chunks(64, rolling), 104)
    w("grid64_v106_fvf16", grid_chunks(64, rolling, bands=2), 106, fvf=FVF_LAND, index_size=2)
    w("grid256_v106_fvf32", grid_chunks(256, rolling, bands=4, materials=("a.mtl", "b.mtl"),
                                        material_of=lambda i, j: (i // 32 + j // 32) % 2),
      106, fvf=FVF_LAND | mb.FVF_SPECULAR, index_size=4)
    w("two_chunks_one_material", grid_chunks(16, rolling, bands=2), 105)
    w("odd_tiles", grid_chunks(10, lambda i, j: 50.0 * i + 3.0 * j), 106)
    w("fractional", grid_chunks(8, rolling, jitter=lambda i, j: ((0.2, -0.1), (0.4, 0.0), (-0.6, 0.3))[(i + j) % 3]),
      106)
    w("raised", grid_chunks(16, lambda i, j: 12.0 + 10.0 * i + 5.0 * j), 104)

    # Meshes the import refuses; NAME.reason holds the text its stop must contain.
    def bad(name, reason, chunks, version, **k):
        w(name, chunks, version, **k)
        with open(os.path.join(out, name + ".reason"), "w") as f:
            f.write(reason)
    names = tuple("m%d.mtl" % m for m in range(11))
    bad("bad_eleven_materials", "more than 10 land materials",
        grid_chunks(4, rolling, materials=names, material_of=lambda i, j: (i + 4 * j) % 11), 106)
    chunks = grid_chunks(4, rolling)
    chunks[0].tris[3] = (0, 1, 40)  # 25 vertices
    bad("bad_index16", "index beyond the chunk's vertices", chunks, 106, fvf=FVF_LAND, index_size=2)
    bad("bad_index32", "index beyond the chunk's vertices", chunks, 104)
    bad("bad_wrong_version", "file is wrong version, i want version 104", grid_chunks(4, rolling), 103)
    # A finite height far beyond any landscape (the height grid's integers cannot hold it).
    bad("bad_height", "vertex coordinate out of range",
        grid_chunks(4, lambda i, j: 1e30 if (i, j) == (2, 2) else rolling(i, j)), 106)
    # A vertex size too small for its format: the block says 40 bytes, the format needs 44.
    small = grid_chunks(2, rolling)
    block = mb.mesh_block(106, [mb.Material("ground.mtl", primitives=[mb.Primitive(
        mb.TRIANGLE_LIST, b"".join(mb.fvf_vertex(FVF_LAND, position=p)[:40] for (p, _, _) in small[0].verts),
        indices=[k for t in small[0].tris for k in t], vertices=len(small[0].verts), fvf=FVF_LAND,
        vertex_size_override=40)])])
    with open(os.path.join(out, "bad_vertex_size.rsm"), "wb") as f:
        f.write(rw.model_bytes(rw.Model(106, root=rw.Element("land", kind=1, mesh=block))))
    with open(os.path.join(out, "bad_vertex_size.reason"), "w") as f:
        f.write("vertex size does not hold its vertex format")
    with open(os.path.join(out, "grid64_v104.rsm"), "rb") as f:
        whole = f.read()
    with open(os.path.join(out, "bad_truncated.rsm"), "wb") as f:
        f.write(whole[:len(whole) // 2])
    with open(os.path.join(out, "bad_truncated.reason"), "w") as f:
        f.write("truncated")
    with open(os.path.join(out, "bad_node.rsm"), "wb") as f:
        f.write(rw.model_bytes(rw.Model(106, root=rw.Element("land", kind=8))))
    with open(os.path.join(out, "bad_node.reason"), "w") as f:
        f.write("problem locating base object data in model file")


def main():
    if sys.argv[1] == "fixtures":
        fixtures(sys.argv[2])
        return 0
    if sys.argv[1] == "large":
        tiles = int(sys.argv[3])
        write(sys.argv[2], grid_chunks(tiles, rolling, bands=max(1, tiles // 64)), 106, fvf=FVF_LAND)
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main())
