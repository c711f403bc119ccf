#!/usr/bin/env python3
"""Space held in the walker, on the real program (Xvfb, a fresh copy of the whole game folder,
keys typed by xdotool), calm and beside four busy loops on the program's two cores:

- held 2 s from a standing walker: the jump, then the jet-pack hover climbing on its thrust for
  as long as the key is held (near 42 units a second once settled: the thrust against the
  hover's gravity and its damping of 0.95 a step), and the jet's flying state never more than
  once (it began again and again, and the walker slid along the ground at one height);
- tapped, then held 2 s while the jump is in the air: the same;
- each let go in the air (held 1, 2 and 4 s, and 10 s, long enough to be slowed by the hover's
  ceiling): the hover goes on above the ground (no landing or standing in the air), coasts on
  up a little if it still climbed, and floats down at the hover's own rate (its gravity against
  its damping: near 32 units a second) until it is down; from the top of its coast it never
  rises again, at touchdown neither (the landing settles it on the ground).

    jet_pack_hold.py --program build/release/quarnel --game build/release [--busy no|yes|both]

The level is entered straight (the settings' BypassFrontEnd). Measured from the pose lines the
trace gives every five logic steps, on the game's clock, and from the walker's air lines it
gives every step it is off the ground (height and actuation state). Exit 0 on success, 1 on a fault (said
on stderr), 77 when Xvfb or xdotool cannot start.
"""
import shutil
import tempfile
import time

import playthrough as pt

HOLD_SECONDS = 2.0
SETTLED_FOR = 0.6           # the last part of the hold the climb is measured over
LEAST_CLIMB, MOST_CLIMB = 30.0, 55.0  # units a second
LEAST_RISE = 40.0           # units above the ground by the end of the hold (a jump alone: about 30)
MOST_FLYING = 1
DOWN_SECONDS = 12.0         # the hover comes down and lands
LET_GO_HOLDS = (1.0, 4.0, 10.0)  # seconds, beside the 2 s holds
AIR = "air "                # the walker's air line: "air <state> z <feet> ground <ground> time <ms>"
HOVER = 6                   # the actuation state of the jet-pack hover
NEAR = 4.0                  # units: near the ground (WalkingAboveGroundThreshold 0.5 m x 8)
FLOAT_DOWN = (27.0, 36.0)   # units a second, floating down (31.7 settled)
FLOAT_FOR = 0.5             # seconds before touchdown the float is measured over
LIFT = 0.5                  # units: a rise from one step to the next after the top is a lift


def pose_of(line):
    """(z, game seconds) of a pose line."""
    words = line[len(pt.POSE):].split()
    return float(words[2]), float(words[6]) / 1000.0


def poses_since(game, start):
    return [pose_of(e) for e in game.events()[start:] if isinstance(e, str) and e.startswith(pt.POSE)]


def watch(game, seconds):
    """The poses of the next `seconds` of the game's time."""
    start = len(game.events())
    deadline = time.time() + seconds * 20 + 30
    while time.time() < deadline:
        poses = poses_since(game, start)
        if len(poses) > 1 and poses[-1][1] - poses[0][1] >= seconds:
            return poses
        if game.proc.poll() is not None:
            pt.fail("the program ended (code %d)" % game.proc.returncode)
        time.sleep(0.05)
    pt.fail("the game's clock ran less than %g s in %g s" % (seconds, seconds * 20 + 30))


def climb(poses):
    """Units a second over the last SETTLED_FOR seconds of the poses (least squares)."""
    end = poses[-1][1]
    last = [p for p in poses if p[1] >= end - SETTLED_FOR]
    n = len(last)
    mt = sum(p[1] for p in last) / n
    mz = sum(p[0] for p in last) / n
    var = sum((p[1] - mt) ** 2 for p in last)
    return sum((p[1] - mt) * (p[0] - mz) for p in last) / var if var > 0 else 0.0


def air_of(line):
    """(actuation state, height above the ground, game seconds) of an air line."""
    words = line[len(AIR):].split()
    return int(words[0]), float(words[2]) - float(words[4]), float(words[6]) / 1000.0


def let_go(events):
    """What the air lines after a hover's release say: (faults, summary)."""
    steps = [air_of(e) for e in events if isinstance(e, str) and e.startswith(AIR)]
    if not steps:
        return ["no air lines after the release"], "no air lines"
    faults = []
    for state, above, at in steps:
        if above >= NEAR and state != HOVER:
            faults.append("state %d %.1f units up at %.2f s" % (state, above, at))
            break
    top = max(range(len(steps)), key=lambda i: steps[i][1])
    for before, after in zip(steps[top:], steps[top + 1:]):
        if after[1] > before[1] + LIFT:
            faults.append("lifted from %.1f to %.1f units (state %d) at %.2f s" % (before[1], after[1], after[0],
                                                                                   after[2]))
            break
    down = next((i for i in range(top, len(steps)) if steps[i][1] < NEAR), None)
    if down is None:
        faults.append("never down: the last air line %.1f units up" % steps[-1][1])
        return faults, "never down"
    rate = None
    if steps[down][2] - steps[top][2] > 2.0:
        first = next(i for i in range(top, down) if steps[i][2] >= steps[down][2] - FLOAT_FOR)
        if steps[down - 1][2] > steps[first][2]:
            rate = (steps[first][1] - steps[down - 1][1]) / (steps[down - 1][2] - steps[first][2])
            if not FLOAT_DOWN[0] <= rate <= FLOAT_DOWN[1]:
                faults.append("floating down at %.1f units a second" % rate)
    summary = "let go %.0f up, top %.0f, down after %.1f s%s" % (
        steps[0][1], steps[top][1], steps[down][2] - steps[0][2],
        " at %.1f units a second" % rate if rate is not None else "")
    return faults, summary


def one_hold(game, name, tap_first, seconds=HOLD_SECONDS):
    start = len(game.events())
    ground = pt.pose(game)[2]
    if tap_first:
        game.key("space", after=0.0)
        watch(game, 0.45)  # the wind-up (0.3 s) and the launch: in the air
    game.hold("space")
    try:
        poses = watch(game, seconds)
    finally:
        game.release("space")
    released = len(game.events())
    rate = climb(poses)
    rise = poses[-1][0] - ground
    watch(game, DOWN_SECONDS)
    for _ in range(20):  # a hover let go high up floats down for longer
        if "state idle" in game.events()[released:]:
            break
        watch(game, 1.0)
    watch(game, 1.0)  # standing: nothing lifts it after the landing either
    events = game.events()[start:]
    faults, fall = let_go(game.events()[released:])
    flying = events.count("state flying")
    said = "%s: %d flying state(s), hover %s, %.0f units up after the hold (from z %.0f), climbing %.1f units a " \
           "second; %s" % (name, flying, "entered" if "state jet-pack hover" in events else "never entered", rise,
                           ground, rate, fall)
    if flying > MOST_FLYING:
        pt.fail(said)
    if "state jet-pack hover" not in events:
        pt.fail(said)
    if faults:
        pt.fail(said + ": " + "; ".join(faults))
    # The climb is measured on the 2 s holds: shorter ones are still gathering speed, and longer
    # ones reach the hover's ceiling.
    if seconds == HOLD_SECONDS and (rise < LEAST_RISE or not LEAST_CLIMB <= rate <= MOST_CLIMB):
        pt.fail(said)
    return said


def run(program, game_folder, busy):
    folder = tempfile.mkdtemp(prefix="quarnel-jet-pack-")
    helpers = []
    server = pt.Xserver()
    game = None
    try:
        game, helpers, _ = pt.start_in_level(program, game_folder, folder, server.display,
                                             pt.busy_on_two_cores if busy else False)
        watch(game, 1.0)
        found = [one_hold(game, "held %g s" % HOLD_SECONDS, False),
                 one_hold(game, "tapped, then held %g s" % HOLD_SECONDS, True)]
        found += [one_hold(game, "held %g s" % seconds, False, seconds) for seconds in LET_GO_HOLDS]
        print("jet_pack_hold: %s: %s" % ("beside four busy loops" if busy else "calm", "; ".join(found)))
    finally:
        pt.end_run([game], helpers, server)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    pt.run_calm_and_busy(run)
