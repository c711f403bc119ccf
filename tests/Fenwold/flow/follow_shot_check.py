#!/usr/bin/python3
"""Checks the view a player gets of the machine: two screenshots of the same still moment,
the first with the machine hidden and the second with it drawn.

Usage: follow_shot_check.py WITHOUT.tga WITH.tga WIDTH HEIGHT [beside]

Only the top-left WIDTH x HEIGHT of the shots is the view (the screenshot surface may be
larger). The machine's pixels are those that differ (its model and its shadow). They must be
there (a few hundred at least); the follow camera looks past the machine at its aim point from
behind and above it, so their centre must lie in the middle third across the view and between
50 % and 90 % of its height from the top (the lower middle); with "beside" (the free-aim
place, to the machine's side, its guns drawn on that side) in the middle half across; the
machine must not fill the
view, and its pixels must not be black (drawn lit). Around it the ground must be in view: most of the
view's bottom fifth must differ from the mean colour of its top tenth (the sky when the camera
looks level). Prints "ok" or why not; exit code 0 or 1.
"""
import sys

import numpy as np
from PIL import Image

MIN_PIXELS = 300
# Seen from its shaded side with its shadow beside it, a lit machine averages in the 40s.
MIN_BRIGHTNESS = 40


def main():
    without = np.asarray(Image.open(sys.argv[1]).convert("RGB"), dtype=np.int16)
    with_machine = np.asarray(Image.open(sys.argv[2]).convert("RGB"), dtype=np.int16)
    if without.shape != with_machine.shape:
        print("the shots differ in size: %s and %s" % (without.shape, with_machine.shape))
        return 1
    w, h = int(sys.argv[3]), int(sys.argv[4])
    if without.shape[0] < h or without.shape[1] < w:
        print("the shots (%s) are smaller than the view %dx%d" % (without.shape, w, h))
        return 1
    without, with_machine = without[:h, :w], with_machine[:h, :w]
    machine = np.abs(with_machine - without).max(axis=2) > 8
    ys, xs = np.nonzero(machine)
    print("machine pixels %d, frame %dx%d" % (len(xs), w, h))
    if len(xs) < MIN_PIXELS:
        print("the machine is not in view (%d pixels differ)" % len(xs))
        return 1
    cx, cy = xs.mean() / w, ys.mean() / h
    box = (xs.min() / w, ys.min() / h, (xs.max() + 1) / w, (ys.max() + 1) / h)
    print("machine centre (%.3f, %.3f) box %s share %.3f" % (cx, cy, tuple(round(v, 3) for v in box),
                                                           len(xs) / float(w * h)))
    ok = True
    beside = len(sys.argv) > 5 and sys.argv[5] == "beside"
    low, high = (0.25, 0.75) if beside else (1.0 / 3.0, 2.0 / 3.0)
    if not (low <= cx <= high):
        print("the machine is not in the middle %s across: centre x %.3f" % ("half" if beside else "third", cx))
        ok = False
    if not (0.5 <= cy <= 0.9):
        print("the machine is not in the lower middle of the view: centre y %.3f" % cy)
        ok = False
    if len(xs) > 0.5 * w * h:
        print("the machine fills the frame")
        ok = False
    # Drawn lit: its pixels are not black (an unlit model, or one seen only from its dark side).
    brightness = with_machine[ys, xs].max(axis=1).mean()
    print("machine brightness %.1f" % brightness)
    if brightness < MIN_BRIGHTNESS:
        print("the machine is drawn black")
        ok = False
    # The sky: the mean colour of the top rows; the ground: the bottom fifth without the machine.
    top = without[: h // 10].reshape(-1, 3).mean(axis=0)
    bottom = without[h - h // 5:].reshape(-1, 3)
    differs = np.abs(bottom - top).max(axis=1) > 24
    print("sky colour %s, bottom fifth unlike it %.3f" % (tuple(int(v) for v in top), differs.mean()))
    if differs.mean() < 0.8:
        print("the bottom of the frame looks like the sky: no ground in view")
        ok = False
    print("ok" if ok else "not ok")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
