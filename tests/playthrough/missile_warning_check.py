#!/usr/bin/env python3
"""The radar's missile warning as a player meets it, on the real program (Xvfb, a fresh copy
of the sample world, keys and mouse by xdotool), beside two busy processes on the program's
core: the machine walks towards the enemy bunker on the hills south-west of the start until
the bunker wakes and fires its homing missile down at it; the warning must come on while that
missile closes in from above, and the trace says where the missile and the machine were.

The sample bunker's barrel does not dip below the horizontal (its turret's Min_pitch 0, aimed
within 4 degrees), so as generated it fires only at what stands about as high as its hilltop
or higher, never down at a machine on the plain. The copy this check plays gives it the
field gun's kind of barrel, dipping to 45 degrees; nothing else of the world changes.

A check run by hand, not a test entry: the bunker fires at its closest enemy, often the allied
tank beside it, and the level's enemy walker and field gun may destroy the standing machine
first. Such a run fails saying what hurt the machine; a missile that struck it unwarned would
show there as the bunker.

    missile_warning_check.py --program build/release/quarnel --game build/release [--calm]

The level is entered straight (the settings' BypassFrontEnd), as `make run-level` does.
Exit 0 on success, 1 on a fault (said on stderr), 77 when Xvfb or xdotool cannot start.
"""
import argparse
import os
import re
import shutil
import sys
import tempfile
import time

import playthrough as pt

# Where the level's script puts the bunker (tools/sampleworld/components.py); it wakes for a
# machine within 1200 of it and fires from its hilltop.
BUNKER_AT = (1000.0, 1200.0)
WARNING = re.compile(r"missile warning on at step (\d+): missile at (\S+) (\S+) (\S+), machine at (\S+) (\S+) (\S+)")
# Game seconds the walk and the bunker's fire may take before the check gives up.
SECONDS = 240


def bypass_world(game_folder, folder):
    pt.fresh_world(game_folder, folder)
    gamevars = os.path.join(folder, "data", "gamevars.ini")
    with open(gamevars, encoding="latin-1") as f:
        text = f.read()
    with open(gamevars, "w", encoding="latin-1") as f:
        f.write(text.replace("BypassFrontEnd = <int> 0", "BypassFrontEnd = <int> 1"))


BUNKER_DIP = -45.0


def dipping_bunker(folder):
    """The copy's bunker (the first object of its instance script named so) with a barrel that
    dips to BUNKER_DIP degrees."""
    path = os.path.join(folder, "data", "sampleworld", "vale", "instancescript1.txt")
    with open(path, encoding="latin-1") as f:
        text = f.read()
    at = text.find("vale bunker")
    found = re.compile(r"(\tMin_pitch\t)0\.0\n").search(text, at)
    if at < 0 or not found:
        pt.fail("no bunker with a level barrel in %s" % path)
    text = text[:found.start()] + "%s%.1f\n" % (found.group(1), BUNKER_DIP) + text[found.end():]
    with open(path, "w", encoding="latin-1") as f:
        f.write(text)


def warnings(game):
    """The warnings the trace gave so far: (step, missile x y z, machine x y z)."""
    out = []
    for event in game.events():
        found = isinstance(event, str) and WARNING.match(event)
        if found:
            values = found.groups()
            out.append((int(values[0]),) + tuple(float(v) for v in values[1:]))
    return out


def wait_pose(game, seconds=120):
    deadline = time.time() + seconds
    while time.time() < deadline:
        at = pt.pose(game)
        if at is not None:
            return at
        if game.proc.poll() is not None:
            pt.fail("the program ended (code %d) before the level ran" % game.proc.returncode)
        time.sleep(0.2)
    pt.fail("no pose of the machine within %d s" % seconds)


def walk_until_warned(game):
    """Walks (and turns) towards the bunker until the trace gives a missile warning; the
    warnings, or a fault when none came within SECONDS of game time."""
    timer = pt.GameTimer(game, SECONDS)
    held = set()
    try:
        while not timer.over():
            seen = warnings(game)
            if seen:
                return seen
            if game.proc.poll() is not None:
                pt.fail("the program ended (code %d) while the machine walked" % game.proc.returncode)
            at = pt.pose(game)
            # Close enough for its fire, the machine stands and waits for the missile.
            keys = set() if pt.distance(at, BUNKER_AT) < 900.0 else pt.walk_keys(pt.off_by(at[3], pt.bearing(at, BUNKER_AT)))
            pt.steer_towards(game, at, pt.bearing(at, BUNKER_AT))
            for key in held - keys:
                game.release_key(key)
            for key in keys - held:
                game.hold_key(key)
            held = keys
            time.sleep(0.1)
    finally:
        for key in held:
            game.release_key(key)
        game.steer(0)
    pt.fail("no missile warning within %d s of game time; the machine is at %s" % (SECONDS, pt.pose(game)))


def run(program, game_folder, busy):
    folder = tempfile.mkdtemp(prefix="quarnel-missile-warning-")
    helpers = []
    server = pt.Xserver()
    game = None
    ok = False
    try:
        bypass_world(game_folder, folder)
        dipping_bunker(folder)
        game = pt.Game(os.path.abspath(program), folder, server.display)
        if busy:
            helpers = pt.busy_beside(game)
        game.wait_for_screens(1, "the loading screen", seconds=120)
        game.find_window()
        # The in-game script is loaded once the level is in; then Return starts it.
        game.wait_for_screens(3, "the level", seconds=240)
        time.sleep(1.0)
        game.key("Return", after=1.0)
        start = wait_pose(game)
        seen = walk_until_warned(game)
        step, mx, my, mz, x, y, z = seen[0]
        above = mz - z
        across = ((mx - x) ** 2 + (my - y) ** 2) ** 0.5
        print("missile_warning_check: from %.0f %.0f %.0f the machine walked to %.0f %.0f %.0f; the warning came on "
              "at step %d with the bunker's missile %.0f across and %.0f above it (at %.0f %.0f %.0f)"
              % (start[0], start[1], start[2], x, y, z, step, across, above, mx, my, mz))
        if above <= 0.0:
            pt.fail("the missile that warned was not above the machine")
        ok = True
    finally:
        for helper in helpers:
            helper.kill()
        if game is not None and game.proc.poll() is None:
            game.proc.kill()
            game.proc.wait()
        server.stop()
        if ok:
            shutil.rmtree(folder, ignore_errors=True)
        else:
            sys.stderr.write("missile_warning_check: the run's files are kept in %s\n" % folder)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--calm", action="store_true", help="no busy processes beside the program")
    args = parser.parse_args()
    run(args.program, args.game, not args.calm)
    return 0


if __name__ == "__main__":
    sys.exit(main())
