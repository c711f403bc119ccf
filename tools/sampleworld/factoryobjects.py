"""The factory's objects the vale's instantiation script places, and what they load: a
level-placed "Effect" (the chimney's smoke above the hut, restarted every 20 seconds and
switched by events 2 and 3), a "CollisionTest" dropped onto the valley floor
(data\\dumb_test_object.rsm), a "SampleObjectTarget" (models\\sphere.rsm), and the sample
land vehicle's definition data\\units\\buggy.txt with its VEHICLE_PHYSICAL section (driven
once the AI's land vehicles land)."""
import blockscript
import geometry
import material
import models
import tga

TEST_OBJECT = "data/dumb_test_object.rsm"
TARGET_MODEL = "models/sphere.rsm"
BUGGY = "data/units/buggy.txt"

# The buggy's limits, in world units, radians and logic steps; corners front left, front
# right, back right, back left. Its top speed, 5 a step, is 150 units a second: the fastest
# land vehicle of the sample world, about three times the walker's pace.
VEHICLE_PHYSICAL = [
    ("topspeed", "float", 5.0), ("maxacceleration", "float", 0.3), ("maxdeceleration", "float", 0.6),
    ("hoverheight", "float", 30.0), ("skidfactor", "float", 0.6), ("maxangularvelocity", "float", 0.05),
    ("maxangularacceleration", "float", 0.008), ("maxpitch", "float", 0.15), ("maxpitchchange", "float", 0.02),
    ("pitchaccelerationfactor", "float", 0.1), ("pitchvelocityfactor", "float", 0.005), ("maxroll", "float", 0.2),
    ("maxrollchange", "float", 0.03), ("rollfactor", "float", 2.0), ("allowpitching", "int", 1),
]
CORNERS = [(80.0, 50.0, 0.0), (80.0, -50.0, 0.0), (-80.0, -50.0, 0.0), (-80.0, 50.0, 0.0)]


def obj(cls, name, params):
    return lambda d: blockscript.block(cls, [("instancename", name)] + [(k, str(v)) for k, v in params], depth=d)


def script_blocks():
    """The three objects, as blocks of the level's instantiation script."""
    return [
        obj("Effect", "vale chimney smoke", [
            ("Input_OnOn", 1), ("Input_OnOff", 1), ("Restartable", 1), ("Time_period", 20000),
            ("position", "3550, 1700, 420"), ("orientation", "0, 0, 0"), ("Position_Parent", "SYS_NONE"),
            ("name", "chimney")]),
        obj("CollisionTest", "vale test drop", [("position", "3000, 2000, 900"), ("collision_type", 0)]),
        obj("SampleObjectTarget", "vale target", [("position", "2600, 2200, 300"), ("scale", 0.5)]),
    ]


def buggy_text():
    lines = ["[VEHICLE_PHYSICAL]", "; The sample land vehicle: its model and the limits of its vehicle physics.",
             'modelfile = <string> "data\\dumb_test_object.rsm"']
    for key, kind, value in VEHICLE_PHYSICAL:
        lines.append("%s = <%s> %s" % (key, kind, value if kind == "int" else "%g" % value))
    for i, corner in enumerate(CORNERS):
        for axis, v in zip("xyz", corner):
            lines.append("corner%d%s = <float> %g" % (i, axis, v))
    return "\r\n".join(lines) + "\r\n"


def add(out):
    # The test object: a grey ball of the collision sphere's size.
    levels = [(1.0, models.mesh_element("dumb_test_object", geometry.sphere(100.0, 8, 12), "dumb_test_object.mtl",
                                        "dumb_test_object.tga"))]
    verts, elements = models.count(levels)
    out.binary(TEST_OBJECT, models.model_file(levels), vertices=verts, elements=elements, materials=1)
    out.text("data/dumb_test_object.mtl", material.textured_lit("The collision test object: plain grey, lit."))
    out.picture("data/dumb_test_object.tga", 16, tga.textured(16, (150, 150, 160), (90, 90, 100), 7))
    # The target: a red ball, scaled by its block.
    levels = [(1.0, models.mesh_element("target", geometry.sphere(100.0, 10, 14), "sphere.mtl", "sphere.tga"))]
    verts, elements = models.count(levels)
    out.binary(TARGET_MODEL, models.model_file(levels), vertices=verts, elements=elements, materials=1)
    out.text("models/sphere.mtl", material.textured_lit("The sample target: red, lit."))
    out.picture("models/sphere.tga", 16, tga.textured(16, (220, 40, 30), (120, 20, 15), 9))
    out.text(BUGGY, buggy_text(), elements=len(VEHICLE_PHYSICAL) + 3 * len(CORNERS))
