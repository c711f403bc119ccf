"""The mission played as a newcomer plays it, for the campaign driver (campaign_play.py
--newcomer): the briefing's route (tests/playthrough/playthrough.py's play_mission: to each
mast, nearer first, the gun that guards the north one first), with the habits that spend a
new player's rounds:

- from where it stands it fires at the next mast first, out of the weapon's reach when the
  other mast fell far away (and from the start, shielded);
- on the way it stops outside the mast's shield and fires at it, which does nothing;
- at each target it taps the trigger while still turning onto it, before the lock closes;
- it holds the trigger on for HOLD_ON_SECONDS after each fall, the gun's too.

The rounds it spent are read from the trace ("weapon shot <short name>" each time the weapon in
hand spends rounds; one round a shell, as the weapons file counts them)."""
import collections
import os
import re
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "playthrough"))
import playthrough as pt  # noqa: E402  the keys, the walk, the turn, the fire until a target falls

SHOT = "weapon shot "
SHIELD = 600.0               # a mast's shield stands until a machine comes this near
OUTSIDE_SHIELD = SHIELD + 300.0  # where a newcomer stops to try the weapon on a shielded mast
SHIELDED_FIRE_SECONDS = 4.0  # game time a newcomer fires at a shield before walking on
FAR_FIRE_SECONDS = 4.0       # ... at the next mast from where the last fell
SNAP_TAPS = 4                # taps while turning onto a target, before the lock closes
TAP_SECONDS = 0.15
TAP_GAP_SECONDS = 0.35       # game time between taps
HOLD_ON_SECONDS = pt.HOLD_ON_SECONDS


def rounds_fired(events):
    """{weapon's short name: rounds spent} from a play's trace."""
    return collections.Counter(e[len(SHOT):] for e in events if isinstance(e, str) and e.startswith(SHOT))


def said(fired):
    """Rounds fired, as a log line says them."""
    return ", ".join("%s %d" % kv for kv in sorted(fired.items())) or "none"


def spent(game):
    return said(rounds_fired(game.events()))


def supply(folder, weapon_path):
    """Rounds a weapons file of the game folder gives (TotalMagazines x ShotsPerMagazine), or
    None when the file cannot be read; weapon_path as the settings name it (data\\...)."""
    try:
        with open(os.path.join(folder, *weapon_path.split("\\")), encoding="latin-1") as f:
            text = f.read()
        numbers = [int(re.search(r"\b%s\s+(\d+)" % key, text).group(1)) for key in ("TotalMagazines",
                                                                                    "ShotsPerMagazine")]
    except (OSError, AttributeError):
        return None
    return numbers[0] * numbers[1]


def hold_fire_at(game, point, seconds, doing):
    """The trigger held from the start of the turn onto `point` and on for `seconds` of game
    time in all: what a newcomer does at a target the shots cannot hurt."""
    timer = pt.GameTimer(game, seconds)
    game.hold_key(pt.FIRE)
    try:
        while not timer.over() and not pt.won(game):
            pt.check_alive(game, doing)
            at = pt.pose(game)
            pt.steer_towards(game, at, pt.bearing(at, point))
            time.sleep(0.1)
    finally:
        game.steer(0)
        game.release_key(pt.FIRE)


def snap_shots(game, point, doing):
    """Taps of the trigger while the machine turns onto `point`: shots before the lock closes."""
    try:
        for _ in range(SNAP_TAPS):
            pt.check_alive(game, doing)
            at = pt.pose(game)
            pt.steer_towards(game, at, pt.bearing(at, point))
            game.click(pt.FIRE.split()[1], hold=TAP_SECONDS)
            gap = pt.GameTimer(game, TAP_GAP_SECONDS)
            while not gap.over():
                at = pt.pose(game)
                pt.steer_towards(game, at, pt.bearing(at, point))
                time.sleep(0.05)
    finally:
        game.steer(0)


def outside_shield(at, mast):
    """The point OUTSIDE_SHIELD from the mast on the way from `at` to it."""
    gap = pt.distance(at, mast)
    if gap <= OUTSIDE_SHIELD:
        return at[:2]
    share = OUTSIDE_SHIELD / gap
    return mast[0] + (at[0] - mast[0]) * share, mast[1] + (at[1] - mast[1]) * share


def fight(game, name, point, timer):
    """Snap shots, then the trigger held until `name` falls and HOLD_ON_SECONDS after."""
    snap_shots(game, point, "tapped at " + name)
    return pt.fire_until_destroyed(game, name, point, seconds=max(1.0, timer.left()), hold_after=HOLD_ON_SECONDS)


def play_mission(game, seconds=pt.MISSION_SECONDS):
    """The briefing's route with a newcomer's habits. Tells whether it was won; the seconds are
    the game's."""
    timer = pt.GameTimer(game, seconds)
    at = pt.pose(game)
    started = at[4]
    for name, mast, spot in sorted(pt.MASTS, key=lambda m: pt.distance(at, m[2])):
        if pt.destroyed(game, name):
            continue
        here = pt.pose(game)
        print("playthrough: fires at %s from %.0f away, before walking to it; rounds so far %s"
              % (name, pt.distance(here, mast), spent(game)))
        hold_fire_at(game, mast, FAR_FIRE_SECONDS, "fired at %s from afar" % name)
        stop = outside_shield(pt.pose(game), mast)
        pt.walk_to(game, stop, within=40.0, seconds=max(1.0, timer.left()))
        here = pt.pose(game)
        print("playthrough: fires at %s's shield from %.0f away; rounds so far %s"
              % (name, pt.distance(here, mast), spent(game)))
        hold_fire_at(game, mast, SHIELDED_FIRE_SECONDS, "fired at %s's shield" % name)
        pt.walk_to(game, spot, seconds=max(1.0, timer.left()))
        there = pt.pose(game)
        print("playthrough: the machine reached the firing spot of %s %.0f %.0f at %.1f s of game time; "
              "rounds so far %s" % (name, spot[0], spot[1], there[4] - started, spent(game)))
        if pt.distance(spot, pt.ENEMY_GUN_AT) < 1000.0 and not pt.destroyed(game, pt.ENEMY_GUN):
            if not fight(game, pt.ENEMY_GUN, pt.ENEMY_GUN_AT, timer):
                print("playthrough: note: %s still stands; the machine fires at %s" % (pt.ENEMY_GUN, name),
                      file=sys.stderr)
            print("playthrough: %s fought; rounds so far %s" % (pt.ENEMY_GUN, spent(game)))
        if not fight(game, name, mast, timer):
            pt.fail("%s still stands after %d s of game time of the mission; the machine is at %s; hurt by %s"
                    % (name, seconds, pt.pose(game), pt.said_harm(game.events())))
        print("playthrough: %s destroyed at %.1f s of game time; rounds so far %s"
              % (name, pt.pose(game)[4] - started, spent(game)))
    end = pt.GameTimer(game, 10)
    while not pt.won(game) and not end.over():
        pt.check_alive(game, "waited for the mission's end")
        time.sleep(0.1)
    return pt.won(game)
