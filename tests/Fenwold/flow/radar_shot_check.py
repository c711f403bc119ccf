#!/usr/bin/python3
"""Checks that the HUD radar's disc is all that differs between two screenshots of the same
moment, one drawn with the radar's three models and one without them.

Usage: radar_shot_check.py WITHOUT.tga WITH.tga X Y SIDE

X, Y and SIDE give the radar's square viewport in screen pixels (top-left corner and side).
Every changed pixel must lie inside the square (2 pixels of slack), the changes must reach
across at least half of its width (a disc, not a speck) and cover at least 3 % of it.
Prints "ok" or why not; exit code 0 or 1.
"""
import sys

import numpy as np
from PIL import Image

SLACK = 2


def main():
    without = np.asarray(Image.open(sys.argv[1]).convert("RGB"), dtype=np.int16)
    with_disc = np.asarray(Image.open(sys.argv[2]).convert("RGB"), dtype=np.int16)
    x, y, side = (float(v) for v in sys.argv[3:6])
    if without.shape != with_disc.shape:
        print("the shots differ in size: %s and %s" % (without.shape, with_disc.shape))
        return 1
    changed = np.abs(with_disc - without).max(axis=2) > 8
    ys, xs = np.nonzero(changed)
    if len(xs) == 0:
        print("no disc drawn: the shots are the same")
        return 1
    inside = (xs >= x - SLACK) & (xs < x + side + SLACK) & (ys >= y - SLACK) & (ys < y + side + SLACK)
    found = (int(xs.min()), int(ys.min()), int(xs.max()) + 1, int(ys.max()) + 1)
    if not inside.all():
        print("%d changed pixels outside the radar's square %s; changes span %s" %
              (int((~inside).sum()), (x, y, side), found))
        return 1
    if found[2] - found[0] < 0.5 * side:
        print("the changes span %s: narrower than half the square's side %g" % (found, side))
        return 1
    if len(xs) < 0.03 * side * side:
        print("only %d pixels changed in a square of side %g" % (len(xs), side))
        return 1
    print("ok: %d changed pixels spanning %s inside the square %s" % (len(xs), found, (x, y, side)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
