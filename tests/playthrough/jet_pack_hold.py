#!/usr/bin/env python3
"""Space held in the walker, on the real program (Xvfb, a fresh copy of the whole game folder,
keys typed by xdotool), calm and beside four busy loops on the program's two cores:

- held 2 s from a standing walker: the jump, then the jet-pack hover climbing on its thrust for
  as long as the key is held (near 42 units a second once settled: the thrust against the
  hover's gravity and its damping of 0.95 a step), and the jet's flying state never more than
  once (it began again and again, and the walker slid along the ground at one height);
- tapped, then held 2 s while the jump is in the air: the same.

    jet_pack_hold.py --program build/release/quarnel --game build/release [--busy no|yes|both]

The level is entered straight (the settings' BypassFrontEnd). Measured from the pose lines the
trace gives every five logic steps, on the game's clock. Exit 0 on success, 1 on a fault (said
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


def one_hold(game, name, tap_first):
    start = len(game.events())
    ground = pt.pose(game)[2]
    if tap_first:
        game.key("space", after=0.0)
        watch(game, 0.45)  # the wind-up (0.3 s) and the launch: in the air
    game.hold("space")
    try:
        poses = watch(game, HOLD_SECONDS)
    finally:
        game.release("space")
    rate = climb(poses)
    rise = poses[-1][0] - ground
    watch(game, DOWN_SECONDS)
    events = game.events()[start:]
    flying = events.count("state flying")
    said = "%s: %d flying state(s), hover %s, %.0f units up after the hold (from z %.0f), climbing %.1f units a " \
           "second" % (name, flying, "entered" if "state jet-pack hover" in events else "never entered", rise, ground,
                       rate)
    if flying > MOST_FLYING:
        pt.fail(said)
    if "state jet-pack hover" not in events:
        pt.fail(said)
    if rise < LEAST_RISE or not LEAST_CLIMB <= rate <= MOST_CLIMB:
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
        print("jet_pack_hold: %s: %s" % ("beside four busy loops" if busy else "calm", "; ".join(found)))
    finally:
        pt.end_run([game], helpers, server)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    pt.run_calm_and_busy(run)
