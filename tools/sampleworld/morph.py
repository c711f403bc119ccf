"""The sample infantry's flip animations: a morph model set (one element per frame,
"frame0" to "frame3", each the same two-triangle figure in another pose), its class, its
material and the "_vs.mtl" material with the vertex shader that blends two frames on the
graphics card, two MODEL_ANIM files beside the set (a walk that loops, an idle) and the
animation script (animtype 1) that lists them by their own names, which hold "models".

files(folder) gives every file by game-folder path, so tests can write the same set into
their scratch folders.
"""
import material
import meshblock as mb
import rsm

VERSION = 106
FRAMES = 4
FVF = mb.FVF_XYZ | mb.FVF_NORMAL | mb.FVF_TEX(1)
MODEL_FOLDER = "data/models/infantry"
ANIM_SCRIPT = "data/anims/infantry.txt"
# The infantry's four ground contact points (x forward, y to the side), for the four-point motion.
CONTACT_POINTS = ((30, 20), (30, -20), (-30, -20), (-30, 20))
CLASS_NAME = "infantrymorph"

# The figure's corners in frame 0 (x forward, y side, z up): a body of two triangles
# facing -x. Later frames lean it and stretch its top; coordinates keep three decimals so
# that the packed form (hundredths) shows its rounding.
BASE = ((0.0, -0.5, 0.0), (0.0, 0.5, 0.0), (0.0, 0.5, 1.8), (0.0, -0.5, 1.8))
UVS = ((0.0, 1.0), (1.0, 1.0), (1.0, 0.0), (0.0, 0.0))
TRIS = ((0, 1, 2), (0, 2, 3))


def frame_positions(frame):
    lean = 0.35 * frame
    stretch = 1.0 + 0.125 * frame
    out = []
    for x, y, z in BASE:
        top = z > 0.0
        out.append((round(x + (lean if top else 0.0) + 0.001 * frame, 3),
                    round(y * (stretch if top else 1.0), 3), round(z + 0.117 * frame * top, 3)))
    return out


def frame_normals(frame):
    return [(-1.0, 0.0, 0.0)] * len(BASE)


def frame_element(frame):
    positions = frame_positions(frame)
    data = b"".join(mb.fvf_vertex(FVF, position=p, normal=n, uv=[uv])
                    for p, n, uv in zip(positions, frame_normals(frame), UVS))
    prim = mb.Primitive(mb.TRIANGLE_LIST, data, indices=[k for t in TRIS for k in t], vertices=len(BASE),
                        fvf=FVF, index_size=2)
    block = mb.mesh_block(VERSION, [mb.Material("morph.mtl", primitives=[prim])])
    return rsm.Element("frame%d" % frame, kind=rsm.MESH, centre=(0.0, 0.0, 1.0), radius=2.5, mesh=block)


def model_bytes(frames=FRAMES):
    root = rsm.Element("root", kind=rsm.NODE, children=[frame_element(i) for i in range(frames)])
    return rsm.model_bytes(rsm.Model(VERSION, class_name=CLASS_NAME, levels=[(1.0, root)]))


def class_text(frames=FRAMES):
    names = "".join("frame%d\r\n" % i for i in range(frames))
    return "; The sample infantry's morph frames.\r\nclass %s\r\n{\r\nroot\r\n%s}\r\n" % (CLASS_NAME, names)


# Drawn without lights: the vertices' own position and coordinates.
PASS = ["setrenderstate alphablendenable false", "settexturestagestate 0 colorarg1 diffuse"]
# Civilians are tinted through the figure's material, found by this id.
MATERIAL_ID = "PERSONMTl"
MATERIAL = material.material("xyz|normal|tex1", [PASS], comment="The infantry's frames as the processor blends them.",
                             material_id=MATERIAL_ID)

# Streams 0 and 1: the two frames' (position, normal); stream 2: the coordinates.
VS_MATERIAL = "\n".join(
    ["; The infantry's frames as the graphics card blends them (register 4 weights them).",
     "shaders 1", "materialid " + MATERIAL_ID, "[shader]", "passes 1", "simultaneoustextures 1", "lighting false",
     "streams 3",
     "stream 0 float3:0 float3:3", "stream 1 float3:1 float3:4", "stream 2 float2:7", "vertexshader morph.vsh",
     "vertexshaderregister 0 wvpmatrix", "vertexshaderminregister 0", "vertexshadermaxregister 9",
     "[pass]", "stages 1"] + material.first_pass_states(PASS, 1) + ["[end]", "[end]"]) + "\n"

# c0-c3 world-view-projection; c4 (1 - alpha, alpha, 0, 0); c5/c6 first light's direction
# and colour, c7/c8 the second's, c9 the first light's second colour. The coordinates are
# added to the colour so that an unlit figure still shows.
VERTEX_SHADER = ("vs.1.1\n"
                 "add r4, c4.x, c4.y\n"
                 "mul r0, v0, c4.x\n"
                 "mad r0, v1, c4.y, r0\n"
                 "m4x4 oPos, r0, c0\n"
                 "mul r1, v3, c4.x\n"
                 "mad r1, v4, c4.y, r1\n"
                 "dp3 r2.x, r1, -c5\n"
                 "max r2.x, r2.x, c4.z\n"
                 "mad r3, c6, r2.x, c9\n"
                 "dp3 r2.y, r1, -c7\n"
                 "max r2.y, r2.y, c4.z\n"
                 "mad r3, c8, r2.y, r3\n"
                 "add r3, r3, v7\n"
                 "mov r3.w, r4.x\n"
                 "mov oD0, r3\n"
                 "mov oT0, v7\n")


# The distance one cycle of the walk (a second) and of the run (half a second) carries a body:
# a stride of the 1.8-tall figure. The playing pace scales the cycle to the unit's speed.
WALK_STRIDE = 6.0
RUN_STRIDE = 8.0


def model_anim(model, frames, transition, seconds, distx=0.0, offsets=()):
    lines = ["[MODEL_ANIM]", "; One flip animation of the sample infantry.",
             'indexedmodelname = <string> "%s"' % model, "numframes = <int> %d" % frames,
             "transitionframe = <int> %d" % transition, "time = <float> %g" % seconds,
             "distx = <float> %g" % distx, "anglez = <float> 0"]
    for i, (x, y, z) in enumerate(offsets):
        lines += ["collisionoffsetx%d = <float> %g" % (i, x), "collisionoffsety%d = <float> %g" % (i, y),
                  "collisionoffsetz%d = <float> %g" % (i, z)]
    return "\r\n".join(lines) + "\r\n"


def anim_script():
    return ("[ANIMATION]\r\n; The sample infantry's animations: flip animations (animtype 1).\r\n"
            "animtype = <int> 1\r\n"
            'script0 = <string> "data\\models\\infantry\\walk.txt"\r\nscript0id = <int> 0\r\n'
            'tweentime0 = <string> "0,150"\r\n'
            'script1 = <string> "data\\models\\infantry\\idle.txt"\r\nscript1id = <int> 1\r\n'
            'tweentime1 = <string> "200,0"\r\n'
            "[STATIC_PHYSICAL]\r\n; Four ground contact points, front pair first, the first at the body's height.\r\n"
            "numparams = <int> 4\r\n" + "".join(
                "param%dx = <float> %g\r\nparam%dy = <float> %g\r\nparam%dz = <float> 0\r\n" % (i, x, i, y, i)
                for i, (x, y) in enumerate(CONTACT_POINTS)))


def files():
    """Game-folder path -> (bytes, counts)."""
    # Both animations play the one set: the walk through all four frames, the idle
    # through its first two.
    rel = "morph.rsm"
    return {
        MODEL_FOLDER + "/morph.rsm": (model_bytes(), {"vertices": FRAMES * len(BASE), "elements": FRAMES + 1,
                                                      "materials": FRAMES}),
        "classdef/%s.def" % CLASS_NAME: (class_text().encode("latin-1"), {"elements": FRAMES + 1}),
        MODEL_FOLDER + "/morph.mtl": (MATERIAL.encode("latin-1"), {}),
        MODEL_FOLDER + "/morph_vs.mtl": (VS_MATERIAL.encode("latin-1"), {}),
        MODEL_FOLDER + "/morph.vsh": (VERTEX_SHADER.encode("latin-1"), {}),
        MODEL_FOLDER + "/walk.txt": (model_anim(rel, FRAMES, 0, 1.0, WALK_STRIDE,
                                               [(0.0, 0.0, 0.9 + 0.05 * i) for i in range(FRAMES)]).encode("latin-1"),
                                    {}),
        MODEL_FOLDER + "/idle.txt": (model_anim(rel, 2, 0, 2.0).encode("latin-1"), {}),
        ANIM_SCRIPT: (anim_script().encode("latin-1"), {}),
    }


def add(out):
    for path, (data, counts) in files().items():
        out.binary(path, data, **counts)
