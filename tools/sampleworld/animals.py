"""The vale's animal lists: the level file's ANIMALS, ANIMAL_PLACEMENT and VADADS sections.

ANIMALS names six kinds of unit by the definition files of units.py (slots 0 to 5: grazers,
enemy infantry, allied tanks, civilians, gliders, allied infantry) with the share of the
level's six roaming animals each gets; ANIMAL_PLACEMENT puts the grazers as one herd on the
first herd route and the civilians in the valley's south-west. VADADS describes the first
player's slot (9) with its mech data file and leaves it switched off: the player machine's own
issue turns it on. `unit_blocks` gives the instantiation script's units: a grazer on the
patrol route, an allied tank, allied infantry and one enemy soldier, the last enemy the stop
object waits for.
"""
import blockscript
UNITS_GAME = "data\\sampleworld\\units\\"

# slot, type name's id, definition file, share of the roaming animals, motion controller kind
KINDS = [
    (0, 0x2000000, "grazer.txt", 0.5, 2),
    (1, 0x2000004, "infantry.txt", 0.0, 2),
    (2, 0x2000006, "tank.txt", 0.0, 3),
    (3, 0x200000a, "civilian.txt", 0.5, 2),
    (4, 0x2000009, "glider.txt", 0.0, 5),
    (5, 0x2000001, "infantry.txt", 0.0, 2),
]
TOTAL_IN_LEVEL = 6


def animals_section():
    items = [("totalinlevel", TOTAL_IN_LEVEL)]
    for slot, type_id, script, share, controller in KINDS:
        items += [("type%d" % slot, 1), ("type%did" % slot, type_id), ("typeproportion%d" % slot, share),
                  ("typescript%d" % slot, UNITS_GAME + script), ("controller%d" % slot, controller),
                  ("fpscost%d" % slot, 1)]
    return ("ANIMALS", items)


def placement_section():
    """Record 0: the grazers as a herd on herd route 0 from its first step, in cells 26 to 34
    by 22 to 30 of the 100-unit tiles; record 1: the civilians loose in the south-west."""
    return ("ANIMAL_PLACEMENT", [
        ("use0", 1), ("type0", 0), ("proportion0", 1.0), ("inherd0", 1), ("herdroute0", 0), ("routestart0", 0),
        ("randomarea0", "2600,2200,3400,3000"),
        ("use1", 1), ("type1", 3), ("proportion1", 1.0), ("inherd1", 0), ("herdroute1", 99), ("routestart1", 0),
        ("randomarea1", "800,800,1600,1600"),
    ])


def vadads_section():
    return ("VADADS", [("type9", 1), ("type9id", 0x2000002), ("controller9", 6),
                       ("MechDataFile9", "data\\vadad\\mechdata.txt"),
                       ("LegsScript9", "data\\vadad\\animgroup.txt"),
                       ("TorsoScript9", "data\\vadad\\animgroup.txt")])


def level_sections():
    return [animals_section(), placement_section(), vadads_section()]


def merged(sections):
    """Sections of one name joined into the first of them (the level file holds each once)."""
    out, index = [], {}
    for name, items in sections:
        if name in index:
            out[index[name]][1].extend(items)
        else:
            index[name] = len(out)
            out.append((name, list(items)))
    return out


def unit(cls, name, slot, controller, position, route="SYS_NONE"):
    params = [("instancename", name), ("initialstate", "1"), ("Is_In_Herd", "0"), ("controllerIdx", str(controller)),
              ("aiDefIdx", str(slot)), ("Position", "%g, %g, %g" % position), ("Orientation", "0, 0, 0"),
              ("Route", route), ("Permanently_active", "0"), ("Leave_mech", "0")]
    return lambda d: blockscript.block(cls, params, [], depth=d)


def unit_blocks():
    """The units the instantiation script places on the valley floor: a grazer walking the
    patrol route round the hut, an allied tank and allied infantry by the windmill, and an
    enemy soldier in the west for the stop object to wait for."""
    return [
        unit("AnimalSteg", "vale grazer", 0, 2, (2500.0, 2500.0, 0.0), route="vale_patrol"),
        unit("Animal_Landvehicle_ISC", "vale tank", 2, 3, (2000.0, 1800.0, 0.0)),
        unit("Animal_Bloke_ISC", "vale guard", 5, 2, (3000.0, 2600.0, 0.0)),
        unit("Animal_Bloke_EF", "vale raider", 1, 2, (1200.0, 2800.0, 0.0)),
    ]
