#!/usr/bin/python3
"""Checks that the HUD's message bar is all that differs between two screenshots, and that it
lies where the HUD layout model puts the bar for the last HUD's viewport record.

Usage: hud_shot_check.py WITHOUT.tga WITH.tga RECORD.txt CURSOR.txt FONT.txt

RECORD.txt holds one record line as hud_oracle.py's layout mode reads it (screen, scales and
the viewport record). The bar's box: centred on the screen's middle at the message anchor's
height; its stretched middle is the message width wide, its end pieces beside it, all centred
6 (times the HUD scale) below the anchor; its two text lines start 15 above the anchor and at
it. Every changed pixel must fall inside that box (2 pixels of slack) and the changed pixels
must reach across the box's width. Prints "ok" or why not; exit code 0 or 1.
"""
import os
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hud"))
import hud_oracle  # noqa: E402

SLACK = 2


def bar_box(record, cursor, font):
    fields = [float(v) for v in record.split()]
    W, H, gs = fields[0], fields[1], fields[2]
    anchors = hud_oracle.layout(fields)
    msg_y, msg_w = float(anchors[9]), int(anchors[10])
    sizes = hud_oracle.sprite_sizes(cursor)
    (lw, lh), (mw, mh), (rw, rh) = sizes[36], sizes[37], sizes[38]
    x, y = W * 0.5, H * msg_y
    yb = y + 6.0 * gs
    glyph_h = max(h for _, h, _ in (hud_oracle.glyphs(font)(chr(c)) for c in range(32, 127)))
    left = x - msg_w / 2.0 - lw
    right = x + msg_w / 2.0 + rw
    top = min(y - 15.0 * gs, yb - max(mh, lh, rh) / 2.0)
    bottom = max(y + glyph_h, yb + max(mh, lh, rh) / 2.0)
    return left, top, right, bottom


def main():
    without = np.asarray(Image.open(sys.argv[1]).convert("RGB"), dtype=np.int16)
    with_bar = np.asarray(Image.open(sys.argv[2]).convert("RGB"), dtype=np.int16)
    with open(sys.argv[3]) as f:
        record = f.readline()
    if without.shape != with_bar.shape:
        print("the shots differ in size: %s and %s" % (without.shape, with_bar.shape))
        return 1
    changed = np.abs(with_bar - without).max(axis=2) > 8
    ys, xs = np.nonzero(changed)
    if len(xs) == 0:
        print("no bar drawn: the shots are the same")
        return 1
    left, top, right, bottom = bar_box(record, sys.argv[4], sys.argv[5])
    found = (xs.min(), ys.min(), xs.max() + 1, ys.max() + 1)
    inside = (xs >= left - SLACK) & (xs < right + SLACK) & (ys >= top - SLACK) & (ys < bottom + SLACK)
    if not inside.all():
        print("%d changed pixels outside the bar's box %s; changes span %s" %
              (int((~inside).sum()), (left, top, right, bottom), found))
        return 1
    width = right - left
    if found[0] > left + 0.05 * width or found[2] < right - 0.05 * width:
        print("the bar does not span its box %s: changes span %s" % ((left, top, right, bottom), found))
        return 1
    print("ok: changes span %s inside the box %s" % (found, tuple(round(v, 1) for v in (left, top, right, bottom))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
