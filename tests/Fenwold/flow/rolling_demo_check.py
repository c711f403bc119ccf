#!/usr/bin/env python3
"""The title's rolling demo in the real program replays the recording as it was made.

Two runs side by side, each headless in a fresh copy of the game folder, the world digest
logged at every step (QUARNEL_DIGEST_PERIOD 1):
  - the title: the front end on (BypassFrontEnd 0) and nothing pressed. Past the disclaimer
    and the movies the title shows; left alone there, it starts the rolling demo: the first
    mission's loading screen, then the level playing the sample demo
    (data\\sampleworld\\vale\\demo000_HI.dmo, 300 steps) until the demo ends, which brings
    the title back;
  - the same demo replayed with `playDemo 1` and the front end bypassed, at another screen
    size (1024 x 768).
The rolling demo's digest of every step must be the replay's, up to the demo's end; and its
machine must have walked, turned, jumped and fired as the recording does (the trace).

    rolling_demo_check.py --program build/test/quarnel --game build/test [--keep DIR]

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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import gamefolder  # noqa: E402  the fresh copy of the whole game folder
import program_stop  # noqa: E402  SIGTERM, then a kill when it hangs

TITLE = b"DE5frontend.fe GameStart"
LOADING = b"loading_frontend\\frontend01.fe"
MISSION_WON = b"trace: mission won"
DIGEST = re.compile(rb"world digest ([0-9a-f]{16}) at step (\d+)")
POSE = re.compile(rb"trace: machine at (-?\d+) (-?\d+) (-?\d+) heading (-?[\d.]+)")
JUMP = b"trace: state jump"
SHOT = b"trace: weapon firePrimary"
DEMO_STEPS = 300
# What the sample demo does (tools/sampleworld/demo.py): it walks well over this far (the
# length of the traced path), turns right by more than this and back, jumps once and fires
# three bursts.
MIN_WALKED = 200.0
MIN_TURNED = 10.0
MIN_SHOTS = 3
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


def fresh_world(game, folder, replacements):
    gamefolder.copy_game(game, folder)
    gamevars = os.path.join(folder, "data", "gamevars.ini")
    with open(gamevars, encoding="latin-1") as f:
        text = f.read()
    for old, new in replacements:
        if old not in text:
            fail("no %r in the sample world's gamevars.ini" % old)
        text = text.replace(old, new)
    with open(gamevars, "w", encoding="latin-1") as f:
        f.write(text)


def run(program, work, name, replacements, extra, done):
    """The program in a fresh world until done(log) or the time runs out; its log and stderr."""
    folder = os.path.join(work, name)
    fresh_world(program[1], folder, replacements)
    if extra:
        with open(os.path.join(folder, "data", "gamevars.ini"), "a", encoding="latin-1") as f:
            f.write(extra)
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ)
    for variable in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "DISPLAY"):
        env.pop(variable, None)
    env.update({"QUARNEL_WINDOW": "headless", "QUARNEL_RENDERER": "headless", "QUARNEL_AUDIO": "headless",
                "QUARNEL_TRACE": "1", "QUARNEL_DIGEST_PERIOD": "1", "QUARNEL_LOCK_DIR": folder,
                "XDG_RUNTIME_DIR": runtime, "SDL_AUDIODRIVER": "dummy", "ASAN_OPTIONS": "detect_leaks=0"})
    log = os.path.join(folder, "quarnel.log")
    process = subprocess.Popen([os.path.abspath(program[0])], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline and process.poll() is None and not done(read(log)):
            time.sleep(0.5)
    finally:
        program_stop.stop(process, 30)
        stderr = process.stderr.read().decode(errors="replace")
    return read(log), stderr


def rolling_done(text):
    loading = text.find(LOADING, max(text.find(TITLE), 0))
    return loading >= 0 and text.find(TITLE, loading) >= 0


def digests(text):
    seen = {}
    for digest, step in DIGEST.findall(text):
        seen.setdefault(int(step), digest)
    return seen


def heading_change(a, b):
    return abs((b - a + 180.0) % 360.0 - 180.0)


def check_play(level):
    """The machine of the demo walked, turned, jumped and fired."""
    poses = [tuple(float(v) for v in m.groups()) for m in POSE.finditer(level)]
    if len(poses) < 2:
        fail("the rolling demo traced no machine pose")
    start = poses[0]
    walked = sum(((b[0] - a[0]) ** 2 + (b[1] - a[1]) ** 2) ** 0.5 for a, b in zip(poses, poses[1:]))
    turned = max(heading_change(start[3], p[3]) for p in poses)
    shots = level.count(SHOT)
    if walked < MIN_WALKED:
        fail("the rolling demo's machine walked %.0f units only, not the recording's walk" % walked)
    if turned < MIN_TURNED:
        fail("the rolling demo's machine turned %.1f degrees only" % turned)
    if JUMP not in level:
        fail("the rolling demo's machine did not jump")
    if shots < MIN_SHOTS:
        fail("the rolling demo's machine fired %d shots, fewer than the recording's %d" % (shots, MIN_SHOTS))
    return walked, turned, shots


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--keep", help="a folder for the runs' logs, kept afterwards")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="quarnel-rolling-")
    try:
        program = (args.program, args.game)
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            rolling = pool.submit(run, program, work, "title",
                                  [("BypassFrontEnd = <int> 1", "BypassFrontEnd = <int> 0")], "", rolling_done)
            replay = pool.submit(run, program, work, "replay",
                                 [("ScreenX = <int> 640", "ScreenX = <int> 1024"),
                                  ("ScreenY = <int> 480", "ScreenY = <int> 768")],
                                 "\n[Demo]\nplayDemo = <int> 1\n", lambda t: MISSION_WON in t)
            (text, stderr), (replayed, replay_stderr) = rolling.result(), replay.result()
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            for name in ("title", "replay"):
                shutil.copy(os.path.join(work, name, "quarnel.log"), os.path.join(args.keep, name + ".log"))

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
        found = digests(level)
        if not found or max(found) < DEMO_STEPS:
            fail("the rolling demo ended at step %d, before the demo's end (%d)" % (max(found or [0]), DEMO_STEPS))
        expected = digests(replayed)
        if MISSION_WON not in replayed or not expected or max(expected) < DEMO_STEPS:
            fail("the playDemo replay did not play the demo to its end\n" + replay_stderr[-2000:])
        for step in range(1, DEMO_STEPS + 1):
            if found.get(step) != expected.get(step):
                fail("the rolling demo differs from `playDemo 1` of the same demo from step %d (%s against %s)"
                     % (step, found.get(step), expected.get(step)))
        walked, turned, shots = check_play(level)
        print("rolling_demo_check: title, rolling demo equal to `playDemo 1` at each of its %d steps (walked %.0f, "
              "turned %.0f degrees, jumped, %d shots), title again" % (DEMO_STEPS, walked, turned, shots))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
