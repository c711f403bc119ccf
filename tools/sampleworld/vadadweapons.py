"""The Vadad's weapons file (data\\vadad\\weapons.txt, named by its mech data's WeaponsFile):
one outer block with the jet's contact weapon, and inside it the walker's list MechWeapons
with its melee weapon marked "MELEE" and its secondary, the plane's list PlaneWeapons with
its secondary, the death weapons (MechDeathWeapons), the three state effects of the Grisk
meter (MechGriskMeterEffects, effect definitions of the sample world) and the Grisk meter's
block sizes and its three weapons, one for each melee blow (MechGriskWeapons). Every name is a weapons file of the sample world;
the swarm launcher, fired with the secondary trigger, is both secondaries, the blast every
death weapon and the ram spike the contact weapon."""
import blockscript

FILE = "data/vadad/weapons.txt"

# The walker's and the plane's lists, also the settings block's (gameconfig.txt), from which
# the machine loads them outside a level build.
MECH_WEAPONS = [
    ("MechWeapon1", "data\\weapons\\player_lancer.txt"),
    ("MechWeapon2", "data\\weapons\\player_swarm.txt"),
    ("MechWeapon3", "MELEE data\\weapons\\player_blade.txt"),
]
PLANE_WEAPONS = [
    ("PlaneWeapon1", "data\\weapons\\player_seeker.txt"),
    ("PlaneWeapon2", "data\\weapons\\player_swarm.txt"),
]


def weapons_text():
    return blockscript.script([
        lambda d: blockscript.block("VadadWeapons", [
            ("VadadJetContactWeapon", "data\\weapons\\player_ram.txt"),
        ], children=[
            lambda d: blockscript.block("MechWeapons", MECH_WEAPONS + [
                ("MechSecondaryWeapon", "data\\weapons\\player_swarm.txt"),
            ], depth=d),
            lambda d: blockscript.block("PlaneWeapons", PLANE_WEAPONS + [
                ("PlaneSecondaryWeapon", "data\\weapons\\player_swarm.txt"),
            ], depth=d),
            lambda d: blockscript.block("MechDeathWeapons", [
                ("PlaneDeathWeapon", "data\\weapons\\player_blast.txt"),
                ("WalkDeathWeapon", "data\\weapons\\player_blast.txt"),
                ("FallDeathWeapon", "data\\weapons\\player_blast.txt"),
            ], depth=d),
            lambda d: blockscript.block("MechGriskMeterEffects", [
                ("ParticleEffect1", "grisk"), ("ParticleEffect2", "grisk"), ("ParticleEffect3", "grisk"),
            ], depth=d),
            lambda d: blockscript.block("MechGriskWeapons", [
                ("GriskMeterBlockSize1", "100"), ("GriskMeterBlockSize2", "50"), ("GriskMeterBlockSize3", "25"),
                ("GriskWeapon1", "data\\weapons\\player_lancer.txt"),
                ("GriskWeapon2", "data\\weapons\\player_swarm.txt"),
                ("GriskWeapon3", "data\\weapons\\player_blast.txt"),
            ], depth=d),
        ], depth=d),
    ])


def add(out):
    out.text(FILE, weapons_text().replace("\n", "\r\n"))
