#!/usr/bin/env python3
"""A demo replays the same mission on the real program, whatever draws it and however busy
the machine is. Each run is the release program in a fresh copy of the sample world, with
`playDemo 1`, the level's own demo (data\\sampleworld\\vale\\demo000_HI.dmo, made for the
world's keyboard-and-mouse style) and the world digest logged every 10 steps
(QUARNEL_DIGEST_PERIOD) and at the level's end:

  - two runs on the headless renderer, one drawn offscreen through EGL, one sharing a single
    core with two busy processes (started and ended here), and one started from another
    working folder (the program copied into the game folder, which it finds beside itself):
    every digest line of every run must be the same;
  - the replayed player's machine must have walked, turned, jumped and fired (its trace).

With Xvfb and xdotool (skipped without them): a new demo recorded by driving the program
in a 640 x 480 window with the keyboard-and-mouse style's keys and mouse (W walks, the mouse
turns, its left button fires, space jumps; Alt+F4 ends the run), then replayed headless, on
EGL at 1024 x 768 and headless at 1920 x 1080: the replays' digests equal the recording's, and
the recorded machine moved.

The kill test (on X servers of its own, where Return starts each recording's level): recording
with `flushDemoFileAfterFrame 1`, the program is killed (SIGKILL) at random moments, in the
load or at a random step; each time the demo under its own name must read back (by the
independent reader tests/Fenwold/flow/demo_file.py) with every step the recorder's log had
finished, and be that recording (the shipped demo under the same name must have been
replaced).

A demo that cannot be played (missing, not a demo, a folder in its place) asked for at start-up
(`playDemo 1`, the front end bypassed) stops the program: code 1, and one line on stderr, also
in the log, naming the file and what is wrong with it.

The three parts, and the runs within each, share nothing but the program and the sample world
(each run has a game folder of its own), so they run side by side; only the replays of the
hand-recorded demo wait for its recording.

    replay_check.py --program build/test-release/quarnel --game build/test-release [--keep DIR]
                    [--kills N]

Exit 0 on success, 1 on a fault (said on stderr).
"""
import argparse
import concurrent.futures
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import gamefolder  # noqa: E402  the fresh copy of the whole game folder
import xvfb  # noqa: E402  the X server of a run's own
from game_log import read_log  # noqa: E402  the program's log in its folder

HERE = os.path.dirname(os.path.abspath(__file__))
DEMO_READER = os.path.join(HERE, "..", "Fenwold", "flow", "demo_file.py")
DEMO = os.path.join("data", "sampleworld", "vale", "demo000_HI.dmo")
DIGEST = re.compile(r"world digest ([0-9a-f]{16}) at step (\d+)")
POSE = re.compile(r"trace: machine at (-?\d+) (-?\d+) (-?\d+) heading (-?[\d.]+)")
MISSION_END = "trace: mission won"
LOADED = "ig_frontend.fe MainMenu"  # the in-game script is read once the level is in
DIGEST_PERIOD = 10
RUN_SECONDS = 120


def fail(message):
    sys.stderr.write("replay_check: " + message + "\n")
    sys.exit(1)


def fresh_world(game_folder, folder, settings, screen=None):
    """A copy of the game folder with extra settings appended to data/gamevars.ini; with
    screen, (width, height) in place of the sample world's screen size."""
    gamefolder.copy_game(game_folder, folder)
    gamevars = os.path.join(folder, "data", "gamevars.ini")
    if screen:
        with open(gamevars, encoding="latin-1") as f:
            text = f.read()
        for key, value in zip(("ScreenX", "ScreenY"), screen):
            text, found = re.subn(r"^%s = <int> \d+$" % key, "%s = <int> %d" % (key, value), text, flags=re.M)
            if found != 1:
                fail("no %s in the sample world's gamevars.ini" % key)
        with open(gamevars, "w", encoding="latin-1") as f:
            f.write(text)
    with open(gamevars, "a", encoding="latin-1") as f:
        for section, entries in settings.items():
            f.write("\n[%s]\n" % section)
            for key, value in entries:
                f.write("%s = <int> %d\n" % (key, value))


def environment(folder, window="headless", renderer="headless", display=None):
    env = dict(os.environ)
    for name in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "DISPLAY"):
        env.pop(name, None)
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env.update({"QUARNEL_WINDOW": window, "QUARNEL_RENDERER": renderer, "QUARNEL_AUDIO": "headless",
                "QUARNEL_TRACE": "1", "QUARNEL_DIGEST_PERIOD": str(DIGEST_PERIOD), "QUARNEL_LOCK_DIR": folder,
                "XDG_RUNTIME_DIR": runtime, "SDL_AUDIODRIVER": "dummy", "ASAN_OPTIONS": "detect_leaks=0"})
    if display:
        env["DISPLAY"] = display
    return env


def digests_of_text(text):
    return [(int(step), digest) for digest, step in DIGEST.findall(text)]


def digests(folder):
    return digests_of_text(read_log(folder))


def poses(folder):
    return [(float(x), float(y), float(z), float(h)) for x, y, z, h in POSE.findall(read_log(folder))]


def run(program, folder, env, cwd=None, seconds=RUN_SECONDS, core=None):
    """The program until its demo has ended the mission (the GameOver screen then waits for a
    player), then asked to close (SIGTERM: the level unloads and logs its last digest); its
    exit code. With core, the program runs on that processor only."""
    with open(os.path.join(folder, "out.txt"), "w") as out:
        proc = subprocess.Popen([program], cwd=cwd or folder, env=env, stdout=out, stderr=subprocess.STDOUT)
        if core is not None:
            os.sched_setaffinity(proc.pid, {core})
        deadline = time.time() + seconds
        try:
            while proc.poll() is None and time.time() < deadline and MISSION_END not in read_log(folder):
                time.sleep(0.2)
            if proc.poll() is None and MISSION_END not in read_log(folder):
                fail("the run in %s did not end its mission within %d s" % (folder, seconds))
            if proc.poll() is None:
                proc.terminate()
            return proc.wait(30)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


def run_until_step(program, folder, env, last_step, seconds=RUN_SECONDS):
    """The program until it ends by itself or has logged the digest of last_step (then it is
    stopped: a demo without its end record leaves the mission to the live controls)."""
    with open(os.path.join(folder, "out.txt"), "w") as out:
        proc = subprocess.Popen([program], cwd=folder, env=env, stdout=out, stderr=subprocess.STDOUT)
        deadline = time.time() + seconds
        try:
            while proc.poll() is None and time.time() < deadline:
                found = digests(folder)
                if (found and found[-1][0] >= last_step) or MISSION_END in read_log(folder):
                    break
                time.sleep(0.2)
        finally:
            if proc.poll() is None:
                proc.kill()
            proc.wait()
    if not digests(folder) or digests(folder)[-1][0] < last_step:
        fail("the run in %s did not reach step %d within %d s" % (folder, last_step, seconds))


def busy_processes(count, core):
    """Processes that keep the core busy until killed."""
    helpers = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(count)]
    for helper in helpers:
        os.sched_setaffinity(helper.pid, {core})
    return helpers


def side_by_side(work, items):
    """work(item) for every item at once, each in a thread of its own; the results in order.
    A fault in one (fail() raises SystemExit) is raised here once all have ended."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, len(items))) as pool:
        futures = [pool.submit(work, item) for item in items]
        concurrent.futures.wait(futures)
    return [future.result() for future in futures]


def replay_runs(program, game, work):
    """The level's demo replayed five ways, side by side; every run's digest lines, by name."""
    settings = {"Demo": [("playDemo", 1)]}
    kinds = [("headless-1", "headless"), ("headless-2", "headless"), ("egl", "egl"), ("busy", "headless"),
             ("elsewhere", "headless")]

    def one(kind):
        name, renderer = kind
        folder = os.path.join(work, name)
        fresh_world(game, folder, settings)
        env = environment(folder, renderer=renderer)
        started = time.time()
        if name == "elsewhere":
            # The program beside its data (copied there before any thread started programs: a
            # program started meanwhile would inherit the copy's open file, and the copy could
            # not be started while that lasts), started from a folder that has none.
            copy = os.path.join(folder, "quarnel")
            outside = os.path.join(work, "outside")
            os.makedirs(outside, exist_ok=True)
            code = run(copy, folder, env, cwd=outside)
        elif name == "busy":
            # Two busy processes on the program's one core leave it a third of that core
            # whatever the machine's size (on a free core beside it they would take nothing
            # from it), at the cost of one core's time rather than two.
            core = max(os.sched_getaffinity(0))
            helpers = busy_processes(2, core)
            try:
                code = run(program, folder, env, core=core)
            finally:
                for h in helpers:
                    h.kill()
                    h.wait()
        else:
            code = run(program, folder, env)
        if code != 0:
            fail("the %s replay ended with code %d; its log ends: %s" % (name, code, read_log(folder)[-2000:]))
        found = digests(folder)
        if not found:
            fail("the %s replay logged no world digest" % name)
        return name, (found, poses(folder), read_log(folder), time.time() - started)

    return dict(side_by_side(one, kinds))


def compare_digests(results, reference_name):
    reference = results[reference_name][0]
    for name, result in results.items():
        found = result[0]
        if found == reference:
            continue
        for (step_a, a), (step_b, b) in zip(reference, found):
            if (step_a, a) != (step_b, b):
                fail("the %s run differs from the %s run at step %d (%s against %s)" % (name, reference_name,
                                                                                     step_b, b, a))
        fail("the %s run logged %d digest lines, the %s run %d" % (name, len(found), reference_name, len(reference)))


def heading_change(a, b):
    return abs((b - a + 180.0) % 360.0 - 180.0)


def check_sample_demo_play(poses_found, log):
    """The sample demo walks, turns, jumps and fires the player's machine."""
    if len(poses_found) < 2:
        fail("the replay traced no machine pose")
    start, end = poses_found[0], poses_found[-1]
    walked = ((end[0] - start[0]) ** 2 + (end[1] - start[1]) ** 2) ** 0.5
    if walked < 100.0:
        fail("the demo's machine walked %.0f units only (%s to %s)" % (walked, start, end))
    turned = max(heading_change(start[3], p[3]) for p in poses_found)
    # The demo holds the cursor at the screen's edge for 110 steps: a machine that did not
    # take it turns not at all, and how far one that did turns depends on the world's pace.
    if turned < 10.0:
        fail("the demo's machine turned %.1f degrees only" % turned)
    if "trace: state jump" not in log:
        fail("the demo's machine did not jump")
    if "trace: weapon firePrimary" not in log:
        fail("the demo's machine did not fire")
    return walked, turned


class Xserver(xvfb.Xvfb):
    """An X server of its own (Xvfb -displayfd); None when Xvfb cannot start."""


def xdotool(display, *args):
    subprocess.run(["xdotool"] + list(args), env=dict(os.environ, DISPLAY=display), check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def window_of(display, seconds=60):
    """The id of the one visible window on the display, once it shows; None when none does."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                               env=dict(os.environ, DISPLAY=display), capture_output=True, text=True)
        if found.stdout.split():
            return found.stdout.split()[0]
        time.sleep(0.2)
    return None


def program_window(display, folder, seconds=60):
    """window_of for the program run in folder; (None, why) when its window did not show: what
    the program said of its back ends (its out.txt) and the windows the X server holds."""
    started = time.time()
    window = window_of(display, seconds)
    if window:
        return window, ""
    return None, "the window did not appear within %.0f s; %s" % (time.time() - started, windows_said(display, folder))


def windows_said(display, folder):
    try:
        with open(os.path.join(folder, "out.txt"), errors="replace") as f:
            said = " | ".join(line.strip() for line in f if line.startswith("quarnel: "))
    except OSError:
        said = "(no out.txt)"
    found = subprocess.run(["xdotool", "search", "--name", "", "getwindowname", "%@"],
                           env=dict(os.environ, DISPLAY=display), capture_output=True, text=True)
    names = ", ".join(line for line in found.stdout.splitlines() if line) or "none"
    return "the program said: %s; named windows on %s (shown or not): %s; xdotool: %s" % (
        said, display, names, found.stderr.strip()[:200] or "no error")


def press_return(display):
    """Return to the X server's window, focused first: one xdotool for the search, the focus and
    the key (each xdotool costs about 0.15 s of processor time)."""
    xdotool(display, "search", "--onlyvisible", "--name", ".", "windowfocus", "%1", "key", "--window", "%1", "Return")


class ReturnPresser:
    """Presses Return on the loading screen once the level behind it has loaded (the screen
    takes Return from then on; a press while it loads goes unseen), and again every
    AGAIN seconds after the loading screen showed: a press in a busy frame can be lost."""
    AGAIN = 2.0

    def __init__(self, display):
        self.display = display
        self.since = None
        self.loaded_press = False

    def poll(self, log):
        if "MissionScreen" not in log:
            return
        now = time.time()
        if self.since is None:
            self.since = now
        loaded = LOADED in log
        if (loaded and not self.loaded_press) or now - self.since >= self.AGAIN:
            press_return(self.display)
            self.since = now
            self.loaded_press = loaded


def record_by_hand(program, game, work, display):
    """A demo recorded by keys and mouse on the window; the folder it is in."""
    folder = os.path.join(work, "recorded")
    fresh_world(game, folder, {"Demo": [("recordDemo", 1), ("flushDemoFileAfterFrame", 1)]})
    env = environment(folder, window="sdl", renderer="headless", display=display)
    with open(os.path.join(folder, "out.txt"), "w") as out:
        proc = subprocess.Popen([program], cwd=folder, env=env, stdout=out, stderr=subprocess.STDOUT)
        try:
            window, why = program_window(display, folder)
            if not window:
                fail("the recording program: " + why)
            # The loading screen waits for Return; play begins once the level logs its first steps.
            deadline = time.time() + 90
            presser = ReturnPresser(display)
            while time.time() < deadline and not digests(folder):
                presser.poll(read_log(folder))
                time.sleep(0.2)
            if not digests(folder):
                fail("the recording program logged no step")
            xdotool(display, "windowfocus", window)
            xdotool(display, "keydown", "--window", window, "w")
            time.sleep(1.5)
            xdotool(display, "mousemove_relative", "--", "300", "0")  # past the dead zone: turns right
            time.sleep(1.0)
            xdotool(display, "mousemove_relative", "--", "-300", "0")
            xdotool(display, "mousedown", "--window", window, "1")
            time.sleep(0.3)
            xdotool(display, "mouseup", "--window", window, "1")
            xdotool(display, "keydown", "--window", window, "space")
            time.sleep(0.3)
            xdotool(display, "keyup", "--window", window, "space")
            time.sleep(1.0)
            xdotool(display, "keyup", "--window", window, "w")
            time.sleep(0.5)
            for _ in range(3):
                xdotool(display, "key", "--window", window, "alt+F4")
                try:
                    proc.wait(20)
                    break
                except subprocess.TimeoutExpired:
                    pass
        finally:
            if proc.poll() is None:
                proc.kill()
            proc.wait()
    return folder


def hand_recorded_replays(program, game, work, display):
    """Records a demo by hand and replays it headless and on EGL; their digest lines."""
    recorded = record_by_hand(program, game, work, display)
    demo = os.path.join(recorded, DEMO)
    steps = parse_demo(demo)
    if steps is None or steps < 50:
        fail("the hand-recorded demo holds %s steps" % steps)
    # The periodic lines: the recorder's last one is its unload's, which a replay logs only when
    # it is closed (and which repeats the step of the last periodic line when the recording
    # ended on one).
    recording = periodic([d for d in digests(recorded) if d[0] <= steps])
    lines = [line for line in demo_lines(demo) if line.startswith("step ")]
    keyless = [i for i, line in enumerate(lines) if " keys " not in line]
    # Alt+F4 closes the window, and a step that still runs on a busy machine between that and
    # the program's end finds no keyboard to read: only the last step may lack the record.
    if keyless and keyless != [len(lines) - 1]:
        fail("only %d of the hand-recorded demo's %d steps carry the keyboard and mouse" % (
            steps - len(keyless), steps))
    last = recording[-1][0]
    results = {"recording": (recording, poses(recorded))}

    def replay(kind):
        name, renderer, screen = kind
        folder = os.path.join(work, name)
        fresh_world(game, folder, {"Demo": [("playDemo", 1)]}, screen)
        shutil.copy2(demo, os.path.join(folder, DEMO))
        run_until_step(program, folder, environment(folder, renderer=renderer), last)
        return name, (periodic([d for d in digests(folder) if d[0] <= last]), poses(folder))

    # Recorded in a 640 x 480 window; replayed at that size and at two others, where the mouse
    # the recording moved must turn and aim the same.
    results.update(side_by_side(replay, [("hand-headless", "headless", None), ("hand-egl", "egl", (1024, 768)),
                                         ("hand-1920x1080", "headless", (1920, 1080))]))
    moved = results["recording"][1]
    if len(moved) < 2 or abs(moved[-1][0] - moved[0][0]) + abs(moved[-1][1] - moved[0][1]) < 50.0:
        fail("the hand-recorded machine did not move: %s" % (moved[:1] + moved[-1:]))
    return results, steps


def periodic(found):
    """The periodic digest lines: one for each step that is a multiple of the period, the first
    logged for it."""
    seen = set()
    out = []
    for step, digest in found:
        if step % DIGEST_PERIOD == 0 and step not in seen:
            seen.add(step)
            out.append((step, digest))
    return out


def demo_lines(path):
    found = subprocess.run([sys.executable, DEMO_READER, "parse", path, "--open"], capture_output=True, text=True)
    return found.stdout.splitlines() if found.returncode == 0 else None


def parse_demo(path):
    """The steps of a demo read back by the independent reader; None when it cannot read it."""
    lines = demo_lines(path)
    if lines is None:
        return None
    return sum(1 for line in lines if line.startswith("step "))


KILL_WORKERS = 3  # recordings killed side by side, each worker on an X server of its own
# Steps a recording may run between the log line the kill waits for and the kill itself.
KILL_STEPS_AFTER_LOG = 60


def kill_test(program, game, work, kills, rng):
    """Recordings with flushDemoFileAfterFrame 1 killed at random moments: during the load or at
    a random step. KILL_WORKERS workers take them in turn, each one at a time on an X server of
    its own (Return, to the one window there, starts each level). Each time the demo under its
    name must read back with every step the log had finished."""
    # The moments, drawn in order from the seed whatever the workers' timing: a quarter die
    # while the level loads (0.5 to 3 s after the start); the rest between 1 and 100 steps in.
    plans = []
    for index in range(kills):
        in_load = rng.random() < 0.25
        plans.append({"index": index, "steps": None if in_load else rng.randint(1, 100),
                      "after": rng.uniform(0.5, 3.0) if in_load else None})

    def worker(mine):
        server = Xserver()
        try:
            if not server.display:
                fail("an X server for the kill test did not start")
            for plan in mine:
                one_kill(program, game, work, plan, server.display)
        finally:
            server.stop()

    started = time.time()
    workers = min(KILL_WORKERS, kills)
    side_by_side(worker, [plans[i::workers] for i in range(workers)])
    return time.time() - started


def one_kill(program, game, work, plan, display):
    folder = os.path.join(work, "killed-%d" % plan["index"])
    fresh_world(game, folder, {"Demo": [("recordDemo", 1), ("flushDemoFileAfterFrame", 1)]})
    env = environment(folder, window="sdl", renderer="headless", display=display)
    with open(os.path.join(folder, "out.txt"), "w") as out:
        proc = subprocess.Popen([program], cwd=folder, env=env, stdout=out, stderr=subprocess.STDOUT)
        at = time.time() + plan["after"] if plan["after"] is not None else None
        presser = ReturnPresser(display)
        deadline = time.time() + 120
        try:
            while proc.poll() is None and time.time() < deadline:
                if at is not None:
                    if time.time() >= at:
                        proc.send_signal(signal.SIGKILL)
                else:
                    logged = digests(folder)
                    if logged and logged[-1][0] >= plan["steps"]:
                        proc.send_signal(signal.SIGKILL)
                    elif not logged:
                        presser.poll(read_log(folder))
                time.sleep(0.1)
        finally:
            if proc.poll() is None:
                proc.kill()
            proc.wait()
    logged = digests(folder)
    finished = logged[-1][0] if logged else 0
    demo = os.path.join(folder, DEMO)
    steps = parse_demo(demo)
    if steps is None:
        fail("the demo killed in %s does not read back" % folder)
    if logged and steps < finished:
        fail("the demo killed in %s holds %d steps; the log had finished %d" % (folder, steps, finished))
    if plan["steps"] is not None and not logged:
        fail("the recording in %s never began its level" % folder)
    # The shipped demo is already under that name (300 steps, closed): a recorder that wrote
    # somewhere else would leave it there and pass the test above. Once a step has finished,
    # the demo under its own name must be this recording: not the shipped bytes, without an
    # end record (it was killed), and no longer than the steps run before the kill.
    with open(demo, "rb") as f:
        written = f.read()
    with open(os.path.join(game, DEMO), "rb") as f:
        shipped = f.read()
    if logged:
        if written == shipped:
            fail("the recording killed in %s left the shipped demo under its name: it wrote elsewhere" % folder)
        if demo_lines(demo)[-1] != "open":
            fail("the demo killed in %s has an end record: it is not the killed recording" % folder)
        if steps > finished + KILL_STEPS_AFTER_LOG:
            fail("the demo killed in %s holds %d steps, more than the %d logged before the kill" % (folder, steps,
                                                                                                 finished))


# What a demo file that cannot be played holds, and what the program says of it.
UNPLAYABLE = [("missing", None, "it is missing"),
              ("not a demo", b"a text file where the demo should be, long enough for a demo's header", "it is not a demo"),
              ("a folder", "folder", "it cannot be read")]


def unplayable_demos(program, game, work):
    """Each unplayable demo at start-up: code 1 and one line naming it, on stderr and in the log."""
    name = DEMO.replace(os.sep, "\\")
    for what, contents, fault in UNPLAYABLE:
        folder = os.path.join(work, "unplayable-" + what.replace(" ", "-"))
        fresh_world(game, folder, {"Demo": [("playDemo", 1)]})
        path = os.path.join(folder, DEMO)
        os.remove(path)
        if contents == "folder":
            os.makedirs(path)
        elif contents is not None:
            with open(path, "wb") as f:
                f.write(contents)
        found = subprocess.run([program], cwd=folder, env=environment(folder), stdin=subprocess.DEVNULL,
                               capture_output=True, text=True, timeout=RUN_SECONDS)
        line = "the demo %s cannot be played: %s" % (name, fault)
        said = [s for s in found.stderr.splitlines() if "cannot be played" in s]
        logged = [s for s in read_log(folder).splitlines() if "cannot be played" in s]
        if found.returncode != 1 or said != ["quarnel: " + line] or len(logged) != 1 or line not in logged[0]:
            fail("a demo that is %s at start-up: code %d, said %s, logged %s (wanted code 1 and %r once)"
                 % (what, found.returncode, said, logged, line))
    return len(UNPLAYABLE)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True, help="the assembled game folder (holds data/)")
    parser.add_argument("--keep", help="a folder for the runs' files, kept afterwards")
    parser.add_argument("--kills", type=int, default=20, help="killed recordings (0: none)")
    parser.add_argument("--seed", type=int, default=None, help="of the kill moments")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    if not os.path.isdir(os.path.join(args.game, "data")):
        fail("no game folder at " + args.game)
    work = args.keep or tempfile.mkdtemp(prefix="quarnel-replay-")
    if args.keep:
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
    started = time.time()
    have_x = shutil.which("Xvfb") and shutil.which("xdotool")
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    if have_x and args.kills:
        print("replay_check: the kill moments come from seed %d (--seed repeats them)" % seed, flush=True)
    try:
        os.makedirs(os.path.join(work, "elsewhere"))
        shutil.copy2(program, os.path.join(work, "elsewhere", "quarnel"))
        # The three parts side by side: their runs share no file, window or X server.
        with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
            unplayable = pool.submit(unplayable_demos, program, args.game, work)
            replays = pool.submit(replay_runs, program, args.game, work)
            hand = pool.submit(hand_part, program, args.game, work) if have_x else None
            killed = pool.submit(kill_test, program, args.game, work, args.kills, random.Random(seed)) \
                if have_x and args.kills else None
            concurrent.futures.wait([f for f in (unplayable, replays, hand, killed) if f])
        print("replay_check: %d demos that cannot be played stopped the start with code 1, said once by name"
              % unplayable.result())

        results = replays.result()
        compare_digests(results, "headless-1")
        found, poses_found, log, _ = results["headless-1"]
        walked, turned = check_sample_demo_play(poses_found, log)
        print("replay_check: the sample demo replayed 5 ways with %d equal digest lines (to step %d); the machine "
              "walked %.0f and turned %.0f degrees; %s" % (len(found), found[-1][0], walked, turned,
                                                           ", ".join("%s %.0f s" % (n, r[3])
                                                                     for n, r in results.items())))
        if not have_x:
            print("replay_check: skipped the recording by hand and the kill test: no Xvfb or xdotool")
        else:
            outcome = hand.result()
            if outcome is None:
                print("replay_check: skipped the recording by hand and the kill test: Xvfb did not start")
            else:
                replayed, steps, seconds = outcome
                compare_digests(replayed, "recording")
                print("replay_check: a %d-step demo recorded by keys and mouse in a 640 x 480 window replayed "
                      "headless, on EGL at 1024 x 768 and at 1920 x 1080 with the recording's %d digest lines "
                      "(%.0f s)" % (steps, len(replayed["recording"][0]),
                                                                         seconds))
            if killed:
                kill_seconds = killed.result()
                print("replay_check: %d recordings killed at random moments (seed %d) each left a whole "
                      "demo (%.0f s)" % (args.kills, seed, kill_seconds))
        print("replay_check: %.0f s" % (time.time() - started))
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


def hand_part(program, game, work):
    """The demo recorded by keys and mouse on an X server of its own and its two replays: (their
    digest lines by name, the demo's steps, seconds taken), or None when Xvfb did not start."""
    started = time.time()
    server = Xserver()
    try:
        if not server.display:
            return None
        replayed, steps = hand_recorded_replays(program, game, work, server.display)
        return replayed, steps, time.time() - started
    finally:
        server.stop()


if __name__ == "__main__":
    main()
