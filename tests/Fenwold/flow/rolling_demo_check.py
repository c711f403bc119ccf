#!/usr/bin/env python3
"""The title's rolling demo in the real program: headless, in a fresh copy of the game folder
with the front end on (BypassFrontEnd 0) and nothing pressed. Past the disclaimer and the
movies the title shows; left alone there, it starts the rolling demo: the first mission's
loading screen, then the level playing the sample demo (data\\sampleworld\\vale\\demo000_HI.dmo,
300 steps, with the world digest logged every 10 steps, QUARNEL_DIGEST_PERIOD) until the
mission is won (the demo's shots bring its target down) or the demo ends, either of which
brings the title back. The trace (QUARNEL_TRACE=1) must show that road, the level's last
digest past the demo's first shots and not past its end, and the demo's machine moving.

    rolling_demo_check.py --program build/test/quarnel --game build/test [--keep DIR]

Exit 0 on success, 1 on a fault (said on stderr).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import program_stop  # noqa: E402  SIGTERM, then a kill when it hangs

TITLE = b"DE5frontend.fe GameStart"
LOADING = b"loading_frontend\\frontend01.fe"
DIGEST = re.compile(rb"world digest ([0-9a-f]{16}) at step (\d+)")
POSE = re.compile(rb"trace: machine at (-?\d+) (-?\d+) (-?\d+) heading")
DEMO_STEPS = 300
FIRST_SHOTS = 120
# A sanitizer build is slow: the disclaimer, the movies, ten idle seconds, the load and the
# demo's ten seconds of play take well over a minute there.
TIMEOUT = 280.0


def fail(message):
    sys.stderr.write("rolling_demo_check: " + message + "\n")
    sys.exit(1)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


def fresh_world(game, folder):
    for part in ("data", "classdef", "Particles", "models"):
        if os.path.isdir(os.path.join(game, part)):
            shutil.copytree(os.path.join(game, part), os.path.join(folder, part))
    gamevars = os.path.join(folder, "data", "gamevars.ini")
    with open(gamevars, encoding="latin-1") as f:
        text = f.read()
    with open(gamevars, "w", encoding="latin-1") as f:
        f.write(text.replace("BypassFrontEnd = <int> 1", "BypassFrontEnd = <int> 0"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--keep", help="copy the run's log here")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "game")
        fresh_world(args.game, folder)
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        env = dict(os.environ)
        for name in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "DISPLAY"):
            env.pop(name, None)
        env.update({"QUARNEL_WINDOW": "headless", "QUARNEL_RENDERER": "headless", "QUARNEL_AUDIO": "headless",
                    "QUARNEL_TRACE": "1", "QUARNEL_DIGEST_PERIOD": "10", "QUARNEL_LOCK_DIR": folder,
                    "XDG_RUNTIME_DIR": runtime, "SDL_AUDIODRIVER": "dummy", "ASAN_OPTIONS": "detect_leaks=0"})
        log = os.path.join(folder, "quarnel.log")
        process = subprocess.Popen([os.path.abspath(args.program)], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        text = b""
        try:
            deadline = time.monotonic() + TIMEOUT
            while time.monotonic() < deadline and process.poll() is None:
                text = read(log)
                loading = text.find(LOADING)
                if loading >= 0 and text.find(TITLE, loading) >= 0:
                    break
                time.sleep(0.5)
        finally:
            program_stop.stop(process, 30)
            stderr = process.stderr.read().decode(errors="replace")
            text = read(log)
            if args.keep:
                shutil.copy(log, args.keep)
        title = text.find(TITLE)
        if title < 0:
            fail("the title never showed\n" + stderr[-2000:])
        loading = text.find(LOADING, title)
        if loading < 0:
            fail("the title, left alone, did not start the rolling demo's mission")
        back = text.find(TITLE, loading)
        if back < 0:
            fail("the rolling demo did not come back to the title\n" + stderr[-2000:])
        level = text[loading:back]
        steps = [int(m.group(2)) for m in DIGEST.finditer(level)]
        if not steps:
            fail("the rolling demo's level logged no world digest")
        if not FIRST_SHOTS <= steps[-1] <= DEMO_STEPS + 2:
            fail("the level ended at step %d, not between the demo's first shots (%d) and its end (%d)"
                 % (steps[-1], FIRST_SHOTS, DEMO_STEPS))
        poses = {m.groups() for m in POSE.finditer(level)}
        if len(poses) < 2:
            fail("the demo's machine did not move")
        print("rolling_demo_check: title, rolling demo of %d steps, title again" % steps[-1])
        return 0


if __name__ == "__main__":
    sys.exit(main())
