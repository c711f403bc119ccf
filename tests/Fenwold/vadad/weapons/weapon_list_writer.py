"""Writes the block files of the weapon-list and Grisk tests, in the block-file layout (a
name line, then "{", "key<TAB>value" lines and nested blocks, then "}"), from plain lists of
keys: python3 weapon_list_writer.py <folder>."""
import os
import sys


def block(name, params):
    lines = [name, "{"]
    lines += ["\t%s\t%s" % (k, v) for k, v in params]
    lines.append("}")
    return "\n".join(lines)


def nested(name, params, children):
    """A block holding values and then whole child blocks, each child indented one tab."""
    lines = [name, "{"]
    lines += ["\t%s\t%s" % (k, v) for k, v in params]
    for child in children:
        lines += ["\t" + line for line in child.split("\n")]
    lines.append("}")
    return "\n".join(lines)


def write(folder, name, blocks):
    with open(os.path.join(folder, name), "w", newline="\r\n") as out:
        out.write("\n\n".join(blocks) + "\n")


def main(folder):
    # Keys 1 and 3 without 2: a settings block skips the gap, a file stops at it.
    write(folder, "gap.txt", [block("MechWeapons", [("MechWeapon1", "a.txt"), ("MechWeapon3", "c.txt")])])
    # A melee entry, a twin entry (partner first), text before a marker, a plain entry.
    write(folder, "markers.txt", [block("MechWeapons", [
        ("MechWeapon1", "MELEE \t melee.txt"),
        ("MechWeapon2", "TWIN left.txt \t  right.txt"),
        ("MechWeapon3", "plain.txt"),
        ("MechWeapon4", "hand-MELEE club.txt"),
    ])])
    # One more than a list holds.
    write(folder, "limit.txt", [block("MechWeapons", [("MechWeapon%d" % n, "w%d.txt" % n) for n in range(1, 22)])])
    # A creation that fails in the middle.
    write(folder, "failing.txt", [block("MechWeapons", [
        ("MechWeapon1", "a.txt"), ("MechWeapon2", "broken.txt"), ("MechWeapon3", "c.txt")])])
    # The machine's weapons file: both lists and the Grisk blocks.
    write(folder, "weapons.txt", [
        block("MechWeapons", [("MechWeapon1", "a.txt"), ("MechWeapon2", "b.txt")]),
        block("PlaneWeapons", [("PlaneWeapon1", "c.txt")]),
        block("MechGriskMeterEffects", [("ParticleEffect1", "g1"), ("ParticleEffect2", "g2"),
                                        ("ParticleEffect3", "g3")]),
        block("MechGriskWeapons", [("GriskMeterBlockSize1", "100"), ("GriskMeterBlockSize2", "50"),
                                   ("GriskMeterBlockSize3", "25"), ("GriskWeapon1", "g.txt"),
                                   ("GriskWeapon2", "h.txt")]),
    ])
    # Grisk blocks without the effects and with the second size missing.
    write(folder, "grisk_plain.txt", [
        block("MechGriskWeapons", [("GriskMeterBlockSize1", "100"), ("GriskMeterBlockSize3", "25")]),
    ])

    # The machine's whole weapons file as the weapon set reads it: one outer block with the
    # jet's contact weapons, the two lists with their secondaries, the death weapons and the
    # Grisk weapons.
    write(folder, "machine_weapons.txt", [nested("VadadWeapons", [
        ("VadadJetContactWeapon", "jet_contact.txt"), ("VadadJetGSOContactWeapon", "gso_contact.txt"),
    ], [
        block("MechWeapons", [("MechWeapon1", "a.txt"), ("MechWeapon2", "MELEE blade.txt"),
                              ("MechWeapon3", "TWIN left.txt right.txt"), ("MechWeapon4", "d.txt"),
                              ("MechSecondaryWeapon", "mech_secondary.txt")]),
        block("PlaneWeapons", [("PlaneWeapon1", "p1.txt"), ("PlaneWeapon2", "p2.txt"),
                               ("PlaneSecondaryWeapon", "plane_secondary.txt")]),
        block("MechDeathWeapons", [("PlaneDeathWeapon", "plane_death.txt"), ("WalkDeathWeapon", "walk_death.txt"),
                                   ("FallDeathWeapon", "fall_death.txt")]),
        block("MechGriskWeapons", [("GriskMeterBlockSize1", "100"), ("GriskWeapon1", "g.txt")]),
    ])])
    # Lists only: no secondaries, no contact and no death weapons.
    write(folder, "lists_only.txt", [nested("VadadWeapons", [], [
        block("MechWeapons", [("MechWeapon1", "a.txt")]),
        block("PlaneWeapons", [("PlaneWeapon1", "p1.txt")]),
    ])])

    # The game's settings blocks of the two lists (keys 1 and 3: a settings block skips the gap).
    write(folder, "gameconfig_weapons.txt", [
        block("MechWeapons", [("MechWeapon1", "s1.txt"), ("MechWeapon3", "s3.txt")]),
        block("PlaneWeapons", [("PlaneWeapon2", "sp.txt")]),
    ])


if __name__ == "__main__":
    main(sys.argv[1])
