#!/usr/bin/env python3
"""Processor use of the in-game menu while it waits for the player: the program on an X server
of its own, in a fresh copy of the whole game folder, taken into the level (Return on the
loading screen), then to the pause menu (Escape) and, after Resume, to the Game Over screen
(the debug keys end the mission as won). On each screen its processor time is read from /proc
over a while (10 s by default) while nothing is pressed.

    menu_wait_cpu.py --program build/release/quarnel --game build/release [--seconds 10] [--renderer auto] [--aim]

Prints the share of one core each screen used, the pause menu's over the Game Over screen's
(the anchor's: about 1 when paced alike) and the machine's load average. Exit 0 when neither
spins: both under a quarter of a core, no thread awake through a whole measure (faults in
measured_program.py; with --aim, both under the aim too, 5 % of a core: the benchmark's figure
on a quiet machine); 1 when not, 77 when Xvfb or xdotool cannot start.
"""
import argparse
import os
import shutil
import sys
import tempfile
import time
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import xvfb  # noqa: E402  the X server of a run's own
import program_stop  # noqa: E402  SIGTERM, then a kill when it hangs
import gamefolder  # noqa: E402  the fresh copy of the whole game folder
from measured_program import AIM, PLAYING, MeasuredProgram, faults  # noqa: E402  the program, its processor time

GAME_OVER = "ig_frontend.fe GameOver"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True, help="the game folder that is copied whole")
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--renderer", default="auto", help="QUARNEL_RENDERER: auto, window, egl or headless")
    parser.add_argument("--aim", action="store_true",
                        help="hold each screen's share of one core to the aim too (a benchmark on a quiet machine)")
    args = parser.parse_args()
    server = xvfb.own_or_skip("menu_wait_cpu", ("Xvfb", "xdotool"))
    folder = tempfile.mkdtemp(prefix="menu_wait_cpu.")
    run = None
    try:
        gamefolder.copy_game(args.game, folder, bypass=True)
        run = MeasuredProgram("menu_wait_cpu", args.program, folder, server.display, args.renderer)
        run.wait_level_in()
        anchor = run.pause_menu_share(args.seconds)
        # Resume, then the debug keys end the mission as won: the Game Over screen.
        poses = run.log().count(PLAYING)
        run.press_until("Return", lambda: run.log().count(PLAYING) > poses, "play after Resume", again=3.0)
        run.key("equal")
        run.press_until("e", lambda: run.times_shown(GAME_OVER) > 0, "Game Over screen", again=3.0, seconds=60)
        results = [("Game Over screen", run.share(args.seconds))]
        load = os.getloadavg()[0]
        print("pause menu waiting (the anchor, %s renderer): %.1f %% of one core over %.0f s (aim under %.0f %%)" %
              (args.renderer, 100 * anchor, args.seconds, 100 * AIM))
        for name, used in results:
            print("%s waiting (%s renderer): %.1f %% of one core over %.0f s (aim under %.0f %%); anchor / screen %.2f" %
                  (name, args.renderer, 100 * used, args.seconds, 100 * AIM, anchor / used if used > 0 else float("inf")))
        print("load average %.1f on %d cores" % (load, os.cpu_count()))
        found = faults(results + [("pause menu", anchor)], args.aim)
        for fault in found:
            print("menu_wait_cpu: " + fault, file=sys.stderr)
        return 1 if found else 0
    finally:
        if run:
            program_stop.stop(run.proc, 30)
        server.stop()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
