"""An independent model of the sun's screen effects, written from their description.

  sun_oracle.py table K...         per K a line of 256 base gamma entries lifting the middle tones by K
  sun_oracle.py quads W H QX QY LENS GLARE
                                   one line "sprite x0 y0 x1 y1" per flare sprite drawn, for a
                                   W x H screen with the sun's screen point at (QX, QY)
"""
import sys

import numpy as np

FACTORS = np.array([1.0, 0.8, 0.5, 0.35, 0.1, -0.2, -0.35, -0.5, -0.75, -1.0], dtype=np.float32)


def table(k):
    i = np.arange(256, dtype=np.float32)
    k = np.float32(k)
    low = i + k * i / np.float32(128)
    high = i + k * (np.float32(255) - i) / np.float32(127)
    values = np.where(i < 128, low, high)
    # Truncated, and never outside what a gamma entry can hold.
    return np.clip(np.trunc(values), 0, 255).astype(int)


def quads(w, h, qx, qy, lens, glare):
    c = np.array([w / 2.0, h / 2.0], dtype=np.float32)
    half = np.float32(w) * np.float32(0.09765625)
    d = np.array([qx, qy], dtype=np.float32) - c
    first = 0 if glare else 1
    last = 9 if lens else 0
    out = []
    for i in range(first, last + 1):
        size = half * 10 if i == 0 else half
        m = c + d * FACTORS[i]
        out.append((i, m[0] - size, m[1] - size, m[0] + size, m[1] + size))
    return out


def main(argv):
    if argv[1] == "table":
        for k in argv[2:]:
            print(" ".join(str(v) for v in table(float(k))))
    elif argv[1] == "quads":
        w, h, qx, qy = (float(a) for a in argv[2:6])
        for q in quads(w, h, qx, qy, argv[6] == "1", argv[7] == "1"):
            print("%d %.4f %.4f %.4f %.4f" % q)
    else:
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
