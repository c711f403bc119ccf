"""Writes unit definition files with configparser and prints what a reader must hold.

Usage: animaldef_writer.py OUTDIR
Each case becomes OUTDIR/<case>.ini; stdout gets one line "<case> <field> <value>" per field
of the record after reading it: floats as float32 with 9 significant digits, ints as ints,
strings as they are ("-" for empty). The defaults are written down here from the file
format's description, not taken from the reader.
"""
import configparser
import random
import struct
import sys

F, I, S = "f", "i", "s"

# (field, section, key, type, default); field names are the dump's.
FIELDS = [
    ("fullScale", "AI_GROWTH", "fullscale", F, 1.0),
    ("scaleRange", "AI_GROWTH", "scalerangepcnt", F, 0.0),
    ("walkSpeed", "AI_MOVEMENT", "walkspeed", I, 0),
    ("runSpeed", "AI_MOVEMENT", "runspeed", I, 0),
    ("sightRange", "AI_SENSES", "sightrange", F, 0.0),
    ("hearRange", "AI_SENSES", "hearrange", F, 0.0),
    ("turnOnSpotSpeed", "AI_MOVEMENT", "turnonspotspeed", F, 0.0),
    ("maxSepOwnKind", "AI_MOVEMENT", "maxseperationownkind", F, 0.0),
    ("minSepOwnKind", "AI_MOVEMENT", "minseperationownkind", F, 0.0),
    ("collSep", "AI_MOVEMENT", "collseperation", F, 0.0),
    ("herdPosTolerance", "AI_MOVEMENT", "herdpostolerance", F, 0.0),
    ("maxHerdSep", "AI_MOVEMENT", "maxherdseperation", F, 0.0),
    ("dangerDelay", "AI_SENSES", "communicatedangerdelay", I, -1),
    ("health", "AI_GROWTH", "health", I, 100),
    ("weaponFile", "AI_WEAPONS", "weapondeffile", S, ""),
    ("modelFile", "VEHICLE_PHYSICAL", "modelfile", S, ""),
    ("fire1", "AI_WEAPONS", "fire1onanimframe", I, 0),
    ("fire2", "AI_WEAPONS", "fire2onanimframe", I, 0),
    ("maxVerticalSpeed", "VEHICLE_PHYSICAL", "maxverticalspeed", F, 0.0),
    ("maxVerticalAcceleration", "VEHICLE_PHYSICAL", "maxverticalacceleration", F, 0.0),
    ("deathWeaponFile", "ON_DEATH", "weapondeffile", S, ""),
    ("leaveWreck", "ON_DEATH", "leavewreck", I, 0),
    ("wreckModel", "ON_DEATH", "wreckmodelfile", S, ""),
    ("corpseModel", "ON_DEATH", "corpsemodelfile", S, ""),
    ("painParticle", "ON_DEATH", "painparticle", S, ""),
    ("gibParticle", "ON_DEATH", "gibparticle", S, ""),
    ("gibDamageAlive", "ON_DEATH", "gibdamagealive", F, 200.0),
    ("gibDamageDead", "ON_DEATH", "gibdamagedead", F, 50.0),
    ("engineVolume", "SOUND", "enginevolume", F, 1.0),
    ("mainVolume", "SOUND", "mainvolume", F, 1.0),
    ("minDistance", "SOUND", "mindistance", F, 1000.0),
    ("fadeDistance", "VISIBILITY", "fadedistance", F, -1.0),
    ("drawDistance", "VISIBILITY", "drawdistance", F, -1.0),
    ("mass", "INTERACTION", "mass", F, 100.0),
    ("energyToDamage", "INTERACTION", "energytodamage", F, 0.0),
    ("energyToDamageStationary", "INTERACTION", "energytodamagestationary", F, 0.0),
    ("damageThreshold", "INTERACTION", "damagethreshold", F, 1.0),
    ("passThru", "INTERACTION", "passthru", I, 2),
    ("maxVelocity", "INTERACTION", "maxvelocity", F, 100.0),
    ("movable", "INTERACTION", "movable", I, 1),
    ("alwaysSensePlayer", "AI_SENSES", "alwayssenseplayer", I, 0),
]
VEHICLE = ["topspeed", "maxacceleration", "maxdeceleration", "hoverheight", "skidfactor", "maxangularvelocity",
           "maxangularacceleration", "maxpitch", "maxpitchchange", "pitchaccelerationfactor", "pitchvelocityfactor",
           "maxroll", "maxrollchange", "rollfactor"]
FIELDS += [("vehicle." + k, "VEHICLE_PHYSICAL", k, F, 0.0) for k in VEHICLE]
FIELDS.append(("vehicle.allowpitching", "VEHICLE_PHYSICAL", "allowpitching", I, 0))
FIELDS += [("vehicle.corner%d%s" % (c, a), "VEHICLE_PHYSICAL", "corner%d%s" % (c, a), F, 0.0)
           for c in range(4) for a in "xyz"]
FLIGHT = [("cruiseheight", F, 3500.0), ("cruisedistance", F, 8000.0), ("approachdistance", F, 1000.0),
          ("leavedistance", F, 5000.0), ("leaveheight", F, 1500.0), ("maxgroundavoidheight", F, 1200.0),
          ("mingroundavoidheight", F, 500.0), ("minspeed", F, 30.0), ("maxspeed", F, 50.0),
          ("acceleration", F, 2.0), ("deceleration", F, 2.0), ("maxturnspeed", F, 75.0),
          ("rotationfactor", F, 0.0015), ("fireangle", F, 0.8), ("bankfactor", F, 0.0), ("maxrollangle", F, 0.0),
          ("bankspeed", F, 45.0), ("maxignoretime", I, 5000), ("minchasetime", I, 6000),
          ("flightCeiling", F, 6000.0)]
FIELDS += [("flight." + k, "FLIGHT_PHYSICAL", k, t, d) for k, t, d in FLIGHT]
SAMPLES = ["death", "gib", "feeding", "moving", "lonely", "engine", "pain"]
FIELDS += [("sample." + k, "SOUND", k, S, "") for k in SAMPLES]
EFFECT = [("name", S, ""), ("offset", S, ""), ("orientation", S, ""), ("pointtrail", S, ""),
          ("replaceonactivate", S, ""), ("onwhenmoving", I, 0), ("onwhenstopped", I, 0), ("onwhenairborne", I, 0),
          ("pulse", I, 0), ("firedamage", I, 0), ("minpulsedelay", I, 0), ("maxpulsedelay", I, 0),
          ("activateonhealth", F, 0.0)]
FIELDS += [("effect%d.%s" % (i, k), "ATTACHED_EFFECTS", "%s%d" % (k, i), t, d) for i in range(5) for k, t, d in EFFECT]


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def shown(t, v):
    if t == F:
        return "%.9g" % f32(v)
    if t == I:
        return str(v)
    return v if v else "-"


def write_case(outdir, name, values):
    """values: {field: value}; fields left out are absent from the file."""
    cp = configparser.ConfigParser(interpolation=None)
    cp.optionxform = str  # keys are matched with their capitals
    tags = {F: "<float>", I: "<int>", S: "<string>"}
    for field, section, key, t, _ in FIELDS:
        if field not in values:
            continue
        if not cp.has_section(section):
            cp.add_section(section)
        v = values[field]
        cp.set(section, key, "%s %s" % (tags[t], ('"%s"' % v) if t == S else repr(v) if t == F else v))
    with open("%s/%s.ini" % (outdir, name), "w") as f:
        cp.write(f)
    for field, _, _, t, default in FIELDS:
        print(name, field, shown(t, values.get(field, default)))


def main():
    outdir = sys.argv[1]
    rng = random.Random(113)
    # Only the two speeds the range checks need: every other field keeps its default.
    write_case(outdir, "defaults", {"walkSpeed": 10, "runSpeed": 20})
    full = {}
    for field, _, _, t, _ in FIELDS:
        if t == F:
            full[field] = round(rng.uniform(0.5, 900.0), 3)
        elif t == I:
            full[field] = rng.randint(2, 900)
        elif not field.startswith("sample."):
            full[field] = "data\\thing_%d.txt" % rng.randint(0, 9999)
    full.update({"fullScale": 2.5, "scaleRange": 10.0, "passThru": 1, "leaveWreck": 1})
    write_case(outdir, "full", full)
    write_case(outdir, "effects03", {"walkSpeed": 10, "runSpeed": 20, "effect0.name": "smoke",
                                     "effect3.name": "sparks", "effect3.pulse": 1,
                                     "effect3.activateonhealth": 0.25, "effect1.offset": "1,2,3"})
    write_case(outdir, "nowreck", {"walkSpeed": 10, "runSpeed": 20, "leaveWreck": 0,
                                   "wreckModel": "models\\hulk.rsm", "corpseModel": "models\\body.rsm",
                                   "painParticle": "blood", "gibParticle": "gibs"})
    write_case(outdir, "ranges", {"fullScale": 1000.0, "walkSpeed": 1, "runSpeed": 20})


main()
