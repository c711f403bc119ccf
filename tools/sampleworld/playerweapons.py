"""Weapons files of the player machine and the names they show: a lock-on lancer with an
auto-aim block (several targets gathered while the trigger is held) whose shell waits at the
gun until it is fired, a swarm launcher fired
with the secondary trigger at what it locked, a heat seeker and the walker's arc blade. Their
name texts are entries of the coms text table COMSTEXTID, data\\coms\\english\\text.txt
("COMSTEXTID_<id> "text"" lines)."""
import hud
from weaponfiles import sound

AUTO_AIM = """AutoAim
{
MoveOntoTargetDelay 0.2
MoveOffTargetDelay 0.4
HorizontalThreshold 0.15
VerticalThreshold 0.1
MinDistance 50.0
MaxDistance 3000.0
PitchSpeed 1.5
DoLOS 1
PrioritiseLowLevelTargets 1
}
"""

# Text ids of the names: (name, short name).
NAMES = {"lancer": (201, 202), "swarm": (203, 204), "seeker": (205, 206), "blade": (207, 208),
         "blast": (209, 210), "ram": (211, 212)}
TEXTS = {201: "Lock-on Lancer", 202: "LNC", 203: "Swarm Launcher", 204: "SWM", 205: "Heat Seeker", 206: "HSK",
         207: "Arc Blade", 208: "BLD", 209: "Death Blast", 210: "BLS", 211: "Ram Spike", 212: "RAM"}
# A pickup's radio line: 10 + the weapon's icon id for a new weapon, 50 + it for one refilled,
# 166 for ammunition (the icon id is the name's text id less 200).
for _name_id, _abbr_id in NAMES.values():
    TEXTS[10 + _name_id - 200] = "%s collected" % TEXTS[_name_id]
    TEXTS[50 + _name_id - 200] = "%s rearmed" % TEXTS[_name_id]
TEXTS[166] = "Ammunition increased"


# The gun model of the machine's guns (vale.py): its muzzle dummy is where their shots leave.
GUN_MODEL = "data\\sampleworld\\models\\gun.rsm"
APPEARANCE = """Appearance
{
Model %s
Anim none
}
""" % GUN_MODEL


def header(name, key, gun=False):
    text_id, abbr_id = NAMES[key]
    return """Name %s
%sUniqueWeaponIconID %d
WeaponNameWav %s.wav
WeaponNameStringID %d
WeaponNameAbbrStringID %d
MaxCameraZoom 2.0
ObjectDetectionHorizontalFOV 0.35
ObjectDetectionVerticalFOV 0.25
MaxTargetHeight 4000.0
%s""" % (name, APPEARANCE if gun else "", text_id - 200, key, text_id, abbr_id, AUTO_AIM)


def firing(magazines, shots, per_shot):
    return """RecoilTime 400
ReloadTime 2000
TotalMagazines %d
ShotsPerMagazine %d
Accuracy 0.9
FireDelay 0
NumberElementsPerShot %d
DelayIntervalStart 100
DelayIntervalEnd 150
""" % (magazines, shots, per_shot)


# The lancer's shell model (vale.py), shown at the gun before it is fired.
SHELL_MODEL = "data\\sampleworld\\models\\shell.rsm"
SHELL = """Appearance
{
Model %s
Anim none
}
VisibleBeforeLaunch YES
""" % SHELL_MODEL


# Damage values count per 40 ms of contact: the reader spreads a value over the time of the
# contact (an explosion's growth to its full radius, TimeToMaxRadius 300 here: 7 counts of 40
# ms over 9 logic steps), so a blast's total on what stays inside it is 7 times the
# MaxDamageValue, dealt a whole number a step. The lancer's and the heat seeker's blast gives
# 56 (6 a step) and the shell's strike 10 more: the field gun (400) takes six shots, a
# soldier two. The swarm's four shells give 28 each (3 a step) and 5 on the strike; the
# machine's death blast 105 (11 a step).
DAMAGE = {"shell": (8.0, 10.0), "swarm": (4.0, 5.0), "blast": (15.0, 10.0)}


def projectile(targeting, shell=False, damage="shell"):
    return """Element_PROJECTILE
{
%sExpireOnTimeMin 5000
ExpireOnTimeMax 5000
OnExpire
{
Explode
{
MaxRadius 40.0
TimeToMaxRadius 300
}
ExpireOnContact YES
}
CollisionPrimitive SPHERE
CollisionRadius 3.0
Controller_LINEAR
{
InitSpeed 400.0
Acceleration 300.0
MaxSpeed 1200.0
}
%sDamage
{
MaxDamageValue %.1f
ImpactDamage %.1f
}
}
""" % ((SHELL if shell else "", targeting) + DAMAGE[damage])


# The lancer's magazines of six: enough for the first mission's two masts and the gun that
# guards one (seven shots or more each) with misses to spare; with four, the machine's fire ran
# dry before the second mast.
LANCER_MAGAZINES = 10
LANCER = """Weapon
{
%sWideCursorMode YES
ElementOne
{
%s%sTriggerType_PRESS
{
AutoRepeat YES
RepeatDelay 300
}
LockedOnSFX
{
%s}
}
}
""" % (header("PlayerLancer", "lancer", gun=True), projectile("""Targeting_GAMEOBJECT
{
TimeToDetect 600
NumberOfTargets 3
HitDetectionRadius 25.0
MoveAwayDetectionRadius 40.0
HitOnMoveAway YES
MaxTargetSize 300.0
LoseManauveringTargetRadius 150.0
MaxRange 3000.0
MinRange 50.0
}
""", shell=True), firing(LANCER_MAGAZINES, 6, 1), sound("lockedon"))

SWARM = """Weapon
{
%sDrawLockOnCursor YES
TriggerType_SECONDARY
{
SecondPressDelay 250
}
ElementOne
{
%s%sLockedOnSFX
{
%s}
}
}
""" % (header("PlayerSwarm", "swarm", gun=True), projectile("""Targeting_GAMEOBJECT
{
TimeToDetect 0
NumberOfTargets 4
HitDetectionRadius 20.0
MaxRange 2500.0
MinRange 100.0
}
""", damage="swarm"), firing(3, 8, 4), sound("lockedon"))

SEEKER = """Weapon
{
%sShowInfiniteAmmo YES
ElementOne
{
%s%s}
}
""" % (header("PlayerSeeker", "seeker", gun=True), projectile("""Targeting_HEATSEEKING
{
HeatSeekRadius 800.0
HitDetectionRadius 20.0
MoveAwayDetectionRadius 30.0
HitOnMoveAway YES
LoseManauveringTargetRadius 100.0
SwitchOnTimeMin 200
SwitchOnTimeMax 400
MaxRange 2000.0
MinRange 50.0
}
"""), firing(5, 2, 1))

# The walker's hand weapon of its list (marked MELEE there): a short instant arc in front of
# the hand. Its ImpactDamage counts per 40 ms of its 150 ms of contact (3 counts over 4
# steps): 60 a blow, 15 a step.
BLADE = """Weapon
{
%sElementOne
{
Element_INSTANT
{
BurstDuration 200
BeginFadeOutDuration 100
CollisionDuration 150
CollisionLength 120.0
Targeting_SETDIRECTION
{
MaxRange 120.0
MinRange 0.0
}
Damage
{
MaxDamageValue 0.0
ImpactDamage 20.0
}
}
%s}
}
""" % (header("PlayerBlade", "blade"), firing(1, 1, 1))

# The machine's death weapon: one shell straight ahead of the wreck, bursting where it lands.
BLAST = """Weapon
{
%sElementOne
{
%s%s}
}
""" % (header("PlayerBlast", "blast"), projectile("""Targeting_SETDIRECTION
{
MaxRange 300.0
MinRange 0.0
}
""", damage="blast"), firing(1, 1, 1))

# The jet's contact weapon: a short instant spike along the nose, fired when the jet rams: 2
# counts of 40 ms over its 100 ms (3 steps), 30 a ram, 10 a step.
RAM = """Weapon
{
%sElementOne
{
Element_INSTANT
{
BurstDuration 100
BeginFadeOutDuration 50
CollisionDuration 100
CollisionLength 200.0
Targeting_SETDIRECTION
{
MaxRange 200.0
MinRange 0.0
}
Damage
{
MaxDamageValue 0.0
ImpactDamage 15.0
}
}
%s}
}
""" % (header("PlayerRam", "ram"), firing(1, 1, 1))


def add(out):
    for key, text in (("lancer", LANCER), ("swarm", SWARM), ("seeker", SEEKER), ("blade", BLADE),
                      ("blast", BLAST), ("ram", RAM)):
        out.text("data/weapons/player_%s.txt" % key, text.replace("\n", "\r\n"))
    texts = {**TEXTS, **hud.COMS_TEXTS}
    table = "".join('COMSTEXTID_%d "%s"\r\n' % (i, texts[i]) for i in sorted(texts))
    out.text("data/coms/english/text.txt", "// names of the player's weapons and the radio's texts\r\n" + table)
