#!/usr/bin/env python3
"""Programs the OpenGL renderer links in the middle of play on a first start that uses the
machine whole: the program (straight into the level, no program kept, an empty driver cache)
on an X server of its own, in a fresh copy of the whole game folder, driven by keys and the
mouse's buttons through the X server (xconnection.py). In the level the walker fires each of
its weapons (Q to the next, the left and the right button), turns into the jet (E), flies (W) and
fires each weapon again, and turns back into the walker. The trace (QUARNEL_TRACE=1) has a
line for each pass and for each program linked at a draw; a link after the first pass line
happened in play, and the trace lines before it say what the machine was doing.

    play_program_links.py --program build/release/quarnel --game build/release [--keep DIR]

The level's load draws off screen what play can draw (the walker and the jet, every weapon's
shots and effects, the HUD of both), so play links none.

Exit 0 on success, 1 on a fault (said on stderr), 77 when Xvfb or xdotool cannot start.
"""
import argparse
import os
import shutil
import sys
import tempfile
import time
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import playthrough  # noqa: E402  the play-through's game, its keys and its trace
from playthrough import wait_trace  # noqa: E402

PASS = "pass "
LINKED = "GL program linked at a draw"
# A new campaign's armoury, as gameconfig.txt lists it for a bypassed front end: the walker's
# lancer, swarm launcher, beam gun, rocket pod, grenade thrower, homing missile, field cannon
# and arc blade; the jet's heat seeker and ram spike.
WALKER_WEAPONS = 8
JET_WEAPONS = 2
BUTTONS = ("1", "3")  # the left (primary) and the right (secondary) mouse button


def fail(message):
    sys.stderr.write("play_program_links: " + message + "\n")
    sys.exit(1)


def links_in_play(game):
    """Each link after the first pass: (its time in ms, the machine's last state, transform and
    weapon lines before it)."""
    found, passes, recent = [], 0, []
    for event in game.events():
        if not isinstance(event, str):
            continue
        if event.startswith(PASS):
            passes += 1
        elif event.startswith(LINKED):
            if passes:
                found.append((event[len(LINKED):].strip(), list(recent)))
        elif event.startswith(("state ", "move mode ", "weapon ")):
            recent = (recent + [event])[-3:]
    return found, passes


def fire_every_weapon(game, weapons, mode):
    """Each of the machine's `weapons` in turn (Q changes weapon), its primary and the secondary
    trigger held a moment each; the trace must show the shots."""
    start = len(game.events())
    for _ in range(weapons):
        for button in BUTTONS:
            game.x.button_down(button)
            time.sleep(0.6)
            game.x.button_up(button)
            time.sleep(0.3)
        game.key("q", after=0.3)
    wait_trace(game, "weapon ", start)
    print("play_program_links: fired every weapon %s" % mode)


def wait_game(game, seconds):
    timer = playthrough.GameTimer(game, seconds)
    while not timer.over():
        time.sleep(0.1)


def play(game):
    # The start camera holds the controls for a few seconds.
    wait_game(game, 6.0)
    # Turned away from the mission's target (it faces the machine at the start): a shot that
    # brought it down would end the mission before the jet flies.
    game.steer(300)
    wait_game(game, 1.5)
    game.steer(0)
    fire_every_weapon(game, WALKER_WEAPONS, "from the walker")
    start = playthrough.leg(game, "move mode 1", lambda: game.key("e", after=0.0))
    wait_trace(game, "move mode 3", start)
    game.hold("w")
    try:
        wait_trace(game, "state flying", start, seconds=10)
        fire_every_weapon(game, JET_WEAPONS, "from the jet")
        wait_game(game, 3.0)
    finally:
        game.release("w")
    start = playthrough.leg(game, "move mode 2", lambda: game.key("e", after=0.0))
    wait_trace(game, "move mode 0", start)
    # Whatever the last shots started has been drawn.
    wait_game(game, 2.0)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True, help="the game folder, copied whole")
    parser.add_argument("--keep", help="where a failed run's folder is kept")
    args = parser.parse_args()
    server = playthrough.Xserver()
    folder = tempfile.mkdtemp(prefix="play_program_links.")
    game, helpers, ok = None, [], False
    # A first start: no program kept beside the game, an empty driver cache of its own.
    os.environ["MESA_SHADER_CACHE_DIR"] = os.path.join(folder, "mesa-cache")
    try:
        game, helpers, _ = playthrough.start_in_level(args.program, args.game, folder, server.display, busy=False)
        play(game)
        found, passes = links_in_play(game)
        print("play_program_links: first start: %d programs linked in %d passes of play" % (len(found), passes))
        for took, before in found:
            print("play_program_links: linked %s after %s" % (took, "; ".join(before) or "the first pass"),
                  file=sys.stderr)
        if found:
            fail("the first start linked %d programs in play: the load drew less than play" % len(found))
        ok = True
    finally:
        playthrough.end_run([game], helpers, server)
        if not ok and args.keep:
            playthrough.keep_failed(folder, args.keep)
        else:
            shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
