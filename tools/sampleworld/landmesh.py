"""Landscape meshes: model files whose single mesh element holds one chunk per land
material, each a triangle list of the landscape's vertices (position, colour, two texture
sets). The import reads positions as whole tile corners, the colour as the vertex's light,
texture set 0 as the ground texture and set 1 as the detail texture; material and texture
names are relative to the mesh file's folder.
"""
import meshblock as mb
import rsm

FVF_LAND = mb.FVF_XYZ | mb.FVF_NORMAL | mb.FVF_DIFFUSE | mb.FVF_TEX(2)


class Chunk:
    """One material's triangles: verts are (position, (a, r, g, b), ((u0, v0), (u1, v1)))
    or, with a normal, (position, colour, uv, normal); tris index verts."""

    def __init__(self, material, textures=()):
        self.material, self.textures = material, list(textures)
        self.verts, self.tris = [], []


def land_model_bytes(chunks, version, fvf=0, index_size=4, class_name="land"):
    materials = []
    for c in chunks:
        if fvf == 0:
            data = mb.generic_vertices([mb.GenericVertex(position=v[0], colour=v[1], uv=list(v[2]),
                                                         normal=v[3] if len(v) > 3 else (0.0, 0.0, 1.0))
                                        for v in c.verts])
        else:
            data = b"".join(mb.fvf_vertex(fvf, position=v[0], diffuse=mb.pack_colour(v[1]),
                                          normal=v[3] if len(v) > 3 else (0.0, 0.0, 1.0), specular=0x12345678,
                                          uv=list(v[2])) for v in c.verts)
        idx = [k for t in c.tris for k in t]
        prim = mb.Primitive(mb.TRIANGLE_LIST, data, indices=idx, vertices=len(c.verts), fvf=fvf,
                            index_size=index_size)
        materials.append(mb.Material(c.material, primitives=[prim], textures=c.textures))
    root = rsm.Element("land", kind=rsm.MESH, mesh=mb.mesh_block(version, materials))
    return rsm.model_bytes(rsm.Model(version, class_name=class_name, root=root))
