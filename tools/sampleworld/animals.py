"""The vale's animal lists: the level file's ANIMALS, ANIMAL_PLACEMENT and VADADS sections.

ANIMALS names the kinds of unit by the definition files of units.py, landvehicles.py and
airvehicles.py (slots 0 to 8 and 10: grazers, enemy infantry, allied tanks, civilians, gliders,
allied infantry, the enemy and the allied land vehicle, the allied gunship and a second herd's
grazers) with the share of the level's twenty units each gets (the instantiation script's units
and the carrier's tank count towards them); ANIMAL_PLACEMENT puts half of each share as roaming
units: three grazers as one herd on the first herd route, four of the second herd's on the
second route and three civilians in the valley's south-west. VADADS describes the four
players' slots (9, 28, 29, 37) with their mech data file; slot 26 is an enemy walker driven by
the computer, its legs and torso animated by the Vadad's clips (`walker_anims_text`, written
by `add`). `walker_blocks` gives the spawner that brings one of them into the level.
`unit_blocks` gives the instantiation script's units: a grazer on its pasture, an allied
tank, allied infantry and one enemy soldier (the stop object waits for the enemies), the two
land vehicles and an allied soldier on the patrol path and the rounds, a gunship and a glider.
"""
import blockscript
import components
import ini
UNITS_GAME = "data\\sampleworld\\units\\"

# slot, type name's id, definition file, share of the roaming animals, motion controller kind
KINDS = [
    (0, 0x2000000, "grazer.txt", 0.3, 2),
    (1, 0x2000004, "infantry.txt", 0.0, 2),
    (2, 0x2000006, "tank.txt", 0.0, 3),
    (3, 0x200000a, "civilian.txt", 0.3, 2),
    (4, 0x2000009, "glider.txt", 0.0, 5),
    (5, 0x2000001, "infantry.txt", 0.0, 2),
    (6, 0x2000005, "eftank.txt", 0.0, 3),
    (7, 0x2000006, "isctank.txt", 0.0, 3),
    (8, 0x2000008, "gunship.txt", 0.0, 4),
    (10, 0x2000000, "grazer.txt", 0.4, 2),
]
TOTAL_IN_LEVEL = 20


def animals_section():
    items = [("totalinlevel", TOTAL_IN_LEVEL)]
    for slot, type_id, script, share, controller in KINDS:
        items += [("type%d" % slot, 1), ("type%did" % slot, type_id), ("typeproportion%d" % slot, share),
                  ("typescript%d" % slot, UNITS_GAME + script), ("controller%d" % slot, controller),
                  ("fpscost%d" % slot, 1)]
    return ("ANIMALS", items)


def placement_section():
    """Each record places half of its slot's share. Record 0: the grazers as a herd on herd
    route 0 from its first step, in cells 24 to 36 by 20 to 32 of the 100-unit tiles; record 1:
    the civilians loose in the south-west; record 2: the second herd on herd route 1 from its
    first step, in cells 25 to 37 by 3 to 15. The herds' areas are wide enough that their
    grazers mostly start beyond each other's closest separation and set off along the route."""
    return ("ANIMAL_PLACEMENT", [
        ("use0", 1), ("type0", 0), ("proportion0", 0.5), ("inherd0", 1), ("herdroute0", 0), ("routestart0", 0),
        ("randomarea0", "2400,2000,3600,3200"),
        ("use1", 1), ("type1", 3), ("proportion1", 0.5), ("inherd1", 0), ("herdroute1", 99), ("routestart1", 0),
        ("randomarea1", "800,800,1600,1600"),
        ("use2", 1), ("type2", 10), ("proportion2", 0.5), ("inherd2", 1), ("herdroute2", 1), ("routestart2", 0),
        ("randomarea2", "2500,300,3700,1500"),
    ])


# The computer-driven walkers' animation script: the Vadad's clips (named from the script's
# folder) as one boned group, for the legs and the torso alike.
WALKER_ANIMS = "data/vadad/walkeranims.txt"
WALKER_ANIMS_GAME = WALKER_ANIMS.replace("/", "\\")
NUM_WALKER_CLIPS = 43


def walker_anims_text():
    items = [("animtype", 0)]
    for i in range(NUM_WALKER_CLIPS):
        items += [("script%d" % i, "anims\\clip%02d.ini" % i), ("script%did" % i, i)]
    return ini.ini([("ANIMATION", items)], comment="The computer-driven walkers' clips, legs and torso alike.")


# The player machines' slots of the level's definitions, players 1 to 4.
PLAYER_SLOTS = (9, 28, 29, 37)


def vadads_section():
    """Slots 9, 28, 29 and 37, the four players' machines with their boned animation group
    (the second to fourth only drive in a game of that many players); slot 26, an enemy
    walker driven by the computer, defined (no unit of it is placed)."""
    players = []
    for slot in PLAYER_SLOTS:
        players += [("type%d" % slot, 1), ("type%did" % slot, 0x2000002), ("controller%d" % slot, 6),
                    ("MechDataFile%d" % slot, "data\\vadad\\mechdata.txt"),
                    ("LegsScript%d" % slot, "data\\vadad\\animgroup.txt"),
                    ("TorsoScript%d" % slot, "data\\vadad\\animgroup.txt")]
    return ("VADADS", players + [("type26", 1), ("type26id", 0x200000D), ("controller26", 6),
                                 ("MechDataFile26", "data\\vadad\\mechdata.txt"),
                                 ("LegsScript26", WALKER_ANIMS_GAME), ("TorsoScript26", WALKER_ANIMS_GAME)])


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


# The players' allies show no health bar: the players' weapons take them for no target (their
# cursors mark what they may hit).
ALLIED = "_ISC"


def unit(cls, name, slot, controller, position, route="SYS_NONE"):
    params = [("instancename", name), ("initialstate", "1"), ("Is_In_Herd", "0"), ("controllerIdx", str(controller)),
              ("aiDefIdx", str(slot)), ("Position", "%g, %g, %g" % position), ("Orientation", "0, 0, 0"),
              ("Route", route), ("Permanently_active", "0"), ("Leave_mech", "0")]
    if cls.endswith(ALLIED):
        params.append(("showenergybar", "0"))
    return lambda d: blockscript.block(cls, params, [], depth=d)


# The units the instantiation script places on the valley floor: a grazer walking its pasture
# in the south, an allied tank and allied infantry by the windmill, and an enemy soldier
# in the west for the stop object to wait for; the enemy land vehicle on the rounds in the
# south, an allied soldier on the patrol path, the allied land vehicle on its round in the east, the gunship on its round
# above the land vehicle's and a glider over the valley: (class, name, slot, controller, position,
# route).
UNITS = [
    ("AnimalSteg", "vale grazer", 0, 2, (2700.0, 400.0, 0.0), "vale_pasture"),
    # On the valley's eastern side north of the allied land vehicle's round, beyond its rockets'
    # reach (2,000) and its waking distance (2,000 from a player's view) of both masts with a
    # player at them (over 3,200 from each), where the hull its death volley tosses is left. In the valley's south-east, 608 from the south mast, its rockets at the
    # enemy's rounds went through the mast and felled it before the player could; under the
    # bunker's hill it heard the bunker beyond the hill's shoulder and abandoned every attack
    # at the aim check, its line of fire through the hill.
    ("Animal_Landvehicle_ISC", "vale tank", 2, 3, (5000.0, 4200.0, 0.0), "SYS_NONE"),
    ("Animal_Bloke_ISC", "vale guard", 5, 2, (3000.0, 2600.0, 0.0), "SYS_NONE"),
    ("Animal_Bloke_EF", "vale raider", 1, 2, (1200.0, 2800.0, 0.0), "SYS_NONE"),
    ("Animal_Landvehicle_EF", "vale hunter", 6, 3, (2800.0, 1000.0, 0.0), "vale_rounds"),
    # The allied soldier walks the patrol round the hut, in sight of the spawn points: on the
    # rounds beside the enemy land vehicle it died within half a minute, before a player saw it.
    ("Animal_Bloke_ISC", "vale sentry", 5, 2, (2400.0, 2400.0, 0.0), "vale_patrol"),
    ("Animal_Landvehicle_ISC", "vale escort", 7, 3, (4400.0, 2300.0, 0.0), "vale_escort"),
    ("Animal_Airvehicle_ISC", "vale gunship", 8, 4, (4400.0, 2300.0, 400.0), "vale_air_patrol"),
    ("Animal_Doodlebug", "vale glider", 4, 5, (2000.0, 3000.0, 1500.0), "SYS_NONE"),
]


def unit_blocks():
    """The instantiation script's blocks of UNITS."""
    return [unit(cls, name, slot, controller, position, route)
            for cls, name, slot, controller, position, route in UNITS]


# The computer-driven walker's spawner: awake from the start, it releases one machine of slot
# 26 on the first update it may spawn, at the first waypoint of its beat in the valley's north
# (paths.py), which its path follower then walks. The beat is the walker's alone: a unit on a
# shared route runs into it, and the heavier body carries the lighter one off.
WALKER_SLOT = 26
WALKER_ROUTE = "vale_beat"
WALKER_SPAWNER = "vale walker spawner"
WALKER_SPAWNER_POSITION = "2600, 4500, 0"  # the beat's first waypoint


def walker_blocks():
    """The spawner of the enemy walker: one record of slot 26, stock 1, out at once onto its
    beat (its route 0)."""
    record = components._resource(WALKER_SLOT, 1, 1, 1000, 1000)
    record = [(k, "1" if k in ("Once_@_start", "Exit_route0") else v) for k, v in record]
    resources = lambda d: blockscript.block("Resources", [("num_array_items", "1")], [
        lambda dd: blockscript.block("Resources0", record, depth=dd)], depth=d)
    params = components._common(WALKER_SPAWNER_POSITION, team=0, active=1) + [
        ("Route0", WALKER_ROUTE)] + [("Route%d" % r, "SYS_NONE") for r in range(1, 4)]
    return [components._obj("Spawner", WALKER_SPAWNER, params, components._events() + [resources])]


def add(out):
    out.text(WALKER_ANIMS, walker_anims_text())
