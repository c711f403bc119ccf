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

Both missions won: the mission list opens on a mission (the vale by night, the last), which
launches: its own loading screen, letter B, and no ending; won again by the debug keys (a new
best time), its report leads to the campaign's end, whose autosave leads to the mission list,
and the main menu's question leads back to the title. Left alone, the title plays its demo and
comes back to the title, every save on disk byte for byte as before (a demo game saves
nothing), and answers Return (the choice of game) and Escape (back to the title).

Screenshots of the lists, the new-weapon screen and the loading screens are kept in the
folder (--keep) for a person to look at.

Exit 0 on success, 1 on a fault (said on stderr), 77 when Xvfb or xdotool cannot start.
"""
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import playthrough as pt  # noqa: E402  the X server, the game and the road's pieces
import armoury_check as road  # noqa: E402  the front end's road and the settings the launch writes

DAY_LOADING, NIGHT_LOADING = road.MISSION_SCREENS
FRONT = "DE5frontend.fe"
LEVEL_DOORS = ("doorsgame.fe", "Doors")     # the level's doors: it runs
REPORT = ("ig_frontend.fe", "GameOver")     # the mission's report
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


def saved_games(folder):
    """Every file of the save folder, byte for byte: {name: bytes}."""
    where = pt.find_folder(os.path.join(folder, "data"), "savedgames")
    saved = {}
    for name in sorted(os.listdir(where)) if where else []:
        with open(os.path.join(where, name), "rb") as f:
            saved[name] = f.read()
    return saved


def wait_for(game, way, screens, seconds, what):
    """Until one of `screens` shows past the road's mark, which then moves past it."""
    deadline = time.time() + seconds
    while True:
        later = game.screens()[way.mark[0]:]
        shown = [i for i, screen in enumerate(later) if screen in screens]
        if shown:
            way.mark[0] += shown[0] + 1
            return
        if time.time() > deadline or game.proc.poll() is not None:
            pt.fail("no %s %s; screens: %s" % (" or ".join(map(str, screens)), what, later))
        time.sleep(0.2)


def win_the_last_mission(game, way):
    """From the last mission's loading screen: the level, won by the debug keys, the report's
    Return; the campaign's end (its ending), its autosave, then the mission list."""
    game.wait_for_screens(way.mark[0] + 1, "the level", seconds=300)
    time.sleep(1.0)
    way.step("Return", LEVEL_DOORS)
    time.sleep(1.0)
    pt.end_by_debug_keys(game)
    wait_for(game, way, (REPORT,), 30, "after the mission was won")
    time.sleep(1.0)
    way.step("Return", road.MISSION_LIST, seconds=120)
    print("campaign_check: the last mission won, the campaign's end autosaved and led to the mission list")


def idle_title_saves_nothing(game, way):
    """The title left alone plays its demo, which comes back to the title (not to an autosave),
    the saves on disk as they were."""
    before = saved_games(game.folder)
    time.sleep(IDLE_SECONDS)
    wait_for(game, way, pt.ROLLING_DEMOS, pt.DEMO_SECONDS, "of the title's demo")
    deadline = time.time() + pt.DEMO_SECONDS
    while not any(screen[0] == FRONT for screen in game.screens()[way.mark[0]:]):
        if time.time() > deadline or game.proc.poll() is not None:
            pt.fail("the title's demo did not end; screens: %s" % game.screens()[way.mark[0]:])
        time.sleep(0.2)
    time.sleep(2.0)  # an autosave, had one begun, has written
    back = [screen for screen in game.screens()[way.mark[0]:] if screen[0] == FRONT]
    after = saved_games(game.folder)
    changed = sorted(name for name in set(before) | set(after) if before.get(name) != after.get(name))
    if back[0] != road.TITLE or changed:
        pt.fail("the title's demo led to %s and changed the saves %s" % (back, changed))
    way.mark[0] = len(game.screens())
    print("campaign_check: the title's demo came back to the title; the saves on disk are as they were")


def both_won(game):
    way = road.Road(game)
    way.finished_campaign()
    way.step("Return", road.MISSION_LIST)
    game.screenshot("list_both_won")
    if way.to_armoury() != 0:
        pt.fail("the new-weapon screen showed with no weapon left to open")
    launch(game, way, NIGHT_LOADING, "B", "list's first row with both missions won")
    win_the_last_mission(game, way)
    way.step("Escape", road.MAIN_MENU)
    game.key("Escape", after=1.0)  # the question; its Yes leads back to the title
    way.step("Return", road.TITLE)
    idle_title_saves_nothing(game, way)
    way.leave_title()
    way.step("Escape", road.TITLE)
    print("campaign_check: with both missions won the title answered Return and Escape after its idle")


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
    args = pt.program_arguments()
    run(args.program, args.game, 1, after_a_win, args.keep)
    run(args.program, args.game, 2, both_won, args.keep)
    return 0


if __name__ == "__main__":
    sys.exit(main())
