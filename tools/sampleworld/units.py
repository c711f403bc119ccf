"""Unit definitions of the sample world, the gun turret model and the herd routes.

    data\\sampleworld\\units\\tank.txt       a land vehicle: vehicle physics, a TURRET that
                                           aims the gun turret, smoke as an attached effect
    data\\sampleworld\\units\\infantry.txt   a soldier: walking, senses, a corpse model
    data\\sampleworld\\units\\civilian.txt   a civilian: walks, runs away, no weapon
    data\\sampleworld\\units\\grazer.txt     a herd animal: herd tolerances and danger delay
    data\\sampleworld\\units\\glider.txt     a flying creature: FLIGHT_PHYSICAL and two
                                           attached effects (records 0 and 3)
    data\\sampleworld\\models\\gunturret.rsm  class "GunTurret": a "Base" turning about z,
                                           a "Barrel" above it, the "Muzzle" at its end
    classdef\\gunturret.def                 the class

Soldiers, civilians and grazers walk by the flip animations of `unitanims.py`. The vale's
level file takes the HERD_ROUTES section (`herd_routes_section`): two routes of three steps
on the valley floor with targets for grass, water and rest.
"""
import geometry
import ini
import material
import models
import tga
import unitanims
import wrecks

UNITS = "data/sampleworld/units/"
MODELS = "data/sampleworld/models/"
MODELS_GAME = "data\\sampleworld\\models\\"
WEAPONS_GAME = "data\\weapons\\"


def definition(sections, comment):
    return ini.ini(sections, comment=comment)


# How far a unit keeps from its own kind (most, least) and from what it may bump into, in
# world units: vehicles by their size, the walking bodies (1 by 1.8) by theirs. Kept at the
# vehicles' 300, a soldier stepped aside five corridor radii off its route for every unit
# it met there.
VEHICLE_SPACING = (750.0, 300.0, 200.0)
WALKER_SPACING = (150.0, 40.0, 30.0)


# How far from the player's view a unit is drawn (fading out over the last stretch), and so how
# far it thinks: its brain wakes within its draw distance. Ground units show (and patrol)
# around the player rather than across the whole valley: the valley's units stand within
# 2,500 of every spawn point, and from none of them should all wake at once. Fliers are seen
# from farther over the hills. The level's haze (vale.py) ends beyond both.
GROUND_VISIBILITY = (1500.0, 2000.0)
FLIER_VISIBILITY = (4000.0, 4500.0)


# Speeds. A unit definition's AI_MOVEMENT walkspeed and runspeed are units a second; a land or
# air vehicle's VEHICLE_PHYSICAL topspeed and a flier's FLIGHT_PHYSICAL speeds are distances
# per logic step (33 ms, 30 steps a second), as are their accelerations (per step, per step).
# The players' walker walks about 47 units a second: the land vehicles drive at up to about
# two and a half times that, the fliers at up to about eight times, so that a player follows
# them with his eyes and his aim.
STEPS_PER_SECOND = 30


def per_second(per_step):
    """A speed per logic step as units a second (the definition's runspeed), whole units."""
    return int(round(per_step * STEPS_PER_SECOND))


def common(health, walk, run, sight, hear, mass, spacing=VEHICLE_SPACING, visibility=GROUND_VISIBILITY):
    # scalerangepcnt is the whole spread of the size in scale units (times 100 for the draw):
    # 0.1 grows units between 0.95 and 1.05 of fullscale; 10 would give sizes of -4 to 6.
    return [
        ("AI_GROWTH", [("fullscale", 1.0), ("scalerangepcnt", 0.1), ("health", health)]),
        ("AI_MOVEMENT", [("walkspeed", walk), ("runspeed", run), ("turnonspotspeed", 90.0),
                         ("maxseperationownkind", spacing[0]), ("minseperationownkind", spacing[1]),
                         ("collseperation", spacing[2])]),
        ("AI_SENSES", [("sightrange", sight), ("hearrange", hear)]),
        ("INTERACTION", [("mass", mass), ("passthru", 2), ("maxvelocity", 100.0), ("movable", 1)]),
        ("VISIBILITY", [("fadedistance", visibility[0]), ("drawdistance", visibility[1])]),
    ]


def wreck_on_death(extra=()):
    """A vehicle's end: its death volley bursts where it lands and leaves the burnt hull there."""
    return ("ON_DEATH", [("weapondeffile", wrecks.DEATH_WEAPON_GAME), ("leavewreck", 1),
                         ("wreckmodelfile", wrecks.MODEL_GAME)] + list(extra))


def effect(i, name, **keys):
    items = [("name%d" % i, name)]
    items += [("%s%d" % (k, i), v) for k, v in keys.items()]
    return items


# A land vehicle fires within 25.8 degrees (0.45 rad) of its target, and its physics turn a
# body at rest only towards a direction more than one step's turn acceleration off its nose
# (airvehicles.py): at 0.5 (28.6 degrees) a target 26 to 28 degrees off was never faced.
LAND_TURN_ACCELERATION = 0.4


# The allied tank: 3.5 a step, 105 units a second, to full speed in half a second.
TANK_TOP_SPEED = 3.5
# Land vehicles gain a quarter unit a step each step and lose half a unit: from rest to a
# top speed of 3 to 4 in about half a second, to a stop in a quarter.
LAND_ACCELERATION = 0.25
LAND_DECELERATION = 0.5


def tank():
    run = per_second(TANK_TOP_SPEED)
    return definition(common(400, run // 2, run, 3000.0, 1500.0, 2000.0) + [
        ("AI_WEAPONS", [("weapondeffile", WEAPONS_GAME + "rocket.txt"), ("fire1onanimframe", 0)]),
        ("VEHICLE_PHYSICAL", [("modelfile", MODELS_GAME + "gunturret.rsm"), ("topspeed", TANK_TOP_SPEED),
                              ("maxacceleration", LAND_ACCELERATION), ("maxdeceleration", LAND_DECELERATION),
                              ("hoverheight", 0.0),
                              ("skidfactor", 0.8), ("maxangularvelocity", 2.0),
                              ("maxangularacceleration", LAND_TURN_ACCELERATION),
                              ("allowpitching", 1)] +
         [("corner%d%s" % (c, a), v) for c, corner in enumerate([(60.0, 40.0, 0.0), (60.0, -40.0, 0.0),
                                                                   (-60.0, -40.0, 0.0), (-60.0, 40.0, 0.0)])
          for a, v in zip("xyz", corner)]),
        wreck_on_death([("gibdamagealive", 300.0)]),
        ("TURRET", [("yawspeed", 45.0), ("pitchspeed", 30.0), ("constrainedpitch", 1), ("minpitch", 350.0),
                    ("maxpitch", 40.0), ("aimtolerance", 3.0), ("animname", "SYS_NONE")]),
        ("ATTACHED_EFFECTS", effect(0, "wrecksmoke", offset="0,0,40", onwhenstopped=1, activateonhealth=0.3)),
    ], "A land vehicle: a gun turret on tracks.")


def infantry():
    return definition(common(100, 8, 16, 2000.0, 800.0, 100.0, WALKER_SPACING) + [
        ("AI_WEAPONS", [("weapondeffile", WEAPONS_GAME + "beam.txt"), ("fire1onanimframe", 3),
                        ("fire2onanimframe", 2)]),
        ("ON_DEATH", [("corpsemodelfile", MODELS_GAME + "rock.rsm"), ("gibdamagedead", 60.0)]),
    ] + unitanims.animation_sections(), "Infantry: a soldier who walks, senses and shoots.")


def civilian():
    return definition(common(50, 6, 14, 1200.0, 600.0, 80.0, WALKER_SPACING) + unitanims.animation_sections(), "A civilian: walks about and runs away.")


def grazer():
    sections = common(150, 5, 25, 1500.0, 900.0, 400.0, WALKER_SPACING)
    sections[1][1].extend([("herdpostolerance", 1200.0), ("maxherdseperation", 1500.0)])
    sections[2][1].append(("communicatedangerdelay", 500))
    sections += unitanims.animation_sections()
    return definition(sections, "A herd animal: grazes with its herd and tells it of danger.")


GLIDER_SPEEDS = (8.0, 18.0)  # least and most, per step


def glider():
    # It dives at its quarry from 2000 away (flat), passes it and leaves for 3500 before it turns
    # back, climbing to its cruise height of 1500 (the valley's hills reach 700) on the way: the
    # definition's default reach of 8000 is wider than the map, so from anywhere in it the
    # glider would dive and never cruise. Its speeds are per step: 8 to 18, 240 to 540 units a
    # second (five to eleven and a half times the walker's pace), gaining or losing half a unit
    # a step. Nearer, at these speeds its turns keep it within the cruise distance, and it flew
    # at its quarry's height throughout.
    return definition(common(120, per_second(GLIDER_SPEEDS[0]), per_second(GLIDER_SPEEDS[1]), 4000.0, 2000.0, 300.0,
                             visibility=FLIER_VISIBILITY) + [
        ("VEHICLE_PHYSICAL", [("modelfile", MODELS_GAME + "gunturret.rsm"), ("maxverticalspeed", 20.0),
                              ("maxverticalacceleration", 2.0)]),
        ("FLIGHT_PHYSICAL", [("cruiseheight", 1500.0), ("cruisedistance", 2000.0), ("leavedistance", 3500.0),
                             ("minspeed", GLIDER_SPEEDS[0]), ("maxspeed", GLIDER_SPEEDS[1]),
                             ("acceleration", 0.5), ("deceleration", 0.5),
                             ("bankfactor", 0.5), ("maxrollangle", 30.0), ("maxignoretime", 4000),
                             ("flightCeiling", 5000.0)]),
        ("ATTACHED_EFFECTS", effect(0, "wrecksmoke", offset="0,0,10", onwhenairborne=1) +
         effect(3, "wrecksmoke", offset="0,-20,0", pulse=1, minpulsedelay=200, maxpulsedelay=800)),
    ], "A flying creature: glides over the valley in long turns.")


def gun_turret(out):
    """Base (a box turning about z), Barrel 30 above it (a long box along x), Muzzle at its end."""
    base = geometry.box((-30.0, -30.0, 0.0), (30.0, 30.0, 30.0))
    barrel = geometry.box((0.0, -5.0, -5.0), (60.0, 5.0, 5.0))
    root = models.node("root", children=[
        models.mesh_element("Base", base, "gunturret.mtl", "gunturret.tga", children=[
            models.mesh_element("Barrel", barrel, "gunturret.mtl", "gunturret.tga", t=(0.0, 0.0, 30.0), children=[
                models.node("Muzzle", t=(60.0, 0.0, 0.0))])])])
    verts, elements = models.count([(1.0, root)])
    out.binary(MODELS + "gunturret.rsm", models.model_file([(1.0, root)], "GunTurret"), vertices=verts,
               elements=elements, materials=1)
    out.text("classdef/gunturret.def", "; The gun turret: the base turns, the barrel lifts, shots leave the muzzle.\r\n"
             "class GunTurret\r\n{\r\nBase\r\nBarrel\r\nMuzzle\r\n}\r\n", elements=3)
    out.text(MODELS + "gunturret.mtl", material.material("xyz|normal|diffuse|tex1", [[
        "settexture 0 0",
        "setrenderstate alphablendenable false",
        "setrenderstate cullmode none",
        "settexturestagestate 0 colorop modulate",
        "settexturestagestate 0 colorarg1 texture",
        "settexturestagestate 0 colorarg2 diffuse",
    ]], lighting=True, textures=1, comment="The gun turret: olive plates, lit."))
    out.picture(MODELS + "gunturret.tga", 32, tga.textured(32, (90, 100, 60), (20, 20, 16), 71))


def herd_routes_section():
    """Two routes on the valley floor, cells of the landscape's tiles (the second further
    south): grass leads round the loop, water to the second step, rest back to the first."""
    return ("HERD_ROUTES", [("inverty", 0), ("addrimoffset", 0), ("route0", 1),
                            ("mappos0", "28,24, 32,26, 30,30"),
                            ("grass0", "0,1, 1,2, 2,0"), ("water0", "0,1, 1,1, 2,1"),
                            ("rest0pos0", "0,0, 1,0, 2,0"),
                            ("route1", 1), ("mappos1", "30,8, 34,12, 31,16"),
                            ("grass1", "0,1, 1,2, 2,0"), ("water1", "0,1, 1,1, 2,1"),
                            ("rest0pos1", "0,0, 1,0, 2,0")])


def add(out):
    for name, text in (("tank", tank()), ("infantry", infantry()), ("civilian", civilian()), ("grazer", grazer()),
                       ("glider", glider())):
        out.text(UNITS + name + ".txt", text)
    gun_turret(out)
