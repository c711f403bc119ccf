"""What the sample world's vehicles and guns leave when they are destroyed.

    data\\particles\\wrecksmoke.ps_          the thick dark smoke over a wreck (the wreck manager
                                           starts it by this name) and over a badly damaged unit
    data\\sampleworld\\models\\wreck.rsm      a burnt-out hull with its barrel knocked askew, a
                                           collision sphere the wreck settles by
    data\\weapons\\wreckblast.txt            the vehicles' death volley: a burst thrown up that
                                           falls back and bursts where it touches the ground,
                                           where the wreck is left

A unit leaves its wreck through its death volley: the wreck manager places it where the
volley's first shot lands on the ground (a shot that ends in the air leaves none). The
guns' wrecks stand where the gun stood (`Static_wreck_model`)."""
import collisionchunks as cc
import gameobjects
import geometry
import material
import models
import tga
import weaponfiles
from weaponeffects import EXPLOSION_LIGHT

MODELS = "data/sampleworld/models/"
MODEL = "wreck"
MODEL_GAME = "data\\sampleworld\\models\\wreck.rsm"
DEATH_WEAPON_GAME = "data\\weapons\\wreckblast.txt"
SMOKE = "wrecksmoke"

# Thrown a little up and ahead: the shot lands within a step or two of the hull.
WRECKBLAST = """Weapon
{
Name SampleWreckBlast
ElementOne
{
Element_PROJECTILE
{
ExpireOnTimeMin 4000
ExpireOnTimeMax 4000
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
InitVelocity 20.0
Mass 5.0
Friction 0.6
CoeffRestitution 0.0
ApplyGravity YES
GravityForce 0.0, 0.0, -2.0
}
Targeting_SETDIRECTION
{
MaxRange 200.0
MinRange 0.0
}
Damage
{
MaxDamageValue 40.0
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
""" % (EXPLOSION_LIGHT, weaponfiles.sound("explosion"))


def smoke():
    """Slow, dark and tall: it rises well above the hull and lingers."""
    return gameobjects.sprites(
        SMOKE, 28, 90, [("0", "70, 64, 58"), ("0.4", "50, 48, 46"), ("1", "96, 96, 100")],
        [("0", "0"), ("0.15", "190"), ("1", "0")], [("0", "30"), ("1", "260")], "0, 0, 0.03",
        ["power 1.2", "variation 0.4", "spread 0.25", "initial_velocity 0, 0, 2.5"])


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


def add(out):
    out.text("data/particles/%s.ps_" % SMOKE, smoke(), elements=1)
    wreck_model(out)
    out.text(DEATH_WEAPON_GAME.replace("\\", "/"), WRECKBLAST.replace("\n", "\r\n"))
