#!/usr/bin/env python3
"""The campaign's second mission, the vale by night, on the program: dark, and still won.

Each mission is started straight in the level (as `make run-level` does) with its letter in the
copied settings (gameconfig.txt's level currentmission, which the Save screen's export sets in
a player's run) and every spawn point of its level script made the first, so that both start
at the same spot. A picture of the screen is taken a few seconds of game time after the
machine's first pose, with no key pressed: the night's mean brightness must lie under half the
day's and above a floor where the valley can still be made out. Then the night mission is
played as the briefing asks (playthrough.py's play_mission) until it is won.

The night's play is recorded (`[Demo] recordDemo 1`) and Alt+F4 ends the program once it is
won: the recording must be the night mission's own demo, demoB000_HI.dmo, read back finished
by the independent reader, with the day's demo files (demo000_HI.dmo, demoA000_HI.dmo) as they
were. And the night's shipped demo plays from its own file: `playDemo 1` with letter B,
headless, replays demoB000_HI.dmo, whose walk has two jumps where the day's has one.

    night_mission.py --program build/release/quarnel --game build/release [--busy no|yes|both]

The day mission is then loaded once more where the night was played: the AI height map's cache it
leaves (the shadow depths of the mission's sun) must be the one the fresh day load left.

Prints both pictures' mean brightness (0 to 255). Exit 0 on success, 1 on a fault (said on
stderr), 77 when Xvfb or xdotool cannot start."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import playthrough as pt
import replay_check as rc

DAY, NIGHT = "A", "B"
SETTINGS = os.path.join("data", "gameconfig.txt")
SCRIPT = os.path.join("data", "sampleworld", "vale", "instancescript%s1.txt")
# The AI height map's cache of each terrain detail (0, 1): the shadow depths of the sun it was
# made under. A first start makes both; a load reads and, when another sun made it, makes again
# the one of the detail played.
HEIGHT_MAPS = [os.path.join("data", "sampleworld", "vale", name) for name in ("heightmap.dat", "heightmap_hi.dat")]
PICTURE_AFTER = 6.0     # seconds of game time after the first pose: the start camera is done
NIGHT_MOST = 0.5        # of the day's mean brightness
NIGHT_LEAST = 12.0      # of 255: darker, and a player sees nothing of the valley but the HUD
VALE = os.path.join("data", "sampleworld", "vale")
NIGHT_DEMO = "demoB000_HI.dmo"
DAY_DEMOS = ("demo000_HI.dmo", "demoA000_HI.dmo")
NIGHT_DEMO_JUMPS = 2    # tools/sampleworld/demo.py: the night's walk jumps twice, the day's once
JUMP = "trace: state jump"


def set_mission(folder, letter):
    path = os.path.join(folder, SETTINGS)
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    text, found = re.subn(r"(\tcurrentmission\t)[^\r\n]*", lambda m: m.group(1) + letter, text)
    if found != 1:
        pt.fail("no level currentmission line in %s" % path)
    with open(path, "wb") as f:
        f.write(text.encode("latin-1"))


def first_spawn_point_only(folder, letter):
    """Every spawn point of the mission's level script made its first: one start for both."""
    path = os.path.join(folder, SCRIPT % letter)
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    head, sep, rest = text.partition("class_player_spawn_point")
    end = rest.find("\nclass_", 1)
    block = rest[:end if end >= 0 else len(rest)]
    first = re.search(r"(Position\s+[^\r\n]+)(\s+)(Orientation\s+[^\r\n]+)", block)
    if not first:
        pt.fail("no spawn point in " + path)
    block = re.sub(r"Position\s+[^\r\n]+(\s+)Orientation\s+[^\r\n]+",
                   lambda m: first.group(1) + m.group(1) + first.group(3), block)
    with open(path, "wb") as f:
        f.write((head + sep + block + rest[len(block):]).encode("latin-1"))


def start(program, game_folder, folder, display, letter, busy, fresh=True):
    """The program in a fresh copy of the game folder (or in `folder` as an earlier run left it),
    straight into the mission's level, played to the machine's first pose: (the game, the busy
    loops). The night's play is recorded."""
    if fresh:
        pt.fresh_world(game_folder, folder, bypass=True)
    set_mission(folder, letter)
    if letter == NIGHT:
        with open(os.path.join(folder, "data", "gamevars.ini"), "a", encoding="latin-1") as f:
            f.write("\n[Demo]\nrecordDemo = <int> 1\n")
    first_spawn_point_only(folder, letter)
    game = pt.Game(os.path.abspath(program), folder, display)
    helpers = []
    try:
        if busy:
            helpers = pt.busy_beside(game)
        game.wait_for_screens(1, "the loading screen", seconds=120)
        game.find_window()
        game.wait_for_screens(3, "the level", seconds=240)
        time.sleep(1.0)
        game.key("Return", after=1.0)
        pt.wait_pose(game)
        return game, helpers
    except BaseException:
        pt.end_run([game], helpers)
        raise


def brightness(path):
    """The picture's mean of r, g and b, 0 to 255 (ImageMagick's mean)."""
    found = subprocess.run(["identify", "-format", "%[fx:mean]", path], capture_output=True, text=True)
    try:
        return 255.0 * float(found.stdout.strip())
    except ValueError:
        pt.fail("no mean brightness of %s: %s" % (path, found.stderr.strip()))


def picture(game, name):
    timer = pt.GameTimer(game, PICTURE_AFTER)
    while not timer.over():
        pt.check_alive(game, "stood for its picture")
        time.sleep(0.1)
    return brightness(game.screenshot(name))


def terrain_detail(folder):
    with open(os.path.join(folder, SETTINGS), "rb") as f:
        found = re.search(rb"\tTerrainDetail\t(\d)", f.read())
    if not found:
        pt.fail("no video TerrainDetail line in %s" % os.path.join(folder, SETTINGS))
    return int(found.group(1))


def check_height_maps(fresh_day, day_after_night):
    name = HEIGHT_MAPS[terrain_detail(fresh_day)]
    try:
        with open(os.path.join(fresh_day, name), "rb") as f, open(os.path.join(day_after_night, name), "rb") as g:
            same = f.read() == g.read()
    except OSError as e:
        pt.fail("a day load left no height-map cache: %s" % e)
    if not same:
        pt.fail("the day's %s after a night load differs from a fresh day load's: the night's shadows" % name)


def check_night_recording(game_folder, folder):
    """The night's recording under the night's own demo name; the day's demos untouched."""
    def same(name):
        with open(os.path.join(folder, VALE, name), "rb") as f, open(os.path.join(game_folder, VALE, name), "rb") as g:
            return f.read() == g.read()
    if same(NIGHT_DEMO):
        pt.fail("the night's recording is not in %s" % NIGHT_DEMO)
    changed = [name for name in DAY_DEMOS if not same(name)]
    if changed:
        pt.fail("the night's recording went into the day's demo: %s" % changed)
    lines = rc.demo_lines(os.path.join(folder, VALE, NIGHT_DEMO))
    if not lines or lines[-1] != "end":
        pt.fail("the night's recording %s does not read back finished" % NIGHT_DEMO)
    return sum(1 for line in lines if line.startswith("step "))


def night_demo_plays(program, game_folder):
    """`playDemo 1` with letter B replays the night's own shipped demo: its two jumps."""
    folder = tempfile.mkdtemp(prefix="quarnel-night-demo-")
    try:
        rc.fresh_world(game_folder, folder, {"Demo": [("playDemo", 1)]})
        set_mission(folder, NIGHT)
        rc.run(os.path.abspath(program), folder, rc.environment(folder))
        jumps = rc.read_log(folder).count(JUMP)
        if jumps != NIGHT_DEMO_JUMPS:
            pt.fail("`playDemo 1` of the night mission jumped %d times, not the night demo's %d: it played another "
                    "file" % (jumps, NIGHT_DEMO_JUMPS))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def run(program, game_folder, busy):
    server = pt.Xserver()
    folders, game, helpers = [], None, []
    try:
        means = {}
        for letter in (DAY, NIGHT):
            folder = tempfile.mkdtemp(prefix="quarnel-night-")
            folders.append(folder)
            game, helpers = start(program, game_folder, folder, server.display, letter, busy)
            means[letter] = picture(game, "mission" + letter)
            if letter == NIGHT:
                won, events = pt.play_mission(game), game.events()
                # Alt+F4 on the GameOver screen: the level unloads and the recording finishes.
                game.close_by_alt_f4()
                steps = check_night_recording(game_folder, folder)
            pt.end_run([game], helpers)
            game, helpers = None, []
        # The day again where the night was played: its height map is made under its own sun,
        # the cache it leaves the one a fresh day's load left.
        game, helpers = start(program, game_folder, folders[-1], server.display, DAY, busy, fresh=False)
        pt.end_run([game], helpers)
        game, helpers = None, []
        check_height_maps(folders[0], folders[-1])
        print("night_mission: %s: mean brightness by day %.1f, by night %.1f of 255 (same spot, %.0f s of game time "
              "in)" % ("beside two busy processes" if busy else "calm", means[DAY], means[NIGHT], PICTURE_AFTER))
        if not NIGHT_LEAST <= means[NIGHT] <= NIGHT_MOST * means[DAY]:
            pt.fail("the night's picture (mean %.1f) is not between %.0f and half the day's (%.1f)"
                    % (means[NIGHT], NIGHT_LEAST, means[DAY]))
        if not won:
            pt.fail("the night mission was not won; hurt by %s" % pt.said_harm(events))
        own = pt.hits_on_own_side(events)
        if own:
            pt.fail("the machine's rounds went into its own side at night: %s" % own)
        print("night_mission: the night mission was won, recorded in %s (%d steps), the day's demos untouched"
              % (NIGHT_DEMO, steps))
        night_demo_plays(program, game_folder)
        print("night_mission: `playDemo 1` of the night mission played %s (its %d jumps)"
              % (NIGHT_DEMO, NIGHT_DEMO_JUMPS))
    finally:
        pt.end_run([game], helpers, server)
        for folder in folders:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(pt.run_calm_and_busy(run))
