#!/usr/bin/env python3
"""The armoury's choice and the main menu's way back, played as a person plays them: the
program on an X server of its own, in a fresh copy of the whole game folder with the front end
on, beside four busy loops, driven through the X server's test input.

    armoury_check.py --program build/release/quarnel --game build/release [--keep DIR]

The road: the title, a new game with a typed name, the main menu; Escape there asks, and
Return on its Yes leads back to the title. Return on the title, Load game, the saved campaign,
the main menu again, mission select and the armoury (a new campaign of this copy starts with
one mission done: gamevars.ini's CreateFinishedGameSave 1, so the second weapons are open,
presented first on the new-weapon screen and chosen), where the player changes the first two
rows (PRESSES). The launch, the loading screen and the level, the list's next mission, the vale by night, which must show dark: the settings
file the launch wrote lists the chosen weapons in the machine's lists, the level's debug output
loads them, and the trigger fires. Then the pause menu's Quit mission leads back to the main
menu, which goes on to the mission list. Screenshots of the question, the mission list, the
armoury and the level (the HUD naming the weapon) are kept in the folder for a person to look
at.

Exit 0 on success, 1 on a fault (said on stderr), 77 when Xvfb or xdotool cannot start.
"""
import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import playthrough as pt  # noqa: E402  the X server, the game and the road's pieces
import night_mission  # noqa: E402  a picture's mean brightness

TITLE = ("DE5frontend.fe", "GameStart")
MAIN_MENU = ("DE5frontend.fe", "MainMenu")
LOAD_SCREEN = ("DE5frontend.fe", "LoadScreen")
MISSION_LIST = ("DE5frontend.fe", "NewMissionSelect")
NEW_WEAPON = ("DE5frontend.fe", "NewWeapon")
ARMOURY = ("DE5frontend.fe", "Armoury")
NEW_WEAPONS_AT_MOST = 8  # the link's list of weapons one win opens
NIGHT_BRIGHTEST = 40.0  # of 255: the valley's pictures read about 80 by day here, 22 by night
# The campaign of this copy starts with the first mission done: the armoury has chosen the
# weapons that mission opened (each group's second). Right twice on the first row goes to the
# lancer and back to the volley; Right once on the second row goes back to the swarm launcher;
# the third row keeps the seeker pack the armoury chose.
PRESSES = ("Right", "Right", "Down", "Right")
CHOSEN = {"MechWeapon1": "data\\weapons\\player_volley.txt", "MechWeapon2": "data\\weapons\\player_swarm.txt",
          "PlaneWeapon1": "data\\weapons\\player_pack.txt"}
MISSION_SCREENS = (("frontend01.fe", "MissionScreen"), ("frontend02.fe", "MissionScreen"))


def missions_won(folder, count):
    """A new campaign of the folder starts with `count` missions won (gamevars.ini's
    CreateFinishedGameSave, whose save every start also writes into the last slot)."""
    path = os.path.join(folder, "data", "gamevars.ini")
    with open(path, encoding="latin-1") as f:
        text = f.read()
    changed = re.sub(r"(CreateFinishedGameSave\s*=\s*<int>\s*)\d+", r"\g<1>%d" % count, text)
    if changed == text and count:
        pt.fail("no CreateFinishedGameSave in %s" % path)
    with open(path, "w", encoding="latin-1") as f:
        f.write(changed)


def settings_value(folder, key):
    with open(os.path.join(folder, "data", "persist2.txt"), encoding="latin-1") as f:
        for line in f:
            words = line.strip().split(None, 1)
            if len(words) == 2 and words[0] == key:
                return words[1].strip()
    return None


class Road:
    """The front end's road from the title, one tap at a time, each waiting for the screen it
    leads to; `mark` counts the screens seen so far."""

    def __init__(self, game):
        game.wait_for_screens(1, "the disclaimer", seconds=300)
        game.find_window()
        deadline = time.time() + 120
        while TITLE not in game.screens():
            if time.time() > deadline or game.proc.poll() is not None:
                pt.fail("no title; screens: %s" % game.screens())
            time.sleep(0.2)
        time.sleep(1.0)
        self.game = game
        self.mark = [len(game.screens())]

    def step(self, key, screen, seconds=60, typed=""):
        screens = screen if isinstance(screen, tuple) and isinstance(screen[0], tuple) else (screen,)
        self.mark[0] = pt.advance_to(self.game, key, screens, seconds, typed or None)
        time.sleep(0.8)

    def leave_title(self):
        while not pt.leave_title(self.game, self.mark):
            time.sleep(1.0)

    def new_campaign(self):
        """From the title: New game, the first empty slot, a typed name: the main menu."""
        self.leave_title()
        self.step("Return", LOAD_SCREEN)
        self.step("Return", ("DE5frontend.fe", "IDEntry"))
        self.step("Return", MAIN_MENU, seconds=90, typed=pt.PLAYER_NAME)

    def finished_campaign(self):
        """From the title on the first start of a fresh folder (the choice of game opens on New
        game): Load game, the last slot, where CreateFinishedGameSave's save lies: the main menu."""
        self.leave_title()
        self.game.key("Down")
        self.step("Return", LOAD_SCREEN)
        self.game.key("Up")
        self.step("Return", MAIN_MENU, seconds=90)

    def to_armoury(self):
        """Return on the mission list: the weapons a win opened first, one Return each, then
        the armoury. Gives the count of new weapons shown."""
        shown = 0
        self.step("Return", (NEW_WEAPON, ARMOURY))
        while self.game.screens()[self.mark[0] - 1] == NEW_WEAPON:
            shown += 1
            if shown == 1:
                self.game.screenshot("new_weapon")
            if shown > NEW_WEAPONS_AT_MOST:
                pt.fail("the new-weapon screen showed more than %d times" % NEW_WEAPONS_AT_MOST)
            self.step("Return", (NEW_WEAPON, ARMOURY))
        return shown


def road(game):
    way = Road(game)
    step = way.step
    way.new_campaign()

    # Escape asks; the question's Yes leads back to the title.
    count = len(game.screens())
    game.key("Escape", after=1.0)
    game.screenshot("question")
    if game.screens()[count:]:
        pt.fail("Escape on the main menu left it at once for %s" % game.screens()[count:])
    step("Return", TITLE)
    game.screenshot("title_again")
    print("armoury_check: Escape, then Return on Yes, led from the main menu to the title")

    # Back into the saved campaign, then to the armoury.
    step("Return", ("DE5frontend.fe", "SelectGame"))
    step("Return", LOAD_SCREEN)
    step("Return", MAIN_MENU, seconds=90)
    step("Return", MISSION_LIST)
    game.screenshot("missions")
    way.to_armoury()
    for key in PRESSES:
        game.key(key)
    time.sleep(0.5)
    game.screenshot("armoury")
    step("Return", MISSION_SCREENS)
    for key, weapon in CHOSEN.items():
        value = settings_value(game.folder, key)
        if value != weapon:
            pt.fail("the settings' %s is %s, not the armoury's %s" % (key, value, weapon))
    print("armoury_check: the launch wrote the chosen weapons into the settings: %s" % CHOSEN)
    game.wait_for_screens(way.mark[0] + 1, "the level", seconds=300)
    time.sleep(1.0)
    step("Return", ("doorsgame.fe", "Doors"))
    time.sleep(3.0)
    # The list's next mission, the one launched, is the vale by night: its own level files.
    lit = night_mission.brightness(game.screenshot("level"))
    if lit >= NIGHT_BRIGHTEST:
        pt.fail("the mission chosen, the vale by night, shows in daylight (mean brightness %.1f of 255)" % lit)
    debug = open(os.path.join(game.folder, "debug.txt"), encoding="latin-1").read() \
        if os.path.exists(os.path.join(game.folder, "debug.txt")) else ""
    if "end load " in debug:  # the debug output is on
        for weapon in CHOSEN.values():
            if "loading %s" % weapon not in debug:
                pt.fail("the level did not load %s into the machine's lists" % weapon)
        print("armoury_check: the level loaded the chosen weapons into the machine's lists")
    start = len(game.events())
    game.hold_key("button 1")
    time.sleep(0.6)
    game.screenshot("firing")
    time.sleep(1.5)
    game.release_key("button 1")
    if not pt.seen_after(game, "weapon firePrimary", start):
        pt.fail("the trigger fired nothing")
    game.key("2", after=1.0)
    game.screenshot("second_weapon")
    print("armoury_check: the machine fired; pictures in %s" % game.folder)

    # The pause menu's Quit mission (above Resume), then Yes: the front end opens again on the
    # campaign's main menu, and it takes the keys (Return: the mission list).
    step("Escape", ("ig_frontend.fe", "MainMenu"))
    game.key("Up")
    step("Return", ("ig_frontend.fe", "Confirm"))
    game.key("Up")
    step("Return", MAIN_MENU, seconds=120)
    step("Return", MISSION_LIST)
    print("armoury_check: Quit mission led back to the main menu, and on to the mission list")


def main():
    args = pt.program_arguments()
    server = pt.Xserver()
    folder = tempfile.mkdtemp(prefix="armoury_check.")
    game, helpers = None, []
    try:
        pt.fresh_world(args.game, folder, bypass=False)
        missions_won(folder, 1)
        helpers = pt.busy_loops(4)
        game = pt.Game(os.path.abspath(args.program), folder, server.display)
        road(game)
    finally:
        pt.end_run([game], helpers, server)
        if args.keep:
            shutil.copytree(folder, args.keep, dirs_exist_ok=True)
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
