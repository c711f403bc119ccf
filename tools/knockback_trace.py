#!/usr/bin/env python3
"""What a run's trace says of the knock-backs contacts gave bodies: whether any body already
parting from the body it touched was pushed further off or pulled back after it, and whether
any knock-back drove a body into the contact.

Reads the log of a traced run (QUARNEL_TRACE=1, e.g. the quarnel.log that tools/level_watch.py
keeps) and judges each "trace: knock-back" line from the contact alone: the body's side of the
contact (its place against the contact's point and normal), the two bodies' velocities when
they met, and the change made to the body's velocity.

    tools/knockback_trace.py RUN/quarnel.log [--show 5]

Prints the counts and the first few lines of each fault. Exit 0 when the log holds no fault,
1 when it does, 2 when it cannot be read."""
import argparse
import math
import re
import sys

NUMBER = r"(-?[\d.]+(?:e[-+]?\d+)?)"
VECTOR = r"\s+".join([NUMBER] * 3)
LINE = re.compile(r"trace: knock-back (push|imposed) " + VECTOR + r" at " + VECTOR + r" contact " + VECTOR +
                  r" normal " + VECTOR + r" moving " + VECTOR + r" other " + VECTOR + r" on (.*)$")
PARTING = 0.01  # slower than this (units a step) the trace's rounding cannot tell parting from meeting


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def judge(fields):
    """The faults of one knock-back: 'pulled', 'pushed', 'into' (a list, empty for none)."""
    v = [float(x) for x in fields[1:19]]
    change, at, point, normal, moving, other = (tuple(v[i:i + 3]) for i in range(0, 18, 3))
    size = math.sqrt(dot(normal, normal))
    if size <= 0:
        return []
    normal = tuple(x / size for x in normal)
    away = normal if dot(sub(at, point), normal) > 0 else tuple(-x for x in normal)
    parting = dot(sub(moving, other), away)
    along = dot(change, away)
    rounding = 0.002 + 0.001 * math.sqrt(dot(change, change))
    faults = []
    if along < -rounding:
        faults.append("into")
        if parting > PARTING:
            faults.append("pulled")
    elif parting > PARTING and along > rounding:
        faults.append("pushed")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("log")
    parser.add_argument("--show", type=int, default=5)
    args = parser.parse_args()
    try:
        with open(args.log, "rb") as f:
            text = f.read().decode("latin-1")
    except OSError as e:
        print(f"cannot read {args.log}: {e}", file=sys.stderr)
        return 2
    counts = {"knock-backs": 0, "imposed": 0, "pulled": 0, "pushed": 0, "into": 0}
    shown = {"pulled": [], "pushed": [], "into": []}
    for line in text.splitlines():
        m = LINE.search(line)
        if not m:
            continue
        counts["knock-backs"] += 1
        counts["imposed"] += m.group(1) == "imposed"
        for fault in judge(m.groups()):
            counts[fault] += 1
            if len(shown[fault]) < args.show:
                shown[fault].append(line.strip())
    print(f"{counts['knock-backs']} knock-backs ({counts['imposed']} imposed): {counts['pulled']} pulled after a "
          f"body leaving, {counts['pushed']} pushed off while parting, {counts['into']} into the contact")
    for fault, lines in shown.items():
        for line in lines:
            print(f"{fault}: {line}")
    return 1 if counts["pulled"] or counts["pushed"] or counts["into"] else 0


if __name__ == "__main__":
    sys.exit(main())
