"""The Vadad's weapons file (data\\vadad\\weapons.txt, named by its mech data's WeaponsFile):
one outer block with the jet's contact weapon, and inside it the walker's list MechWeapons
with its melee weapon marked "MELEE" and its secondary, the plane's list PlaneWeapons with
its secondary, the death weapons (MechDeathWeapons), the three state effects of the Grisk
meter (MechGriskMeterEffects, effect definitions of the sample world) and the Grisk meter's
block sizes and its three weapons, one for each melee blow (MechGriskWeapons). Every name is a weapons file of the sample world;
the swarm launcher, fired with the secondary trigger, is both secondaries, the blast every
death weapon and the ram spike the contact weapon."""
import blockscript
import playerweapons

FILE = "data/vadad/weapons.txt"

# Where each armoury group's choice goes in the machine's lists, group by group: the settings
# block's sub-block and key (the front end's hidden Armoury%dWeapon element exports the chosen
# weapon's file there) and whether the list marks it as its melee weapon. The walker carries
# the lancer, swarm, beam, rocket, grenade, missile and cannon families and the blade last; the
# jet the seekers and the nose spikes.
ARMOURY_SLOTS = [("MechWeapons", "MechWeapon1", False), ("MechWeapons", "MechWeapon2", False),
                 ("PlaneWeapons", "PlaneWeapon1", False), ("MechWeapons", "MechWeapon8", True),
                 ("PlaneWeapons", "PlaneWeapon2", False), ("MechWeapons", "MechWeapon3", False),
                 ("MechWeapons", "MechWeapon4", False), ("MechWeapons", "MechWeapon5", False),
                 ("MechWeapons", "MechWeapon6", False), ("MechWeapons", "MechWeapon7", False)]
assert len(ARMOURY_SLOTS) == len(playerweapons.ARMOURY_FAMILIES)


def slot_value(group, weapon):
    """The list's value for weapon (0 or 1) of armoury group (0 to 9): the file, marked when melee."""
    melee = ARMOURY_SLOTS[group][2]
    return ("MELEE " if melee else "") + playerweapons.path(playerweapons.ARMOURY_FAMILIES[group][weapon])


def default_list(block):
    """A list as a new campaign's armoury leaves it (every group's first weapon), by key."""
    items = [(key, slot_value(g, 0)) for g, (b, key, _) in enumerate(ARMOURY_SLOTS) if b == block]
    return sorted(items, key=lambda item: int(item[0][len(block) - 1:]))


# The walker's and the plane's lists, also the settings block's (gameconfig.txt), from which
# the machine loads them outside a level build: a new campaign's armoury.
MECH_WEAPONS = default_list("MechWeapons")
PLANE_WEAPONS = default_list("PlaneWeapons")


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
