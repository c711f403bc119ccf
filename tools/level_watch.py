#!/usr/bin/env python3
"""Pictures of the sample level as it plays, from the real program: a player's look at the
valley over minutes rather than one moment.

Starts the program on an X server of its own in a fresh copy of its game folder, straight
into the level (as tools/screenshot.py does), and saves a picture of its window every few
seconds. With --god the debug keys switch to the god camera first ('+' turns the debug keys
on, '8' the god camera, where the game camera stands).

    tools/level_watch.py build/release/quarnel OUT_DIR [--minutes 3] [--every 10] [--god]
        [--spawn N] [--busy K] [--drive] [--shared-rounds]

With --drive the machine walks forward all the while (W held), turning left for a second
(A) at every picture, so that it comes near units and leaves them. With --fire the primary
trigger (the left mouse button) is held all the while with the cursor in the window's middle,
and the run fails when the mission is won (a player who fires from where he stands does not
win). With --spawn N every spawn point of the copied level script is the level's N-th (0 to 3), so
that the machine starts there; with --busy K, K busy loops run beside the program. With
--shared-rounds the computer's walker comes out inside the enemy land vehicle's rounds and goes
them with it (its spawner moved and sent onto them in the copied level script), and the run
ends by saying how high the walker stood above the ground on them, from its trace. The log
(with its trace) is kept as OUT_DIR/quarnel.log; tools/valley_trace.py and tools/knockback_trace.py
read it.

Exit 0 when the level ran to the end with every picture taken, 1 on a fault said on stderr,
77 when Xvfb cannot start."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screenshot  # noqa: E402  the game folder, the X server and the wait for the level


def key(xenv, name):
    subprocess.run(["xdotool", "keydown", name, "sleep", "0.1", "keyup", name], env=xenv, check=False)


INSTANCE_SCRIPT = os.path.join("data", "sampleworld", "vale", "instancescript1.txt")


def one_spawn_point(folder, n):
    """Every spawn point of the copied level script made the n-th: the machine starts there
    whichever point the level draws."""
    path = os.path.join(folder, INSTANCE_SCRIPT)
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    head, sep, rest = text.partition("class_player_spawn_point")
    if not sep:
        screenshot.fail("no spawn points in " + path)
    block_end = rest.index("\nclass_", 1) if "\nclass_" in rest[1:] else len(rest)
    block = rest[:block_end]
    points = re.findall(r"(Position\s+[^\r\n]+)\s+(Orientation\s+[^\r\n]+)", block)
    if not 0 <= n < len(points):
        screenshot.fail("no spawn point %d (the level has %d)" % (n, len(points)))
    chosen = points[n]
    block = re.sub(r"Position\s+[^\r\n]+(\s+)Orientation\s+[^\r\n]+",
                   lambda m: chosen[0] + m.group(1) + chosen[1], block)
    with open(path, "wb") as f:
        f.write((head + sep + block + rest[block_end:]).encode("latin-1"))


WALKER_SPAWNER = "instancename\tvale walker spawner"
WALKER_RELEASED = re.compile(r"trace: spawner vale walker spawner released .* ([0-9a-f]{8}) at ")
ON_ROUTE = re.compile(r"trace: unit ([0-9a-f]{8}) .* at \S+ \S+ \S+ route \S+ target \S+ above (\S+)")


def walker_on_the_rounds(folder):
    """The copied level's walker spawner moved inside the rounds and sending its machine onto
    them, where the land vehicle presses it."""
    path = os.path.join(folder, INSTANCE_SCRIPT)
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    block = text.find(WALKER_SPAWNER)
    if block < 0:
        screenshot.fail("no walker spawner in " + path)
    for key, value in (("Position", "3100, 1400, 0"), ("Route0", "vale_rounds")):
        at = text.find("\t%s\t" % key, block)
        start = at + len(key) + 2
        text = text[:start] + value + text[text.index("\n", start):]
    with open(path, "wb") as f:
        f.write(text.encode("latin-1"))


def say_walker_heights(log):
    walkers = set(WALKER_RELEASED.findall(log))
    heights = sorted(float(h) for unit, h in ON_ROUTE.findall(log) if unit in walkers)
    if not heights:
        screenshot.fail("the walker's trace gave no place on its route")
    print("level_watch: the walker stood %.0f to %.0f above the ground (median %.0f) in %d samples"
          % (heights[0], heights[-1], heights[len(heights) // 2], len(heights)))


def window_of(xenv):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], env=xenv,
                           capture_output=True, text=True)
    if not found.stdout.split():
        screenshot.fail("the program's window is not on the screen")
    return found.stdout.split()[0]


def hold_fire(xenv):
    """The cursor to the middle of the program's window, then the left button held down."""
    window = window_of(xenv)
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=xenv, capture_output=True,
                              text=True).stdout
    size = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
    subprocess.run(["xdotool", "mousemove", "--window", window, str(int(size.get("WIDTH", 640)) // 2),
                    str(int(size.get("HEIGHT", 480)) // 2)], env=xenv, check=False)
    subprocess.run(["xdotool", "mousedown", "1"], env=xenv, check=False)


def watch(program, out, minutes, every, god, spawn=None, busy=0, drive=False, fire=False, shared_rounds=False):
    server, display = screenshot.start_xvfb()
    scratch = tempfile.mkdtemp(prefix="quarnel-watch-")
    game = None
    loops = []
    try:
        folder = screenshot.game_folder(program, scratch)
        if spawn is not None:
            one_spawn_point(folder, spawn)
        if shared_rounds:
            walker_on_the_rounds(folder)
        for _ in range(busy):
            loops.append(subprocess.Popen([sys.executable, "-c", "while True: pass"]))
        env = dict(os.environ)
        for name in ("SDL_VIDEODRIVER", "QUARNEL_RENDERER", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        env.update({"DISPLAY": display, "QUARNEL_WINDOW": "sdl", "QUARNEL_AUDIO": "headless", "QUARNEL_TRACE": "1",
                    "QUARNEL_LOCK_DIR": folder, "XDG_RUNTIME_DIR": folder})
        with open(os.path.join(folder, "out.txt"), "w") as output:
            game = subprocess.Popen([os.path.abspath(program)], cwd=folder, env=env, stdout=output,
                                    stderr=subprocess.STDOUT)
        xenv = dict(os.environ, DISPLAY=display)
        deadline = time.time() + 240
        pressed = time.time()
        while "trace: machine at" not in screenshot.log_of(folder):
            if game.poll() is not None:
                screenshot.fail("the program ended (code %d) before the level ran" % game.returncode)
            if time.time() > deadline:
                screenshot.fail("the level did not start within 240 s")
            if time.time() - pressed >= (1.0 if screenshot.LOADED in screenshot.log_of(folder) else 3.0):
                key(xenv, "Return")
                pressed = time.time()
            time.sleep(0.1)
        if god:
            key(xenv, "plus")
            key(xenv, "8")
        os.makedirs(out, exist_ok=True)
        if drive:
            subprocess.run(["xdotool", "keydown", "w"], env=xenv, check=False)
        if fire:
            hold_fire(xenv)
        start = time.time()
        shot = 0
        while time.time() - start < minutes * 60:
            time.sleep(max(0.0, start + shot * every - time.time()))
            if game.poll() is not None:
                screenshot.fail("the program ended (code %d) after %.0f s" % (game.returncode, time.time() - start))
            name = os.path.join(out, "watch_%03d.png" % int(time.time() - start))
            subprocess.run(["import", "-window", window_of(xenv), name], env=xenv, check=True)
            shot += 1
            if drive:
                subprocess.run(["xdotool", "keydown", "a", "sleep", "1", "keyup", "a"], env=xenv, check=False)
        shutil.copy(os.path.join(folder, "quarnel.log"), os.path.join(out, "quarnel.log"))
        print("level_watch: %d pictures in %s" % (shot, out))
        if shared_rounds:
            say_walker_heights(screenshot.log_of(folder))
        if fire:
            log = screenshot.log_of(folder)
            times = re.findall(r"trace: machine at \S+ \S+ \S+ heading \S+ time (\d+)", log)
            print("level_watch: fire held to %.1f s of game time; %d primary trigger lines in the trace"
                  % (int(times[-1]) / 1000.0 if times else 0.0, log.count("trace: weapon firePrimary")))
            if "trace: mission won" in log:
                screenshot.fail("the mission was won by fire held where the machine started")
    finally:
        for loop in loops:
            loop.kill()
            loop.wait()
        if game and game.poll() is None:
            game.terminate()
            try:
                game.wait(30)
            except subprocess.TimeoutExpired:
                game.kill()
        server.stop()
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("out")
    parser.add_argument("--minutes", type=float, default=3.0)
    parser.add_argument("--every", type=float, default=10.0)
    parser.add_argument("--god", action="store_true")
    parser.add_argument("--spawn", type=int, default=None)
    parser.add_argument("--busy", type=int, default=0)
    parser.add_argument("--drive", action="store_true")
    parser.add_argument("--fire", action="store_true")
    parser.add_argument("--shared-rounds", action="store_true")
    args = parser.parse_args()
    watch(args.program, args.out, args.minutes, args.every, args.god, args.spawn, args.busy, args.drive, args.fire,
          args.shared_rounds)


if __name__ == "__main__":
    main()
