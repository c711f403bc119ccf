#!/usr/bin/env python3
"""A player who comes back to a campaign, played as a person plays it: the program on an X
server of its own, in a fresh copy of the whole game folder with the front end on and the
sample's own settings (every mission shown, no finished-game save), pinned to two cores beside
four busy loops on the same two, driven through the X server's test input. Missions are won by
the debug keys (tools/campaign_play.py --debug-wins plays the same road by hand).

    returning_check.py --program build/release/quarnel --game build/release [--keep DIR]

The road: a new campaign, the first mission won (its best time autosaved), the main menu's
way back to the title; Load game and the campaign again: the mission list opens on the night,
the weapons the win opened are presented before the armoury, the launch is the night's; its
win ends the campaign, whose autosave holds both missions and the first one's best time as it
was. Then a second campaign, and the save list's questions: Delete game on it asks (No keeps
it, Yes deletes it), New game on the first campaign's slot asks (No keeps it), Yes leads to the
name entry, whose Escape leads back with nothing written, and Yes again with a name typed
starts a new campaign over it.

Exit 0 on success, 1 on a fault (said on stderr), 77 when Xvfb or xdotool cannot start.
"""
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import playthrough as pt  # noqa: E402  the X server, the game and the road's pieces
import armoury_check as road  # noqa: E402  the front end's road
import campaign_check as campaign  # noqa: E402  a mission's launch and its win by the debug keys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from campaign_play import MissionView  # noqa: E402  one mission's log and trace, not an earlier one's

FRONT = "DE5frontend.fe"
SELECT_GAME = (FRONT, "SelectGame")
ID_ENTRY = (FRONT, "IDEntry")
DAY_LOADING, NIGHT_LOADING = road.MISSION_SCREENS
REPORT = ("ig_frontend.fe", "GameOver")
FIRST_WIN_WEAPONS = 8
SECOND_NAME = "HILL"
THIRD_NAME = "NEW"
NO_BEST_TIME = 3420000


def save_file(folder, number):
    where = pt.find_folder(os.path.join(folder, "data"), "savedgames")
    path = os.path.join(where, str(number)) if where else None
    if not path or not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def saves(game):
    found = pt.read_saves(game.folder)
    for number, fields in sorted(found.items()):
        print("returning_check: save %d: %s, %s missions won, best times %s" % (
            number, fields.get("name"), fields.get("completed"), fields.get("best", "").split()[:2]))
    return found


def best_times(fields):
    return [int(v) for v in fields.get("best", "").split()[:2]]


def win_the_mission(game, way, then, keys_on):
    """From the mission's loading screen: the level, won by the debug keys (switched on by an
    earlier mission when keys_on), the report's Return, then `then` (the autosave leads there
    by itself)."""
    game.wait_for_screens(way.mark[0] + 1, "the level", seconds=300)
    time.sleep(1.0)
    view = MissionView(game)
    way.step("Return", campaign.LEVEL_DOORS)
    time.sleep(1.0)
    pt.end_by_debug_keys(view, keys_on=keys_on)
    campaign.wait_for(game, way, (REPORT,), 30, "after the mission was won")
    time.sleep(1.0)
    way.step("Return", then, seconds=180)


def back_to_title(way, from_list=True):
    if from_list:
        way.step("Escape", road.MAIN_MENU)
    way.game.key("Escape", after=1.0)  # the question; Return on its Yes
    way.step("Return", road.TITLE)


def stays(game, way, key, what):
    """key leads to no other screen (a question answered on the same screen)."""
    count = len(game.screens())
    game.key(key, after=1.5)
    if game.screens()[count:]:
        pt.fail("%s led to %s" % (what, game.screens()[count:]))
    way.mark[0] = len(game.screens())


def returning(game):
    way = road.Road(game)
    way.new_campaign()
    way.step("Return", road.MISSION_LIST)
    if way.to_armoury() != 0:
        pt.fail("a new campaign presented new weapons")
    campaign.launch(game, way, DAY_LOADING, "A", "new campaign's first row")
    win_the_mission(game, way, road.MISSION_LIST, keys_on=False)
    first = saves(game)[0]
    day_best = best_times(first)[0]
    if first.get("completed") != "1" or day_best == NO_BEST_TIME:
        pt.fail("the first win's autosave holds %s" % first)
    print("returning_check: the first win autosaved: 1 mission won, the day's best time %d s" % day_best)
    back_to_title(way)

    # Back into the saved campaign from the title, as a returning player does.
    way.leave_title()
    way.step("Return", road.LOAD_SCREEN)
    way.step("Return", road.MAIN_MENU, seconds=90)
    way.step("Return", road.MISSION_LIST)
    game.screenshot("loaded_list")
    game.key("Left", after=1.0)
    game.screenshot("loaded_list_day_best_time")
    game.key("Right", after=1.0)
    shown = way.to_armoury()
    if shown != FIRST_WIN_WEAPONS:
        pt.fail("after the load the new-weapon screen showed %d times, not %d: the campaign was not the save's"
                % (shown, FIRST_WIN_WEAPONS))
    game.screenshot("loaded_armoury")
    print("returning_check: the loaded campaign's list opened on the night and its %d new weapons came first" % shown)
    campaign.launch(game, way, NIGHT_LOADING, "B", "loaded campaign's list")
    win_the_mission(game, way, road.MISSION_LIST, keys_on=True)
    both = saves(game)[0]
    times = best_times(both)
    if both.get("completed") != "2" or times[0] != day_best or times[1] == NO_BEST_TIME:
        pt.fail("the campaign's end autosaved %s, not both missions with the day's %d s" % (both, day_best))
    print("returning_check: the night's win autosaved both missions, the day's best time still %d s, the night's %d s"
          % (times[0], times[1]))
    back_to_title(way)

    # A second campaign in the next slot.
    way.leave_title()
    game.key("Up")  # from Load game to New game
    way.step("Return", road.LOAD_SCREEN)
    way.step("Return", ID_ENTRY)
    way.step("Return", road.MAIN_MENU, seconds=90, typed=SECOND_NAME)
    if sorted(saves(game)) != [0, 1]:
        pt.fail("the second campaign is not in the second slot")
    back_to_title(way, from_list=False)

    # Delete game on the second campaign: No keeps it, Yes deletes it.
    way.leave_title()
    game.key("Down")  # Delete game
    way.step("Return", road.LOAD_SCREEN)
    game.key("Down")  # the second slot
    stays(game, way, "Return", "Return on a save to delete")
    game.screenshot("delete_question")
    stays(game, way, "Return", "No on the delete question")
    if save_file(game.folder, 1) is None:
        pt.fail("No on the delete question deleted the save")
    stays(game, way, "Return", "Return on a save to delete, again")
    game.key("Up")
    way.step("Return", SELECT_GAME)
    if save_file(game.folder, 1) is not None or save_file(game.folder, 0) is None:
        pt.fail("Yes on the delete question did not delete the second save alone")
    print("returning_check: Delete game asked; No kept the save, Yes deleted it")

    # New game on the first campaign's slot: No keeps it, Yes and Escape write nothing, Yes and
    # a name start a new campaign there.
    kept = save_file(game.folder, 0)
    game.key("Up")
    game.key("Up")  # New game
    way.step("Return", road.LOAD_SCREEN)
    game.key("Up")  # from the first free slot to the first campaign's
    stays(game, way, "Return", "Return on a used slot for a new game")
    game.screenshot("overwrite_question")
    stays(game, way, "Return", "No on the overwrite question")
    stays(game, way, "Return", "Return on a used slot for a new game, again")
    game.key("Up")
    way.step("Return", ID_ENTRY)
    way.step("Escape", road.LOAD_SCREEN)
    time.sleep(2.0)
    if save_file(game.folder, 0) != kept:
        pt.fail("the first campaign's save changed before a name was given")
    print("returning_check: New game on a used slot asked; No kept it, Escape on the name entry wrote nothing")
    game.key("Up")
    stays(game, way, "Return", "Return on the used slot once more")
    game.key("Up")
    way.step("Return", ID_ENTRY)
    way.step("Return", road.MAIN_MENU, seconds=90, typed=THIRD_NAME)
    over = saves(game)[0]
    if pt.collapse(over.get("name", "").lower()) != pt.collapse(THIRD_NAME.lower()) or over.get("completed") != "0":
        pt.fail("Yes and a name did not start a new campaign over the first: %s" % over)
    print("returning_check: Yes and a name started the new campaign %s over it" % over.get("name"))


def main():
    args = pt.program_arguments()
    server = pt.Xserver()
    folder = tempfile.mkdtemp(prefix="returning_check.")
    game, helpers = None, []
    try:
        pt.fresh_world(args.game, folder, bypass=False)
        game = pt.Game(os.path.abspath(args.program), folder, server.display)
        helpers = pt.busy_on_two_cores(game)
        returning(game)
    finally:
        pt.end_run([game], helpers, server)
        if args.keep:
            shutil.copytree(folder, os.path.join(args.keep, "returning"), dirs_exist_ok=True)
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
