"""What the sample world's vehicles and guns leave when they are destroyed.

    data\\particles\\wrecksmoke.ps_          the thick dark smoke over a wreck (the wreck manager
                                           starts it by this name) and over a badly damaged unit,
                                           blended by the world's Particles\\PartAlphaBlend.mtl
    data\\sampleworld\\models\\wreck.rsm      a burnt-out hull with its barrel knocked askew, a
                                           collision sphere the wreck settles by
    data\\sampleworld\\models\\mastwreck.rsm  the signal mast's stump with its lamp box fallen beside
    data\\weapons\\wreckblast.txt            the vehicles' death volley: the burnt hull tossed
                                           ahead, bursting where it touches the ground, where
                                           the wreck is left

A unit leaves its wreck through its death volley: the wreck manager places it where the
volley's first shot lands on the ground, with the shot's model (a shot that ends in the air
leaves none; none is left within 300 of another unit or of a route in use). The
guns' wrecks stand where the gun stood (`Static_wreck_model`)."""
import collisionchunks as cc
import gameobjects
import geometry
import material
import models
import particles
import tga
import weaponfiles
import world
from weaponeffects import EXPLOSION_LIGHT

MODELS = "data/sampleworld/models/"
MODEL = "wreck"
MODEL_GAME = "data\\sampleworld\\models\\wreck.rsm"
MAST_MODEL = "mastwreck"
MAST_MODEL_GAME = "data\\sampleworld\\models\\mastwreck.rsm"
DEATH_WEAPON_GAME = "data\\weapons\\wreckblast.txt"
SMOKE = "wrecksmoke"

# The shot is the burnt hull itself (its Appearance), tossed a little ahead: the wreck left
# where it lands takes the shot's model, so the file names the wreck model it throws. It
# falls fast (the gravity is a speed gained per logic step): a gunship's hull comes down from
# its 400 in about a second, well before the shot's time runs out in the air. Its burst counts
# per 40 ms of its 300 ms growth (7 counts over 9 steps): 9 -> 63 to what stands in it (7 a
# step).
WRECKBLAST = """Weapon
{
Name SampleWreckBlast
ElementOne
{
Element_PROJECTILE
{
Appearance
{
Model %s
Anim none
}
ExpireOnTimeMin 6000
ExpireOnTimeMax 6000
OnExpire
{
Explode
{
MaxRadius 60.0
TimeToMaxRadius 300
}
ExpireOnGroundContact YES
ExpireParticleEffects
{
EffectName1 explosion
EffectDuration1 900
ParticleLight1
{
%s}
SFX1
{
%s}
}
}
Controller_PARTICLE
{
InitVelocity 60.0
Mass 5.0
Friction 0.6
CoeffRestitution 0.0
ApplyGravity YES
GravityForce 0.0, 0.0, -30.0
}
Targeting_SETDIRECTION
{
MaxRange 200.0
MinRange 0.0
}
Damage
{
MaxDamageValue 9.0
Force 3.0
}
}
RecoilTime 100
ReloadTime 100
TotalMagazines 1
ShotsPerMagazine 1
Accuracy 1.0
FireDelay 0
NumberElementsPerShot 1
DelayIntervalStart 0
DelayIntervalEnd 0
}
}
""" % (MODEL_GAME, EXPLOSION_LIGHT, weaponfiles.sound("explosion"))


def smoke():
    """Slow, dark and tall: it rises well above the hull and lingers. Blended over the scene,
    not added to it: added, dark smoke would barely show."""
    kind = ("spriteparticles", [
        "count 28",
        "lifespan 90",
        "render_type 0",
        "material " + world.BLEND_MATERIAL_GAME,
        "texture " + gameobjects.SPRITE_TEXTURE,
        "sort_particles 1",
    ] + ["  " + x for x in particles.keys_block("colourkeys", "colour", [("0", "60, 54, 48"), ("0.4", "44, 42, 40"),
                                                                        ("1", "110, 110, 114")], 2)]
      + ["  " + x for x in particles.keys_block("alphakeys", "alpha", [("0", "0"), ("0.15", "200"), ("1", "0")], 2)]
      + ["  " + x for x in particles.keys_block("sizekeys", "size", [("0", "40"), ("1", "300")], 2)])
    controller = ("gravitycontrollernocollision", ["gravity 0, 0, 0.03"])
    emitter = ("pointemitter", ["power 1.2", "variation 0.4", "spread 0.25", "initial_velocity 0, 0, 2.5"])
    return particles.particle_system(SMOKE, kind, controller, emitter)



def wreck_model(out):
    """The gun turret's hull, low and burnt, the barrel fallen across it."""
    hull = geometry.box((-60.0, -40.0, 0.0), (60.0, 40.0, 22.0))
    base = geometry.box((-28.0, -26.0, 22.0), (24.0, 30.0, 40.0))
    barrel = geometry.translated(geometry.box((0.0, -5.0, -5.0), (70.0, 5.0, 5.0)), (-10.0, 18.0, 44.0))
    mesh = hull.merge(base).merge(barrel)
    levels = [(1.0, models.mesh_element(MODEL, mesh, "wreck.mtl", "wreck.tga"))]
    verts, elements = models.count(levels)
    out.binary(MODELS + MODEL + ".rsm", models.model_file(levels, chunks=[(cc.MODEL_CHUNK, cc.sphere((0.0, 0.0, 20.0), 75.0))]),
               vertices=verts, elements=elements, materials=1)
    out.text(MODELS + "wreck.mtl", material.textured_lit("The wreck: scorched plates, lit."))
    out.picture(MODELS + "wreck.tga", 32, tga.textured(32, (52, 46, 40), (26, 22, 18), 73))


def mast_wreck_model(out):
    """The signal mast broken off low, its lamp box lying on the ground beside the stump."""
    stump = geometry.cone(45.0, 0.0, 90.0, 8, top_radius=38.0)
    lamp = geometry.box((60.0, -50.0, 0.0), (140.0, 50.0, 100.0))
    levels = [(1.0, models.mesh_element(MAST_MODEL, stump.merge(lamp), "wreck.mtl", "wreck.tga"))]
    verts, elements = models.count(levels)
    out.binary(MODELS + MAST_MODEL + ".rsm",
               models.model_file(levels, chunks=[(cc.MODEL_CHUNK, cc.sphere((40.0, 0.0, 45.0), 110.0))]),
               vertices=verts, elements=elements, materials=1)


def add(out):
    out.text("data/particles/%s.ps_" % SMOKE, smoke(), elements=1)
    wreck_model(out)
    mast_wreck_model(out)
    out.text(DEATH_WEAPON_GAME.replace("\\", "/"), WRECKBLAST.replace("\n", "\r\n"))
