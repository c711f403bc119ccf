#!/usr/bin/env python3
"""The campaign's mission list, its new weapons and a finished campaign, played as a person
plays them: the program on an X server of its own, in a fresh copy of the whole game folder
with the front end on, pinned to two cores beside four busy loops on the same two, driven
through the X server's test input. A campaign "after a win" is the save gamevars.ini's
CreateFinishedGameSave writes into the last slot at start, loaded from the title.

    campaign_check.py --program build/release/quarnel --game build/release [--keep DIR]

After the first win: the list opens on the vale by night, Left chooses the vale, and Return
presents the eight weapons the win opened on the new-weapon screen, one Return each, before
the armoury; the launch shows the vale's own loading screen and the settings the level loads
name its letter, A.

Both missions won: left alone, the title plays its demo and comes back, and answers Return
(the choice of game) and Escape (back to the title); the mission list opens on a mission (the
vale by night, the last), which launches: its own loading screen, letter B, and no ending.

Screenshots of the lists, the new-weapon screen and the loading screens are kept in the
folder (--keep) for a person to look at.

Exit 0 on success, 1 on a fault (said on stderr), 77 when Xvfb or xdotool cannot start.
"""
import argparse
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import playthrough as pt  # noqa: E402  the X server, the game and the road's pieces
import armoury_check as road  # noqa: E402  the front end's road and the settings the launch writes

DAY_LOADING, NIGHT_LOADING = road.MISSION_SCREENS
FIRST_WIN_WEAPONS = 8  # the first mission opens each of the first eight rows' second weapon
IDLE_SECONDS = 12      # the title plays its demo after 10 s alone


def launch(game, way, loading, letter, name):
    """Return on the armoury: the mission's own loading screen, and its letter in the settings."""
    way.step("Return", road.MISSION_SCREENS, seconds=120)
    shown = game.screens()[way.mark[0] - 1]
    game.screenshot(name + "_loading")
    if shown != loading:
        pt.fail("the %s launched the loading screen %s, not %s" % (name, shown, loading))
    chosen = road.settings_value(game.folder, "currentmission")
    if chosen != letter:
        pt.fail("the %s launched the level of mission %s, not %s" % (name, chosen, letter))
    print("campaign_check: the %s launched its own loading screen and level (%s)" % (name, letter))


def after_a_win(game):
    way = road.Road(game)
    way.finished_campaign()
    way.step("Return", road.MISSION_LIST)
    game.screenshot("list_after_a_win")
    game.key("Left", after=1.0)
    game.screenshot("list_day_chosen")
    shown = way.to_armoury()
    if shown != FIRST_WIN_WEAPONS:
        pt.fail("the new-weapon screen showed %d times before the armoury, not %d" % (shown, FIRST_WIN_WEAPONS))
    print("campaign_check: the win's %d new weapons were presented before the armoury" % shown)
    game.screenshot("armoury_after_new_weapons")
    launch(game, way, DAY_LOADING, "A", "vale chosen after a win")


def both_won(game):
    way = road.Road(game)
    time.sleep(IDLE_SECONDS)
    way.leave_title()  # after the demo, if it began, the title again
    way.step("Escape", road.TITLE)
    print("campaign_check: with both missions won the title answered Return and Escape after its idle")
    way.finished_campaign()
    way.step("Return", road.MISSION_LIST)
    game.screenshot("list_both_won")
    if way.to_armoury() != 0:
        pt.fail("the new-weapon screen showed with no weapon left to open")
    launch(game, way, NIGHT_LOADING, "B", "list's first row with both missions won")


def run(program, game_folder, missions, road_of, keep):
    server = pt.Xserver()
    folder = tempfile.mkdtemp(prefix="campaign_check.")
    game, helpers = None, []
    try:
        pt.fresh_world(game_folder, folder, bypass=False)
        road.missions_won(folder, missions)
        game = pt.Game(os.path.abspath(program), folder, server.display)
        helpers = pt.busy_on_two_cores(game)
        road_of(game)
    finally:
        pt.end_run([game], helpers, server)
        if keep:
            shutil.copytree(folder, os.path.join(keep, road_of.__name__), dirs_exist_ok=True)
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--keep")
    args = parser.parse_args()
    run(args.program, args.game, 1, after_a_win, args.keep)
    run(args.program, args.game, 2, both_won, args.keep)
    return 0


if __name__ == "__main__":
    sys.exit(main())
