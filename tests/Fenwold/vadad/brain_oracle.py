#!/usr/bin/env python3
"""Independent model of the player machine brain's shaped values, written from their
description: the collision cylinder blended linearly over a 1500 ms transform (restarting
whenever the phase leaves 0), mouse look past a dead zone, and the keyboard turn ramp.

Reads the lines the C++ test wrote, in order (the blend and the ramp keep state from line
to line), recomputes each with numpy and exits 1 naming every line off by more than 1e-4
(relative above 1). Line kinds:
  blend phase mode step_ms mechH mechR jetH jetR mox moy moz jox joy joz wupm -> h r ox oy oz
  mouse axis style v a b -> value      (v: the cursor in halves of the screen)
  ramp style rate accel max step_ms -> value
  rampreset
"""
import sys

import numpy as np

TOL = 1e-4


def close(a, b):
    return abs(a - b) <= TOL * max(1.0, abs(b))


class Blend:
    def __init__(self):
        self.previous = 0
        self.elapsed = 0.0

    def step(self, phase, mode, step_ms, mech_h, mech_r, jet_h, jet_r, mech_off, jet_off, wupm):
        if phase in (1, 2) and self.previous == 0:
            self.elapsed = 0.0
        self.previous = phase
        if phase != 0:
            self.elapsed += step_ms
        # The linear reference: numpy's interpolation over the 1500 ms of a transform.
        f = float(np.interp(self.elapsed, [0.0, 1500.0], [0.0, 1.0]))
        mech_off = np.array(mech_off)
        jet_off = np.array(jet_off)
        if phase == 2:
            h, r = np.interp(f, [0, 1], [jet_h, mech_h]), np.interp(f, [0, 1], [jet_r, mech_r])
            off = jet_off + (-mech_off - jet_off) * f
        elif phase == 1:
            h, r = np.interp(f, [0, 1], [mech_h, jet_h]), np.interp(f, [0, 1], [mech_r, jet_r])
            start, end = -mech_off, mech_off + jet_off
            off = start + (end - start) * f
        elif mode == 3:
            h, r, off = jet_h, jet_r, jet_off
        else:
            h, r, off = mech_h, mech_r, -mech_off
        return [h * wupm, r * wupm] + list(off)


def mouse(axis, style, v, a, b):
    if style != 5:
        return None  # the caller's value comes back; the test checks that itself
    # In halves of the screen: the dead zone is the middle 1 - 2a of the screen, the band
    # runs on to its middle 1 - 2b, whatever the screen's size.
    dead = 1.0 - 2.0 * a
    width = (1.0 - 2.0 * b) - dead
    beyond = abs(v) - dead
    if beyond <= 0:
        return 0.0
    t = 1.0 if width <= 0 else min(beyond / width, 1.0)
    if axis == "yaw":
        return 500.0 * t * t if v > 0 else -500.0 * t * t
    return -t * t if v > 0 else t * t


def main():
    blend = Blend()
    bias = 0.0
    cases = off = 0
    with open(sys.argv[1]) as f:
        for n, line in enumerate(f, 1):
            words = line.split()
            if not words:
                continue
            kind = words[0]
            if kind == "rampreset":
                bias = 0.0
                continue
            cases += 1
            if kind == "blend":
                v = [float(w) for w in words[1:]]
                want = blend.step(int(v[0]), int(v[1]), v[2], v[3], v[4], v[5], v[6], v[7:10], v[10:13], v[13])
                got = v[14:19]
            elif kind == "mouse":
                axis = words[1]
                v = [float(w) for w in words[2:]]
                want = [mouse(axis, int(v[0]), v[1], v[2], v[3])]
                got = [v[4]]
                if want[0] is None:
                    cases -= 1
                    continue
            elif kind == "ramp":
                v = [float(w) for w in words[1:]]
                style, rate, accel, top, step_ms = int(v[0]), v[1], v[2], v[3], v[4]
                per_step = accel * step_ms / 1000.0
                bias += per_step if rate > 0 else -per_step
                value = bias if style == 5 else rate + bias
                want = [float(np.clip(value, -abs(top), abs(top)))]
                got = [v[5]]
            else:
                print("line %d: unknown kind %s" % (n, kind))
                off += 1
                continue
            if not all(close(g, w) for g, w in zip(got, want)):
                off += 1
                print("line %d %s: got %s want %s" % (n, kind, got, want))
    print("%d cases, %d off" % (cases, off))
    return 1 if off else 0


if __name__ == "__main__":
    sys.exit(main())
