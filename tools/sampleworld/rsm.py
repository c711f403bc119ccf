"""Model files (.rsm), written from the file layout alone.

Layout: all integers u32 little-endian, reals f32. Header: version; obsolete word below
106; from 101 the class name (length, bytes; 104 on the length counts the terminator,
101 to 103 one more zero byte follows); from 106 a model-chunk word (+ chunk block) and
the level count, then per level {switch f32, element record}; older files one record.
Element record: name (length, bytes with terminator), type (1 mesh, 8 node), translation,
rotation (3x3 row-major), scale, for meshes from 102 bounds centre and radius, for meshes
the mesh data block, from 106 an element-chunk word (+ block), child count, children.
"""
from binio import f32, u32

MESH, NODE = 1, 8
IDENTITY = (1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0)


class Element:
    def __init__(self, name, kind=NODE, t=(0.0, 0.0, 0.0), r=IDENTITY, s=(1.0, 1.0, 1.0),
                 centre=(0.0, 0.0, 0.0), radius=0.0, chunks=None, children=None, mesh=None):
        self.name, self.kind, self.t, self.r, self.s = name, kind, t, r, s
        self.centre, self.radius = centre, radius
        self.chunks = chunks  # None: no chunk word set; else list of (id, bytes)
        self.children = children or []
        self.mesh = mesh  # bytes of the mesh data block (kind MESH)


class Model:
    def __init__(self, version, class_name=None, chunks=None, levels=None, root=None):
        self.version, self.class_name, self.chunks = version, class_name, chunks
        self.levels = levels if levels is not None else [(1.0, root)]


def chunk_block(chunks):
    out = u32(len(chunks))
    for cid, data in chunks:
        out += u32(cid) + u32(len(data)) + data
    return out


def name_bytes(name, version):
    if name is None:
        return u32(0)
    raw = name.encode() + b"\0"
    return u32(len(raw)) + raw


def element_bytes(e, version):
    out = name_bytes(e.name, version) + u32(e.kind)
    out += b"".join(f32(v) for v in e.t) + b"".join(f32(v) for v in e.r) + b"".join(f32(v) for v in e.s)
    if e.kind == MESH:
        if version >= 102:
            out += b"".join(f32(v) for v in e.centre) + f32(e.radius)
        out += e.mesh
    if version >= 106:
        out += u32(1) + chunk_block(e.chunks) if e.chunks is not None else u32(0)
    out += u32(len(e.children))
    for child in e.children:
        out += element_bytes(child, version)
    return out


def model_bytes(m):
    v = m.version
    out = u32(v)
    if v < 106:
        out += u32(0xDEADBEEF)  # obsolete word
    if v >= 101:
        if m.class_name is None:
            out += u32(0)
        elif v >= 104:
            raw = m.class_name.encode() + b"\0"
            out += u32(len(raw)) + raw
        else:
            raw = m.class_name.encode()
            out += u32(len(raw)) + raw + b"\0"
    if v >= 106:
        out += u32(1) + chunk_block(m.chunks) if m.chunks is not None else u32(0)
        out += u32(len(m.levels))
        for switch, root in m.levels:
            out += f32(switch) + element_bytes(root, v)
    else:
        out += element_bytes(m.levels[0][1], v)
    return out
