#!/usr/bin/env python3
"""A mission recorded through the front end replays as that mission, without the front end
and through the title.

The recording: the release program on an X server of its own (Xvfb), in a fresh copy of the
game folder with the front end on and `recordDemo 1`, driven through the X server's test
input: the title, a new game with a typed name, the first mission, the armoury's launch and
the loading screen, then at least RECORD_SECONDS of the game's time in the level in the
keyboard-and-mouse style: the walker walks (W), turns by the cursor, jumps (space) and fires
(the left button) for WALK_SECONDS; then it turns into the jet (E), which boosts (W), loops
(the cursor held high: over the vertical, where it rights itself a while after the input is let
go), rolls (A, D) and turns by the cursor, held off the middle for seconds at a time, until the
time is up (turned back into the walker high up, the machine falls to its death). Alt+F4 ends the
program (the level's unload closes the demo). The player's key
table of a front-end game turns and aims with the mouse; data\\ControlConfig.txt, which a
game without the front end takes, turns and aims with the arrow keys: the jet's self-right,
which waits for seconds without turn or aim input, tells the two apart.

With --second-weapons the recording's copy starts its new campaign with the first mission
won (gamevars.ini's CreateFinishedGameSave 1): the armoury then has each group's second weapon
chosen (on its first row the volley gun, where a fresh game's armoury has the lancer), and the
mission list opens on the next mission, the vale by night, which is recorded under its own
name (demoB000_HI.dmo). The replays know nothing of that choice: the bypassed one takes
gameconfig.txt's lists (the first weapons), the title's a fresh campaign's armoury; both must
be armed with the recording's weapons to replay it.

The replays, headless, each in a fresh copy of the game folder with the recorded demo in
place of the sample demo of the same name:
  - `playDemo 1` with the front end bypassed (as `make run-level` starts), with the recorded
    mission's letter in gameconfig.txt;
  - the title's rolling demo: the front end on, nothing pressed; left alone the title plays
    the demo to its end and comes back. The title plays the demo of the campaign's next
    mission: for the night's, the copy's campaign starts with the first mission won as the
    recording's did (only the campaign's place: the armoury's choice comes from the demo), and
    the demo settings the launch wrote beside the demo (its .dmx) are copied in with it.
Every world digest (logged every DIGEST_PERIOD steps) of each replay must be the recording's
up to its last step, and the recording must hold the jet's flight.

    front_end_demo_check.py --program build/release/quarnel --game build/release [--keep DIR]
                            [--second-weapons]

Exit 0 on success, 1 on a fault (said on stderr), 77 when Xvfb or xdotool cannot start.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import playthrough as pt  # noqa: E402  the X server, the program driven through it, the trace
import armoury_check  # noqa: E402  a new campaign with the first mission won
import night_mission  # noqa: E402  the mission's letter in gameconfig.txt
import program_stop  # noqa: E402  SIGTERM, then a kill when it hangs
from game_log import read_log  # noqa: E402  the program's log in its folder

RECORD_SECONDS = 185.0  # of the game's time in the level: over three minutes
WALK_SECONDS = 30.0
LOOP_CURSOR = 160  # pixels above the middle
DIGEST_PERIOD = 10
DIGEST = re.compile(r"world digest ([0-9a-f]{16}) at step (\d+)")
DEMO_FOLDER = os.path.join("data", "sampleworld", "vale")
TITLE = "DE5frontend.fe GameStart"
LOADINGS = ("loading_frontend\\frontend01.fe", "loading_frontend\\frontend02.fe")  # either mission's
MISSION_WON = "trace: mission won"
LEVEL_IN = ("ig_frontend.fe", "MainMenu")  # the in-game script, read once the level is in
DOORS = ("doorsgame.fe", "Doors")
REPLAY_SECONDS = 900
MISSION_SCREENS = (("frontend01.fe", "MissionScreen"), ("frontend02.fe", "MissionScreen"))
DEMO_NAME = re.compile(r"demo([A-Z]?)000_HI\.dmo$")


def fail(message):
    sys.stderr.write("front_end_demo_check: " + message + "\n")
    sys.exit(1)


def append_settings(folder, text):
    with open(os.path.join(folder, "data", "gamevars.ini"), "a", encoding="latin-1") as f:
        f.write(text)


def periodic_digests(text):
    """{step: digest} of the periodic lines (the first line of each step: the unload repeats it)."""
    seen = {}
    for digest, step in DIGEST.findall(text):
        step = int(step)
        if step % DIGEST_PERIOD == 0:
            seen.setdefault(step, digest)
    return seen


def advance(game, key, screen, seconds=60, typed=None):
    """One tap of key (after the text typed, in one write), then wait for screen (script file,
    screen id) to show."""
    pt.advance_to(game, key, (screen,), seconds, typed)


def wait_title(game):
    """The program's start: its window, and the title past the disclaimer and the movies."""
    game.wait_for_screens(1, "the disclaimer", seconds=300)
    game.find_window()
    deadline = time.time() + 90
    while pt.TITLE not in game.screens():
        if time.time() > deadline or game.proc.poll() is not None:
            fail("no title; screens: %s" % game.screens())
        time.sleep(0.2)
    time.sleep(1.0)


def into_level(game, from_title=False):
    """From the start (or, from_title, from the title on the screen) through the front end into
    the running level, the mouse untouched."""
    if not from_title:
        wait_title(game)
    mark = [len(game.screens())]
    while not pt.leave_title(game, mark):
        time.sleep(1.0)
    advance(game, "Return", ("DE5frontend.fe", "LoadScreen"))
    advance(game, "Return", ("DE5frontend.fe", "IDEntry"))
    advance(game, "Return", ("DE5frontend.fe", "MainMenu"), typed=pt.PLAYER_NAME)
    advance(game, "Return", ("DE5frontend.fe", "NewMissionSelect"))
    # The weapons a won mission opened are shown first, one Return each, then the armoury.
    through = (armoury_check.NEW_WEAPON, armoury_check.ARMOURY)
    while True:
        reached = pt.advance_to(game, "Return", through)
        if game.screens()[reached - 1] != armoury_check.NEW_WEAPON:
            break
        time.sleep(0.8)
    count = len(game.screens())
    # The mission's own loading screen: the first's, or the night's after a won mission.
    pt.advance_to(game, "Return", MISSION_SCREENS)
    # The in-game script is read once the level is in; from then on the loading screen takes
    # Return (pressed again while no doors show: a press in a busy frame can be lost).
    deadline = time.time() + 180
    while LEVEL_IN not in game.screens()[count:]:
        if time.time() > deadline or game.proc.poll() is not None:
            fail("the level did not load; screens: %s" % game.screens()[count:])
        time.sleep(0.2)
    time.sleep(1.0)
    count = len(game.screens())
    deadline = time.time() + 60
    while DOORS not in game.screens()[count:]:
        if time.time() > deadline or game.proc.poll() is not None:
            fail("no %s after Return on the loading screen; screens: %s" % (DOORS, game.screens()[count - 2:]))
        game.key("Return", after=0.0)
        wait = time.time() + 5.0
        while time.time() < wait and DOORS not in game.screens()[count:]:
            time.sleep(0.2)
    pt.wait_pose(game)


def hold_for(game, seconds, timer):
    """seconds of the game's time, or less when the recording's time is up."""
    wait = pt.GameTimer(game, seconds)
    while not wait.over() and not timer.over():
        if game.proc.poll() is not None:
            fail("the recording program ended (code %d) in the level" % game.proc.returncode)
        if "trace: mission failed" in game.log():
            fail("the machine was destroyed while recording")
        time.sleep(0.1)


def walker_leg(game, timer):
    game.hold("w")
    try:
        hold_for(game, 2.0, timer)
        game.steer(120)
        hold_for(game, 1.5, timer)
        game.steer(-90)
        hold_for(game, 1.0, timer)
        game.steer(0)
        game.key("space", after=0.0)
        hold_for(game, 1.5, timer)
    finally:
        game.release("w")
    game.click(1, hold=0.4)
    hold_for(game, 1.0, timer)


def fly(game, timer):
    """The jet: boosted, then rolled and turned by a cursor held off the middle for seconds at
    a time (no self-right while it is off the middle with the front end's keys), until the
    recording's time is up."""
    # The walk's time can end inside a jump, and a transform pressed in the jump's wind-up goes
    # unseen (the machine takes it on the ground or in the air, not while it crouches): E waits
    # until the machine has come down and stopped, as the play-through's does.
    pt.wait_still(game)
    start = len(game.events())
    game.key("e", after=0.0)
    pt.wait_trace(game, "move mode 3", start, seconds=15)
    # Boosted away from the level's guns first: a jet looping over them is shot down.
    game.hold("w")
    try:
        hold_for(game, 8.0, timer)
    finally:
        game.release("w")
    while not timer.over():
        # A loop: the cursor held high pitches the jet up and over, past the vertical, where
        # it rights itself once the turn and aim input has been let go for a while.
        game.x.move_by(0, -LOOP_CURSOR)
        hold_for(game, 5.0, timer)
        game.x.move_by(0, LOOP_CURSOR)
        hold_for(game, 3.0, timer)
        for roll, cursor in (("a", 80), ("d", -80)):
            game.hold(roll)
            hold_for(game, 0.6, timer)
            game.release(roll)
            game.steer(cursor)
            hold_for(game, 4.0, timer)
            game.steer(0)
            hold_for(game, 1.5, timer)


def record(program, game_folder, work, display, second_weapons):
    """The recording through the front end; its folder, the demo's path and its settings' (the
    .dmx the launch wrote; None when there is none)."""
    folder = os.path.join(work, "recorded")
    pt.fresh_world(game_folder, folder, bypass=False)
    if second_weapons:
        armoury_check.missions_won(folder, 1)
    append_settings(folder, "\n[Demo]\nrecordDemo = <int> 1\nflushDemoFileAfterFrame = <int> 1\n")
    os.environ["QUARNEL_DIGEST_PERIOD"] = str(DIGEST_PERIOD)
    demo_folder = os.path.join(folder, DEMO_FOLDER)
    before = {name: os.stat(os.path.join(demo_folder, name)).st_mtime_ns for name in os.listdir(demo_folder)}
    game = pt.Game(os.path.abspath(program), folder, display)
    try:
        into_level(game)
        timer = pt.GameTimer(game, RECORD_SECONDS)
        walking = pt.GameTimer(game, WALK_SECONDS)
        while not walking.over():
            walker_leg(game, walking)
        fly(game, timer)
        game.close_by_alt_f4()
    finally:
        game.end()
    def changed(suffix):
        return [name for name in os.listdir(demo_folder) if name.endswith(suffix) and
                os.stat(os.path.join(demo_folder, name)).st_mtime_ns != before.get(name)]
    written, settings = changed(".dmo"), changed(".dmx")
    if len(written) != 1:
        fail("the recording wrote %s demos: %s" % (len(written), written))
    if len(settings) > 1:
        fail("the recording wrote %s demo settings files: %s" % (len(settings), settings))
    log = read_log(folder)
    if "move mode 3" not in log or "state flying" not in log:
        fail("the recording holds no flight of the jet")
    if "state self-right" not in log:
        fail("the recorded jet never went over the vertical and righted itself")
    if second_weapons and written[0] != "demoB000_HI.dmo":
        fail("the night mission was recorded as %s, not under its own name demoB000_HI.dmo" % written[0])
    return folder, os.path.join(demo_folder, written[0]), (os.path.join(demo_folder, settings[0]) if settings else None)


def replay(program, game_folder, work, name, bypass, recorded, last_step):
    """A headless replay of the demo; its periodic digests up to last_step."""
    recorded_folder, demo, settings = recorded
    folder = os.path.join(work, name)
    pt.fresh_world(game_folder, folder, bypass=bypass)
    letter = DEMO_NAME.search(os.path.basename(demo))
    if not letter:
        fail("the recorded demo %s is not a first demo's name" % os.path.basename(demo))
    if bypass:
        append_settings(folder, "\n[Demo]\nplayDemo = <int> 1\n")
        night_mission.set_mission(folder, letter.group(1))
    else:
        if letter.group(1) not in ("", "A"):
            # Not the first mission: the title plays the night's demo once the first is won.
            armoury_check.missions_won(folder, 1)
        if settings:
            shutil.copy2(settings, os.path.join(folder, DEMO_FOLDER, os.path.basename(settings)))
    shutil.copy2(demo, os.path.join(folder, DEMO_FOLDER, os.path.basename(demo)))
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = dict(os.environ)
    for variable in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "DISPLAY"):
        env.pop(variable, None)
    env.update({"QUARNEL_WINDOW": "headless", "QUARNEL_RENDERER": "headless", "QUARNEL_AUDIO": "headless",
                "QUARNEL_TRACE": "1", "QUARNEL_DIGEST_PERIOD": str(DIGEST_PERIOD), "QUARNEL_LOCK_DIR": folder,
                "XDG_RUNTIME_DIR": runtime, "SDL_AUDIODRIVER": "dummy", "ASAN_OPTIONS": "detect_leaks=0"})

    def done(text):
        if bypass:
            return MISSION_WON in text
        title = max(text.find(TITLE), 0)
        loading = min((at for at in (text.find(one, title) for one in LOADINGS) if at >= 0), default=-1)
        return loading >= 0 and text.find(TITLE, loading) >= 0

    with open(os.path.join(folder, "out.txt"), "w") as out:
        process = subprocess.Popen([os.path.abspath(program)], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                   stdout=out, stderr=subprocess.STDOUT)
        try:
            deadline = time.monotonic() + REPLAY_SECONDS
            while time.monotonic() < deadline and process.poll() is None and not done(read_log(folder)):
                time.sleep(0.5)
        finally:
            program_stop.stop(process, 30)
    found = periodic_digests(read_log(folder))
    return name, {step: d for step, d in found.items() if step <= last_step}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True, help="the assembled game folder (holds data/)")
    parser.add_argument("--keep", help="a folder for the runs' files, kept afterwards")
    parser.add_argument("--second-weapons", action="store_true",
                        help="record with the first mission won: the armoury's second weapons, the night mission")
    args = parser.parse_args()
    work = args.keep or tempfile.mkdtemp(prefix="front_end_demo_")
    os.makedirs(work, exist_ok=True)
    server = pt.Xserver()
    try:
        recorded = record(args.program, args.game, work, server.display, args.second_weapons)
    finally:
        server.stop()
    recording = periodic_digests(read_log(recorded[0]))
    if not recording:
        fail("the recording logged no digest")
    last = max(recording)
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        runs = list(pool.map(lambda kind: replay(args.program, args.game, work, kind[0], kind[1], recorded, last),
                             [("bypassed", True), ("title", False)]))
    faults = []
    for name, found in runs:
        differ = [step for step in sorted(recording) if found.get(step) != recording[step]]
        if differ:
            faults.append("the %s replay parts from the recording at step %d (%d of %d digests differ)"
                          % (name, differ[0], len(differ), len(recording)))
        else:
            print("front_end_demo_check: the %s replay matches the recording's %d digests to step %d"
                  % (name, len(recording), last))
    if faults:
        fail("; ".join(faults) + " (files in %s)" % work)
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
