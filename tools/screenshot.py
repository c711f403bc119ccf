#!/usr/bin/env python3
"""A picture of the sample level from the real program, for the README.

Runs the program on an X server of its own (Xvfb) in a fresh
copy of its game folder, set to go straight into the level, presses Return until the level
runs (the loading screen waits for it), lets it play a few seconds of game time and saves the
screen.

    tools/screenshot.py build/release/quarnel docs/images/level.png [--seconds 4]
    tools/screenshot.py PROGRAM OUT.png --compare docs/images/level.png
    tools/screenshot.py PROGRAM OUT.png --log OUT.log

With --log the program's log of the run is kept there.

With --compare the new picture is also held against a committed one: same size, and close
on average over a coarse grid (the units move, so pixels alone may differ). Exit 0 when the
picture was made (and matched), 1 on a fault said on stderr, 77 when Xvfb cannot start."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xvfb  # noqa: E402  the X server of a run's own
import gamefolder  # noqa: E402  the fresh copy of the game folder

SKIP = 77
WIDTH, HEIGHT = 1024, 768  # the screen; the game's window is 640 x 480 somewhere on it
LOADED = "ig_frontend.fe MainMenu"  # the in-game script is read once the level is in


def fail(message):
    sys.stderr.write("screenshot: " + message + "\n")
    sys.exit(1)


def start_xvfb():
    if not shutil.which("Xvfb") or not shutil.which("xdotool") or not shutil.which("import"):
        print("screenshot: skipped: Xvfb, xdotool or ImageMagick's import is missing")
        sys.exit(SKIP)
    server = xvfb.Xvfb(WIDTH, HEIGHT)
    if server.display is None:
        print("screenshot: skipped: Xvfb did not start")
        sys.exit(SKIP)
    return server, server.display


def game_folder(program, scratch):
    """A copy of the program's whole game folder, set to bypass the front end."""
    try:
        return gamefolder.copy_game(program, scratch, bypass=True)
    except gamefolder.GameFolderError as e:
        fail(str(e))


def log_of(folder):
    try:
        with open(os.path.join(folder, "quarnel.log"), "rb") as f:
            return f.read().decode("latin-1")
    except OSError:
        return ""


def game_time(folder):
    """The game's time in seconds at its last pose line ("trace: machine at X Y Z heading H
    time MS"), 0 before the first."""
    for line in reversed(log_of(folder).splitlines()):
        if line.startswith("trace: machine at "):
            words = line.split()
            try:
                return float(words[words.index("time") + 1]) / 1000.0
            except (ValueError, IndexError):
                return 0.0
    return 0.0


def shoot(program, out, seconds, log=None):
    server, display = start_xvfb()
    scratch = tempfile.mkdtemp(prefix="quarnel-shot-")
    game = None
    try:
        folder = game_folder(program, scratch)
        env = dict(os.environ)
        for name in ("SDL_VIDEODRIVER", "QUARNEL_RENDERER", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        env.update({"DISPLAY": display, "QUARNEL_WINDOW": "sdl", "QUARNEL_AUDIO": "headless", "QUARNEL_TRACE": "1",
                    "QUARNEL_LOCK_DIR": folder, "XDG_RUNTIME_DIR": folder, "ASAN_OPTIONS": "detect_leaks=0"})
        with open(os.path.join(folder, "out.txt"), "w") as output:
            game = subprocess.Popen([os.path.abspath(program)], cwd=folder, env=env, stdout=output,
                                    stderr=subprocess.STDOUT)
        xenv = dict(os.environ, DISPLAY=display)
        deadline = time.time() + 240
        pressed = time.time()
        while "trace: machine at" not in log_of(folder):
            if game.poll() is not None:
                fail("the program ended (code %d) before the level ran" % game.returncode)
            if time.time() > deadline:
                fail("the level did not start within 240 s")
            # Return goes on from the loading screen once the level behind it is in (a press
            # while it loads goes unseen), then again every second until play shows; every few
            # seconds before that, should the trace line not come. Held long enough for a slow
            # frame to see it; one xdotool for both events (each costs about 0.15 s).
            if time.time() - pressed >= (1.0 if LOADED in log_of(folder) else 3.0):
                subprocess.run(["xdotool", "keydown", "Return", "sleep", "0.1", "keyup", "Return"], env=xenv,
                               check=False)
                pressed = time.time()
            time.sleep(0.1)
        # The seconds are the game's (its pose lines' time): on a loaded machine the game runs
        # slower than the wall clock, and after as many wall seconds the start camera still
        # flew, the HUD not yet shown. A few minutes at most, should the clock stand still.
        start, waited = game_time(folder), time.time()
        while game_time(folder) - start < seconds and time.time() - waited < 180:
            if game.poll() is not None:
                fail("the program ended (code %d) in the level" % game.returncode)
            time.sleep(0.1)
        if game.poll() is not None:
            fail("the program ended (code %d) in the level" % game.returncode)
        os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], env=xenv,
                               capture_output=True, text=True)
        if not found.stdout.split():
            fail("the program's window is not on the screen")
        subprocess.run(["import", "-window", found.stdout.split()[0], out], env=xenv, check=True)
        if log:
            with open(log, "w", encoding="latin-1") as f:
                f.write(log_of(folder))
    finally:
        if game and game.poll() is None:
            game.terminate()
            try:
                game.wait(30)
            except subprocess.TimeoutExpired:
                game.kill()
        server.stop()
        shutil.rmtree(scratch, ignore_errors=True)


def compare(made, reference):
    from PIL import Image
    a, b = Image.open(made).convert("RGB"), Image.open(reference).convert("RGB")
    if a.size != b.size:
        fail("%s is %dx%d, %s is %dx%d" % (made, a.size[0], a.size[1], reference, b.size[0], b.size[1]))
    # Averages over 16 x 12 cells: the sky, the ground and the HUD keep their places and
    # colours; the machine's pose and a unit or a shot change a few cells, so only a picture
    # whose cells differ in more than a fifth is another one (a white sky alone is a third).
    grid = (16, 12)
    a, b = a.resize(grid, Image.BOX), b.resize(grid, Image.BOX)
    differ = sum(1 for p, q in zip(a.getdata(), b.getdata()) if max(abs(x - y) for x, y in zip(p, q)) > 40)
    if differ > grid[0] * grid[1] // 5:
        fail("%s differs from %s in %d of %d cells: remake the picture with tools/screenshot.py if the "
             "change is meant" % (made, reference, differ, grid[0] * grid[1]))
    print("screenshot: %s matches %s (%d of %d cells differ)" % (made, reference, differ, grid[0] * grid[1]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("out")
    parser.add_argument("--seconds", type=float, default=4.0)
    parser.add_argument("--compare")
    parser.add_argument("--log")
    args = parser.parse_args()
    shoot(args.program, args.out, args.seconds, args.log)
    print("screenshot: " + args.out)
    if args.compare:
        compare(args.out, args.compare)


if __name__ == "__main__":
    main()
