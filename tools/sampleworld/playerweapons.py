"""Weapons files of the player machine and the names they show: a lock-on lancer with an
auto-aim block (several targets gathered while the trigger is held) whose shell waits at the
gun until it is fired, a swarm launcher fired
with the secondary trigger at what it locked, a heat seeker and the walker's arc blade; and
the rest of the armoury's weapons (ARMOURY_FAMILIES), each family's second a heavier kind of
its first, the beam, rocket, grenade, missile and cannon families the units' arms made fit
for the machine's hands. Their name texts are entries of the coms text table COMSTEXTID,
data\\coms\\english\\text.txt ("COMSTEXTID_<id> "text"" lines)."""
import components
import hud
import weaponfiles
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

# Each weapon's name, short name and HUD icon (a cell of the HUD's weapon-icon sheet).
WEAPONS = [("lancer", "Lock-on Lancer", "LNC", 1), ("swarm", "Swarm Launcher", "SWM", 3),
           ("seeker", "Heat Seeker", "HSK", 5), ("blade", "Arc Blade", "BLD", 7), ("blast", "Death Blast", "BLS", 9),
           ("ram", "Ram Spike", "RAM", 11), ("spike", "Ram Spike", "RSP", 11), ("volley", "Lancer Volley", "LNV", 2), ("battery", "Swarm Battery", "SWB", 4),
           ("pack", "Seeker Pack", "SKP", 6), ("twinblade", "Twin Arc Blade", "TAB", 8), ("lance", "Ram Lance", "RML", 10),
           ("beamgun", "Beam Gun", "BMG", 12), ("longbeam", "Long Beam", "LBM", 13), ("rocketpod", "Rocket Pod", "RKP", 14),
           ("rocketrack", "Rocket Rack", "RKR", 15), ("thrower", "Grenade Thrower", "GRT", 16),
           ("cluster", "Cluster Thrower", "CLT", 17), ("homing", "Homing Missile", "HMS", 18),
           ("hunter", "Hunter Missile", "HNT", 19), ("cannon", "Field Cannon", "FCN", 20),
           ("siege", "Siege Cannon", "SGC", 21)]
# Text ids of the names, in that order from 201: (name, short name, icon).
NAMES = {key: (201 + 2 * i, 202 + 2 * i, icon) for i, (key, _, _, icon) in enumerate(WEAPONS)}
TEXTS = {}
for _key, _name, _abbr, _icon in WEAPONS:
    TEXTS[NAMES[_key][0]], TEXTS[NAMES[_key][1]] = _name, _abbr
# A pickup's radio line: 10 + the weapon's icon id for a new weapon, 50 + it for one refilled,
# 166 for ammunition.
for _name_id, _abbr_id, _icon in NAMES.values():
    assert 10 + _icon < 50 and 50 + _icon < 90
    TEXTS[10 + _icon] = "%s collected" % TEXTS[_name_id]
    TEXTS[50 + _icon] = "%s rearmed" % TEXTS[_name_id]
TEXTS[166] = "Ammunition increased"

# The armoury's groups in order, two weapons each (the first open from the start, the second
# once a mission unlocks it): the machine's own families lead, then the arms the vale's
# pickups, infantry and guns carry.
ARMOURY_FAMILIES = [("lancer", "volley"), ("swarm", "battery"), ("seeker", "pack"), ("blade", "twinblade"),
                    ("spike", "lance"), ("beamgun", "longbeam"), ("rocketpod", "rocketrack"), ("thrower", "cluster"),
                    ("homing", "hunter"), ("cannon", "siege")]


def path(key):
    """The weapons file of weapon key, as the settings and the weapons file name it."""
    return "data\\weapons\\player_%s.txt" % key


# The gun model of the machine's guns (vale.py): its muzzle dummy is where their shots leave.
GUN_MODEL = "data\\sampleworld\\models\\gun.rsm"
APPEARANCE = """Appearance
{
Model %s
Anim none
}
""" % GUN_MODEL


def header(name, key, gun=False):
    text_id, abbr_id, icon = NAMES[key]
    return """Name %s
%sUniqueWeaponIconID %d
WeaponNameWav %s.wav
WeaponNameStringID %d
WeaponNameAbbrStringID %d
MaxCameraZoom 2.0
ObjectDetectionHorizontalFOV 0.35
ObjectDetectionVerticalFOV 0.25
MaxTargetHeight 4000.0
%s""" % (name, APPEARANCE if gun else "", icon, key, text_id, abbr_id, AUTO_AIM)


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


# The lancer's magazines of six, the day's weapon: a newcomer's day (shots at each mast from
# afar and at its shield, taps before the lock closes, the trigger held on after each fall)
# spent 65 to 74 rounds. Sixteen are the fewest that leave that day above the fifth of the
# load at which the game points a player to the pickups, and one more keeps a day a little
# worse than those measured there; with ten the lancer ran dry at the south mast, which the
# swarm launcher the walker went on with did not bring down.
LANCER_MAGAZINES = 17


def lancer(name, key, shots, per_shot, magazines=LANCER_MAGAZINES):
    return """Weapon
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
""" % (header(name, key, gun=True), projectile("""Targeting_GAMEOBJECT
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
""", shell=True), firing(magazines, shots, per_shot), sound("lockedon"))


LANCER = lancer("PlayerLancer", "lancer", 6, 1)
# The volley: two shells a pull, each a round of its magazines of six as the lancer's (three
# pulls, then the reload). Its shells spread over what it locked and more of them miss, and a
# held trigger spends rounds faster than the lancer's: a newcomer's night (shots at each mast
# from afar and at its shield, taps before the lock closes, the trigger held on after each
# fall) spent 78 to 95 rounds. Twenty magazines are the fewest that leave that night above the
# fifth of the load at which the game points a player to the pickups, and one more keeps a
# night a little worse than those measured there; with ten the volley ran dry as the north
# mast fell, and the walker went on with the next weapon.
VOLLEY = lancer("PlayerLancerVolley", "volley", 6, 2, magazines=21)

def swarm(name, key, magazines, shots, per_shot):
    return """Weapon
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
""" % (header(name, key, gun=True), projectile("""Targeting_GAMEOBJECT
{
TimeToDetect 0
NumberOfTargets 4
HitDetectionRadius 20.0
MaxRange 2500.0
MinRange 100.0
}
""", damage="swarm"), firing(magazines, shots, per_shot), sound("lockedon"))


SWARM = swarm("PlayerSwarm", "swarm", 3, 8, 4)
BATTERY = swarm("PlayerSwarmBattery", "battery", 4, 12, 6)

def seeker(name, key, magazines, shots, per_shot):
    return """Weapon
{
%sShowInfiniteAmmo YES
ElementOne
{
%s%s}
}
""" % (header(name, key, gun=True), projectile("""Targeting_HEATSEEKING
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
"""), firing(magazines, shots, per_shot))


SEEKER = seeker("PlayerSeeker", "seeker", 5, 2, 1)
SEEKER_PACK = seeker("PlayerSeekerPack", "pack", 6, 4, 2)

# The walker's hand weapon of its list (marked MELEE there): a short instant arc in front of
# the hand. Its ImpactDamage counts per 40 ms of its 150 ms of contact (3 counts over 4
# steps): 60 a blow, 15 a step.
def instant(name, key, length, damage, magazines=1, shots=1):
    """A short instant arc or spike straight ahead."""
    return """Weapon
{
%sElementOne
{
Element_INSTANT
{
BurstDuration 200
BeginFadeOutDuration 100
CollisionDuration 150
CollisionLength %.1f
Targeting_SETDIRECTION
{
MaxRange %.1f
MinRange 0.0
}
Damage
{
MaxDamageValue 0.0
ImpactDamage %.1f
}
}
%s}
}
""" % (header(name, key), length, length, damage, firing(magazines, shots, 1))


BLADE = instant("PlayerBlade", "blade", 120.0, 20.0)
# The twin blade reaches further and cuts harder: 75 a blow.
TWIN_BLADE = instant("PlayerTwinBlade", "twinblade", 160.0, 25.0)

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

# The jet's nose spikes of the armoury, fired with the trigger: the ram's spike with
# magazines, and the lance, longer.
SPIKE = instant("PlayerRamSpike", "spike", 200.0, 15.0, magazines=10, shots=5)
LANCE = instant("PlayerRamLance", "lance", 300.0, 20.0, magazines=10, shots=5)


def from_unit(text, unit_name, name, key, changes=()):
    """A unit's weapon made the machine's: its name, icon and auto-aim, the gun it fires
    from, and what makes the family's second heavier."""
    line = "Name %s\n" % unit_name
    assert text.count(line) == 1, unit_name
    text = text.replace(line, header(name, key, gun=True))
    for old, new in changes:
        assert old in text, (key, old)
        text = text.replace(old, new)
    return text


UNIT_ARMS = [
    ("beamgun", from_unit(weaponfiles.BEAM, "SampleBeam", "PlayerBeamGun", "beamgun")),
    ("longbeam", from_unit(weaponfiles.BEAM, "SampleBeam", "PlayerLongBeam", "longbeam",
                           [("CollisionLength 800.0", "CollisionLength 1200.0"), ("MaxRange 800.0", "MaxRange 1200.0")])),
    ("rocketpod", from_unit(weaponfiles.ROCKET, "SampleRocket", "PlayerRocketPod", "rocketpod")),
    ("rocketrack", from_unit(weaponfiles.ROCKET, "SampleRocket", "PlayerRocketRack", "rocketrack",
                             [("NumberElementsPerShot 2", "NumberElementsPerShot 3")])),
    ("thrower", from_unit(weaponfiles.GRENADE, "SampleGrenade", "PlayerGrenadeThrower", "thrower")),
    ("cluster", from_unit(weaponfiles.GRENADE, "SampleGrenade", "PlayerClusterThrower", "cluster",
                          [("NumberElementsPerShot 1", "NumberElementsPerShot 3")])),
    ("homing", from_unit(weaponfiles.MISSILE, "SampleMissile", "PlayerHomingMissile", "homing")),
    ("hunter", from_unit(weaponfiles.MISSILE, "SampleMissile", "PlayerHunterMissile", "hunter",
                         [("NumberElementsPerShot 1", "NumberElementsPerShot 2")])),
    ("cannon", from_unit(components.GUN_WEAPON, "SampleFieldGun", "PlayerFieldCannon", "cannon")),
    ("siege", from_unit(components.GUN_WEAPON, "SampleFieldGun", "PlayerSiegeCannon", "siege",
                        [("MaxDamageValue 6.0", "MaxDamageValue 9.0"), ("MaxRange 1800.0", "MaxRange 2400.0")])),
]


def add(out):
    for key, text in [("lancer", LANCER), ("swarm", SWARM), ("seeker", SEEKER), ("blade", BLADE),
                      ("blast", BLAST), ("ram", RAM), ("volley", VOLLEY), ("battery", BATTERY), ("pack", SEEKER_PACK),
                      ("twinblade", TWIN_BLADE), ("spike", SPIKE), ("lance", LANCE)] + UNIT_ARMS:
        out.text("data/weapons/player_%s.txt" % key, text.replace("\n", "\r\n"))
    texts = {**TEXTS, **hud.COMS_TEXTS}
    table = "".join('COMSTEXTID_%d "%s"\r\n' % (i, texts[i]) for i in sorted(texts))
    out.text("data/coms/english/text.txt", "// names of the player's weapons and the radio's texts\r\n" + table)
