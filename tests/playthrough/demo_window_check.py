#!/usr/bin/env python3
"""A demo replays the same mission whatever a player or a demo maker changes around it, on the
real program: every run is the release program in a fresh copy of the sample world replaying
the level's own demo (`playDemo 1`, data\\sampleworld\\vale\\demo000_HI.dmo, made for the
keyboard-and-mouse style) with the world digest logged at every step (QUARNEL_DIGEST_PERIOD 1).

  - screen sizes: headless at 320 x 240, 640 x 480, 1024 x 768 and 1920 x 1080, EGL at
    1024 x 768, and an SDL window drawn by OpenGL on an X server of its own at 1024 x 768 and
    1920 x 1080. In the window keys are typed and the mouse moved and clicked all through the
    replay: the recorded frames stand in for the live devices, so none of that reaches the
    world. Every run's digest of every step must be the same.
  - skipFrames 2 and 3 (passes left undrawn): the same digests again (--skip-frames; a
    difference there is draw-only state leaking into the logic, reported as such).
  - Escape held in the window during a replay (front end bypassed) ends the mission as won:
    the won mission is traced a few steps after the key, well before the demo's own end, and
    no in-game menu opens.
  - Escape held in the window during the title's rolling demo (front end on) brings the title
    back before the demo's end.

    demo_window_check.py --program build/release/quarnel --game build/release [--keep DIR]
                         [--skip-frames]

Needs Xvfb and xdotool for the window parts (skipped without them, said so). Exit 0 on
success, 1 on a fault (said on stderr).
"""
import argparse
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
import replay_check as rc  # noqa: E402  fresh worlds, environments, logs and digests
import xvfb  # noqa: E402

DEMO_STEPS = 300
# Escape is pressed once the replay has logged this step; the mission must end as won within
# ESCAPE_STEPS steps of the step logged before the press (the key is held a few frames).
ESCAPE_AT = 60
ESCAPE_STEPS = 60
# The pause menu is the in-game script's first screen, traced once as the level comes in and
# again each time the menu opens: an opening is a trace of it after the key.
MENU_OPENED = "ig_frontend.fe MainMenu"
TITLE = "DE5frontend.fe GameStart"
ROLLING_LOADING = "loading_frontend\\frontend01.fe"
WON_AT = re.compile(r"world digest [0-9a-f]{16} at step (\d+)")


def fail(message):
    sys.stderr.write("demo_window_check: " + message + "\n")
    sys.exit(1)


def every_step_env(folder, **kinds):
    env = rc.environment(folder, **kinds)
    env["QUARNEL_DIGEST_PERIOD"] = "1"
    return env


def screen(width, height):
    return [("ScreenX", width), ("ScreenY", height)]


def world(game, folder, settings):
    """A fresh copy of the game folder; settings the sample world's gamevars.ini already has
    are changed where they stand (the first of two is the one read), the others appended."""
    rest = {}
    changes = []
    for section, entries in settings.items():
        for key, value in entries:
            changes.append((section, key, value))
    rc.fresh_world(game, folder, {})
    gamevars = os.path.join(folder, "data", "gamevars.ini")
    with open(gamevars, encoding="latin-1") as f:
        text = f.read()
    for section, key, value in changes:
        line = re.compile(r"^%s = <int> -?\d+$" % re.escape(key), re.M)
        if line.search(text):
            text = line.sub("%s = <int> %d" % (key, value), text, count=1)
        else:
            rest.setdefault(section, []).append((key, value))
    with open(gamevars, "w", encoding="latin-1") as f:
        f.write(text)
        for section, entries in rest.items():
            f.write("\n[%s]\n" % section)
            for key, value in entries:
                f.write("%s = <int> %d\n" % (key, value))


class Fiddler:
    """Keys typed, the mouse moved and its buttons clicked on the window, a little every call:
    what a bored onlooker does while a demo plays."""
    KEYS = ["w", "s", "a", "d", "space", "Up", "Left", "q", "e", "1", "2", "Tab"]

    def __init__(self, display, window):
        self.display, self.window, self.turn = display, window, 0

    def poke(self):
        key = self.KEYS[self.turn % len(self.KEYS)]
        dx = 240 if self.turn % 2 == 0 else -240
        self.turn += 1
        rc.xdotool(self.display, "windowfocus", self.window, "keydown", "--window", self.window, key,
                   "mousemove_relative", "--", str(dx), str(-dx // 3), "mousedown", "--window", self.window, "1")
        time.sleep(0.15)
        rc.xdotool(self.display, "mouseup", "--window", self.window, "1", "keyup", "--window", self.window, key)


def replay(program, game, work, name, graphics, renderer="headless", window="headless", display=None,
           skip_frames=None, fiddle=False):
    """One replay to the mission's end; (its per-step digests, its log)."""
    folder = os.path.join(work, name)
    settings = {"Demo": [("playDemo", 1)] + ([("skipFrames", skip_frames)] if skip_frames else []),
                "Graphics": graphics}
    world(game, folder, settings)
    env = every_step_env(folder, window=window, renderer=renderer, display=display)
    with open(os.path.join(folder, "out.txt"), "w") as out:
        proc = subprocess.Popen([program], cwd=folder, env=env, stdout=out, stderr=subprocess.STDOUT)
        try:
            fiddler = None
            if fiddle:
                handle = rc.window_of(display)
                if not handle:
                    fail("the %s replay's window did not appear" % name)
                fiddler = Fiddler(display, handle)
            deadline = time.time() + rc.RUN_SECONDS
            while proc.poll() is None and time.time() < deadline and rc.MISSION_END not in rc.read_log(folder):
                if fiddler:
                    fiddler.poke()
                time.sleep(0.2)
            if rc.MISSION_END not in rc.read_log(folder):
                fail("the %s replay did not end its mission within %d s; its log ends: %s"
                     % (name, rc.RUN_SECONDS, rc.read_log(folder)[-1500:]))
            proc.terminate()
            proc.wait(30)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
    if fiddle and not fiddler.turn:
        fail("nothing was typed on the %s replay's window" % name)
    return steps_of(rc.digests(folder)), rc.read_log(folder)


def steps_of(found):
    """The first digest logged for each step, in step order."""
    seen = {}
    for step, digest in found:
        seen.setdefault(step, digest)
    return sorted(seen.items())


def compare(results, reference):
    expected = results[reference][0]
    if len(expected) < DEMO_STEPS:
        fail("the %s replay logged %d steps, fewer than the demo's %d" % (reference, len(expected), DEMO_STEPS))
    for name, (found, _) in results.items():
        for (step_a, a), (step_b, b) in zip(expected, found):
            if (step_a, a) != (step_b, b):
                fail("the %s replay differs from the %s replay from step %d (%s against %s)"
                     % (name, reference, step_b, b, a))
        if len(found) != len(expected):
            fail("the %s replay logged %d steps, the %s replay %d" % (name, len(found), reference, len(expected)))


def escape_in_window(program, game, work, display, name, settings, wait_for, ended):
    """Escape held on the window once wait_for(log) holds; ended(log, step, before_press) then
    must hold.
    Returns the last step logged before the press, the log, and how much of it was written
    before the press."""
    folder = os.path.join(work, name)
    world(game, folder, settings)
    env = every_step_env(folder, window="sdl", renderer="window", display=display)
    with open(os.path.join(folder, "out.txt"), "w") as out:
        proc = subprocess.Popen([program], cwd=folder, env=env, stdout=out, stderr=subprocess.STDOUT)
        try:
            handle = rc.window_of(display)
            if not handle:
                fail("the %s window did not appear" % name)
            deadline = time.time() + 240
            while time.time() < deadline and proc.poll() is None and not wait_for(rc.read_log(folder)):
                time.sleep(0.1)
            log = rc.read_log(folder)
            if not wait_for(log):
                fail("%s: the moment for Escape never came; the log ends: %s" % (name, log[-1500:]))
            pressed_after = rc.digests(folder)[-1][0]
            before_press = len(rc.read_log(folder))
            rc.xdotool(display, "windowfocus", handle, "keydown", "--window", handle, "Escape")
            time.sleep(0.3)
            rc.xdotool(display, "keyup", "--window", handle, "Escape")
            deadline = time.time() + 60
            while (time.time() < deadline and proc.poll() is None
                   and not ended(rc.read_log(folder), pressed_after, before_press)):
                time.sleep(0.1)
            log = rc.read_log(folder)
            if not ended(log, pressed_after, before_press):
                fail("%s: Escape after step %d did not end the demo; the log ends: %s"
                     % (name, pressed_after, log[-1500:]))
        finally:
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(30)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
    return pressed_after, log, before_press


def escape_during_play_demo(program, game, work, display):
    def reached(log):
        found = rc.digests_of_text(log)
        return bool(found) and found[-1][0] >= ESCAPE_AT

    def won_or_menu(log, pressed_after, before_press):
        return rc.MISSION_END in log or MENU_OPENED in log[before_press:]

    pressed_after, log, before_press = escape_in_window(program, game, work, display, "escape-playdemo",
                                                        {"Demo": [("playDemo", 1)], "Graphics": screen(640, 480)},
                                                        reached, won_or_menu)
    if MENU_OPENED not in log[:before_press]:
        fail("the in-game script's load was not traced before the press (%r): the menu check would see "
             "nothing" % MENU_OPENED)
    if MENU_OPENED in log[before_press:]:
        fail("Escape during the replay opened the in-game menu")
    end = log.find(rc.MISSION_END)
    before_end = [s for s, _ in rc.digests_of_text(log[:end])]
    won_at = before_end[-1] if before_end else 0
    if won_at > pressed_after + ESCAPE_STEPS or won_at >= DEMO_STEPS:
        fail("Escape after step %d ended the replay at step %d, not within %d steps" % (pressed_after, won_at,
                                                                                       ESCAPE_STEPS))
    if "trace: mission failed" in log:
        fail("Escape during the replay failed the mission")
    return pressed_after, won_at


def escape_during_rolling_demo(program, game, work, display):
    def playing(log):
        loading = log.find(TITLE)
        loading = log.find(ROLLING_LOADING, loading) if loading >= 0 else -1
        return loading >= 0 and any(s >= ESCAPE_AT for s, _ in rc.digests_of_text(log[loading:]))

    def title_again(log, pressed_after, before_press):
        loading = log.find(ROLLING_LOADING, log.find(TITLE))
        return loading >= 0 and log.find(TITLE, loading) >= 0

    pressed_after, log, _ = escape_in_window(program, game, work, display, "escape-rolling",
                                          {"FrontEnd": [("BypassFrontEnd", 0)], "Graphics": screen(640, 480)}, playing, title_again)
    loading = log.find(ROLLING_LOADING, log.find(TITLE))
    level = log[loading:log.find(TITLE, loading)]
    last = [s for s, _ in rc.digests_of_text(level)][-1]
    if last > pressed_after + ESCAPE_STEPS or last >= DEMO_STEPS:
        fail("Escape after step %d of the rolling demo let it run to step %d" % (pressed_after, last))
    return pressed_after, last


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True, help="the assembled game folder (holds data/)")
    parser.add_argument("--keep", help="a folder for the runs' files, kept afterwards")
    parser.add_argument("--skip-frames", action="store_true", help="also replay with skipFrames 2 and 3")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    if not os.path.isdir(os.path.join(args.game, "data")):
        fail("no game folder at " + args.game)
    work = args.keep or tempfile.mkdtemp(prefix="quarnel-demo-window-")
    if args.keep:
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
    have_x = shutil.which("Xvfb") and shutil.which("xdotool")
    started = time.time()
    servers = []
    try:
        runs = [("headless-320x240", screen(320, 240), {}), ("headless-640x480", screen(640, 480), {}),
                ("headless-1024x768", screen(1024, 768), {}), ("headless-1920x1080", screen(1920, 1080), {}),
                ("egl-1024x768", screen(1024, 768), {"renderer": "egl"})]
        if args.skip_frames:
            runs += [("skip2-640x480", screen(640, 480), {"skip_frames": 2}),
                     ("skip3-640x480", screen(640, 480), {"skip_frames": 3})]
        displays = {}
        if have_x:
            for size in ((1024, 768), (1920, 1080)):
                server = xvfb.Xvfb(*size)
                servers.append(server)
                if not server.display:
                    fail("an X server for the window runs did not start")
                displays[size] = server.display
            for size, display in displays.items():
                runs.append(("window-%dx%d" % size, screen(*size),
                             {"renderer": "window", "window": "sdl", "display": display, "fiddle": True}))

        def one(item):
            name, graphics, kinds = item
            return name, replay(program, args.game, work, name, graphics, **kinds)

        results = dict(rc.side_by_side(one, runs))
        skip_names = [n for n in results if n.startswith("skip")]
        sized = {n: r for n, r in results.items() if n not in skip_names}
        compare(sized, "headless-640x480")
        print("demo_window_check: %d replays (%s) logged the same digest at each of %d steps"
              % (len(sized), ", ".join(sized), len(results["headless-640x480"][0])), flush=True)

        def check_skipped_frames():
            # Last, so that a difference here does not hide the other parts' results.
            if not skip_names:
                return
            try:
                compare({n: results[n] for n in ["headless-640x480"] + skip_names}, "headless-640x480")
            except SystemExit:
                fail("skipFrames changes the replayed world (draw-only state read by the logic; see above)")
            print("demo_window_check: skipFrames 2 and 3 replayed the same digests", flush=True)

        if not have_x:
            print("demo_window_check: skipped the window runs and Escape: no Xvfb or xdotool")
            check_skipped_frames()
            return
        escape_server = xvfb.Xvfb(640, 480)
        servers.append(escape_server)
        rolling_server = xvfb.Xvfb(640, 480)
        servers.append(rolling_server)
        if not escape_server.display or not rolling_server.display:
            fail("an X server for the Escape runs did not start")
        escape_runs = rc.side_by_side(lambda f: f(), [
            lambda: escape_during_play_demo(program, args.game, work, escape_server.display),
            lambda: escape_during_rolling_demo(program, args.game, work, rolling_server.display)])
        (play_pressed, play_won), (rolling_pressed, rolling_last) = escape_runs
        print("demo_window_check: Escape after step %d of a replay won the mission at step %d, no menu; after "
              "step %d of the rolling demo the title came back (last step %d)"
              % (play_pressed, play_won, rolling_pressed, rolling_last))
        check_skipped_frames()
        print("demo_window_check: %.0f s" % (time.time() - started))
    finally:
        for server in servers:
            server.stop()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
