"""The Vadad's models and flap animation: the walker and the plane as simple boxed bodies
with the dummy elements the motion object reads (walker elements 0, 4, 7, 12 and 57 with
the torso chain 0-1-2 and the flap nodes 8 to 11; plane dummies 4 to 8, its collision
points), their class definitions (an element's place in the class list is its id), one lit
material and texture, and the secondary weapon's flap animation (nodes 8 to 11 swing open
over half a second), all under data\\vadad\\ and classdef\\."""
import animtext
import geometry
import material
import models
import rsm
import tga

FOLDER = "data/vadad/"
WALKER_NODES = 58  # ids 0 to 57
PLANE_NODES = 9    # ids 0 to 8
# The jet and the left hand the machine's spawn loads by their fixed paths.
JET_FOLDER = "data/models/prototype/plane/"
HAND_FOLDER = "data/models/weapons/guns/l_hand/"
JET_NODES = 19     # ids 0 to 18
HAND_NODES = 3     # ids 0 to 2


def class_def(name, count, comment):
    lines = ["; %s" % comment, "class %s" % name, "{"]
    lines += ["e%02d" % i for i in range(count)]
    lines.append("}")
    return "\r\n".join(lines) + "\r\n"


def node(i, t):
    return rsm.Element("e%02d" % i, t=t)


def walker_root():
    """The body a box standing on the origin; the torso chain and the dummies as nodes."""
    body = geometry.box((-30.0, -25.0, 0.0), (30.0, 25.0, 110.0))
    torso = node(2, (0.0, 0.0, 20.0))
    torso.children = [node(4, (110.0, 24.0, 57.0)), node(7, (20.0, -40.0, 30.0)),
                      node(8, (-10.0, 20.0, 40.0)), node(9, (-10.0, -20.0, 40.0)),
                      node(10, (-20.0, 20.0, 40.0)), node(11, (-20.0, -20.0, 40.0)),
                      node(12, (40.0, 0.0, 50.0))]
    hips = node(1, (0.0, 0.0, 60.0))
    hips.children = [torso]
    root = models.mesh_element("e00", body, "vadad.mtl", "vadad.tga", children=[hips, node(57, (0.0, 0.0, 80.0))])
    return root


def plane_root():
    """A flat fuselage along x; dummies at the nose, both wing tips, the tail and the belly."""
    body = geometry.box((-60.0, -15.0, -8.0), (60.0, 15.0, 8.0))
    dummies = [node(4, (70.0, 0.0, 0.0)), node(5, (0.0, 80.0, 0.0)), node(6, (0.0, -80.0, 0.0)),
               node(7, (-65.0, 0.0, 10.0)), node(8, (0.0, 0.0, -12.0))]
    wing = models.mesh_element("e01", geometry.box((-20.0, -80.0, -2.0), (20.0, 80.0, 2.0)), "vadad.mtl", "vadad.tga")
    return models.mesh_element("e00", body, "vadad.mtl", "vadad.tga", children=[wing] + dummies)


def jet_root():
    """The plane's fuselage with every element the machine reads: the secondary's four
    mounts 0 to 3 (the body, the wing and tail meshes, placed by their element's translation,
    and the grip), collision points 4 to 8, particle anchors 9, 11, 17 and 18 (exhausts and
    wing tips) and the other dummies up to 18 along the wings and the tail."""
    body = geometry.box((-60.0, -15.0, -8.0), (60.0, 15.0, 8.0))
    places = {4: (70.0, 0.0, 0.0), 5: (0.0, 80.0, 0.0), 6: (0.0, -80.0, 0.0), 7: (-65.0, 0.0, 10.0),
              8: (0.0, 0.0, -12.0), 9: (-60.0, 10.0, 0.0), 10: (20.0, 40.0, -4.0), 11: (-60.0, -10.0, 0.0),
              12: (20.0, -40.0, -4.0), 13: (30.0, 60.0, 0.0), 14: (30.0, -60.0, 0.0), 15: (50.0, 0.0, -6.0),
              16: (-40.0, 0.0, 12.0), 17: (-10.0, 78.0, 0.0), 18: (-10.0, -78.0, 0.0)}
    dummies = [node(i, places[i]) for i in range(4, JET_NODES)]
    # Each mesh drawn where it was: its box moved against its element's translation.
    wing = models.mesh_element("e01", geometry.box((-30.0, -80.0, 4.0), (10.0, 80.0, 8.0)), "vadad.mtl", "vadad.tga",
                               t=(10.0, 0.0, -6.0))
    tail = models.mesh_element("e02", geometry.box((-7.0, -2.0, -10.0), (7.0, 2.0, 10.0)), "vadad.mtl", "vadad.tga",
                               t=(-55.0, 0.0, 10.0))
    grip = node(3, (30.0, 0.0, -10.0))
    return models.mesh_element("e00", body, "vadad.mtl", "vadad.tga", children=[wing, tail, grip] + dummies)


def hand_root():
    """A small fist with its wrist and grip dummies."""
    body = geometry.box((-6.0, -5.0, -5.0), (6.0, 5.0, 5.0))
    return models.mesh_element("e00", body, "vadad.mtl", "vadad.tga",
                               children=[node(1, (-8.0, 0.0, 0.0)), node(2, (4.0, 0.0, 0.0))])


def flap_animation():
    """Nodes 8 to 11 of a twelve-node hierarchy turn 60 degrees about x over half a second."""
    names = ["n%02d" % i for i in range(1, 12)]
    entries = [(name, "root-entry", True) for name in names]
    lines = animtext.hierarchy_lines(True, entries)
    half = 0.5 * animtext.TICKS_PER_SECOND
    # cos and sin of 30 degrees (half the turn), written out so that the file is exact.
    c, s = 0.8660254037844386, 0.5
    for i, name in enumerate(names, 1):
        rot = [(0.0, 1.0, 0.0, 0.0, 0.0)]
        if i >= 8:
            rot.append((half, c, s if i % 2 == 0 else -s, 0.0, 0.0))
        lines += animtext.linear_block(name, [(0.0, 0.0, 0.0, 0.0)], rot, [(0.0, 1.0, 1.0, 1.0)])
    return "".join(lines).replace("\n", "\r\n")


def add(out):
    out.text("classdef/vadadwalker.def", class_def("vadadwalker", WALKER_NODES, "The Vadad walker's elements by id."),
             elements=WALKER_NODES)
    out.text("classdef/vadadplane.def", class_def("vadadplane", PLANE_NODES, "The Vadad plane's elements by id."),
             elements=PLANE_NODES)
    for name, root, cls in (("walker", walker_root(), "vadadwalker"), ("plane", plane_root(), "vadadplane")):
        levels = [(1.0, root)]
        verts, elements = models.count(levels)
        out.binary(FOLDER + name + ".rsm", models.model_file(levels, class_name=cls), vertices=verts,
                   elements=elements, materials=1)
    out.text("classdef/vadadjet.def", class_def("vadadjet", JET_NODES, "The Vadad jet's elements by id."),
             elements=JET_NODES)
    out.text("classdef/vadadhand.def", class_def("vadadhand", HAND_NODES, "The Vadad's left hand by id."),
             elements=HAND_NODES)
    for path, root, cls in ((JET_FOLDER + "plane.rsm", jet_root(), "vadadjet"),
                            (HAND_FOLDER + "l_hand.rsm", hand_root(), "vadadhand")):
        levels = [(1.0, root)]
        verts, elements = models.count(levels)
        out.binary(path, models.model_file(levels, class_name=cls), vertices=verts, elements=elements, materials=1)
    for folder in (FOLDER, JET_FOLDER, HAND_FOLDER):
        write_skin(out, folder)
    out.text(FOLDER + "secondary.txt", flap_animation(), elements=12)


def write_skin(out, folder):
    out.text(folder + "vadad.mtl", material.material("xyz|normal|diffuse|tex1", [[
        "settexture 0 0",
        "setrenderstate alphablendenable false",
        "settexturestagestate 0 colorop modulate",
        "settexturestagestate 0 colorarg1 texture",
        "settexturestagestate 0 colorarg2 diffuse",
    ]], lighting=True, textures=1, comment="The Vadad's hull, lit."))
    out.picture(folder + "vadad.tga", 32, tga.textured(32, (90, 110, 80), (30, 30, 30), 0x56414444))
