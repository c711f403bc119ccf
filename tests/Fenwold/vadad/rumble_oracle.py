#!/usr/bin/env python3
"""Independent model of a rumble envelope.

  rumble_oracle.py <seed> <count>

For each of <count> random envelopes prints one line
  pause attackTime attackSpeed sustainTime sustainSpeed decayTime decaySpeed stepMs
then one line of frame lengths and one line of the levels after each frame (float32, %.9g).
"""
import random
import sys

import numpy as np

IDLE = 100000


def saturate16(v):
    return max(-32768, min(32767, v))


def round_up(ms, step):
    if step <= 0 or ms % step == 0:
        return ms
    # Towards the next multiple above, as the durations are whole frames.
    return (ms // step + 1) * step


def ends(pause, attack, sustain, decay, step):
    a = pause + round_up(attack, step)
    s = a + round_up(sustain, step)
    d = s + round_up(decay, step)
    return saturate16(pause), saturate16(a), saturate16(s), saturate16(d)


def level(t, pe, ae, se, de, attack_rate, sustain_level, decay_rate):
    f = np.float32
    if t <= pe:
        return f(0)
    if t <= ae:
        return f(t - pe) * f(attack_rate) * f(0.001)
    if t <= se:
        return f(sustain_level)
    if t <= de:
        return f(de - t) * f(0.001) * f(decay_rate)
    return f(0)


def main():
    rng = random.Random(int(sys.argv[1]))
    for _ in range(int(sys.argv[2])):
        pause = rng.choice([0, rng.randint(0, 500), rng.randint(20000, 40000)])
        attack, sustain, decay = (rng.choice([0, rng.randint(1, 600), rng.randint(10000, 30000)]) for _ in range(3))
        speeds = [float(np.float32(rng.uniform(0.0, 5.0))) for _ in range(3)]
        step = rng.choice([0, 16, 30, 33])
        print(pause, attack, "%.9g" % speeds[0], sustain, "%.9g" % speeds[1], decay, "%.9g" % speeds[2], step)
        pe, ae, se, de = ends(pause, attack, sustain, decay, step)
        frames = [rng.choice([0, 1, 16, 30, 33, 100, 2000]) for _ in range(rng.randint(5, 60))]
        print(" ".join(str(x) for x in frames))
        elapsed = 0
        levels = []
        for dt in frames:
            elapsed = min(elapsed + dt, IDLE)
            levels.append("%.9g" % level(elapsed, pe, ae, se, de, speeds[0], speeds[1], speeds[2]))
        print(" ".join(levels))


if __name__ == "__main__":
    main()
