#!/usr/bin/env python3
"""Drawing fewer passes must not change the world. The release program replays the sample
level's own demo (`playDemo 1`, data\\sampleworld\\vale\\demo000_HI.dmo, keyboard-and-mouse
style) in fresh copies of the game folder with [Demo] skipFrames 1, 2 and 3, the world digest
logged after every step (QUARNEL_DIGEST_PERIOD=1); every run must log the same digest at every
step. Each skipFrames value runs on the headless renderer and once more drawn offscreen through
EGL. Every log must also be free of assertion lines: a replay
of the shipped demo reports nothing amiss.

    skip_frames_check.py --program build/release/quarnel --game build/release [--keep DIR]

Exit 0 on success, 1 on a fault (said on stderr).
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
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import gamefolder  # noqa: E402  the fresh copy of the whole game folder
from game_log import read_log  # noqa: E402  the program's log in its folder

DIGEST = re.compile(r"world digest ([0-9a-f]{16}) at step (\d+)")
MISSION_END = "trace: mission won"
ASSERTION = re.compile(r"^.*Assertion Failed.*$", re.MULTILINE)
RUN_SECONDS = 180
SKIPS = (1, 2, 3)


def fail(message):
    sys.stderr.write("skip_frames_check: " + message + "\n")
    sys.exit(1)


def fresh_world(game_folder, folder, skip):
    gamefolder.copy_game(game_folder, folder)
    with open(os.path.join(folder, "data", "gamevars.ini"), "a", encoding="latin-1") as f:
        f.write("\n[Demo]\nplayDemo = <int> 1\nskipFrames = <int> %d\n" % skip)


def replay(program, folder, renderer):
    """The program until its demo has won the mission, then asked to close; its log."""
    env = dict(os.environ)
    for name in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "DISPLAY"):
        env.pop(name, None)
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env.update({"QUARNEL_WINDOW": "headless", "QUARNEL_RENDERER": renderer, "QUARNEL_AUDIO": "headless",
                "QUARNEL_TRACE": "1", "QUARNEL_DIGEST_PERIOD": "1", "QUARNEL_LOCK_DIR": folder,
                "XDG_RUNTIME_DIR": runtime, "SDL_AUDIODRIVER": "dummy", "ASAN_OPTIONS": "detect_leaks=0"})
    with open(os.path.join(folder, "out.txt"), "w") as out:
        proc = subprocess.Popen([program], cwd=folder, env=env, stdout=out, stderr=subprocess.STDOUT)
        deadline = time.time() + RUN_SECONDS
        try:
            while proc.poll() is None and time.time() < deadline and MISSION_END not in read_log(folder):
                time.sleep(0.2)
            if MISSION_END not in read_log(folder):
                fail("the run in %s did not end its mission within %d s" % (folder, RUN_SECONDS))
            if proc.poll() is None:
                proc.terminate()
            code = proc.wait(30)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
    if code != 0:
        fail("the run in %s ended with code %d" % (folder, code))
    return read_log(folder)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--keep")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    work = args.keep or tempfile.mkdtemp(prefix="skip_frames_")
    os.makedirs(work, exist_ok=True)

    renderers = ["headless", "egl"]
    runs = [(renderer, skip) for renderer in renderers for skip in SKIPS]

    def one(run):
        renderer, skip = run
        folder = os.path.join(work, "%s-skip%d" % (renderer, skip))
        shutil.rmtree(folder, ignore_errors=True)
        fresh_world(args.game, folder, skip)
        log = replay(program, folder, renderer)
        return run, log

    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        results = dict(pool.map(one, runs))

    reference_run = ("headless", 1)
    reference = [(int(step), digest) for digest, step in DIGEST.findall(results[reference_run])]
    steps = [step for step, _ in reference]
    if len(reference) < 100 or steps[:100] != list(range(1, 101)):
        fail("the skipFrames 1 replay logged %d digests, not one after every step" % len(reference))
    for run, log in results.items():
        assertions = ASSERTION.findall(log)
        if assertions:
            fail("the %s replay with skipFrames %d logged %d assertion lines, the first: %s" %
                 (run[0], run[1], len(assertions), assertions[0].strip()))
        found = [(int(step), digest) for digest, step in DIGEST.findall(log)]
        for (step_a, a), (step_b, b) in zip(reference, found):
            if (step_a, a) != (step_b, b):
                fail("the %s replay with skipFrames %d differs from headless skipFrames 1 at step %d (%s against %s)"
                     % (run[0], run[1], step_b, b, a))
        if len(found) != len(reference):
            fail("the %s replay with skipFrames %d logged %d digests, headless skipFrames 1 %d" %
                 (run[0], run[1], len(found), len(reference)))
    print("skip_frames_check: %d replays (%s; skipFrames %s) agree at all %d steps, no assertion line" %
          (len(runs), ", ".join(renderers), "/".join(str(s) for s in SKIPS), len(reference)))
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
