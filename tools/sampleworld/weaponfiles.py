"""Weapons files of the sample level's units and scenery (block files read through the
block-file manager): an instant beam, a rocket that explodes, a bouncing particle grenade and
the enemy bunker's homing missile (rockets and missiles show on the players' radars). Their launch, flight, contact and expire effects, lights and sounds are those of
`weaponeffects.py`, with the world's smoke and sparks and the weapon sounds of
`weaponsounds.py`. Effects are named as the effect-object manager knows them: the name of
a definition file data\\particles\\NAME.ps_."""
from weaponeffects import EXPLOSION_LIGHT, MUZZLE_LIGHT, TRAIL_LIGHT


# Damage values count per 40 ms of contact (the reader spreads them over the contact's logic
# steps): an instant element's ImpactDamage over its CollisionDuration, an exploding
# projectile's MaxDamageValue over its TimeToMaxRadius; a projectile's ImpactDamage is dealt
# once, on the strike. What each gives to a target in the full contact:
#   beam     200 ms, 5 counts over 6 steps: 6 -> 30 a shot (5 a step)
#   rocket   400 ms, 10 counts over 12 steps: 6 -> 60 a blast (5 a step), 20 on the strike
#   missile  300 ms, 7 counts over 9 steps: 9 -> 63 (7 a step), 15 on the strike
#   grenade  300 ms: 9 -> 63 (7 a step), twice that fully charged


def sound(name, loop=False):
    return "SFXFilename data\\sounds\\weapons\\%s.wav\n%s" % (name, "Loop YES\n" if loop else "")


BEAM = """Weapon
{
Name SampleBeam
ElementOne
{
Element_INSTANT
{
BurstDuration 300
BeginFadeOutDuration 200
CollisionDuration 200
CollisionLength 800.0
Targeting_SETDIRECTION
{
MaxRange 800.0
MinRange 0.0
}
Damage
{
MaxDamageValue 0.0
ImpactDamage 6.0
}
}
RecoilTime 600
ReloadTime 2000
TotalMagazines 5
ShotsPerMagazine 10
Accuracy 0.9
FireDelay 0
NumberElementsPerShot 1
DelayIntervalStart 0
DelayIntervalEnd 0
LaunchParticleEffects
{
EffectName1 muzzleflash
EffectDuration1 100
ParticleLight1
{
%s}
SFX1
{
%s}
EffectName2 smoke
EffectDuration2 300
}
ContactObjectParticleEffects
{
DEFAULT_Particle
{
EffectName sparks
EffectDuration 200
}
GROUND_Particle
{
EffectName impact
EffectDuration 200
UseObjectNormal YES
SFX
{
%s}
}
}
ChargingSFX
{
%s}
}
}
""" % (MUZZLE_LIGHT, sound("fire"), sound("impact"), sound("charging", True))

ROCKET = """Weapon
{
Name SampleRocket
ElementOne
{
Element_PROJECTILE
{
ExpireOnTimeMin 4000
ExpireOnTimeMax 5000
OnExpire
{
Explode
{
MaxRadius 60.0
TimeToMaxRadius 400
}
ExpireOnContact YES
ExpireParticleEffects
{
EffectName1 explosion
EffectDuration1 600
ParticleLight1
{
%s}
SFX1
{
%s}
EffectName2 smoke
EffectDuration2 1500
}
}
CollisionPrimitive SPHERE
CollisionRadius 4.0
Controller_LINEAR
{
InitSpeed 300.0
Acceleration 200.0
MaxSpeed 900.0
}
Targeting_GAMEOBJECT
{
TimeToDetect 500
NumberOfTargets 1
TargetOnLOS YES
HitDetectionRadius 20.0
MaxRange 2000.0
MinRange 50.0
}
Damage
{
MaxDamageValue 6.0
ImpactDamage 20.0
}
SFX
{
%s}
}
RecoilTime 1500
ReloadTime 3000
TotalMagazines 4
ShotsPerMagazine 2
Accuracy 0.8
FireDelay 100
NumberElementsPerShot 2
DelayIntervalStart 150
DelayIntervalEnd 250
UsePrediction YES
ShowOnRadar 1
LaunchParticleEffects
{
EffectName1 muzzleflash
EffectDuration1 150
ParticleLight1
{
%s}
}
ElementParticleEffects
{
EffectName1 rockettrail
NumTrailPointsInModel1 4
ParticleLight1
{
%s}
}
LockedOnSFX
{
%s}
}
}
""" % (EXPLOSION_LIGHT, sound("explosion"), sound("flight", True), MUZZLE_LIGHT, TRAIL_LIGHT, sound("lockedon"))

# The enemy bunker's launcher: a slow missile that locks on the object it is fired at and shows
# on the players' radars, so a machine it homes in on is warned in time to manoeuvre.
MISSILE = """Weapon
{
Name SampleMissile
ElementOne
{
Element_PROJECTILE
{
ExpireOnTimeMin 6000
ExpireOnTimeMax 6000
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
EffectName1 explosion
EffectDuration1 600
SFX1
{
%s}
EffectName2 smoke
EffectDuration2 1200
}
}
CollisionPrimitive SPHERE
CollisionRadius 5.0
Controller_LINEAR
{
InitSpeed 250.0
Acceleration 150.0
MaxSpeed 500.0
}
Targeting_GAMEOBJECT
{
TimeToDetect 500
NumberOfTargets 1
TargetOnLOS YES
HitDetectionRadius 20.0
MaxRange 1800.0
MinRange 150.0
}
Damage
{
MaxDamageValue 9.0
ImpactDamage 15.0
}
SFX
{
%s}
}
RecoilTime 4000
ReloadTime 6000
TotalMagazines 5
ShotsPerMagazine 2
Accuracy 0.9
FireDelay 0
NumberElementsPerShot 1
DelayIntervalStart 0
DelayIntervalEnd 0
ShowOnRadar 1
ElementParticleEffects
{
EffectName1 rockettrail
NumTrailPointsInModel1 4
}
}
}
""" % (sound("explosion"), sound("flight", True))

GRENADE = """Weapon
{
Name SampleGrenade
ElementOne
{
Element_PROJECTILE
{
ExpireOnTimeMin 2500
ExpireOnTimeMax 2500
OnExpire
{
Explode
{
MaxRadius 80.0
TimeToMaxRadius 300
EnsureTeamSafty YES
}
ExpireOnGroundContact NO
ExpireParticleEffects
{
EffectName1 explosion
EffectDuration1 600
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
InitVelocity 250.0
Mass 2.0
Friction 0.6
CoeffRestitution 0.4
ApplyGravity YES
GravityForce 0.0, 0.0, -0.5
}
Targeting_SETDIRECTION
{
MaxRange 600.0
MinRange 20.0
TargetRadius 15.0
}
Damage
{
MaxDamageValue 9.0
Force 5.0
}
}
RecoilTime 1200
ReloadTime 2500
TotalMagazines 3
ShotsPerMagazine 4
Accuracy 0.6
FireDelay 0
NumberElementsPerShot 1
DelayIntervalStart 0
DelayIntervalEnd 0
UsePrediction YES
ContactObjectParticleEffects
{
GROUND_Particle
{
EffectName impact
EffectDuration 400
SFX
{
%s}
}
}
TriggerType_RELEASE
{
MinLockOnChargeTime 200
MaxLockOnChargeTime 1200
MinChargeDamageMultiplier 1.0
MaxChargeDamageMultiplier 2.0
}
ChargingSFX
{
%s}
}
}
""" % (EXPLOSION_LIGHT, sound("explosion"), sound("impact"), sound("charging", True))


# The beam and the rocket are also the level's pickups, which a player machine carries: a
# player's weapon needs the auto-aim block (the units' reader passes over it).
PICKUP_AUTO_AIM = """AutoAim
{
MoveOntoTargetDelay 0.2
MoveOffTargetDelay 0.4
HorizontalThreshold 0.2
VerticalThreshold 0.15
MinDistance 40.0
MaxDistance 4000.0
PitchSpeed 1.5
DoLOS 1
}
"""


def with_auto_aim(text, name):
    line = "Name %s\n" % name
    return text.replace(line, line + PICKUP_AUTO_AIM, 1)


def add(out):
    for name, text in (("beam", with_auto_aim(BEAM, "SampleBeam")), ("rocket", with_auto_aim(ROCKET, "SampleRocket")),
                       ("grenade", GRENADE), ("missile", MISSILE)):
        out.text("data/weapons/%s.txt" % name, text.replace("\n", "\r\n"))
