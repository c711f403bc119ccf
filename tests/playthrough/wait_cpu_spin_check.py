#!/usr/bin/env python3
"""The waiting-screen checks find a program that spins a core: loading_wait_cpu, menu_wait_cpu
and front_end_wait_cpu run on the program with a thread that spins from its start to its end
(spinning_thread.cpp, preloaded into the program alone through MEASURED_PROGRAM_PRELOAD), so
that every screen they measure spins, the pause menu with them. Each must fail (exit 1) and say
which screens spin; the pause menu among them, so that no check holds a spinning screen against
a spinning pause menu.

    wait_cpu_spin_check.py --program build/test-release/quarnel --game build/test-release
                           --spinner build/test-release/tests/playthrough/libspinning_thread.so [--seconds 2]

Exit 0 when all three fail as they should, 1 when one passes or fails otherwise, 77 when Xvfb
or xdotool cannot start.
"""
import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
BENCH = os.path.join(HERE, "..", "..", "bench", "Fenwold")
CHECKS = ("loading_wait_cpu", "menu_wait_cpu", "front_end_wait_cpu")
SPINS = "a screen that spins: "
SKIP = 77


def start_check(name, program, game, spinner, seconds):
    env = dict(os.environ, MEASURED_PROGRAM_PRELOAD=os.path.abspath(spinner))
    return subprocess.Popen([sys.executable, os.path.join(BENCH, name + ".py"), "--program", program, "--game", game,
                             "--seconds", str(seconds), "--renderer", "headless"],
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def outcome(check):
    """The check's exit code and the screens it said spin (None when it said none)."""
    out, err = check.communicate()
    print(out.rstrip())
    print(err.rstrip(), file=sys.stderr)
    said = [line for line in err.splitlines() if SPINS in line]
    return check.returncode, (said[0].split(SPINS, 1)[1].split(", ") if said else None)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--spinner", required=True, help="the shared object that starts the spinning thread")
    parser.add_argument("--seconds", type=float, default=2.0, help="each screen's measure")
    args = parser.parse_args()
    if not os.path.isfile(args.spinner):
        # The loader would only warn and start the program without it: nothing would spin.
        print("wait_cpu_spin_check: no spinning thread to preload: %s is not built" % args.spinner, file=sys.stderr)
        return 1
    # Side by side: each waits out its settling time on every screen (a spinning program never
    # settles), and a thread that never slept is found however little of a core it gets.
    checks = [(name, start_check(name, args.program, args.game, args.spinner, args.seconds)) for name in CHECKS]
    outcomes = [(name, outcome(check)) for name, check in checks]
    if any(code == SKIP for _, (code, _) in outcomes):
        return SKIP
    wrong = []
    for name, (code, spinning) in outcomes:
        if code != 1 or not spinning or "pause menu" not in spinning or len(spinning) < 2:
            wrong.append("%s on a program that spins: exit %d, screens said to spin %s" % (name, code, spinning))
        else:
            print("%s fails the spinning program: %s" % (name, ", ".join(spinning)))
    for fault in wrong:
        print("wait_cpu_spin_check: " + fault, file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
