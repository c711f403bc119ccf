#!/usr/bin/env python3
"""The player's machine parked on a land vehicle's route, on the program: the vehicle goes round
it and on along its route within 30 s of game time.

For each of the enemy land vehicle on its rounds (the hunter) and the allied land vehicle on
its round (the escort), the program starts straight in the level (as `make run-level` does) in
a fresh copy of the game folder whose every spawn point stands on the vehicle's first leg, 300
ahead of it, facing across the route; no key is pressed after the level's start, so the
machine stands there. The vehicle's trace lines (once a second: its place and the waypoint it
heads for) say when it reached the waypoint beyond the machine, on the game's clock.

    parked_machine_check.py --program build/release/quarnel --game build/release [--busy no|yes|both]

--busy yes runs the program held to two cores beside four busy loops on them. Prints, per
vehicle, the game time at which it headed past the waypoint beyond the machine and how far off
its route it went. Exit 0 on success, 1 on a fault (said on stderr), 77 when Xvfb cannot start."""
import math
import os
import re
import shutil
import sys
import tempfile
import time

import playthrough as pt

LIMIT = 30.0  # seconds of game time
WATCH = 60.0  # watched this long at most, so that a late vehicle says by how much
# name, where the machine is parked, the leg's start and end (the waypoint beyond the machine)
CASES = [
    ("vale hunter", (3100.0, 1000.0), (2800.0, 1000.0), (3400.0, 1000.0)),
    ("vale escort", (4700.0, 2300.0), (4400.0, 2300.0), (5000.0, 2300.0)),
]
UNIT_AT = re.compile(r"unit ([0-9a-f]{8}) (.*) at (\S+) (\S+) \S+ route (-?\d+) target (-?\d+)")
MACHINE_TIME = re.compile(r"machine at .* time (\d+)")


def watch(game, name, leg_start, beyond):
    """(seconds of game time until the vehicle headed past `beyond`, or None; the farthest it
    went from its first leg's line)."""
    headed_beyond, widest = False, 0.0
    start, now = None, None
    deadline = time.time() + 600
    seen = 0
    while time.time() < deadline:
        events = game.events()
        for event in events[seen:]:
            if not isinstance(event, str):
                continue
            m = MACHINE_TIME.match(event)
            if m:
                now = int(m.group(1)) / 1000.0
                start = now if start is None else start
                continue
            m = UNIT_AT.match(event)
            if not m or m.group(2) != name or now is None:
                continue
            x, y, target = float(m.group(3)), float(m.group(4)), int(m.group(6))
            # Off the first leg's line (the legs run along x).
            widest = max(widest, abs(y - leg_start[1]))
            if target == 1:
                headed_beyond = True
            elif headed_beyond:
                return now - start, widest
        seen = len(events)
        if start is not None and now - start > WATCH:
            return None, widest
        if game.proc.poll() is not None:
            pt.fail("the program ended (code %d) while %s was watched" % (game.proc.returncode, name))
        time.sleep(0.5)
    pt.fail("the level did not run %.0f s of game time in 600 s" % WATCH)


def run(program, game_folder, busy):
    server = pt.Xserver()
    failures = []
    try:
        for name, park, leg_start, beyond in CASES:
            folder = tempfile.mkdtemp(prefix="quarnel-parked-")
            game, helpers = None, []
            try:
                heading = 90.0  # across the route
                game, helpers, _ = pt.start_in_level(
                    program, game_folder, folder, server.display, pt.busy_on_two_cores if busy else False,
                    prepare=lambda f, at=park: pt.place_machine(f, at, heading))
                took, widest = watch(game, name, leg_start, beyond)
                at = pt.pose(game)
                moved = math.hypot(at[0] - park[0], at[1] - park[1]) if at else float("nan")
                print("parked_machine_check (%s): %s past the machine after %s of game time, at most %.0f off its "
                      "route; the machine %.0f from where it was parked"
                      % ("beside four busy loops on two cores" if busy else "calm", name,
                         "%.1f s" % took if took is not None else "never (%.0f s watched)" % WATCH, widest, moved))
                if took is None or took > LIMIT:
                    failures.append(name)
                    pt.keep_failed(folder, os.path.join(tempfile.gettempdir(), "quarnel-parked-failed"))
            finally:
                pt.end_run([game], helpers)
                shutil.rmtree(folder, ignore_errors=True)
    finally:
        server.stop()
    if failures:
        pt.fail("not past the parked machine within %.0f s: %s" % (LIMIT, ", ".join(failures)))


if __name__ == "__main__":
    sys.exit(pt.run_calm_and_busy(run))
