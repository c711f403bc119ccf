#!/usr/bin/env python3
"""What the valley's bodies do to a player's machine that meets them, on the real program (Xvfb,
a fresh copy of the whole game folder, keys typed by xdotool, four busy loops on the program's
two cores):

- idle: the machine left standing on the enemy land vehicle's rounds (on their east leg, facing
  the south mast) for 150 s of the game's time, while the vehicle drives its rounds through it:
  nothing carries the machine off (under 50 units in all);
- mast: the machine walked (W held) into the south mast is stopped by it, or slides past it,
  and does not swing round and walk off (its heading stays within 45 degrees of the way it
  was walked). Near the land's edge the rim warden takes over the walk and turns it back;
- round: the machine walked once round each mast, 300 from it, as a player walks round a
  target to fight it from its far side (W held, the mouse keeping the walk on the circle):
  the rim warden, which takes over a walk within a twelfth of the land of its edge, never
  takes this one (no pose within that margin), and the walk goes all the way round.

    machine_contacts.py --program build/release/quarnel --game build/release
        [--only idle|mast|round] [--keep-failed DIR]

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
ROUNDS_CROSSING = (3400.0, 1400.0)  # the rounds' east leg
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
    bearing = 0.0  # the mast seen from the west, over open ground east of the rounds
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


MASTS = ("vale south beacon", "vale beacon")
ROUND_RADIUS = 300.0
LAND = 6400.0               # the land's side (64 tiles of 100)
RIM = LAND / 12.0           # the rim warden's margin
ROUND_SECONDS = 120.0       # a circle of 300 is under 2,000 units: some 40 s at a walk
ROUND_CORRECTION = 0.3      # degrees of heading towards the circle for each unit off it
MOST_ROUND_CORRECTION = 40.0


def walk_round(game, mast):
    """The machine walked anticlockwise round the mast on the circle of ROUND_RADIUS: W held,
    the cursor steering it along the circle. Gives the poses and the angle walked round (degrees)."""
    poses, walked = [], 0.0
    last = None
    timer = pt.GameTimer(game, ROUND_SECONDS)
    game.hold("w")
    try:
        while walked < 360.0 and not timer.over():
            at = pt.pose(game)
            if at is not None and (not poses or at[4] != poses[-1][4]):
                poses.append(at)
                angle = math.degrees(math.atan2(at[1] - mast[1], at[0] - mast[0]))
                if last is not None:
                    walked += pt.off_by(last, angle)
                last = angle
                off = math.hypot(at[0] - mast[0], at[1] - mast[1]) - ROUND_RADIUS
                inward = max(-MOST_ROUND_CORRECTION, min(MOST_ROUND_CORRECTION, off * ROUND_CORRECTION))
                pt.steer_towards(game, at, angle + 90.0 + inward)
            if game.proc.poll() is not None:
                pt.fail("the program ended (code %d) while the machine walked round the mast" % game.proc.returncode)
            time.sleep(0.1)
    finally:
        game.release("w")
        game.steer(0)
    return poses, walked


def run_round(program, game_folder, folder, server):
    masts = [pt.placed_at(game_folder, name) for name in MASTS]
    first = masts[0]
    # Started south of the first mast on its circle, facing along it (anticlockwise: east).
    at = (first[0], first[1] - ROUND_RADIUS)
    game, helpers, _ = pt.start_in_level(program, game_folder, folder, server.display, pt.busy_on_two_cores,
                                         prepare=lambda f: pt.place_machine(f, at, 0.0))
    try:
        said = []
        for name, mast in zip(MASTS, masts):
            if mast is not first:
                # The way from one mast to the other is no part of this: the machine is put
                # on the next circle by walking there.
                if not pt.walk_to(game, (mast[0], mast[1] - ROUND_RADIUS), within=40.0, seconds=400):
                    pt.fail("the machine did not reach the circle round %s" % name)
                pt.turn_to(game, 0.0, seconds=20)
            poses, walked = walk_round(game, mast)
            inside = [p for p in poses if RIM <= p[0] <= LAND - RIM and RIM <= p[1] <= LAND - RIM]
            radii = [math.hypot(p[0] - mast[0], p[1] - mast[1]) for p in poses]
            text = "round %s at %.0f, %.0f: %.0f degrees in %d poses, %.0f to %.0f from it, %d within the rim's " \
                   "margin" % (name, mast[0], mast[1], walked, len(poses), min(radii), max(radii),
                               len(poses) - len(inside))
            said.append(text)
            if len(inside) < len(poses):
                worst = max(poses, key=lambda p: max(RIM - p[0], p[0] - LAND + RIM, RIM - p[1], p[1] - LAND + RIM))
                pt.fail("the rim warden took the walk %s (at %.0f, %.0f)" % (text, worst[0], worst[1]))
            if walked < 360.0:
                pt.fail("the machine did not walk all the way %s" % text)
        print("machine_contacts: " + "; ".join(said))
    finally:
        pt.end_run([game], helpers)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--only", choices=["idle", "mast", "round"])
    parser.add_argument("--keep-failed", metavar="DIR", help="where a failed run's folder (its trace) is kept")
    args = parser.parse_args()
    for name, run in (("mast", run_mast), ("round", run_round), ("idle", run_idle)):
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
