#!/usr/bin/env python3
"""Processor use of the main front end's screens while they wait for the player: the program
on an X server of its own, in a fresh copy of the whole game folder, from its start through
the disclaimer and the movies to the title, then by the new-game road (a campaign named on
the way) to the armoury, the options page visited from the main menu; then the mission's
launch, the level and its pause menu, the anchor. On each screen its processor time is read
from /proc over a while (5 s by default) while nothing is pressed.

    front_end_wait_cpu.py --program build/release/quarnel --game build/release [--seconds 5] [--renderer headless]
                          [--aim]

The screens: the title (GameStart, at most 6 s: ten idle seconds there start the title's demo),
the save slots (LoadScreen), the name entry (IDEntry), the main menu, the options page, the
armoury; then the in-game pause menu of the same run, the anchor, which waits out a 25 ms frame
a pass (bench/Fenwold/menu_wait_cpu.py). Each screen's line gives its share of one core and the
anchor's share over the screen's (about 1 when the screen is paced as the pause menu is; above
1, the screen costs less): the benchmark's figures. The check asks whether a screen spins a
core: every screen and the pause menu under a quarter of a core, no thread awake through a
whole measure (faults in measured_program.py), which a screen that does not wait breaks and a
busy machine does not.
--aim holds each share to the benchmark's aim too (under 5 % of a core, as the loading
screen's wait), on a quiet machine.

Exit 0 when no screen spins (and each is under the aim with --aim), 1 when one does (or on a
fault, said on stderr), 77 when Xvfb or xdotool cannot start.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "playthrough"))
import xvfb  # noqa: E402  the X server of a run's own
import program_stop  # noqa: E402  SIGTERM, then a kill when it hangs
from measured_program import AIM, MeasuredProgram, faults  # noqa: E402  the program, its processor time, the judgement
import gamefolder  # noqa: E402  the fresh copy of the whole game folder
import xconnection  # noqa: E402  keys through the X server's own test input
from screens import (ARMOURY, LEVEL_IN, LOADING, MAIN_MENU, MISSION_LIST as MISSIONS, NAME_ENTRY,  # noqa: E402
                     OPTIONS, PAUSE, SAVE_SLOTS, SELECT_GAME, TITLE)

TITLE_SECONDS = 6.0  # the title's demo starts after ten idle seconds
PLAYING = "trace: machine at"              # the running level writes the machine's pose
SCREEN = "trace: screen "
NAME = "pace"


def fail(message):
    sys.exit("front_end_wait_cpu: " + message)


class Run(MeasuredProgram):
    def __init__(self, program, folder, display, renderer):
        super().__init__("front_end_wait_cpu", program, folder, display, renderer)
        self.x = xconnection.XConnection(display)
        self.focused = False

    def screens(self):
        """The screens the trace has shown, in order, as (script file, screen id)."""
        shown = []
        for line in self.log().splitlines():
            if line.startswith(SCREEN):
                path, _, screen = line[len(SCREEN):].rpartition(" ")
                shown.append((path.rsplit("\\", 1)[-1], screen))
        return shown

    def focus(self):
        deadline = time.time() + 60
        while not self.focused:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                                   env=dict(os.environ, DISPLAY=self.display), capture_output=True, text=True)
            ids = found.stdout.split()
            if ids:
                self.x.focus(ids[0])
                self.focused = True
            elif time.time() > deadline:
                fail("the program's window did not appear")
            else:
                time.sleep(0.2)

    def key(self, name):
        self.focus()
        self.x.tap(name)

    def wait_screen(self, screen, since, what, seconds=120):
        deadline = time.time() + seconds
        while screen not in self.screens()[since:]:
            self.alive("before " + what)
            if time.time() > deadline:
                fail("no %s within %d s; screens: %s" % (what, seconds, self.screens()[since - 2:]))
            time.sleep(0.1)

    def step(self, key, screen, seconds=60):
        """One tap of `key` leads to `screen`."""
        since = len(self.screens())
        self.key(key)
        self.wait_screen(screen, since, "%s after %s" % (screen[1], key), seconds)

    def measure(self, screen, seconds, settle=10.0):
        """The share on `screen`, which must still be the screen shown when the time is up."""
        used = self.share(seconds, settle)
        shown = self.screens()[-1]
        if shown != screen:
            fail("%s left for %s while it was measured" % (screen[1], shown[1]))
        return used


def front_end(run, seconds):
    """The front end's screens, each measured where it waits; the armoury last."""
    run.wait_screen(TITLE, 0, "title", seconds=300)
    # Measured at once, and for less than the idle time that starts the title's demo.
    results = [("title", run.measure(TITLE, min(seconds, TITLE_SECONDS), settle=2.0))]
    run.step("Return", SELECT_GAME)
    run.step("Return", SAVE_SLOTS)
    results.append(("save slots", run.measure(SAVE_SLOTS, seconds)))
    run.step("Return", NAME_ENTRY)
    results.append(("name entry", run.measure(NAME_ENTRY, seconds)))
    for letter in NAME:
        run.key(letter)
        time.sleep(0.2)
    run.step("Return", MAIN_MENU)  # the save worker first
    results.append(("main menu", run.measure(MAIN_MENU, seconds)))
    run.key("Up")  # from Main game round to Options
    time.sleep(0.5)
    run.step("Return", OPTIONS)
    results.append(("options", run.measure(OPTIONS, seconds)))
    run.step("Escape", MAIN_MENU)
    run.step("Return", MISSIONS)
    run.step("Return", ARMOURY)
    results.append(("armoury", run.measure(ARMOURY, seconds)))
    return results


def pause_menu(run, seconds):
    """The anchor: the mission launched from the armoury, the level in, its pause menu."""
    since = len(run.screens())
    run.key("Return")
    run.wait_screen(LOADING, since, "loading screen")
    run.wait_screen(LEVEL_IN, since, "level", seconds=300)
    deadline = time.time() + 120
    while PLAYING not in run.log():
        run.alive("before play")
        if time.time() > deadline:
            fail("no play within 120 s of the level being in")
        run.key("Return")
        time.sleep(1.5)
    # Escape opens the pause menu once the doors have opened over the level.
    opened = sum(1 for s in run.screens() if s == PAUSE)
    deadline = time.time() + 120
    while sum(1 for s in run.screens() if s == PAUSE) == opened:
        run.alive("before the pause menu")
        if time.time() > deadline:
            fail("no pause menu within 120 s")
        run.key("Escape")
        time.sleep(3.0)
    return run.measure(PAUSE, seconds)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True, help="the game folder that is copied whole")
    parser.add_argument("--seconds", type=float, default=5.0)
    parser.add_argument("--renderer", default="headless", help="QUARNEL_RENDERER: auto, window, egl or headless")
    parser.add_argument("--aim", action="store_true",
                        help="hold each screen's share of one core to the aim too (a benchmark on a quiet machine)")
    args = parser.parse_args()
    server = xvfb.own_or_skip("front_end_wait_cpu", ("Xvfb", "xdotool"))
    folder = tempfile.mkdtemp(prefix="front_end_wait_cpu.")
    run = None
    try:
        gamefolder.copy_game(args.game, folder, bypass=False)
        run = Run(args.program, folder, server.display, args.renderer)
        results = front_end(run, args.seconds)
        anchor = pause_menu(run, args.seconds)
        load = os.getloadavg()[0]
        print("pause menu (anchor, %s renderer): %.1f %% of one core over %.0f s" %
              (args.renderer, 100 * anchor, args.seconds))
        for name, used in results:
            print("%s waiting (%s renderer): %.1f %% of one core (aim under %.0f %%); anchor / screen %.2f" %
                  (name, args.renderer, 100 * used, 100 * AIM, anchor / used if used > 0 else float("inf")))
        print("load average %.1f on %d cores" % (load, os.cpu_count()))
        found = faults(results + [("pause menu", anchor)], args.aim)
        for fault in found:
            print("front_end_wait_cpu: " + fault, file=sys.stderr)
        return 1 if found else 0
    finally:
        if run:
            program_stop.stop(run.proc, 30)
            run.x.close()
        server.stop()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
