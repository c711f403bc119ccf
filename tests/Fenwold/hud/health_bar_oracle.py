"""Where a health-bar indicator's sprites go, written from the element's description.

  health_bar_oracle.py ORIGIN_X ORIGIN_Y WIDTH HEIGHT SCREEN_W SCREEN_H SX SY W H FRACTION LAYOUT

prints one line "x y" per sprite drawn (brackets top-left, bottom-left, top-right,
bottom-right, the bar's background and its fill): the truncated top-left corner in pixels, for
a HUD frame at the origin with that size (scale and size factors 1), the target's screen point
(SX, SY), the indicator's width and height and the health fraction; LAYOUT is the health
sprite layout file ("x0, y0, x1, y1" lines after the count).
"""
import sys

import numpy as np


def sizes(layout):
    with open(layout) as f:
        lines = [l.strip() for l in f if l.strip() and not l.startswith(";")]
    rects = [[int(v) for v in l.split(",")] for l in lines[1:]]
    return [(r[2] - r[0], r[3] - r[1]) for r in rects]


def main(argv):
    ox, oy, fw, fh, sw, sh, sx, sy, w, h, fraction = (np.float32(a) for a in argv[1:12])
    glyph = sizes(argv[12])
    qw, qh = w / np.float32(4), h / np.float32(4)
    X = ox + fw * (sx / sw)
    Y = oy + fh * (sy / sh)
    w0, h0 = glyph[0]
    points = [
        (X - qw - w0, Y - qh - h0),  # top-left
        (X - qw - w0, Y + qh),       # bottom-left
        (X + qw, Y - h0 - qh),       # top-right, mirrored about the target
        (X + qw, Y + qh),            # bottom-right
    ]
    bar_x = X + qw + glyph[3][0]
    yb = Y + qw + glyph[3][1] - glyph[4][1]
    points.append((bar_x + 3, yb))
    points.append((bar_x + 9, yb + glyph[5][1] * (np.float32(1) - fraction) + 6))
    for x, y in points:
        print("%d %d" % (int(np.trunc(x)), int(np.trunc(y))))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
