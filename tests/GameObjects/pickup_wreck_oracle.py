#!/usr/bin/env python3
"""Reference values for the pickup and wreck tests, worked in numpy float32 from the rules
in words:

    pickup_wreck_oracle.py spin RATE T1 T2 ...
        per game time T (ms): the pickup's turn about z, angle = T x RATE x 2 pi / 1000
        (the constant 0.0062831854), printed as "cos sin"
    pickup_wreck_oracle.py settle Z0 TARGET STEP_MS
        a wreck moving from Z0 to TARGET in steps of STEP_MS: each step covers at most
        rate x STEP_MS, rate = max(|dz| x 0.002, 0.1) units per ms, and lands on the target
        when that reaches it; it is settled once |dz| <= 1e-6. One line per moving step: z.
"""
import sys

import numpy as np

f32 = np.float32


def spin(rate, times):
    for t in times:
        angle = f32(t) * f32(rate) * f32(0.0062831854)
        print("%.9g %.9g" % (np.cos(angle, dtype=f32), np.sin(angle, dtype=f32)))


def settle(z0, target, step):
    z, target, step = f32(z0), f32(target), f32(step)
    for _ in range(1000000):
        dz = f32(target - z)
        if abs(dz) <= f32(1e-6):
            return
        rate = max(f32(abs(dz) * f32(0.002)), f32(0.1))
        reach = f32(rate * step)
        z = f32(z - min(-dz, reach)) if dz < 0 else f32(z + min(dz, reach))
        print("%.9g" % z)
    sys.exit("never settled")


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "spin":
        spin(float(sys.argv[2]), [int(t) for t in sys.argv[3:]])
    elif len(sys.argv) == 5 and sys.argv[1] == "settle":
        settle(float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
