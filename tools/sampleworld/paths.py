"""The vale's paths: the "class_super_path" block of its instantiation script, with ten paths, a
ground-relative patrol round the hut, the rounds along the valley floor to the south, the
enemy walker's beat on the valley floor to the north, the grazer's pasture in the south, the allied land vehicle's round on the
eastern side and the gunship's round above it, a short
path hung from the ferry that will cross the river and the two paths of the level's start
camera; and the wreck precache script "wreckcache.txt" the level writes when it loads without one
(CR LF lines, tab-separated)."""
from blockscript import block
from world import WORLD_PATH

LEVEL = "data/sampleworld/vale/"
MODELS_GAME = WORLD_PATH + "models\\"

# Above the ground, over the gunship's hover height (airvehicles.HOVER_HEIGHT, 400).
AIR_PATROL_HEIGHT = 500.0
# Where a walking machine's body stands over the ground under it.
WALKER_BODY_HEIGHT = 55.0

SWITCHES = ("Can_fire", "Slave_all_guns", "Follow_only", "Can_Spawn_air", "Can_Spawn_ground", "Stop_to_spawn")


def vector(v):
    return "%.1f, %.1f, %.1f" % v


def path(name, parent, position, ground_relative, path_params, points):
    """points: (position, radius, switches set to 1)."""
    def waypoint(j, point):
        at, radius, on = point
        params = [("Position", vector(at)), ("Orientation", vector((0, 0, 0))), ("Radius", "%.1f" % radius)]
        params += [(key, "1" if key in on else "0") for key in SWITCHES] + [("Speed", "1")]
        return lambda d: block("Waypoints%d" % j, params, depth=d)

    params = [("instancename", name), ("Position_Parent", parent), ("Position", vector(position)),
              ("Orientation", vector((0, 0, 0))), ("Ground_Relative_Waypoints", str(ground_relative)),
              ("Positive_steps", "1"), ("Path_params", str(path_params)), ("Stop_moving", "0"),
              ("Stop_turning", "0"), ("Full_death", "0")]
    waypoints = lambda d: block("Waypoints", [("num_array_items", str(len(points)))],
                                [waypoint(j, p) for j, p in enumerate(points)], depth=d)
    return lambda d: block(name, params, [waypoints], depth=d)


def path_block():
    """The block levelscript.py puts at the end of the instantiation script."""
    patrol = [((2400.0, 2400.0, 5.0), 60.0, ()), ((3600.0, 2400.0, 5.0), 60.0, ("Can_fire",)),
              ((3600.0, 3600.0, 5.0), 60.0, ()), ((2400.0, 3600.0, 5.0), 60.0, ("Can_fire",))]
    rounds = [((2800.0, 1000.0, 5.0), 60.0, ()), ((3400.0, 1000.0, 5.0), 60.0, ("Can_fire",)),
              ((3400.0, 1800.0, 5.0), 60.0, ()), ((2800.0, 1800.0, 5.0), 60.0, ("Can_fire",))]
    # The allied carrier's haul, on the flat top of the plateau in the north-east: a rock that
    # rolls over a standing machine crushes it. Hauled across the steep hollow north of the
    # start plain, it slid off its path, and its way back to the path (the path error state)
    # took it over the spawn point at (2700, 3400). Its east and north legs (the way to
    # waypoints 2 and 3) let the spawner riding on it release its soldiers (components.py),
    # on the carrier's right: beyond the plateau's eastern half, out of the soldiers' sight
    # (2000) of the valley floor west of the plateau, where they would march down to fight.
    haul = [((5000.0, 5000.0, 5.0), 60.0, ()), ((5800.0, 5000.0, 5.0), 60.0, ("Can_fire",)),
            ((5800.0, 5800.0, 5.0), 60.0, ("Can_Spawn_ground",)),
            ((5000.0, 5800.0, 5.0), 60.0, ("Can_fire", "Can_Spawn_ground"))]
    # The enemy walker's beat on the valley floor in the north, a route of its own: on the
    # rounds, the enemy land vehicle fifty times its mass rammed it and carried it off, and it
    # trod the allied soldier there underfoot. Over 1,000 from every spawn point and 900 from
    # the patrol, clear of the trees, on ground that falls gently northwards. Its waypoints
    # stand at the height of the walker's body over the ground (WALKER_BODY_HEIGHT): the
    # machine's AI faces the waypoint in all three dimensions, and a waypoint at its feet lies
    # more than its facing tolerance below its level gaze within 300 of it, where the machine
    # then swayed from side to side instead of walking straight on. It may fire on its far leg
    # alone, the farthest from the spawn points: its senses span the valley and its guns reach
    # across most of it, so a firing switch on every leg would hold it in a fight throughout.
    beat = [((x, y, WALKER_BODY_HEIGHT), 60.0, switches)
            for x, y, switches in ((2600.0, 4500.0, ()), (3300.0, 4500.0, ()), (3300.0, 4900.0, ()),
                                   (2600.0, 4900.0, ("Can_fire",)))]
    # The lone grazer's pasture in the valley's south, over 1,300 from every spawn point and
    # far from the walker's beat: a grazer runs from the machines it hears (900), and on the
    # patrol, which passes 200 from two spawn points, a machine parked at one kept it running.
    pasture = [((2700.0, 400.0, 5.0), 60.0, ()), ((3100.0, 400.0, 5.0), 60.0, ()),
               ((3100.0, 600.0, 5.0), 60.0, ()), ((2700.0, 600.0, 5.0), 60.0, ())]
    # The allied land vehicle's round on the valley's eastern side, off every way from a spawn
    # point to a mast: on the patrol round the hut, which the ways from the spawn points cross,
    # it drove into a standing machine and carried it off. Over 800 from every spawn point.
    escort = [((4400.0, 2300.0, 5.0), 60.0, ()), ((5000.0, 2300.0, 5.0), 60.0, ("Can_fire",)),
              ((5000.0, 3300.0, 5.0), 60.0, ()), ((4400.0, 3300.0, 5.0), 60.0, ("Can_fire",))]
    # The gunship's round over the allied land vehicle's, which draws the enemy's fights to it
    # (over the patrol, once the land vehicle had left it, the gunship met nothing to fight):
    # an air vehicle reaches a waypoint in all three dimensions, and its hover controller
    # climbs or sinks to the waypoint's height, no lower than its hover height above the
    # ground; so its waypoints lie above that height. Its corridor is wider than the ground
    # units': it turns slowly enough to face its targets (airvehicles.py), and its square
    # corners swing it out by more than 300.
    air_patrol = [((x, y, AIR_PATROL_HEIGHT), 200.0, switches) for (x, y, _), _, switches in escort]
    crossing = [((0.0, -150.0, 20.0), 25.0, ("Follow_only",)), ((0.0, 150.0, 20.0), 25.0, ("Follow_only",))]
    # The level's start shot (cameras.py): the camera comes down toward the mission's target
    # while it looks from the windmill to the machine.
    dolly = [((2200.0, 2100.0, 700.0), 20.0, ()), ((2450.0, 2400.0, 450.0), 20.0, ()),
             ((2600.0, 2600.0, 260.0), 20.0, ())]
    target = [((3200.0, 3000.0, 50.0), 20.0, ()), ((2800.0, 2800.0, 80.0), 20.0, ())]
    return lambda d: block("class_super_path", [], [
        path("vale_patrol", "SYS_NONE", (0.0, 0.0, 0.0), 1, 3, patrol),
        path("vale_rounds", "SYS_NONE", (0.0, 0.0, 0.0), 1, 3, rounds),
        path("vale_haul", "SYS_NONE", (0.0, 0.0, 0.0), 1, 3, haul),
        path("ferry_deck", "ferry", (0.0, 0.0, 10.0), 0, 0, crossing),
        path("camera_dolly", "SYS_NONE", (0.0, 0.0, 0.0), 0, 0, dolly),
        path("camera_target", "SYS_NONE", (0.0, 0.0, 0.0), 0, 0, target),
        path("vale_air_patrol", "SYS_NONE", (0.0, 0.0, 0.0), 1, 3, air_patrol),
        path("vale_beat", "SYS_NONE", (0.0, 0.0, 0.0), 1, 3, beat),
        path("vale_pasture", "SYS_NONE", (0.0, 0.0, 0.0), 1, 3, pasture),
        path("vale_escort", "SYS_NONE", (0.0, 0.0, 0.0), 1, 3, escort),
    ], depth=d)


def wreck_cache():
    lines = ["// Auto-generated file, do not edit.", "wrecklist", "{"]
    lines += ["\tmodel\t" + MODELS_GAME + name + ".rsm" for name in ("hut", "rock")]
    return "\r\n".join(lines + ["}"]) + "\r\n"


def add(out):
    out.text(LEVEL + "wreckcache.txt", wreck_cache(), elements=2)
