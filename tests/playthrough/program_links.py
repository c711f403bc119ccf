#!/usr/bin/env python3
"""Programs the OpenGL renderer links in the middle of play. The program replays the sample
level's demo on the EGL renderer, on an X server of its own, twice in one fresh copy of the
whole game folder, each run stopped after PASSES passes of the level (--passes; --first-only
runs the first start alone). The trace (QUARNEL_TRACE=1) has a line for
each pass and for each program linked at a draw; a link after the first pass line happened
in play.

    program_links.py --program build/test/quarnel --game build/test
    program_links.py --program build/release/quarnel --game build/release --passes 300 --first-only

- First start (no program kept, an empty driver cache): the level's load draws off screen
  what play draws (the whole landscape, every object as if in view, every precached effect's
  particles, every object once more in the hit flash, the lens flare, the HUD), so it links
  their programs before play: play links none (FIRST_START_PLAY_LINKS).
- Later start (the programs the first one kept): no link at a draw at all, during the load
  or in play: every program comes from the kept file.

Exit 0 on success, 1 on a fault (said on stderr), 77 when Xvfb or xdotool cannot start.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import xvfb  # noqa: E402  the X server of a run's own
import program_stop  # noqa: E402  SIGTERM, then a kill when it hangs
import gamefolder  # noqa: E402  the fresh copy of the whole game folder

# Past the HUD's appearance (about 50 passes in); the demo's third burst of fire, whose hits
# flash what they strike, comes about 254 passes in (--passes 300 reaches it: minutes more on
# the software rasteriser, for the optimised program).
PASSES = 90
FIRST_START_PLAY_LINKS = 0
PASS = "trace: pass "
LINKED = "trace: GL program linked at a draw"


def links(folder):
    """(links before the first pass, links after it, passes) from the run's log."""
    try:
        with open(os.path.join(folder, "quarnel.log"), "rb") as f:
            lines = f.read().decode("latin-1").splitlines()
    except OSError:
        return 0, 0, 0
    before = after = passes = 0
    for line in lines:
        if line.startswith(PASS):
            passes += 1
        elif line.startswith(LINKED):
            if passes:
                after += 1
            else:
                before += 1
    return before, after, passes


def one_run(program, folder, display, passes=PASSES):
    log = os.path.join(folder, "quarnel.log")
    if os.path.exists(log):
        os.remove(log)
    env = dict(os.environ)
    for name in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    env.update({"DISPLAY": display, "QUARNEL_WINDOW": "sdl", "QUARNEL_RENDERER": "egl", "QUARNEL_TRACE": "1",
                "QUARNEL_LOCK_DIR": folder, "XDG_RUNTIME_DIR": os.path.join(folder, "runtime"),
                "SDL_AUDIODRIVER": "dummy", "QUARNEL_AUDIO": "headless",
                "MESA_SHADER_CACHE_DIR": os.path.join(folder, "mesa-cache")})
    with open(os.path.join(folder, "out.txt"), "w") as out:
        proc = subprocess.Popen([program], cwd=folder, env=env, stdout=out, stderr=subprocess.STDOUT)
    try:
        deadline = time.time() + 600 * max(1, passes // PASSES)
        while links(folder)[2] < passes:
            if proc.poll() is not None:
                if links(folder)[2] > 0:
                    break  # the demo ended the mission
                sys.exit("program_links: the program ended (code %d) before the level" % proc.returncode)
            if time.time() > deadline:
                sys.exit("program_links: %d passes of the level not reached within 600 s" % passes)
            time.sleep(0.5)
    finally:
        program_stop.stop(proc, 60)
    return links(folder)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True, help="the game folder, copied whole")
    parser.add_argument("--passes", type=int, default=PASSES, help="passes of play watched in each run")
    parser.add_argument("--first-only", action="store_true", help="the first start alone")
    args = parser.parse_args()
    server = xvfb.own_or_skip("program_links")
    folder = tempfile.mkdtemp(prefix="program_links.")
    faults = []
    try:
        gamefolder.copy_game(args.game, folder)
        os.makedirs(os.path.join(folder, "runtime"), mode=0o700)
        # The level's recorded demo plays by itself: no key is needed on the loading screen.
        path = os.path.join(folder, "data", "gamevars.ini")
        with open(path, "rb") as f:
            text = f.read().decode("latin-1")
        with open(path, "wb") as f:
            f.write((text.rstrip("\r\n") + "\n\n[Demo]\nplayDemo = <int> 1\nrecordDemo = <int> 0\n").encode("latin-1"))
        program = os.path.abspath(args.program)

        before, after, passes = one_run(program, folder, server.display, args.passes)
        print("first start: %d programs linked while loading, %d in %d passes of play" % (before, after, passes))
        if before == 0:
            faults.append("the first start's load linked no program: nothing was drawn off screen")
        if after > FIRST_START_PLAY_LINKS:
            faults.append("the first start linked %d programs in play (at most %d): the load drew less than play"
                          % (after, FIRST_START_PLAY_LINKS))
        if not os.path.exists(os.path.join(folder, "quarnel-programs.gl")):
            faults.append("the first start kept no program file")

        if args.first_only:
            return finish(faults)
        before, after, passes = one_run(program, folder, server.display, args.passes)
        print("later start: %d programs linked while loading, %d in %d passes of play" % (before, after, passes))
        if before or after:
            faults.append("the later start linked %d programs at draws (%d in play): the kept ones should serve"
                          % (before + after, after))
    finally:
        server.stop()
        shutil.rmtree(folder, ignore_errors=True)
    return finish(faults)


def finish(faults):
    for fault in faults:
        print("program_links: " + fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
