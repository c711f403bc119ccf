"""The sample world's air vehicle: an allied gunship that hovers above the valley floor.

    data\\sampleworld\\units\\gunship.txt   ANIMAL_AIRVEHICLE_ISC on the hover controller: the
                                          gun turret model of `units.py` held 400 above the
                                          ground, the incendiary autocannon of
                                          `landvehicles.py`, exhaust while it moves
"""
import landvehicles
import units

HOVER_HEIGHT = 400.0
# The steering of the vehicle physics starts a body at rest turning only towards a direction
# more than one step's turn acceleration (radians) off its nose: nearer, it reckons the turn
# already braked. The gunship fires only within 5.7 degrees (0.1 rad) of its target: at 0.5 it
# turned to face one 6 to 28 degrees off never, and hung in its fire state.
TURN_ACCELERATION = 0.09
# Its gun turns on its own and fires only once aimed, within a few degrees. The hull swings
# round in a second at its corners; a gun at the default 60 degrees a second lagged up to half
# a turn behind it and often took longer to come round than the gunship held its attack (half
# the shots of the turning gun below). Its pitch is free, for targets far below it.
# Its speeds per logic step: 8 (240 units a second, five times the walker's pace) across, 5 up
# or down, gaining 0.4 and losing 0.8 a step; its runspeed (units a second) follows.
TOP_SPEED = 8.0
TURRET = [("yawspeed", 360.0), ("pitchspeed", 120.0), ("aimtolerance", 3.0), ("animname", "SYS_NONE")]


def gunship():
    return units.definition(units.common(250, units.per_second(TOP_SPEED) // 2, units.per_second(TOP_SPEED), 3500.0, 1500.0, 1500.0, visibility=units.FLIER_VISIBILITY) + [
        ("AI_WEAPONS", [("weapondeffile", units.WEAPONS_GAME + "autocannon.txt"), ("fire1onanimframe", 0)]),
        ("VEHICLE_PHYSICAL", [("modelfile", units.MODELS_GAME + "gunturret.rsm"), ("topspeed", TOP_SPEED),
                              ("maxacceleration", 0.4), ("maxdeceleration", 0.8), ("hoverheight", HOVER_HEIGHT),
                              ("skidfactor", 0.6), ("maxangularvelocity", 2.0), ("maxangularacceleration", TURN_ACCELERATION),
                              ("maxverticalspeed", 5.0), ("maxverticalacceleration", 0.5), ("allowpitching", 1)] +
         [("corner%d%s" % (c, a), v) for c, corner in enumerate([(60.0, 40.0, 0.0), (60.0, -40.0, 0.0),
                                                                   (-60.0, -40.0, 0.0), (-60.0, 40.0, 0.0)])
          for a, v in zip("xyz", corner)]),
        ("TURRET", TURRET),
        ("ATTACHED_EFFECTS", landvehicles.effects()),
        units.wreck_on_death(),
    ], "The allied air vehicle: a gunship hovering over the valley floor.")


def add(out):
    out.text(units.UNITS + "gunship.txt", gunship())
