"""The level logic of the vale: its instantiation script data\\sampleworld\\vale\\instancescript1.txt
(mission "") of script objects and the level's paths (paths.py), and the bell the script rings,
data\\sampleworld\\vale\\sounds\\bell.wav.

The script, as the level runs it: at the first step the start object's Finished reaches a
filter that turns it into On for the timer, the container and the bell (which starts
ringing). Three seconds on, the timer's Finished reaches the counter (which then reports
to the stop object), the and object (whose default sets the brain limit through a
filter) and the radio message, whose subtitle and speech are the level's coms tables' first
entry (hud.py). The container at the windmill watches for the player machine and, when it comes,
has a filter switch the bell off. The stop object waits for the last enemy and then has the
same filter switch the bell off; the enemy soldier of the units (animals.py) the script
places last is that enemy.

The mission (the radio's briefing and the loading screen say it): the two signal masts of
components.py, at the valley's north and south ends, are shielded from the level's start
(a filter makes them invulnerable). A container round each watches for a player's machine:
the first to come within components.RELAY_RADIUS drops that mast's shield. Each mast's death
reaches a counter; the second reaches the winning stop object. A timer started with the
level ends it as lost after DEADLINE_MS, and a machine destroyed ends it as lost too. The gun
that guards the north mast fires at the machine on the way. The start camera (cameras.py)
films the way down to the start plain, then follows the machine. The pond of water.py lies
in the valley, drawn with the level's scrolling "River" material.
"""
import math

import animals
import blockscript
import components
import cameras
import factoryobjects
import hud
import paths
import pickups
import water
import wavefile
from binio import grid

LEVEL = "data/sampleworld/vale/"
LEVEL_PATH = "data\\sampleworld\\vale\\"
BELL = "sounds/bell.wav"
# Beside the windmill in the valley's floor (x, y; z is the height above the ground).
WATCH_POSITION = (3200.0, 3000.0, 50.0)
# Where the four players' machines start: on the start plain (vale.py), 600 to 950 from its
# middle, each on a level pad of its own at the plain's height, facing the nearer of the two
# masts: the way the mission leads. Any two points lie more than 1000 apart, so that a
# three- or four-player game puts each machine on a point of its own. Off the patrol path
# (150 or more) and outside the watch.
SPAWN_POINTS = [(2500.0, 1900.0, 0.0), (1880.0, 2720.0, 0.0), (2700.0, 3400.0, 0.0), (3500.0, 2200.0, 0.0)]


def output(name, recipients):
    items = [("num_array_items", str(len(recipients)))] + [("%s%d" % (name, i), r) for i, r in enumerate(recipients)]
    return lambda d: blockscript.block(name, items, depth=d)


def listed(name, child_key, values):
    """A block of child blocks name%i, each holding one key (the container's name and class lists)."""
    children = [(lambda i, v: lambda d: blockscript.block("%s%d" % (name, i), [(child_key, str(v))], depth=d))(i, v)
                for i, v in enumerate(values)]
    return lambda d: blockscript.block(name, [("num_array_items", str(len(values)))], children, depth=d)


def obj(cls, name, params, children=()):
    return lambda d: blockscript.block(cls, [("instancename", name)] + [(k, str(v)) for k, v in params],
                                       list(children), depth=d)


def vector(v):
    return "%g, %g, %g" % v


# The mission's time: ten minutes from the level's start, then it is lost.
DEADLINE_MS = 600000
RELAYS = [("vale north relay", "vale north shield down", components.BEACONS[0]),
          ("vale south relay", "vale south shield down", components.BEACONS[1])]


def facing_beacon(p):
    """The orientation that turns a machine at p towards the nearer mast of the first mission:
    the third value is the heading (radians from +x towards +y), negated."""
    bx, by = min((at for _, at in components.BEACONS), key=lambda at: math.hypot(at[0] - p[0], at[1] - p[1]))
    return (0.0, 0.0, -grid(math.atan2(by - p[1], bx - p[0]), 1.0 / 65536))


def spawn_points_block():
    # One point per player, each facing the mission's target.
    points = [(lambda i, p: lambda d: blockscript.block("Point%d" % i, [
        ("Player", str(i)), ("Position", vector(p)), ("Orientation", vector(facing_beacon(p)))],
        depth=d))(i, p) for i, p in enumerate(SPAWN_POINTS)]
    return lambda d: blockscript.block("class_player_spawn_point", [], points, depth=d)


def relay_blocks():
    """For each mast a container that watches for a player's machine (class 2) within the
    relay radius, once, and a filter that then drops that mast's shield."""
    blocks = []
    for relay, shield_down, (mast, (x, y)) in RELAYS:
        blocks += [
            obj("Sphere_Container_Obj", relay, [("Radius", components.RELAY_RADIUS), ("Position", vector((x, y, 50.0))),
                                                ("Check_team", 0), ("Team", 0), ("Fire_once_only", 1),
                                                ("Input_OnOn", 1), ("Input_OnOff", 0)],
                [listed("Instances", "name", []), listed("Class_names", "Class_name", [2]),
                 output("OnEmptyOf", []), output("OnContains", [shield_down])]),
            obj("Filter_Invulnerable", shield_down, [("Input_Default", 1), ("Input_OnOn", 0), ("Input_OnOff", 0),
                                                     ("Is_invulnerable", 0)],
                [output("OnInvulnerable", [mast])]),
        ]
    return blocks


def script_text():
    return blockscript.script([
        obj("Start_Obj", "vale start", [("Input_OnOn", 0), ("Input_OnOff", 0)],
            [output("OnFinished", ["vale switch on", "vale shields up"])]),
        obj("Filter_On", "vale switch on", [("Input_Default", 1), ("Input_OnOn", 0), ("Input_OnOff", 0)],
            [output("OnOn", ["vale timer", "vale watch", "vale bell", "vale deadline"] +
                    [relay for relay, _, _ in RELAYS])]),
        # The masts shielded from the first step: no shot from the start plain reaches one.
        obj("Filter_Invulnerable", "vale shields up", [("Input_Default", 1), ("Input_OnOn", 0), ("Input_OnOff", 0),
                                                       ("Is_invulnerable", 1)],
            [output("OnInvulnerable", [name for name, _ in components.BEACONS])]),
        obj("Timer_Obj", "vale timer", [("Time", 3000), ("Input_OnOn", 1), ("Input_OnOff", 0), ("Input_OnReset", 0)],
            [output("OnFinished", ["vale count", "vale pair", "vale radio"])]),
        obj("Mssg_Obj", "vale radio", [("Wav_file", LEVEL_PATH + "coms\\" + hud.LANGUAGE + "\\samples\\" + hud.RADIO_SAMPLE),
                                       ("Input_OnOn", 0), ("Input_OnOff", 0), ("Input_Default", 1)],
            [output("OnFinished", [])]),
        obj("Counter_Obj", "vale count", [("Count", 1), ("Input_OnOn", 0), ("Input_OnOff", 0), ("Input_OnReset", 0),
                                          ("Input_Default", 1)],
            [output("OnFinished", ["vale stop"])]),
        obj("And_Obj", "vale pair", [("Input_OnOn", 0), ("Input_OnOff", 0), ("Input_Default", 1)],
            [output("Default", ["vale brains"])]),
        # The limit holds every brain the level switches on at once: its units' and guns'
        # (23 once the enemy walker is out) and the carrier's ten soldiers'. A spawner waits
        # for a free brain: at 24 the carrier's let one soldier out.
        obj("Filter_SetBrainLimit", "vale brains", [("Input_Default", 1), ("Input_OnOn", 0), ("Input_OnOff", 0),
                                                    ("Limit", 40)]),
        obj("Stop_Obj", "vale stop", [("You_lost", 0), ("Just_stop_all_damage", 0),
                                      ("Just_wait_for_no_more_units", 1), ("Reminder_repeat_time", 20000),
                                      ("Waiting_reminder_wav_file", "SYS_NONE"), ("Input_OnOn", 0),
                                      ("Input_OnOff", 0), ("Input_Default", 1)],
            [output("OnNoEnemies", ["vale arrive"])]),
        # Both masts' deaths end the level as won.
        obj("Counter_Obj", components.BEACON_DEATH, [("Count", len(components.BEACONS)), ("Input_OnOn", 0),
                                                     ("Input_OnOff", 0), ("Input_OnReset", 0), ("Input_Default", 1)],
            [output("OnFinished", ["vale won"])]),
        obj("Stop_Obj", "vale won", [("You_lost", 0), ("Just_stop_all_damage", 0),
                                     ("Just_wait_for_no_more_units", 0), ("Reminder_repeat_time", 0),
                                     ("Waiting_reminder_wav_file", "SYS_NONE"), ("Input_OnOn", 0),
                                     ("Input_OnOff", 0), ("Input_Default", 1)],
            [output("OnNoEnemies", [])]),
        # Out of time: the level ends as lost.
        obj("Timer_Obj", "vale deadline", [("Time", DEADLINE_MS), ("Input_OnOn", 1), ("Input_OnOff", 0),
                                           ("Input_OnReset", 0)],
            [output("OnFinished", ["vale lost"])]),
        obj("Stop_Obj", "vale lost", [("You_lost", 1), ("Just_stop_all_damage", 0),
                                      ("Just_wait_for_no_more_units", 0), ("Reminder_repeat_time", 0),
                                      ("Waiting_reminder_wav_file", "SYS_NONE"), ("Input_OnOn", 0),
                                      ("Input_OnOff", 0), ("Input_Default", 1)],
            [output("OnNoEnemies", [])]),
    ] + relay_blocks() + [
        obj("Sphere_Container_Obj", "vale watch", [("Radius", 400.0), ("Position", vector(WATCH_POSITION)),
                                                   ("Check_team", 0), ("Team", 0), ("Fire_once_only", 1),
                                                   ("Input_OnOn", 1), ("Input_OnOff", 0)],
            [listed("Instances", "name", []), listed("Class_names", "Class_name", [2]),
             output("OnEmptyOf", []), output("OnContains", ["vale arrive"])]),
        obj("Filter_Off", "vale arrive", [("Input_Default", 1), ("Input_OnOn", 0), ("Input_OnOff", 0)],
            [output("OnOff", ["vale bell"])]),
        obj("Sound_Emitter_Obj", "vale bell", [("Wav_filename", LEVEL_PATH + BELL.replace("/", "\\")), ("Loop", 1),
                                               ("Mindistance", 300.0), ("Volume", 0.8),
                                               ("Position", vector(WATCH_POSITION)), ("Input_OnOn", 1),
                                               ("Input_OnOff", 1)]),
        paths.path_block(),
        spawn_points_block(),
        pickups.pickup_points_block(),
        water.block().replace("\r\n", "\n").rstrip("\n"),
    ] + cameras.script_blocks() + factoryobjects.script_blocks() + animals.unit_blocks() + components.script_blocks()
       + animals.walker_blocks())


def bell(rate=22050, seconds=1):
    """A bell stroke: two partials under an exponential decay, on the rounding grid."""
    n = rate * seconds
    out = []
    for i in range(n):
        t = i / rate
        decay = math.exp(-3.0 * t)
        v = decay * (0.6 * math.sin(2.0 * math.pi * 440.0 * t) + 0.3 * math.sin(2.0 * math.pi * 1100.0 * t))
        out.append(int(round(grid(v) * 20000)))
    # The loop's seam: both ends at zero.
    for k in range(64):
        out[n - 1 - k] = out[n - 1 - k] * k // 64
    return out


def add(out):
    out.text(LEVEL + "instancescript1.txt", script_text().replace("\n", "\r\n"),
             elements=23 + len(relay_blocks()) + len(cameras.script_blocks()) + len(animals.unit_blocks()))
    out.binary(LEVEL + BELL, wavefile.pcm16_file(bell(), 22050), samples=22050)
