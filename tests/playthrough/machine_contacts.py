#!/usr/bin/env python3
"""What the valley's bodies do to a player's machine that meets them, on the real program (Xvfb,
a fresh copy of the whole game folder, keys typed by xdotool, four busy loops on the program's
two cores):

- idle: the machine left standing on the enemy land vehicle's rounds (where the way from the
  third spawn point to the south mast crosses them) for 150 s of the game's time, while the
  vehicle drives its rounds through it (and the allied tank may come to fight the vehicle):
  nothing carries the machine off (under 50 units in all);
- mast: the machine walked (W held) into the south mast is stopped by it, or slides past it,
  and does not swing round and walk off (its heading stays within 45 degrees of the way it
  was walked). Near the land's edge the rim warden takes over the walk and turns it back.

    machine_contacts.py --program build/release/quarnel --game build/release [--only idle|mast]
        [--keep-failed DIR]

The level is entered straight (the settings' BypassFrontEnd). Measured from the pose lines the
trace gives every five logic steps, on the game's clock. Exit 0 on success, 1 on a fault (said
on stderr), 77 when Xvfb or xdotool cannot start.
"""
import argparse
import math
import shutil
import tempfile
import time

import playthrough as pt

SOUTH_MAST = "vale south beacon"
ROUNDS_CROSSING = (3400.0, 1400.0)  # the rounds' east leg, on the way from (2700, 3400) to the mast
IDLE_SECONDS = 150.0
MOST_CARRIED = 50.0
MAST_START = 600.0     # units from the mast the walk starts
WALK_SECONDS = 25.0    # long enough to reach the mast and lean on it for a while
MOST_SWING = 45.0      # degrees off the way it was walked


def read_poses(game, seconds):
    """(x, y, z, heading) of every pose over the next `seconds` of the game's time."""
    start = len(game.events())
    timer = pt.GameTimer(game, seconds)
    while not timer.over():
        if game.proc.poll() is not None:
            pt.fail("the program ended (code %d)" % game.proc.returncode)
        time.sleep(0.5)
    lines = [e[len(pt.POSE):].split() for e in game.events()[start:] if isinstance(e, str) and e.startswith(pt.POSE)]
    return [(float(w[0]), float(w[1]), float(w[2]), float(w[4])) for w in lines]


def pushers(events):
    """How many knock-backs each body gave the machine, by its name."""
    counts = {}
    for e in events:
        if isinstance(e, str) and e.startswith("knock-back ") and " on player" in e:
            by = e.rsplit(" by ", 1)[-1]
            counts[by] = counts.get(by, 0) + 1
    return counts


def run_idle(program, game_folder, folder, server):
    at = ROUNDS_CROSSING
    heading = pt.bearing(at, pt.placed_at(game_folder, SOUTH_MAST))
    game, helpers, _ = pt.start_in_level(program, game_folder, folder, server.display, pt.busy_on_two_cores,
                                         prepare=lambda f: pt.place_machine(f, at, heading))
    try:
        poses = read_poses(game, IDLE_SECONDS)
        carried = sum(math.hypot(b[0] - a[0], b[1] - a[1]) for a, b in zip(poses, poses[1:]))
        if not poses:
            pt.fail("no pose of the idle machine")
        said = "the machine left idle on the rounds for %.0f s was carried %.0f units in all (%.0f from where it " \
               "stood); knock-backs by %s" % (IDLE_SECONDS, carried, math.hypot(poses[-1][0] - poses[0][0],
                                                                              poses[-1][1] - poses[0][1]),
                                              pushers(game.events()) or "none")
        if carried >= MOST_CARRIED:
            pt.fail(said)
        print("machine_contacts: " + said)
    finally:
        pt.end_run([game], helpers)


def run_mast(program, game_folder, folder, server):
    mast = pt.placed_at(game_folder, SOUTH_MAST)
    bearing = 0.0  # the mast seen from the west, over open ground
    at = (mast[0] - MAST_START * math.cos(math.radians(bearing)), mast[1] - MAST_START * math.sin(math.radians(bearing)))
    game, helpers, _ = pt.start_in_level(program, game_folder, folder, server.display, pt.busy_on_two_cores,
                                         prepare=lambda f: pt.place_machine(f, at, bearing))
    try:
        game.hold("w")
        poses = read_poses(game, WALK_SECONDS)
        game.release("w")
        nearest = min(math.hypot(p[0] - mast[0], p[1] - mast[1]) for p in poses)
        worst = max(poses, key=lambda p: abs(pt.off_by(p[3], bearing)))
        swing = abs(pt.off_by(worst[3], bearing))
        said = "walked into the south mast at %.0f, %.0f: came within %.0f units of it, turned at most %.0f degrees " \
               "(at %.0f units)" % (mast[0], mast[1], nearest, swing, math.hypot(worst[0] - mast[0], worst[1] - mast[1]))
        if nearest > MAST_START / 2:
            pt.fail("the machine did not reach the mast: " + said)
        if swing > MOST_SWING:
            pt.fail("the machine swung off the mast: " + said)
        print("machine_contacts: " + said)
    finally:
        pt.end_run([game], helpers)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--only", choices=["idle", "mast"])
    parser.add_argument("--keep-failed", metavar="DIR", help="where a failed run's folder (its trace) is kept")
    args = parser.parse_args()
    for name, run in (("mast", run_mast), ("idle", run_idle)):
        if args.only and args.only != name:
            continue
        folder = tempfile.mkdtemp(prefix="quarnel-contacts-")
        server = pt.Xserver()
        passed = False
        try:
            run(args.program, args.game, folder, server)
            passed = True
        finally:
            server.stop()
            if not passed and args.keep_failed:
                pt.keep_failed(folder, args.keep_failed)
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
