"""The sample world's two opposing land vehicles, their guns and their exhaust.

    data\\sampleworld\\units\\eftank.txt    the enemy side's vehicle (ANIMAL_LANDVEHICLE_EF):
                                          a cannon, the gun turret model of `units.py`,
                                          exhaust while it moves, smoke below half health
    data\\sampleworld\\units\\isctank.txt   the allied side's vehicle (ANIMAL_LANDVEHICLE_ISC):
                                          a faster hull with an incendiary autocannon and
                                          the same two effects
    data\\weapons\\cannon.txt               a slow shell that explodes on contact
    data\\weapons\\autocannon.txt           short incendiary bursts
    data\\particles\\exhaust.ps_            a thin dark plume behind a moving hull

Effects are named as the effect-object manager knows them: the name of a definition file
data\\particles\\NAME.ps_ ("smoke" comes from `world.py`)."""
import particles
import units

EFFECT_TEXTURE = "data\\particles\\smoke.tga"
EFFECT_MATERIAL = "Particles\\PartLinearAdd.mtl"

# Damage values count per 40 ms of contact, spread by the reader over the explosion's growth:
# the cannon's blast (300 ms, 7 counts over 9 steps) 9 -> 63 (7 a step) and 15 on the strike;
# the autocannon's (100 ms, 2 counts over 3 steps) 3 -> 6 a round (2 a step) and 4 on the
# strike, twelve rounds a burst.
CANNON = """Weapon
{
Name SampleCannon
ElementOne
{
Element_PROJECTILE
{
ExpireOnTimeMin 3000
ExpireOnTimeMax 3000
OnExpire
{
Explode
{
MaxRadius 50.0
TimeToMaxRadius 300
}
ExpireOnContact YES
ExpireParticleEffects
{
EffectName1 smoke
EffectDuration1 800
}
}
CollisionPrimitive SPHERE
CollisionRadius 5.0
Controller_LINEAR
{
InitSpeed 600.0
Acceleration 0.0
MaxSpeed 600.0
}
Targeting_SETDIRECTION
{
MaxRange 1800.0
MinRange 150.0
}
Damage
{
MaxDamageValue 9.0
ImpactDamage 15.0
}
}
RecoilTime 2000
ReloadTime 4000
TotalMagazines 5
ShotsPerMagazine 4
Accuracy 0.85
FireDelay 0
NumberElementsPerShot 1
DelayIntervalStart 0
DelayIntervalEnd 0
}
}
"""

AUTOCANNON = """Weapon
{
Name SampleAutocannon
ElementOne
{
Element_PROJECTILE
{
ExpireOnTimeMin 1500
ExpireOnTimeMax 1500
OnExpire
{
Explode
{
MaxRadius 10.0
TimeToMaxRadius 100
}
ExpireOnContact YES
}
CollisionPrimitive SPHERE
CollisionRadius 2.0
Controller_LINEAR
{
InitSpeed 900.0
Acceleration 0.0
MaxSpeed 900.0
}
Targeting_SETDIRECTION
{
MaxRange 1200.0
MinRange 0.0
}
Damage
{
MaxDamageValue 3.0
ImpactDamage 4.0
Incendiary 1.0
}
}
RecoilTime 150
ReloadTime 2500
TotalMagazines 8
ShotsPerMagazine 12
Accuracy 0.7
FireDelay 0
NumberElementsPerShot 1
DelayIntervalStart 0
DelayIntervalEnd 0
}
}
"""


def exhaust():
    """Few small dark sprites that drift up and thin out."""
    kind = ("spriteparticles", [
        "count 12",
        "lifespan 25",
        "render_type 0",
        "material " + EFFECT_MATERIAL,
        "texture " + EFFECT_TEXTURE,
        "sort_particles 1",
    ] + ["  " + x for x in particles.keys_block("colourkeys", "colour", [("0", "60, 58, 56"), ("1", "90, 90, 92")], 2)]
      + ["  " + x for x in particles.keys_block("alphakeys", "alpha", [("0", "120"), ("1", "0")], 2)]
      + ["  " + x for x in particles.keys_block("sizekeys", "size", [("0", "10"), ("1", "60")], 2)])
    controller = ("gravitycontrollernocollision", ["gravity 0, 0, 0.01"])
    emitter = ("pointemitter", ["power 1.0", "variation 0.3", "spread 0.2", "initial_velocity -1, 0, 1"])
    return particles.particle_system("exhaust", kind, controller, emitter)


def effects():
    """Exhaust at the back while moving; smoke over the hull once health is down to half."""
    return (units.effect(0, "exhaust", offset="-60,0,25", orientation="0,0,180", onwhenmoving=1, onwhenstopped=0,
                         activateonhealth=1.0) +
            units.effect(1, "smoke", offset="0,0,45", onwhenmoving=1, onwhenstopped=1, activateonhealth=0.5))


def vehicle(health, weapon, topspeed, comment):
    """topspeed per logic step; the runspeed (units a second) follows from it."""
    speed = units.per_second(topspeed)
    return units.definition(units.common(health, speed // 2, speed, 3000.0, 1500.0, 2000.0) + [
        ("AI_WEAPONS", [("weapondeffile", units.WEAPONS_GAME + weapon), ("fire1onanimframe", 0)]),
        ("VEHICLE_PHYSICAL", [("modelfile", units.MODELS_GAME + "gunturret.rsm"), ("topspeed", topspeed),
                              ("maxacceleration", units.LAND_ACCELERATION),
                              ("maxdeceleration", units.LAND_DECELERATION), ("hoverheight", 0.0),
                              ("skidfactor", 0.8), ("maxangularvelocity", 2.0),
                              ("maxangularacceleration", units.LAND_TURN_ACCELERATION),
                              ("allowpitching", 1)] +
         [("corner%d%s" % (c, a), v) for c, corner in enumerate([(60.0, 40.0, 0.0), (60.0, -40.0, 0.0),
                                                                   (-60.0, -40.0, 0.0), (-60.0, 40.0, 0.0)])
          for a, v in zip("xyz", corner)]),
        ("TURRET", [("yawspeed", 45.0), ("pitchspeed", 30.0), ("constrainedpitch", 1), ("minpitch", 350.0),
                    ("maxpitch", 40.0), ("aimtolerance", 3.0), ("animname", "SYS_NONE")]),
        ("ATTACHED_EFFECTS", effects()),
        units.wreck_on_death(),
    ], comment)


# Top speeds per logic step: the enemy's hull 3 (90 units a second, under twice the walker's
# pace: a walker that runs from it is caught only slowly), the allied hull 4 (120 a second).
EF_TOP_SPEED = 3.0
ISC_TOP_SPEED = 4.0


def add(out):
    out.text(units.UNITS + "eftank.txt",
             vehicle(350, "cannon.txt", EF_TOP_SPEED, "The enemy side's land vehicle: a cannon on a slow hull."))
    out.text(units.UNITS + "isctank.txt",
             vehicle(300, "autocannon.txt", ISC_TOP_SPEED, "The allied side's land vehicle: an incendiary autocannon."))
    for name, text in (("cannon", CANNON), ("autocannon", AUTOCANNON)):
        out.text("data/weapons/%s.txt" % name, text.replace("\n", "\r\n"))
    out.text("data/particles/exhaust.ps_", exhaust(), elements=1)
