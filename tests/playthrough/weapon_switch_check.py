#!/usr/bin/env python3
"""The weapon keys change the weapon, in the walker and in the jet, played as a person plays:
the program on an X server of its own, in a fresh copy of the whole game folder that goes
straight into the level, held to two cores beside four busy loops on them, driven through the
X server's test input.

    weapon_switch_check.py --program build/release/quarnel --game build/release [--keep DIR]

Once the doors have opened over the level (the walker steps back to see it), in the walker,
standing, 2 chooses the second weapon; walking (S held), Q the next one after it; standing
again, 1 the first. In the jet (E; S held, the brake, so that it flies slowly over the
valley), 2 and then Q. After each key the HUD must name the weapon chosen, and the trigger
held (the left mouse button) must fire it and no other. The walker's choice takes effect
when its torso has lowered the gun (about half a second); the jet's at once. What the HUD
names and what is fired come from the trace (QUARNEL_TRACE=1): "hud weapon <short name>"
each time the HUD's weapon text changes, "weapon shot <short name>" each time the weapon in
hand spends rounds.

Exit 0 on success, 1 on a fault (said on stderr), 77 when Xvfb or xdotool cannot start.
"""
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import playthrough as pt  # noqa: E402  the X server, the game and the road's pieces

HUD = "hud weapon "
SHOT = "weapon shot "
# The sample's lists as a new campaign's armoury leaves them: the walker's lancer, swarm
# launcher, beam gun, ...; the jet's heat seeker and ram spike. (key, weapon the HUD names,
# whether the walker walks meanwhile).
WALKER = [("2", "SWM", False), ("q", "BMG", True), ("1", "LNC", False)]
JET = [("2", "RSP"), ("q", "HSK")]
WALK = "s"  # backwards, up the slope behind the start pad; in the jet, the brake
LIVE_STEP = 30.0  # units the walker goes back once the level takes the keys
SWITCH_SECONDS = 10  # of game time: the walker's switch takes about one
FIRE_SECONDS = 1.5   # the trigger held, game time


def named(events, prefix):
    return [e[len(prefix):] for e in events if isinstance(e, str) and e.startswith(prefix)]


def hud_names(game):
    deadline = time.time() + 60
    while time.time() < deadline:
        names = named(game.events(), HUD)
        if names:
            return names
        time.sleep(0.2)
    pt.fail("the HUD named no weapon within 60 s of the level's start")


def hold_fire(game, seconds):
    """The trigger held for `seconds` of game time; the shots fired meanwhile and a little after."""
    start = len(game.events())
    game.hold_key(pt.FIRE)
    try:
        timer = pt.GameTimer(game, seconds)
        while not timer.over():
            time.sleep(0.1)
    finally:
        game.release_key(pt.FIRE)
    timer = pt.GameTimer(game, 0.5)
    while not timer.over():
        time.sleep(0.1)
    return named(game.events()[start:], SHOT)


def switch_and_fire(game, key, weapon, where, walking=False):
    start = len(game.events())
    if walking:
        game.hold(WALK)
        try:
            pt.wait_trace(game, "state walk", start)
            game.key(key, after=0.0)
            pt.wait_trace(game, HUD + weapon, start, seconds=SWITCH_SECONDS)
        finally:
            game.release(WALK)
    else:
        game.key(key, after=0.0)
        pt.wait_trace(game, HUD + weapon, start, seconds=SWITCH_SECONDS)
    shown = named(game.events()[start:], HUD)[-1]
    if shown != weapon:
        pt.fail("%s: after %s the HUD names %s, not %s" % (where, key, shown, weapon))
    shots = hold_fire(game, FIRE_SECONDS)
    if not shots:
        pt.fail("%s: the trigger fired nothing with %s in hand" % (where, weapon))
    if set(shots) != {weapon}:
        pt.fail("%s: the HUD names %s but the trigger fired %s" % (where, weapon, sorted(set(shots))))
    print("weapon_switch_check: %s: %s chose %s, the HUD names it, the trigger fired it %d times"
          % (where, key, weapon, len(shots)))


def road(game, start_pose):
    first = hud_names(game)[-1]
    if first != "LNC":
        pt.fail("the walker starts with %s in hand, not the lancer" % first)
    # The doors opening over the level take the keys tapped meanwhile; a key held moves the
    # walker once they have gone, and from then on the level has the keys.
    game.hold(WALK)
    try:
        pt.wait_moved(game, start_pose, LIVE_STEP)
    finally:
        game.release(WALK)
    pt.wait_still(game)
    for key, weapon, walking in WALKER:
        switch_and_fire(game, key, weapon, "walker" + (", walking" if walking else ""), walking)
    start = pt.leg(game, "move mode 1", lambda: game.key("e", after=0.0))
    game.hold(WALK)
    try:
        pt.wait_trace(game, "move mode 3", start)
        for key, weapon in JET:
            switch_and_fire(game, key, weapon, "jet")
    finally:
        game.release(WALK)


def main():
    args = pt.program_arguments()
    server = pt.Xserver()
    folder = tempfile.mkdtemp(prefix="weapon_switch_check.")
    game, helpers = None, []
    try:
        game, helpers, at = pt.start_in_level(args.program, args.game, folder, server.display, pt.busy_on_two_cores)
        road(game, at)
    finally:
        pt.end_run([game], helpers, server)
        if args.keep:
            shutil.copytree(folder, args.keep, dirs_exist_ok=True)
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
