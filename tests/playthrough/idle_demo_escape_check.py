#!/usr/bin/env python3
"""The title's idle demo ended by Escape leaves nothing behind: one press acts once, and the
mission the player starts next begins with the machine still.

Each run is the release program on an X server of its own (Xvfb), in a fresh copy of the game
folder with the front end on, driven through the X server's test input (XTest, as xdotool
drives it). Left alone on the title, the game plays its rolling demo (the sample demo, whose
machine walks and turns by the recorded mouse cursor); at one moment of the demo's play Escape
is tapped. The demo ends and the title comes back, and stays: no second demo, no other screen
for STAY_SECONDS, and no menu on the way (the closing doors, the title) took an input (the
trace's "menu input" lines): the press acted once. Then the player starts the first mission through the
menus (Return, a typed name, the armoury's launch, the loading screen) without touching the
mouse, and the machine must hold its heading for STILL_SECONDS of the game's time.

The moments (seconds of the demo's play) lie in its two turns (tools/sampleworld/demo.py:
the cursor right of the middle from 1.2 s to 4.5 s, left of it from 6.0 s to 7.2 s, at 30 ms
a step); runs go PARALLEL at a time.

One more run has the title's demo file deleted from its copy of the game folder: left alone,
the title starts its rolling demo, which must say in one line (on stderr and in the log) that
the demo it names cannot be played, and bring the title back within BACK_SECONDS of the
demo's start; the title then stays, and the program answers Alt+F4 (code 0).

    idle_demo_escape_check.py --program build/release/quarnel --game build/release [--keep DIR]
                              [--moments N]

Exit 0 on success, 1 on a fault (said on stderr), 77 when Xvfb or xdotool cannot start.
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import playthrough as pt  # noqa: E402  the X server, the program driven through it, the trace
import front_end_demo_check as fe  # noqa: E402  the road through the front end

MOMENTS = [1.6, 2.0, 2.4, 2.8, 3.2, 3.6, 4.0, 6.2, 6.5, 6.8]
# The demo the title plays in a fresh world: the first mission's (letter A), at high detail.
TITLE_DEMO = os.path.join("data", "sampleworld", "vale", "demoA000_HI.dmo")
CANNOT_PLAY = "cannot be played"
BACK_SECONDS = 30.0
PARALLEL = 3
STAY_SECONDS = 6.0
STILL_SECONDS = 5.0
STILL_DEGREES = 1.0


def fail(message):
    sys.stderr.write("idle_demo_escape_check: " + message + "\n")
    sys.exit(1)


def poses_after(game, start):
    """The machine's poses in the trace past the first `start` events: (heading, game seconds)."""
    found = []
    for event in game.events()[start:]:
        if isinstance(event, str) and event.startswith(pt.POSE):
            words = event[len(pt.POSE):].split()
            found.append((float(words[4]), float(words[6]) / 1000.0))
    return found


def wait_poses(game, start, seconds_of_play, wall_seconds=120):
    """The poses past `start` until they span seconds_of_play of the game's time."""
    deadline = time.time() + wall_seconds
    while time.time() < deadline:
        found = poses_after(game, start)
        if found and found[-1][1] - found[0][1] >= seconds_of_play:
            return found
        if game.proc.poll() is not None:
            raise RuntimeError("the program ended (code %d)" % game.proc.returncode)
        time.sleep(0.1)
    raise RuntimeError("no %.1f s of play within %d s" % (seconds_of_play, wall_seconds))


def turned(a, b):
    return abs((b - a + 180.0) % 360.0 - 180.0)


def wait_rolling_demo(game, seconds=120):
    """The title left alone: its rolling demo's loading screen."""
    deadline = time.time() + seconds
    while pt.ROLLING_DEMO not in game.screens():
        if time.time() > deadline or game.proc.poll() is not None:
            raise RuntimeError("no rolling demo; screens: %s" % game.screens()[-4:])
        time.sleep(0.2)


def one_run(program, game_folder, work, moment):
    folder = os.path.join(work, "moment-%.2f" % moment)
    server = pt.Xserver()
    game = None
    try:
        pt.fresh_world(game_folder, folder, bypass=False)
        game = pt.Game(os.path.abspath(program), folder, server.display)
        fe.wait_title(game)
        # Left alone: the rolling demo's loading screen, then its level.
        wait_rolling_demo(game)
        start = len(game.events())
        demo = wait_poses(game, start, moment)
        heading_rate = 0.0
        if len(demo) >= 2 and demo[-1][1] > demo[-2][1]:
            heading_rate = turned(demo[-2][0], demo[-1][0]) / (demo[-1][1] - demo[-2][1])
        events = len(game.events())
        game.key("Escape", after=0.0)
        pressed = len(game.screens())
        deadline = time.time() + 60
        while pt.TITLE not in game.screens()[pressed:]:
            if time.time() > deadline or game.proc.poll() is not None:
                raise RuntimeError("the title did not come back after Escape; screens: %s" % game.screens()[-4:])
            time.sleep(0.1)
        back = game.screens().index(pt.TITLE, pressed)
        time.sleep(STAY_SECONDS)
        after = game.screens()[back + 1:]
        if after:
            raise RuntimeError("the Escape that ended the demo also acted on the title: %s" % after)
        # The menus between (the doors closing over the level, the main doors) and the title
        # trace each input they take.
        acted = [e for e in game.events()[events:] if isinstance(e, str) and e.startswith("menu input")]
        if acted:
            raise RuntimeError("the Escape that ended the demo also acted on a menu: %s" % acted)
        start = len(game.events())
        fe.into_level(game, from_title=True)
        found = wait_poses(game, start, STILL_SECONDS)
        spin = max(turned(found[0][0], h) for h, _ in found)
        span = found[-1][1] - found[0][1]
        if spin > STILL_DEGREES:
            raise RuntimeError("the mission's machine turned %.1f degrees in %.1f s by itself (Escape at %.2f s of the "
                               "demo, the demo turning %.1f degrees a second)" % (spin, span, moment, heading_rate))
        return moment, None, "turned %.2f degrees in %.1f s; the demo turned %.1f degrees a second at Escape" % (
            spin, span, heading_rate)
    except (RuntimeError, SystemExit) as e:
        return moment, str(e) or "failed", folder
    finally:
        pt.end_run([game], server=server)


def deleted_demo_run(program, game_folder, work):
    """The title left alone with its demo's file gone: one line naming it, the title back."""
    folder = os.path.join(work, "deleted-demo")
    server = pt.Xserver()
    game = None
    try:
        pt.fresh_world(game_folder, folder, bypass=False)
        os.remove(os.path.join(folder, TITLE_DEMO))
        game = pt.Game(os.path.abspath(program), folder, server.display)
        fe.wait_title(game)
        wait_rolling_demo(game)
        started = time.time()
        begun = game.screens().index(pt.ROLLING_DEMO)
        while pt.TITLE not in game.screens()[begun:]:
            if time.time() - started > BACK_SECONDS or game.proc.poll() is not None:
                raise RuntimeError("the title did not come back within %d s of the demo's start; screens: %s"
                                   % (BACK_SECONDS, game.screens()[begun - 1:]))
            time.sleep(0.1)
        back = time.time() - started
        time.sleep(STAY_SECONDS)
        if game.screens()[game.screens().index(pt.TITLE, begun) + 1:]:
            raise RuntimeError("the title did not stay: %s" % game.screens()[begun:])
        game.key("alt+F4", after=0.0)
        code = game.proc.wait(60)
        game.out.flush()
        with open(os.path.join(folder, "out.txt"), errors="replace") as f:
            said = [line for line in f if CANNOT_PLAY in line]
        logged = [line for line in game.log().splitlines() if CANNOT_PLAY in line]
        name = TITLE_DEMO.replace(os.sep, "\\")
        if len(said) != 1 or name not in said[0] or len(logged) != 1 or name not in logged[0]:
            raise RuntimeError("not one line naming %s on stderr and in the log: %s / %s" % (name, said, logged))
        if code != 0:
            raise RuntimeError("Alt+F4 on the title after it ended with code %d" % code)
        return None, "the title back %.1f s after the demo's start: %s" % (back, said[0].strip())
    except (RuntimeError, SystemExit, subprocess.TimeoutExpired) as e:
        return "%s (files in %s)" % (str(e) or "failed", folder), None
    finally:
        pt.end_run([game], server=server)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True, help="the assembled game folder (holds data/)")
    parser.add_argument("--keep", help="a folder for the runs' files, kept afterwards")
    parser.add_argument("--moments", type=int, default=len(MOMENTS), help="how many of the moments, spread")
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            pt.skip("no " + tool)
    work = args.keep or tempfile.mkdtemp(prefix="idle_demo_escape_")
    os.makedirs(work, exist_ok=True)
    count = max(1, min(args.moments, len(MOMENTS)))
    moments = [MOMENTS[i * len(MOMENTS) // count] for i in range(count)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=PARALLEL) as pool:
        deleted = pool.submit(deleted_demo_run, args.program, args.game, work)
        results = list(pool.map(lambda m: one_run(args.program, args.game, work, m), moments))
        deleted_fault, deleted_note = deleted.result()
    if deleted_fault:
        fail("the title's demo deleted: " + deleted_fault)
    print("idle_demo_escape_check: the title's demo deleted: " + deleted_note)
    faults = [(m, fault, where) for m, fault, where in results if fault]
    for m, fault, note in results:
        if not fault:
            print("idle_demo_escape_check: Escape at %.2f s: %s" % (m, note))
    if faults:
        for m, fault, where in faults:
            sys.stderr.write("idle_demo_escape_check: Escape at %.2f s: %s (files in %s)\n" % (m, fault, where))
        fail("%d of %d moments failed" % (len(faults), len(results)))
    print("idle_demo_escape_check: %d of %d moments: one press acted once, the machine still" % (count, count))
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
