"""Model files of the sample world from shapes: each mesh element one material (beside the
model file) with one texture, vertices in the material's format (position, normal, one
texture set) and 16-bit indices.
"""
import meshblock as mb
import rsm

# Lit by the scene's lights with the vertex colour (white) as the surface colour; merged
# clump meshes are tinted through the same vertex colours.
MODEL_FVF = mb.FVF_XYZ | mb.FVF_NORMAL | mb.FVF_DIFFUSE | mb.FVF_TEX(1)
MERGED_FVF = MODEL_FVF
VERSION = 106


def mesh_block(mesh, material, texture, fvf=MODEL_FVF):
    data = b"".join(mb.fvf_vertex(fvf, position=p, normal=n, uv=[uv]) for p, n, uv in mesh.verts)
    prim = mb.Primitive(mb.TRIANGLE_LIST, data, indices=[k for t in mesh.tris for k in t],
                        vertices=len(mesh.verts), fvf=fvf, index_size=2)
    return mb.mesh_block(VERSION, [mb.Material(material, primitives=[prim], textures=[texture])])


def mesh_element(name, mesh, material, texture, t=(0.0, 0.0, 0.0), children=None, fvf=MODEL_FVF, chunks=None):
    centre, radius = mesh.bounds()
    e = rsm.Element(name, kind=rsm.MESH, t=t, centre=centre, radius=radius,
                    mesh=mesh_block(mesh, material, texture, fvf), children=children, chunks=chunks)
    e.vertex_count = len(mesh.verts)
    return e


def count(levels):
    """(vertices, elements) over every level of a model."""
    verts = elements = 0
    stack = [root for _, root in levels]
    while stack:
        e = stack.pop()
        elements += 1
        verts += getattr(e, "vertex_count", 0)
        stack += e.children
    return verts, elements


def node(name, t=(0.0, 0.0, 0.0), children=None):
    return rsm.Element(name, kind=rsm.NODE, t=t, children=children)


def model_file(levels, class_name=None, chunks=None):
    """levels: (switch distance factor, root element) from the nearest level on; chunks: the
    model's own extension chunks."""
    return rsm.model_bytes(rsm.Model(VERSION, class_name=class_name, chunks=chunks, levels=levels))
