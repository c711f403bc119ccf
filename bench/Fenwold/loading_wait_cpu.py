#!/usr/bin/env python3
"""Processor use of the loading screen while it waits for the player: the program on an X
server of its own, in a fresh copy of the game folder, left on the mission's loading screen
once the level has loaded (the trace shows the in-game script), its processor time read from
/proc over a while (10 s by default). Nothing is pressed. Then, as the anchor, the level's pause
menu of the same run (Return, then Escape) measured the same way.

    loading_wait_cpu.py --program build/release/quarnel --game build/release [--seconds 10] [--renderer auto] [--aim]

Prints the shares of one core used while waiting, the pause menu's over the loading screen's
(about 1 when the screen is paced as the pause menu is) and the machine's load average. Exit 0
when neither spins: both under a quarter of a core, no thread awake through a whole measure
(faults in measured_program.py; with --aim, both under the aim too, 5 % of a core: the
benchmark's figure on a quiet machine); 1 when not, 77 when Xvfb or xdotool cannot start.
"""
import argparse
import os
import shutil
import sys
import tempfile
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import xvfb  # noqa: E402  the X server of a run's own
import program_stop  # noqa: E402  SIGTERM, then a kill when it hangs
import gamefolder  # noqa: E402  the fresh copy of the whole game folder
from measured_program import AIM, MeasuredProgram, faults  # noqa: E402  the program, its processor time


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True, help="the game folder, copied whole")
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--renderer", default="auto", help="QUARNEL_RENDERER: auto, window, egl or headless")
    parser.add_argument("--aim", action="store_true",
                        help="hold each screen's share of one core to the aim too (a benchmark on a quiet machine)")
    args = parser.parse_args()

    xserver = xvfb.own_or_skip("loading_wait_cpu", ("Xvfb", "xdotool"))
    display = xserver.display
    folder = tempfile.mkdtemp(prefix="loading_wait_cpu.")
    program = None
    try:
        gamefolder.copy_game(args.game, folder)
        program = MeasuredProgram("loading_wait_cpu", args.program, folder, display, args.renderer)
        program.wait_level_in()
        # The last of the load (the in-game script's textures, the first frames) follows the
        # trace line: measured from the first second the program spends under the aim,
        # which comes sooner on a quiet machine and later on a busy one than a fixed wait.
        used = program.share(args.seconds, settle=60.0)
        anchor = program.pause_menu_share(args.seconds)
        load = os.getloadavg()[0]
        print("loading screen waiting for Return (%s renderer): %.1f %% of one core over %.0f s "
              "(aim under %.0f %%); the pause menu (the anchor) %.1f %%, anchor / screen %.2f; "
              "load average %.1f on %d cores" %
              (args.renderer, 100 * used, args.seconds, 100 * AIM, 100 * anchor,
               anchor / used if used > 0 else float("inf"), load, os.cpu_count()))
        found = faults([("loading screen", used), ("pause menu", anchor)], args.aim)
        for fault in found:
            print("loading_wait_cpu: " + fault, file=sys.stderr)
        return 1 if found else 0
    finally:
        if program:
            program_stop.stop(program.proc, 30)
        xserver.stop()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
