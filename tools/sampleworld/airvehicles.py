"""The sample world's air vehicle: an allied gunship that hovers above the valley floor.

    data\\sampleworld\\units\\gunship.txt   ANIMAL_AIRVEHICLE_ISC on the hover controller: the
                                          gun turret model of `units.py` held 400 above the
                                          ground, the incendiary autocannon of
                                          `landvehicles.py`, exhaust while it moves
"""
import landvehicles
import units

HOVER_HEIGHT = 400.0


def gunship():
    return units.definition(units.common(250, 10, 20, 3500.0, 1500.0, 1500.0, visibility=units.FLIER_VISIBILITY) + [
        ("AI_WEAPONS", [("weapondeffile", units.WEAPONS_GAME + "autocannon.txt"), ("fire1onanimframe", 0)]),
        ("VEHICLE_PHYSICAL", [("modelfile", units.MODELS_GAME + "gunturret.rsm"), ("topspeed", 20.0),
                              ("maxacceleration", 3.0), ("maxdeceleration", 5.0), ("hoverheight", HOVER_HEIGHT),
                              ("skidfactor", 0.6), ("maxangularvelocity", 2.0), ("maxangularacceleration", 0.5),
                              ("maxverticalspeed", 20.0), ("maxverticalacceleration", 2.0), ("allowpitching", 1)] +
         [("corner%d%s" % (c, a), v) for c, corner in enumerate([(60.0, 40.0, 0.0), (60.0, -40.0, 0.0),
                                                                   (-60.0, -40.0, 0.0), (-60.0, 40.0, 0.0)])
          for a, v in zip("xyz", corner)]),
        ("ATTACHED_EFFECTS", landvehicles.effects()),
        units.wreck_on_death(),
    ], "The allied air vehicle: a gunship hovering over the valley floor.")


def add(out):
    out.text(units.UNITS + "gunship.txt", gunship())
