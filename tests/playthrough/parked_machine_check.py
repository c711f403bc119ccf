#!/usr/bin/env python3
"""The player's machine parked on a unit's route, on the program: the unit gets past it within
30 s of game time of meeting it (a slow walker: plus the time its pace needs for the way round)
and goes on along its route.

For each case the program starts straight in the level (as `make run-level` does) in a fresh
copy of the game folder whose every spawn point stands on the unit's route, facing across it;
no key is pressed after the level's start, so the machine stands there. The units: the enemy
land vehicle on its rounds (the hunter), the allied land vehicle on its round (the escort), the
computer's walker on its beat (met on its first leg and on its far leg, the way back) and the
allied soldier on the patrol round the hut (met on its first leg, and on the leg back with the
soldier placed at the patrol's third corner). Their trace lines (once a second: place and the
waypoint they head for) say when they met the machine (on its leg, within 450 of it), when
they were past it (beyond it along the leg by 150) and when they went on (back within 120 of
the leg's line, or on to the next waypoint).

    parked_machine_check.py --program build/release/quarnel --game build/release [--busy no|yes|both]
        [--only NAME]

--busy yes runs the program held to two cores beside four busy loops on them. Exit 0 on
success, 1 on a fault (said on stderr), 77 when Xvfb cannot start."""
import argparse
import math
import os
import re
import shutil
import sys
import tempfile
import time

import playthrough as pt

LIMIT = 30.0  # seconds of game time from meeting the machine to being past it
MEETING = 450.0
PAST = 150.0
BACK = 120.0
# case, unit's trace name, where the machine is parked, the leg's start and end (the unit's way
# along it), the waypoint beyond the machine, the unit's pace (units a second; 0: not slow),
# where the unit is placed instead (or None), seconds of game time watched at most
CASES = [
    ("hunter", "vale hunter", (3100.0, 1000.0), (2800.0, 1000.0), (3400.0, 1000.0), 1, 0.0, None, 60.0),
    ("escort", "vale escort", (4700.0, 2300.0), (4400.0, 2300.0), (5000.0, 2300.0), 1, 0.0, None, 60.0),
    ("walker out", "sp-ef vadad", (2950.0, 4500.0), (2600.0, 4500.0), (3300.0, 4500.0), 1, 0.0, None, 90.0),
    ("walker back", "sp-ef vadad", (2950.0, 4900.0), (3300.0, 4900.0), (2600.0, 4900.0), 3, 0.0, None, 110.0),
    ("sentry out", "vale sentry", (2650.0, 2400.0), (2400.0, 2400.0), (3600.0, 2400.0), 1, 8.0, None, 150.0),
    ("sentry back", "vale sentry", (3350.0, 3600.0), (3600.0, 3600.0), (2400.0, 3600.0), 3, 8.0, (3600.0, 3600.0),
     150.0),
]
# A slow walker's way round: half round the machine and on as far beyond.
WAY_ROUND = 320.0
UNIT_AT = re.compile(r"unit ([0-9a-f]{8}) (.*) at (\S+) (\S+) \S+ route (-?\d+) target (-?\d+)")
MACHINE_TIME = re.compile(r"machine at .* time (\d+)")
LEVEL_SCRIPT = os.path.join("data", "sampleworld", "vale", "instancescript1.txt")


def place_unit(folder, name, at):
    """The named unit of the copied level script placed at `at` (x, y)."""
    path = os.path.join(folder, LEVEL_SCRIPT)
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    block = text.find("instancename\t%s\r" % name)
    position = text.find("Position\t", block)
    if block < 0 or position < 0:
        pt.fail("no %s in %s" % (name, path))
    end = text.find("\r", position)
    text = text[:position] + "Position\t%g, %g, 0" % at + text[end:]
    with open(path, "wb") as f:
        f.write(text.encode("latin-1"))


def watch(game, case):
    """(game time of meeting, of being past, of going on; the farthest off the leg's line)."""
    _, name, park, leg0, leg1, beyond, _, _, longest = case
    ux, uy = leg1[0] - leg0[0], leg1[1] - leg0[1]
    length = math.hypot(ux, uy)
    ux, uy = ux / length, uy / length
    machine_along = (park[0] - leg0[0]) * ux + (park[1] - leg0[1]) * uy
    met = past = on = None
    widest = 0.0
    start = now = None
    deadline = time.time() + 900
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
            along = (x - leg0[0]) * ux + (y - leg0[1]) * uy
            across = abs(-(x - leg0[0]) * uy + (y - leg0[1]) * ux)
            if met is None and target == beyond and math.hypot(x - park[0], y - park[1]) < MEETING:
                met = now - start
            if met is not None:
                widest = max(widest, across)
            if met is not None and past is None and target == beyond and along > machine_along + PAST:
                past = now - start
            if past is not None and on is None and (target != beyond or across < BACK):
                on = now - start
                return met, past, on, widest
        seen = len(events)
        if start is not None and now - start > longest:
            return met, past, on, widest
        if game.proc.poll() is not None:
            pt.fail("the program ended (code %d) while %s was watched" % (game.proc.returncode, name))
        time.sleep(0.5)
    pt.fail("the level did not run %.0f s of game time in 900 s" % longest)


def run(program, game_folder, busy, only=None):
    server = pt.Xserver()
    failures = []
    try:
        for case in CASES:
            label, name, park, _, _, _, pace, unit_at, _ = case
            if only and label != only:
                continue
            folder = tempfile.mkdtemp(prefix="quarnel-parked-")
            game, helpers = None, []

            def prepare(f, at=park, who=name, there=unit_at):
                pt.place_machine(f, at, 90.0)  # across the route
                if there:
                    place_unit(f, who, there)
            try:
                game, helpers, _ = pt.start_in_level(program, game_folder, folder, server.display,
                                                     pt.busy_on_two_cores if busy else False, prepare=prepare)
                met, past, on, widest = watch(game, case)
                at = pt.pose(game)
                moved = math.hypot(at[0] - park[0], at[1] - park[1]) if at else float("nan")
                limit = LIMIT + (WAY_ROUND / pace if pace else 0.0)
                took = past - met if met is not None and past is not None else None
                print("parked_machine_check (%s): %s (%s): met the machine at %s, past it %s later (owed %.0f s), "
                      "on along its route %s; at most %.0f off the leg; the machine %.0f from where it was parked"
                      % ("beside four busy loops on two cores" if busy else "calm", label, name,
                         "%.1f s" % met if met is not None else "never",
                         "%.1f s" % took if took is not None else "never", limit,
                         "%.1f s after meeting" % (on - met) if on is not None and met is not None else "never",
                         widest, moved))
                if took is None or took > limit or on is None:
                    failures.append(label)
                    pt.keep_failed(folder, os.path.join(tempfile.gettempdir(), "quarnel-parked-failed"))
            finally:
                pt.end_run([game], helpers)
                shutil.rmtree(folder, ignore_errors=True)
    finally:
        server.stop()
    if failures:
        pt.fail("not past the parked machine in time, or not on along the route: %s" % ", ".join(failures))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--busy", choices=["no", "yes", "both"], default="both")
    parser.add_argument("--only", choices=[c[0] for c in CASES])
    args = parser.parse_args()
    for busy in {"no": [False], "yes": [True], "both": [False, True]}[args.busy]:
        run(args.program, args.game, busy, args.only)
