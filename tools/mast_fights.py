#!/usr/bin/env python3
"""The first mission's masts fought again and again on the release program, to see who brings
them down and where every shot goes: a tool for people, not a check.

Each run starts the program straight in the level (as `make run-level` does) of the day (A) or
night (B) mission, in a fresh copy of the whole game folder, on an X server of its own, held
with four busy loops to the last two cores this tool may use (start it under `taskset -c
6,7` to choose them). The machine then plays the mission as its briefing asks
(tests/playthrough/playthrough.py's play_mission: the walk to each mast's firing spot, the gun
by the north mast first, the primary trigger held on each mast until it falls and on for a
few seconds after). From the trace:

  - who destroyed each mast;
  - every shot's hit, counted by the victim's team and the shooter's (team 0 the enemy, 1 the
    level's allies, 3 to 6 the players' machines), with the player's hits on its own side
    and anyone else's on the masts named;
  - whether the mission was won, and at what game time.

    tools/mast_fights.py --program build/release/quarnel --game build/release [--runs 10]
        [--missions A,B] [--keep-failed DIR]

Prints a line a run and a summary. Exit 0 when every run was won with every mast the player's,
no round into the player's own side and none of anyone else's on a mast, 1 otherwise, 77 when Xvfb or xdotool cannot start."""
import argparse
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "playthrough"))
import playthrough as pt  # noqa: E402  the game, the keys, the mission played as its briefing asks
import night_mission  # noqa: E402  the mission's letter in the copied settings

MASTS = [name for name, _, _ in pt.MASTS]
PLAYER = "player 1's machine"


def one_run(program, game_folder, folder, letter):
    server = pt.Xserver()
    game, helpers = None, []
    try:
        game, helpers, _ = pt.start_in_level(program, game_folder, folder, server.display, pt.busy_on_two_cores,
                                             prepare=lambda f: night_mission.set_mission(f, letter))
        won = pt.play_mission(game)
        events = game.events()
        killers = {}
        for name in MASTS:
            line = "destroyed %s by " % name
            killers[name] = next((e[len(line):] for e in events if isinstance(e, str) and e.startswith(line)), None)
        by_team, on_masts = {}, {}
        for victim, team, shooter, shooter_team in pt.shot_hits(events):
            by_team[(shooter_team, team)] = by_team.get((shooter_team, team), 0) + 1
            if victim in MASTS and shooter != PLAYER:
                on_masts[shooter] = on_masts.get(shooter, 0) + 1
        return {"won": won, "at": pt.time_of_win(events), "killers": killers, "by_team": by_team,
                "own": pt.hits_on_own_side(events), "on_masts": on_masts, "hurt": pt.said_harm(events)}
    finally:
        pt.end_run([game], helpers, server)


def said(result):
    teams = ", ".join("%d->%d %d" % (s, t, n) for (s, t), n in sorted(result["by_team"].items()))
    return "%s at %.0f s; masts: %s; hits shooter->victim team: %s; own side: %s; on the masts by others: %s" % (
        "won" if result["won"] else "NOT won", result["at"],
        ", ".join("%s by %s" % (k, v) for k, v in result["killers"].items()), teams, result["own"] or "none",
        result["on_masts"] or "none")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--missions", default="A,B", help="the letters played by turns")
    parser.add_argument("--keep-failed")
    args = parser.parse_args()
    letters = args.missions.split(",")
    good = 0
    for run in range(args.runs):
        letter = letters[run % len(letters)]
        folder = tempfile.mkdtemp(prefix="quarnel-masts-")
        started = time.time()
        ok = False
        try:
            result = one_run(os.path.abspath(args.program), args.game, folder, letter)
            ok = result["won"] and all(k == PLAYER for k in result["killers"].values()) and not result["own"] \
                and not result["on_masts"]
            print("mast_fights: run %d (%s): %s; %.0f s" % (run + 1, letter, said(result), time.time() - started),
                  flush=True)
        except SystemExit as e:
            print("mast_fights: run %d (%s) ended early (%s); %.0f s" % (run + 1, letter, e, time.time() - started),
                  flush=True)
        if ok:
            good += 1
            shutil.rmtree(folder, ignore_errors=True)
        elif args.keep_failed:
            pt.keep_failed(folder, args.keep_failed)
        else:
            shutil.rmtree(folder, ignore_errors=True)
    print("mast_fights: %d of %d runs won with every mast the player's, no round into its own side and no other's "
          "on a mast"
          % (good, args.runs))
    return 0 if good == args.runs else 1


if __name__ == "__main__":
    sys.exit(main())
