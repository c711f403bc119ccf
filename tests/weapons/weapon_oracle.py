#!/usr/bin/env python3
"""Independent checks of the weapons' random draws and aiming.

  gaps FILE LOW HIGH   FILE holds one whole-millisecond gap a line, drawn as truncate(u x
                       span + start); with a uniform [0, 1) jitter added each must be uniform
                       over [LOW, HIGH) by scipy's Kolmogorov-Smirnov test.
  intercepts FILE      each line: launch point, target, target velocity (per second), shot
                       speed, gravity along z, launch direction; a forward simulation of shot
                       and target in numpy must bring them together at some time t > 0.
Exit status 0 when every check holds.
"""
import sys

import numpy as np
from scipy import stats


def gaps(path, low, high):
    values = np.loadtxt(path)
    if values.min() < low or values.max() > high:
        print(f"gap outside [{low}, {high}]: {values.min()} .. {values.max()}")
        return 1
    jitter = np.random.default_rng(7).random(values.size)
    result = stats.kstest(values + jitter, stats.uniform(loc=low, scale=high - low).cdf)
    print(f"KS statistic {result.statistic:.4f}, p {result.pvalue:.4f}")
    return 0 if result.pvalue > 0.001 else 1


def intercepts(path):
    failed = 0
    for row in np.atleast_2d(np.loadtxt(path)):
        p, target, v = row[0:3], row[3:6], row[6:9]
        speed, gravity, d = row[9], row[10], row[11:14]
        t = np.linspace(0.0, 60.0, 600001)[:, None]
        shot = p + d * speed * t
        shot[:, 2] += 0.5 * gravity * t[:, 0] ** 2
        moved = target + v * t
        gap = np.linalg.norm(shot - moved, axis=1)
        i = int(np.argmin(gap))
        miss = gap[i] / max(1.0, np.linalg.norm(moved[i] - p))
        print(f"closest at t = {t[i, 0]:.4f} s: miss {gap[i]:.4f} ({miss:.2e} of the range)")
        if t[i, 0] <= 0.0 or miss > 2e-3:
            failed = 1
    return failed


def main(argv):
    if argv[1] == "gaps":
        return gaps(argv[2], float(argv[3]), float(argv[4]))
    if argv[1] == "intercepts":
        return intercepts(argv[2])
    print("unknown check", argv[1])
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
