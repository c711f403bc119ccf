#!/usr/bin/env python3
"""Processor use of the in-game menu while it waits for the player: the program on an X server
of its own, in a fresh copy of the whole game folder, taken into the level (Return on the
loading screen), then to the pause menu (Escape) and, after Resume, to the Game Over screen
(the debug keys end the mission as won). On each screen its processor time is read from /proc
over a while (10 s by default) while nothing is pressed.

    menu_wait_cpu.py --program build/release/quarnel --game build/release [--seconds 10] [--renderer auto]

Prints the share of one core each screen used and the machine's load average. Exit 0 when both
are under the aim (5 % of a core, as the loading screen's wait), 1 when not, 77 when Xvfb or
xdotool cannot start.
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
from measured_program import AIM, MeasuredProgram  # noqa: E402  the program started, its processor time

PLAYING = "trace: machine at"        # the running level writes the machine's pose
PAUSE = "ig_frontend.fe MainMenu"
GAME_OVER = "ig_frontend.fe GameOver"


def fail(message):
    sys.exit("menu_wait_cpu: " + message)


class Run(MeasuredProgram):
    def __init__(self, program, folder, display, renderer):
        super().__init__("menu_wait_cpu", program, folder, display, renderer)
        self.window = None

    def screens(self, name):
        """How often the trace has shown the screen (script file and screen id)."""
        return sum(1 for line in self.log().splitlines() if line.startswith("trace: screen ") and line.endswith(name))

    def key(self, name):
        if self.window is None:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                                   env=dict(os.environ, DISPLAY=self.display), capture_output=True, text=True)
            ids = found.stdout.split()
            if not ids:
                return
            self.window = ids[0]
        subprocess.run(["xdotool", "keydown", "--window", self.window, name, "sleep", "0.1", "keyup", "--window",
                        self.window, name], env=dict(os.environ, DISPLAY=self.display), check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def press_until(self, key, done, what, again=1.5, seconds=120):
        """Taps `key` every `again` seconds until done() holds."""
        deadline, pressed = time.time() + seconds, 0.0
        while not done():
            self.alive("before " + what)
            if time.time() > deadline:
                fail("no %s within %d s" % (what, seconds))
            if time.time() - pressed >= again:
                self.key(key)
                pressed = time.time()
            time.sleep(0.1)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True, help="the game folder that is copied whole")
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--renderer", default="auto", help="QUARNEL_RENDERER: auto, window, egl or headless")
    args = parser.parse_args()
    server = xvfb.own_or_skip("menu_wait_cpu", ("Xvfb", "xdotool"))
    folder = tempfile.mkdtemp(prefix="menu_wait_cpu.")
    run = None
    try:
        gamefolder.copy_game(args.game, folder, bypass=True)
        run = Run(args.program, folder, server.display, args.renderer)
        run.wait_level_in()
        run.press_until("Return", lambda: PLAYING in run.log(), "play after Return on the loading screen")
        # Escape opens the pause menu once the doors have opened over the level.
        loaded_menus = run.screens(PAUSE)
        run.press_until("Escape", lambda: run.screens(PAUSE) > loaded_menus, "pause menu", again=3.0)
        results = [("pause menu", run.share(args.seconds))]
        # Resume, then the debug keys end the mission as won: the Game Over screen.
        poses = run.log().count(PLAYING)
        run.press_until("Return", lambda: run.log().count(PLAYING) > poses, "play after Resume", again=3.0)
        run.key("equal")
        run.press_until("e", lambda: run.screens(GAME_OVER) > 0, "Game Over screen", again=3.0, seconds=60)
        results.append(("Game Over screen", run.share(args.seconds)))
        load = os.getloadavg()[0]
        for name, used in results:
            print("%s waiting (%s renderer): %.1f %% of one core over %.0f s (aim under %.0f %%)" %
                  (name, args.renderer, 100 * used, args.seconds, 100 * AIM))
        print("load average %.1f on %d cores" % (load, os.cpu_count()))
        return 0 if all(used < AIM for _, used in results) else 1
    finally:
        if run:
            program_stop.stop(run.proc, 30)
        server.stop()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
