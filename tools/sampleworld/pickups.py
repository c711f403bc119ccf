"""Multiplayer pickups and a saved level state of the vale.

    data\\pickups.txt                       the pickup types: block "pickups" of "PickupNN"
                                           blocks (WeaponDef, ModelFile, AnimFile, IsPlaneWeapon)
    data\\sampleworld\\models\\pickup_*.rsm  the types' models (class "pickup": a plinth "base"
                                           and a "gem" above it), over pickup.mtl, a texture each
    data\\sampleworld\\models\\pickup_spin.txt  the gem turning about z once every two seconds
    classdef\\pickup.def                    the class
    data\\savedstates\\c01m1.pst            a saved level state holding two wrecks (the block
                                           "Wrecks": "Wreck000", "Wreck001" and "NumWrecks"),
                                           stored uncompressed behind the 12-byte header

The level script switches both types on (section MULTIPLAYER_PICKUPS, `level_switches`), and
its instantiation script places the four pickup points (`pickup_points_block`).
"""
import math
import struct

import animtext
import blockscript
import collisionchunks as cc
import geometry
import material
import models
import tga
from binio import grid

MODELS = "data/sampleworld/models/"
MODELS_GAME = "data\\sampleworld\\models\\"
# (weapons file, model name, plinth colour, gem colour)
TYPES = [("data\\weapons\\beam.txt", "pickup_beam", (90, 90, 110), (90, 200, 255)),
         ("data\\weapons\\rocket.txt", "pickup_rocket", (110, 90, 80), (255, 140, 60))]
ANIM = "pickup_spin.txt"
# Beside the path through the valley floor, one for each of four players: (x, y, z above the
# ground); the two types are dealt to them in turn.
POINTS = [(3000.0, 2600.0, 0.0), (3400.0, 2600.0, 0.0), (3000.0, 3600.0, 0.0), (3400.0, 3600.0, 0.0)]
# Two wrecks of the saved state, standing on the ground at tile corners: (model, corner (i, j),
# quarter turns about z, flags, fade, draw, priority). Flags: forced (0x02), saved (0x10) and
# kept at their height (0x80); the second one with its own distances (0x08).
WRECKS = [("hut.rsm", (26, 34), 1, 0x92, -1.0, -1.0, 1),
          ("rock.rsm", (36, 33), 0, 0x9A, 3000.0, 6000.0, 2)]
SAVED_STATE = "data/savedstates/c01m1.pst"
DEFLATE_MAGIC, DEFLATE_STORED = 0xDEF1, 0x01


def level_switches():
    """The MULTIPLAYER_PICKUPS keys of the level script: both types on."""
    return [("pickup%02d" % i, 1) for i in range(len(TYPES))]


def pickup_points_block():
    points = [(lambda i, p: lambda d: blockscript.block("point%d" % i, [("Position", "%g, %g, %g" % p)], depth=d))(i, p)
              for i, p in enumerate(POINTS)]
    return lambda d: blockscript.block("class_Weapon_pickup_point", [], points, depth=d)


def types_file():
    blocks = []
    for i, (weapon, name, _, _) in enumerate(TYPES):
        blocks.append((lambda i, weapon, name: lambda d: blockscript.block("Pickup%02d" % i, [
            ("WeaponDef", weapon), ("ModelFile", MODELS_GAME + name + ".rsm"), ("AnimFile", MODELS_GAME + ANIM),
            ("IsPlaneWeapon", "0")], depth=d))(i, weapon, name))
    return blockscript.script([lambda d: blockscript.block("pickups", [], blocks, depth=d)])


def lit_material(out):
    out.text(MODELS + "pickup.mtl", material.material("xyz|normal|diffuse|tex1", [[
        "settexture 0 0",
        "setrenderstate alphablendenable false",
        "setrenderstate cullmode none",
        "settexturestagestate 0 colorop modulate",
        "settexturestagestate 0 colorarg1 texture",
        "settexturestagestate 0 colorarg2 diffuse",
    ]], lighting=True, textures=1, comment="The pickups' plinths and gems, lit."))


def pickup_model(out, name, plinth, gem, seed):
    base = geometry.box((-40.0, -40.0, 0.0), (40.0, 40.0, 20.0))
    stone = geometry.pyramid(25.0, -30.0, 30.0)
    root = models.mesh_element("base", base, "pickup.mtl", name + "_base.tga", children=[
        models.mesh_element("gem", stone, "pickup.mtl", name + "_gem.tga", t=(0.0, 0.0, 60.0))])
    verts, elements = models.count([(1.0, root)])
    out.binary(MODELS + name + ".rsm",
               models.model_file([(1.0, root)], "pickup", chunks=[(cc.MODEL_CHUNK, cc.sphere((0.0, 0.0, 45.0), 70.0))]),
               vertices=verts, elements=elements, materials=1)
    out.picture(MODELS + name + "_base.tga", 32, tga.textured(32, plinth, (20, 20, 20), seed))
    out.picture(MODELS + name + "_gem.tga", 32, tga.textured(32, gem, (20, 20, 20), seed + 1))


def spin_animation():
    """The gem turns about z once every two seconds; the plinth stands."""
    ticks = 2.0 * animtext.TICKS_PER_SECOND
    rot = []
    for k in range(5):
        half = math.pi * k / 4  # quarter turns, as half-angles
        rot.append((ticks * k / 4, grid(math.cos(half), 1.0 / 65536), 0.0, 0.0, grid(math.sin(half), 1.0 / 65536)))
    lines = animtext.hierarchy_lines(False, [("gem", "base", False)], root_name="base")
    lines += animtext.linear_block("base", [(0.0, 0.0, 0.0, 0.0)], [(0.0, 1.0, 0.0, 0.0, 0.0)], [(0.0, 1.0, 1.0, 1.0)])
    lines += animtext.linear_block("gem", [(0.0, 0.0, 0.0, 60.0)], rot, [(0.0, 1.0, 1.0, 1.0)])
    return "".join(lines).replace("\n", "\r\n")


def quarter_turns(n):
    c, s = [(1.0, 0.0), (0.0, 1.0), (-1.0, 0.0), (0.0, -1.0)][n % 4]
    return (c, s, 0.0, -s + 0.0, c, 0.0, 0.0, 0.0, 1.0)


def numbers(values):
    return ", ".join("%f" % v for v in values)


def saved_state():
    """The state file: the Wrecks block as the wreck manager writes it, stored."""
    import vale  # the ground; imported here, since the vale's own modules import this one
    entries = []
    for i, (model, (ci, cj), turns, flags, fade, draw, priority) in enumerate(WRECKS):
        position = (float(ci * vale.TILE), float(cj * vale.TILE), vale.height(ci, cj))
        entries.append((lambda i, model, position, turns, flags, fade, draw, priority: lambda d: blockscript.block(
            "Wreck%03d" % i, [("Position", numbers(position)), ("Orientation", numbers(quarter_turns(turns))),
                              ("Flags", "%d" % flags), ("FadeDist", "%f" % fade), ("DrawDist", "%f" % draw),
                              ("Model", MODELS_GAME + model), ("Priority", "%d" % priority)], depth=d))(
            i, model, position, turns, flags, fade, draw, priority))
    text = blockscript.script([lambda d: blockscript.block("Wrecks", [("NumWrecks", "%d" % len(WRECKS))], entries,
                                                           depth=d)]).replace("\n", "\r\n").encode("latin-1")
    return struct.pack("<HBBII", DEFLATE_MAGIC, DEFLATE_STORED, 0, len(text), len(text)) + text


def add(out):
    out.text("data/pickups.txt", types_file().replace("\n", "\r\n"))
    out.text("classdef/pickup.def", "; A pickup: the plinth and the gem its animation turns.\r\n"
             "class pickup\r\n{\r\nbase\r\ngem\r\n}\r\n", elements=2)
    lit_material(out)
    for i, (_, name, plinth, gem) in enumerate(TYPES):
        pickup_model(out, name, plinth, gem, 61 + 2 * i)
    out.text(MODELS + ANIM, spin_animation(), elements=2)
    out.binary(SAVED_STATE, saved_state())
