#!/usr/bin/env python3
"""Reference for the walking kinds' turning decision, written from the turning rules.

The body faces +x; the wanted direction lies on the ground at an angle (degrees,
counter-clockwise seen from above). For every case it prints one line:

  kind turning newOrder storedSide angle  result yaw turningAfter storedSideAfter newOrderAfter

kind 0 is the infantry (yaw rate +-turnSpeed, band 0.985 to 0.995, a swing past takes the
rate back to 0), kind 1 the walker (stick X +-500, one threshold 0.985, the stick stays on a
swing past). yaw is the turn rate or stick value left after the call.
"""
import numpy as np

TURN_SPEED = np.float32(90.0)
STICK = np.float32(500.0)
ANGLES = [-170.0, -10.1, -9.8, -5.9, -5.6, 0.0, 5.6, 5.9, 9.8, 10.1, 45.0, 180.0]


def decide(kind, a, c, turning, new_order, stored):
    start = np.float32(0.995) - np.float32(0.01)
    stop = np.float32(0.995) if kind == 0 else start
    if not turning:
        if a > start:
            return 1.0, 0, turning, stored, new_order
        turning = True
    elif a > stop:
        return 1.0, 0, False, stored, new_order
    side = 1 if c > 0 else -1
    unit = TURN_SPEED if kind == 0 else STICK
    if new_order:
        return float(a), side * float(unit), turning, side, False
    if stored == -side:
        # Swung past: the infantry takes its rate back, the walker's stick stays written.
        return 1.0, 0.0 if kind == 0 else side * float(unit), turning, stored, new_order
    return float(a), side * float(unit), turning, stored, new_order


def main():
    forward = np.array([1.0, 0.0, 0.0], dtype=np.float32)
    for kind in (0, 1):
        for turning in (False, True):
            for new_order in (False, True):
                for stored in (-1, 1):
                    for angle in ANGLES:
                        r = np.float32(np.radians(angle))
                        wanted = np.array([np.cos(r), np.sin(r), 0.0], dtype=np.float32)
                        if angle == 180.0:
                            wanted = np.array([-1.0, 0.0, 0.0], dtype=np.float32)  # exactly behind
                        a = np.float32(forward[0] * wanted[0] + forward[1] * wanted[1])
                        c = np.float32(forward[1] * wanted[0] - forward[0] * wanted[1])
                        result, yaw, t, s, n = decide(kind, a, c, turning, new_order, stored)
                        print(f"{kind} {int(turning)} {int(new_order)} {stored} {angle} "
                              f"{result:.6f} {yaw:.1f} {int(t)} {s} {int(n)}")


if __name__ == "__main__":
    main()
