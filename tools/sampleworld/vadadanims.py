"""The Vadad's boned animations and anim-state scripts. Animations 0 to 42 are short clips of
the walker model (data\\vadad\\anims\\clipNN.txt with their BONED_ANIM definitions clipNN.ini):
each sways and bobs the body (element e00) and turns the hips and torso (e01, e02) by amounts
of its own, so that every animation, and every moment of one, poses the walker differently.
The walk and run (1, 2) and the strafes (5, 6) bob twice a cycle like steps. legs.txt and
torso.txt are the two channels' anim-state scripts: one state per program call the control
makes (legs 2, 3, 4, 11; torso 3, 6, 9, 10, 11), each playing one clip to its end; the legs'
take-off and landing raise the events the jump and the transformation wait for, and the
torso's weapon switch raises the one the weapon set waits for before it changes weapon."""
import math

import animtext
import blockscript
import ini

FOLDER = "data/vadad/"
NUM_ANIMS = 43
WALKER = "data\\vadad\\walker.rsm"
TICKS = animtext.TICKS_PER_SECOND
KEYS = 8  # keys per clip; the last repeats the first, so a looping clip runs on smoothly
# The events the torso's states raise: the weapon set takes the weapon chosen; the torso
# follows the legs again.
EVENT_WEAPON_TAKEN = 8
EVENT_TORSO_FOLLOWS_LEGS = 7
SWITCH_SPEED = 2.0


def duration_ms(anim_id):
    """The walk, run and strafe cycles last a second (their speeds are matched to it)."""
    return 1000 if anim_id in (1, 2, 5, 6) else 400 + 20 * anim_id


def quat_z(angle):
    return (math.cos(angle / 2.0), 0.0, 0.0, math.sin(angle / 2.0))


def r(v):
    """Six decimals: the files are the same on every machine."""
    return round(v, 6)


def clip(anim_id):
    steps = anim_id in (1, 2, 5, 6)
    sway = 6.0 + (anim_id % 7) * 3.0
    bob = 4.0 + (anim_id % 5) * 3.0
    turn = math.radians(5.0 + (anim_id % 9) * 4.0)
    side = -1.0 if anim_id == 5 else 1.0
    body_pos, body_rot, hips_rot, torso_rot = [], [], [], []
    for k in range(KEYS):
        phase = 2.0 * math.pi * k / (KEYS - 1)
        t = r(duration_ms(anim_id) / 1000.0 * TICKS * k / (KEYS - 1))
        lift = abs(math.sin(phase)) if steps else 0.5 - 0.5 * math.cos(phase)
        body_pos.append((t, 0.0, r(side * sway * math.sin(phase)), r(bob * lift)))
        body_rot.append((t,) + tuple(r(q) for q in quat_z(0.3 * turn * math.sin(phase))))
        hips_rot.append((t,) + tuple(r(q) for q in quat_z(turn * math.sin(phase))))
        torso_rot.append((t,) + tuple(r(q) for q in quat_z(-turn * math.sin(phase))))
    # The root is named by the parent of the first entry: e00, the body, with the clip's timing.
    lines = animtext.hierarchy_lines(False, [("e01", "e00", False), ("e02", "e01", False)], root_name="e00")
    unit = [(0.0, 1.0, 1.0, 1.0)]
    lines += animtext.linear_block("e00", body_pos, body_rot, unit)
    lines += animtext.linear_block("e01", [(0.0, 0.0, 0.0, 60.0)], hips_rot, unit)
    lines += animtext.linear_block("e02", [(0.0, 0.0, 0.0, 20.0)], torso_rot, unit)
    return "".join(lines).replace("\n", "\r\n")


def definition(anim_id):
    return ini.ini([("BONED_ANIM", [("modelname", WALKER),
                                    ("animfilename", "data\\vadad\\anims\\clip%02d.txt" % anim_id),
                                    ("transitionframe", 0)])],
                   comment="Vadad animation %d on the walker model." % anim_id)


def state(name, anim_id, call, event=None, next_anim=-1, speed=1.0):
    """A state that plays its clip to the end, then raises event (if any) and hands over to
    the state playing next_anim (-1: idle). Without a call it is reached only by a hand-over."""
    end = [("Type", "0")] + ([("CallbackEvent", str(event))] if event is not None else [])
    call_key = [("ProgramCall", str(call))] if call is not None else []
    return blockscript.block(name, [("StateName", name), ("AnimId", str(anim_id)), ("AnimPlaySpeed", "%.1f" % speed)]
                             + call_key + [("NextAnimId", str(next_anim))],
                             [lambda d: blockscript.block("StartCondition1", [("Type", "3")], depth=d),
                              lambda d, end=end: blockscript.block("EndCondition1", end, depth=d)])


def anim_group():
    """The boned animation group the level's Vadad slot names for its legs and its torso:
    every clip under its own id, paths from the group script's folder."""
    items = [("animtype", 0)]
    for anim_id in range(NUM_ANIMS):
        items += [("script%did" % anim_id, anim_id), ("script%d" % anim_id, "anims\\clip%02d.ini" % anim_id)]
    return ini.ini([("ANIMATION", items)], comment="The Vadad's animations, one group for legs and torso alike.")


def add(out):
    for anim_id in range(NUM_ANIMS):
        out.text(FOLDER + "anims/clip%02d.txt" % anim_id, clip(anim_id), elements=3)
        out.text(FOLDER + "anims/clip%02d.ini" % anim_id, definition(anim_id))
    out.text(FOLDER + "animgroup.txt", anim_group())
    # The legs' crouch before a jump or a take-off into the jet ends with event 1, the feet off
    # the ground; the crouch after a jump's fall ends with event 5, the machine landed. Without
    # them a take-off would wait for ever and a jump would never end.
    legs = [state("TakeOff", 12, 2, 1), state("Jump", 9, 3), state("Land", 10, 4, 5), state("Salute", 19, 11)]
    # The weapon switch (program 6, or 9 to the twin pair and 10 from it): the torso lowers the
    # gun, and at the bottom event 8 has the weapon set take the weapon chosen; it raises the
    # new one and ends with event 7, the torso following the legs again. Played at twice the
    # clips' speed: about a second in all, the weapon changing half-way.
    raise_gun = 31
    torso = [state("Jump", 9, 3),
             state("SwitchWeapon", 32, 6, EVENT_WEAPON_TAKEN, raise_gun, SWITCH_SPEED),
             state("SwitchToTwin", 33, 9, EVENT_WEAPON_TAKEN, raise_gun, SWITCH_SPEED),
             state("SwitchFromTwin", 34, 10, EVENT_WEAPON_TAKEN, raise_gun, SWITCH_SPEED),
             state("RaiseWeapon", raise_gun, None, EVENT_TORSO_FOLLOWS_LEGS, speed=SWITCH_SPEED),
             state("Salute", 19, 11)]
    out.text(FOLDER + "legs.txt", "// The Vadad's legs anim-state script.\r\n" +
             blockscript.script(legs).replace("\n", "\r\n"))
    out.text(FOLDER + "torso.txt", "// The Vadad's torso anim-state script.\r\n" +
             blockscript.script(torso).replace("\n", "\r\n"))
