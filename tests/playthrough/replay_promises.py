#!/usr/bin/env python3
"""What a player's demo can count on, on the release program in fresh copies of the game folder
beside four busy loops (each check alone: --check NAME, or all in turn):

  switches     `playDemo 1` with `recordDemo 1`: the stored demo is played and left byte for
               byte, and stderr and the log name the dropped switch (recordDemo).
  style        the sample demo (a keyboard-and-mouse recording) played with `playDemo 1` where
               gameconfig.txt names pad styles (raw 0 to 3) gives the world digest of every
               step that it gives in its own style (5).
  menu_replay  a mission recorded by keys on Xvfb, then the in-game menu's "replay the mission"
               (the copy's pause menu sends its restart there): every step's digest of the replay
               is the recording's.
  escape_taps  the title's idle demo ended by Escape taps of 30 ms (xdotool keydown, sleep,
               keyup), TAPS times over PARALLEL runs: each tap ends the demo ("replay ended by
               Escape"), the title comes back, and no menu takes an input on the way.

    replay_promises.py --program build/release/quarnel --game build/release [--check NAME]

Exit 0 on success, 1 on a fault (said on stderr), 77 when Xvfb or xdotool cannot start.
"""
import argparse
import concurrent.futures
import os
import random
import re
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import playthrough as pt  # noqa: E402
import replay_check as rc  # noqa: E402
import front_end_demo_check as fe  # noqa: E402
from game_log import read_log  # noqa: E402
from menu_presses import open_menu  # noqa: E402

DEMO = os.path.join("data", "sampleworld", "vale", "demo000_HI.dmo")
DIGEST = re.compile(r"world digest ([0-9a-f]{16}) at step (\d+)")
TAPS = 30
PARALLEL = 3


def fail(message):
    sys.stderr.write("replay_promises: " + message + "\n")
    sys.exit(1)


def every_step(text):
    """{step: digest}, the first line logged for each step (the unload repeats the last)."""
    seen = {}
    for digest, step in DIGEST.findall(text):
        seen.setdefault(int(step), digest)
    return seen


def headless_env(folder):
    env = rc.environment(folder)
    env["QUARNEL_DIGEST_PERIOD"] = "1"
    return env


def check_switches(program, game, work):
    folder = os.path.join(work, "switches")
    rc.fresh_world(game, folder, {"Demo": [("playDemo", 1), ("recordDemo", 1)]})
    with open(os.path.join(folder, DEMO), "rb") as f:
        stored = f.read()
    rc.run(program, folder, headless_env(folder))
    with open(os.path.join(folder, DEMO), "rb") as f:
        after = f.read()
    with open(os.path.join(folder, "out.txt"), encoding="latin-1") as f:
        said = f.read()
    log = read_log(folder)
    if after != stored:
        fail("switches: the demo changed (%d bytes, was %d)" % (len(after), len(stored)))
    if "recordDemo dropped" not in said or "recordDemo dropped" not in log:
        fail("switches: the dropped switch is not named on stderr and in the log")
    steps = every_step(log)
    print("replay_promises: switches: the demo played (%d steps) and kept byte for byte (%d bytes); "
          "stderr and the log name recordDemo" % (max(steps) if steps else 0, len(after)))


def set_style(folder, style):
    path = os.path.join(folder, "data", "gameconfig.txt")
    with open(path, encoding="latin-1") as f:
        text = f.read()
    text, found = re.subn(r"(Player0ControlStyle\s+)\d+", r"\g<1>%d" % style, text, count=1)
    if found != 1:
        fail("style: no Player0ControlStyle in gameconfig.txt")
    with open(path, "w", encoding="latin-1") as f:
        f.write(text)


def check_style(program, game, work):
    def one(style):
        folder = os.path.join(work, "style-%d" % style)
        rc.fresh_world(game, folder, {"Demo": [("playDemo", 1)]})
        set_style(folder, style)
        rc.run(program, folder, headless_env(folder))
        return style, every_step(read_log(folder))

    with concurrent.futures.ThreadPoolExecutor(max_workers=PARALLEL) as pool:
        runs = dict(pool.map(one, [5, 0, 1, 2, 3]))
    own = runs[5]
    if len(own) < 100:
        fail("style: the demo in its own style logged %d steps" % len(own))
    for style in (0, 1, 2, 3):
        steps = runs[style]
        parted = [s for s in sorted(own) if steps.get(s) != own[s]]
        if parted:
            fail("style: under style %d the replay parts from its own style at step %d (%d of %d steps differ)"
                 % (style, parted[0], len(parted), len(own)))
    print("replay_promises: style: under pad styles 0 to 3 the keyboard-and-mouse demo gives its own style's "
          "digest at each of its %d steps" % len(own))


def check_menu_replay(program, game, work):
    folder = os.path.join(work, "menu-replay")
    server = pt.Xserver()
    run = None
    os.environ["QUARNEL_DIGEST_PERIOD"] = "1"
    try:
        pt.fresh_world(game, folder, bypass=True)
        fe.append_settings(folder, "\n[Demo]\nrecordDemo = <int> 1\n")
        # The sample in-game menus' restarts ask for the mission's replay instead.
        script = os.path.join(folder, "data", "frontend", "ig_frontend", "ig_frontend.fe")
        with open(script, encoding="latin-1") as f:
            text = f.read()
        text, found = re.subn(r"SetFull\(MainMenu, IGFrontEndGameLink, 1\)", "SetFull(MainMenu, IGFrontEndGameLink, 5)",
                              text)
        if not found:
            fail("menu_replay: no restart in the in-game menus' script")
        with open(script, "w", encoding="latin-1") as f:
            f.write(text)
        run = pt.Game(os.path.abspath(program), folder, server.display)
        run.wait_for_screens(1, "the loading screen", seconds=240)
        run.find_window()
        run.wait_for_screens(3, "the level", seconds=480)
        time.sleep(1.0)
        run.key("Return", after=1.0)
        pt.wait_pose(run, seconds=240)
        # Some play worth replaying: a walk, a turn by the cursor, a jump.
        run.hold("w")
        time.sleep(2.0)
        run.steer(120)
        time.sleep(1.5)
        run.steer(0)
        run.key("space", after=1.5)
        run.release("w")
        time.sleep(1.0)
        open_menu(run)
        marker = len(run.events())
        for key in ("Down", "Return", "Up", "Return"):
            run.key(key, after=1.5)
        deadline = time.time() + 240
        while "level restarted for its replay" not in run.events()[marker:]:
            if time.time() > deadline or run.proc.poll() is not None:
                fail("menu_replay: the menu did not start the mission's replay")
            time.sleep(0.2)
        log = run.log()
        cut = log.find("trace: level restarted for its replay")
        recorded = every_step(log[:cut])
        last = max(recorded)
        deadline = time.time() + 600
        while True:
            replayed = every_step(run.log()[cut:])
            if replayed and max(replayed) >= last:
                break
            if time.time() > deadline or run.proc.poll() is not None:
                fail("menu_replay: the replay did not reach step %d" % last)
            time.sleep(0.5)
        parted = [s for s in sorted(recorded) if replayed.get(s) != recorded[s]]
        if parted:
            fail("menu_replay: the replay parts from the recording at step %d (%d of %d steps differ)"
                 % (parted[0], len(parted), len(recorded)))
        print("replay_promises: menu_replay: the menu's replay matches the recording at every one of its %d steps"
              % len(recorded))
    finally:
        os.environ.pop("QUARNEL_DIGEST_PERIOD", None)
        pt.end_run([run], server=server)


def escape_run(program, game, work, index, taps):
    folder = os.path.join(work, "taps-%d" % index)
    server = pt.Xserver()
    run = None
    ended = 0
    try:
        pt.fresh_world(game, folder, bypass=False)
        run = pt.Game(os.path.abspath(program), folder, server.display)
        fe.wait_title(run)
        rng = random.Random(index)
        for tap in range(taps):
            before = len(run.screens())
            deadline = time.time() + 240
            while pt.ROLLING_DEMO not in run.screens()[before:]:
                if time.time() > deadline or run.proc.poll() is not None:
                    return ended, "tap %d: no idle demo" % tap
                time.sleep(0.2)
            # A moment of the demo's play (about 9 s long), its doors' opening included.
            poses = len([e for e in run.events() if isinstance(e, str) and e.startswith(pt.POSE)])
            deadline = time.time() + 120
            while len([e for e in run.events() if isinstance(e, str) and e.startswith(pt.POSE)]) <= poses:
                if time.time() > deadline or run.proc.poll() is not None:
                    return ended, "tap %d: the demo did not play" % tap
                time.sleep(0.1)
            time.sleep(rng.uniform(0.0, 5.0))
            mark = len(run.events())
            screens = len(run.screens())
            run.xdotool("keydown", "Escape")
            time.sleep(0.03)
            run.xdotool("keyup", "Escape")
            deadline = time.time() + 120
            while pt.TITLE not in run.screens()[screens:]:
                if time.time() > deadline or run.proc.poll() is not None:
                    return ended, "tap %d: the title did not come back" % tap
                time.sleep(0.1)
            time.sleep(1.5)
            after = run.events()[mark:]
            if "replay ended by Escape" not in after:
                return ended, "tap %d: the demo was not ended by the tap (it played to its end)" % tap
            acted = [e for e in after if isinstance(e, str) and e.startswith("menu input")]
            if acted:
                return ended, "tap %d: the tap also acted on a menu: %s" % (tap, acted)
            back = run.screens()[screens:]
            if back[back.index(pt.TITLE) + 1:]:
                return ended, "tap %d: a screen after the title: %s" % (tap, back)
            ended += 1
        return ended, None
    finally:
        pt.end_run([run], server=server)


def check_escape_taps(program, game, work):
    share = [TAPS // PARALLEL + (1 if i < TAPS % PARALLEL else 0) for i in range(PARALLEL)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=PARALLEL) as pool:
        results = list(pool.map(lambda i: escape_run(program, game, work, i, share[i]), range(PARALLEL)))
    ended = sum(n for n, _ in results)
    faults = [f for _, f in results if f]
    if faults:
        fail("escape_taps: %d of %d taps ended the demo cleanly; %s" % (ended, TAPS, "; ".join(faults)))
    print("replay_promises: escape_taps: %d of %d taps of 30 ms ended the idle demo and acted nowhere else"
          % (ended, TAPS))


CHECKS = {"switches": check_switches, "style": check_style, "menu_replay": check_menu_replay,
          "escape_taps": check_escape_taps}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--check", choices=sorted(CHECKS), action="append")
    parser.add_argument("--keep", help="a folder for the runs' files, kept afterwards")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    work = args.keep or tempfile.mkdtemp(prefix="replay_promises_")
    os.makedirs(work, exist_ok=True)
    busy = pt.busy_loops(4)
    try:
        for name in args.check or list(CHECKS):
            CHECKS[name](program, args.game, work)
    finally:
        for helper in busy:
            helper.kill()
            helper.wait()
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
