#!/usr/bin/env python3
"""Independent trace of a LINEAR shot in numpy.

  linear FILE   first line: init speed, acceleration, max speed, launcher speed, step ms,
                expiry distance, clamp (1: set-direction targeting, stopped at its range);
                then one line per step: the shot's x after that step (flying along +x from 0).
The speed at age a (ms, before the step) is min(init + launcher + acceleration a / 1000, max);
each step adds speed x step / 1000. Distances count whole units; a clamped shot ends its
last step exactly at its range and stays there. Exit status 0 when every x agrees.
"""
import sys

import numpy as np


def linear(path):
    with open(path) as f:
        init, accel, vmax, launcher, dt, expiry, clamp = map(float, f.readline().split())
        xs = np.array([float(line) for line in f if line.strip()])
    n = xs.size
    ages = np.arange(n) * dt
    speeds = np.minimum(init + launcher + accel * ages / 1000.0, vmax)
    steps = speeds * dt / 1000.0
    expected = np.empty(n)
    x, travelled, limited = 0.0, 0, False
    for i in range(n):
        if limited:
            expected[i] = x
            continue
        nxt = x + steps[i]
        length = int(abs(nxt - x))
        if travelled + length <= expiry or not clamp:
            travelled += length
            x = nxt
        elif travelled < expiry:
            x = x + (nxt - x) * (expiry - travelled) / length
            limited = True
        else:
            x = nxt
        expected[i] = x
    bad = np.flatnonzero(~np.isclose(xs, expected, rtol=1e-3, atol=1e-2))
    for i in bad[:5]:
        print(f"step {i}: x {xs[i]} expected {expected[i]}")
    return 1 if bad.size else 0


if __name__ == "__main__":
    sys.exit({"linear": linear}[sys.argv[1]](*sys.argv[2:]))
