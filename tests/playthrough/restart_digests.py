#!/usr/bin/env python3
"""A restart from the pause menu is a fresh start of the mission, on the real program (Xvfb, a
fresh copy of the sample world, keys typed by xdotool), calm and beside two busy processes on
the program's core: the level is entered straight and left alone for its first steps, then
Restart mission, Yes; the restarted level, left alone as well, gives the world digests the
fresh start gave at the same steps.

    restart_digests.py --program build/release/quarnel --game build/release

The program logs its world digest every DIGEST_PERIOD steps here (QUARNEL_DIGEST_PERIOD).
Exit 0 on success, 1 on a fault (said on stderr), 77 when Xvfb or xdotool cannot start.
"""
import os
import re
import shutil
import tempfile
import time

import playthrough as pt
from menu_presses import open_menu

DIGEST_PERIOD = 5
STEPS = 300  # the steps compared: 10 s of play, the doors' opening and the units' first moves
DIGEST = re.compile(r"^world digest ([0-9a-f]{16}) at step (\d+)$")


def digests(game, since):
    """The digests logged after the log's offset `since`, in order: [(step, digest)]."""
    out = []
    for line in game.log()[since:].splitlines():
        at = line.find("world digest ")
        match = DIGEST.match(line[at:]) if at >= 0 else None
        if match:
            out.append((int(match.group(2)), match.group(1)))
    return out


def wait_steps(game, since, what, seconds=180):
    """The digests since the offset once the step STEPS has been logged."""
    deadline = time.time() + seconds
    while True:
        got = digests(game, since)
        if any(step >= STEPS for step, _ in got):
            return [(step, digest) for step, digest in got if step <= STEPS]
        if game.proc.poll() is not None:
            pt.fail("the program ended (code %d) in the %s" % (game.proc.returncode, what))
        if time.time() > deadline:
            pt.fail("the %s did not reach step %d in %d s" % (what, STEPS, seconds))
        time.sleep(0.5)


def run(program, game_folder, busy):
    folder = tempfile.mkdtemp(prefix="quarnel-restart-digests-")
    helpers = []
    server = pt.Xserver()
    game = None
    os.environ["QUARNEL_DIGEST_PERIOD"] = str(DIGEST_PERIOD)
    try:
        game, helpers, _ = pt.start_in_level(program, game_folder, folder, server.display, busy)
        fresh = wait_steps(game, 0, "fresh start")

        open_menu(game)
        # Restart mission (the row below Resume), then Yes (above the question's No).
        before = len(game.events())
        for key in ("Down", "Return", "Up", "Return"):
            game.key(key, after=1.5)
        deadline = time.time() + 120
        while not any(e == "level restarted" for e in game.events()[before:]):
            if time.time() > deadline or game.proc.poll() is not None:
                pt.fail("Restart mission, Yes did not restart the level")
            time.sleep(0.2)
        # The unload logs the left level's last digest; the restarted level's come after the
        # trace's "level restarted".
        restarted_from = game.log().rfind("trace: level restarted")
        restarted = wait_steps(game, restarted_from, "restarted mission")

        if len(fresh) < STEPS // DIGEST_PERIOD:
            pt.fail("the fresh start logged %d digests up to step %d" % (len(fresh), STEPS))
        if restarted != fresh:
            parted = next((a, b) for a, b in zip(fresh + [None], restarted + [None]) if a != b)
            pt.fail("the restarted mission parts from the fresh start: fresh %s, restarted %s" % parted)
        print("restart_digests: %s: the restarted mission's %d digests up to step %d are the fresh start's"
              % ("beside two busy processes" if busy else "calm", len(restarted), STEPS))
    finally:
        os.environ.pop("QUARNEL_DIGEST_PERIOD", None)
        pt.end_run([game], helpers, server)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    pt.run_calm_and_busy(run)
