"""Writer of the mesh data blocks of model files (versions 100 to 106): the sample world's
meshes and the tests' fixtures.

Written from the file format's own description, independently of the loaders it feeds:

    from meshblock import *
    verts = [GenericVertex(position=(0, 0, 0), colour=(1, 1, 0, 0)), ...]
    prim = Primitive(TRIANGLE_LIST, generic_vertices(verts), indices=[0, 1, 2], vertices=len(verts))
    data = mesh_block(105, [Material("rock.mtl", primitives=[prim])])

All values are little-endian. Every count the format stores can be overridden (the
`*_override` fields) so that fixtures can describe blocks that lie about their sizes.
Colours given as floats are packed into vertex-format diffuse words by `pack_colour`.
"""

import struct
from dataclasses import dataclass, field
from typing import List, Optional, Sequence

# Primitive type words as stored.
TRIANGLE_LIST, TRIANGLE_STRIP, TRIANGLE_FAN, LINE_LIST = 1, 2, 3, 4

# Direct3D vertex-format flags.
FVF_XYZ = 0x002
FVF_XYZRHW = 0x004
FVF_NORMAL = 0x010
FVF_DIFFUSE = 0x040
FVF_SPECULAR = 0x080


def FVF_TEX(n: int) -> int:
    return n << 8


GENERIC_VERTEX_SIZE = 108
GENERIC_UV_SETS = 8


# ---------------------------------------------------------------------------
# Generic vertices (27 floats)

@dataclass
class GenericVertex:
    position: Sequence[float] = (0.0, 0.0, 0.0)
    colour: Sequence[float] = (1.0, 1.0, 1.0, 1.0)  # alpha, red, green, blue
    uv: Sequence[Sequence[float]] = ()  # up to 8 (u, v) sets; the rest are 0
    normal: Sequence[float] = (0.0, 0.0, 1.0)
    unused: float = 0.0

    def uv_set(self, i: int):
        return tuple(self.uv[i]) if i < len(self.uv) else (0.0, 0.0)

    def pack(self) -> bytes:
        floats = list(self.position) + list(self.colour)
        for i in range(GENERIC_UV_SETS):
            floats += list(self.uv_set(i))
        floats += list(self.normal) + [self.unused]
        assert len(floats) == 27
        return struct.pack("<27f", *floats)


def generic_vertices(vertices: Sequence[GenericVertex]) -> bytes:
    return b"".join(v.pack() for v in vertices)


# ---------------------------------------------------------------------------
# Vertices in a vertex format

def fvf_texsets(fvf: int) -> int:
    return (fvf >> 8) & 15


def fvf_layout(fvf: int) -> dict:
    """Byte offsets of each part of a vertex in this format, and its size."""
    offset = 0
    layout = {}
    position = fvf & 0x00E
    if position == FVF_XYZ:
        layout["xyz"] = 0
        offset = 12
    elif position == FVF_XYZRHW:
        layout["xyz"] = 0
        layout["rhw"] = 12
        offset = 16
    elif position:
        weights = (position - 4) // 2
        layout["xyz"] = 0
        layout["weights"] = 12
        offset = 12 + 4 * weights
    if fvf & FVF_NORMAL:
        layout["normal"] = offset
        offset += 12
    if fvf & FVF_DIFFUSE:
        layout["diffuse"] = offset
        offset += 4
    if fvf & FVF_SPECULAR:
        layout["specular"] = offset
        offset += 4
    for i in range(fvf_texsets(fvf)):
        layout["tex%d" % i] = offset
        offset += 8
    layout["size"] = offset
    return layout


def fvf_size(fvf: int) -> int:
    return fvf_layout(fvf)["size"]


def fvf_vertex(fvf: int, position=(0.0, 0.0, 0.0), normal=(0.0, 0.0, 1.0), diffuse=0xFFFFFFFF,
               specular=0, uv: Sequence[Sequence[float]] = ()) -> bytes:
    """One vertex with the parts its format has, in format order."""
    layout = fvf_layout(fvf)
    out = bytearray(layout["size"])
    if "xyz" in layout:
        struct.pack_into("<3f", out, layout["xyz"], *position)
    if "normal" in layout:
        struct.pack_into("<3f", out, layout["normal"], *normal)
    if "diffuse" in layout:
        struct.pack_into("<I", out, layout["diffuse"], diffuse)
    if "specular" in layout:
        struct.pack_into("<I", out, layout["specular"], specular)
    for i in range(fvf_texsets(fvf)):
        u, v = uv[i] if i < len(uv) else (0.0, 0.0)
        struct.pack_into("<2f", out, layout["tex%d" % i], u, v)
    return bytes(out)


# ---------------------------------------------------------------------------
# The block

@dataclass
class Primitive:
    type: int  # 1 list, 2 strip, 3 fan, 4 line list
    vertex_data: bytes
    indices: Sequence[int]
    vertices: int  # the stored count
    num_degen: int = 0  # stored for strips only
    fvf: int = 0  # version 106: 0 = generic vertices
    index_size: int = 4  # version 106: 2 or 4; always 4 before
    vertex_size_override: Optional[int] = None  # version 106; default from fvf
    indices_override: Optional[int] = None  # the stored index count
    index_data_override: Optional[bytes] = None

    def vertex_size(self) -> int:
        if self.vertex_size_override is not None:
            return self.vertex_size_override
        return GENERIC_VERTEX_SIZE if self.fvf == 0 else fvf_size(self.fvf)

    def index_bytes(self, version: int) -> bytes:
        if self.index_data_override is not None:
            return self.index_data_override
        size = self.index_size if version >= 106 else 4
        code = "<%d%s" % (len(self.indices), "H" if size == 2 else "I")
        return struct.pack(code, *self.indices)

    def pack(self, version: int) -> bytes:
        count = len(self.indices) if self.indices_override is None else self.indices_override
        out = struct.pack("<3I", self.type, self.vertices, count)
        if self.type == TRIANGLE_STRIP:
            out += struct.pack("<I", self.num_degen)
        if version >= 106:
            out += struct.pack("<2I", self.vertex_size(), self.fvf)
            out += self.vertex_data
            out += struct.pack("<I", self.index_size)
        else:
            out += self.vertex_data
        return out + self.index_bytes(version)


@dataclass
class Material:
    name: str
    primitives: List[Primitive] = field(default_factory=list)
    textures: Sequence[str] = ()
    header_word: int = 0
    ambient: Sequence[float] = (1.0, 1.0, 1.0)
    diffuse: Sequence[float] = (1.0, 1.0, 1.0)
    header_words: Sequence[int] = (0, 0, 0)
    extra_values: Sequence[float] = (0.0, 0.0, 0.0)  # version 106 only
    last_header_word: int = 0
    uv_sets: int = 1  # before version 106
    textures_override: Optional[int] = None
    primitives_override: Optional[int] = None  # version 106

    def pack(self, version: int) -> bytes:
        out = name_bytes(self.name)
        out += struct.pack("<I", self.header_word)
        out += struct.pack("<3f", *self.ambient) + struct.pack("<3f", *self.diffuse)
        out += struct.pack("<3I", *self.header_words)
        if version >= 106:
            out += struct.pack("<3f", *self.extra_values)
        out += struct.pack("<I", self.last_header_word)
        count = len(self.textures) if self.textures_override is None else self.textures_override
        out += struct.pack("<I", count)
        for t in self.textures:
            out += name_bytes(t)
        if version >= 106:
            n = len(self.primitives) if self.primitives_override is None else self.primitives_override
            out += struct.pack("<I", n)
        else:
            out += struct.pack("<I", self.uv_sets)
        for p in self.primitives:
            out += p.pack(version)
        return out


def name_bytes(text: str, length_override: Optional[int] = None) -> bytes:
    """A u32 length counting the terminator, then the bytes with their 0."""
    data = text.encode("latin-1") + b"\0"
    length = len(data) if length_override is None else length_override
    return struct.pack("<I", length) + data


def mesh_block(version: int, materials: Sequence[Material], materials_override: Optional[int] = None) -> bytes:
    count = len(materials) if materials_override is None else materials_override
    return struct.pack("<I", count) + b"".join(m.pack(version) for m in materials)


def pack_colour(colour: Sequence[float]) -> int:
    """alpha << 24 | red << 16 | green << 8 | blue, each float times 255 truncated."""
    def channel(f):
        scaled = f * 255.0
        if not scaled > 0.0:
            return 0
        return 255 if scaled >= 255.0 else int(scaled)
    a, r, g, b = (channel(c) for c in colour)
    return a << 24 | r << 16 | g << 8 | b
