#!/usr/bin/env python3
"""Replays a land vehicle's recorded run through the numpy ground-vehicle model of the physics
tests and compares the positions.

    vehicle_run.py ORACLE RUN

RUN: "def" with the 15 definition values and 12 corner values, "start x y z", then one line
per step "step i target_speed hx hy hz x y z" (the speed and heading the actuator asked of
the motion, and the position the program reached). Prints "ok N" or the first difference.
"""
import sys

import numpy as np

TOLERANCE = 0.05


def load_model(path):
    source = open(path).read()
    # The oracle prints its own cases when run; only its definitions are wanted here.
    source = source[:source.rindex("\nmain()")]
    namespace = {"__name__": "vehicle_model"}
    exec(compile(source, path, "exec"), namespace)
    return namespace


def main():
    model = load_model(sys.argv[1])
    vehicle = None
    count = 0
    for line in open(sys.argv[2]):
        words = line.split()
        if words[0] == "def":
            values = [float(v) for v in words[1:]]
            d = dict(zip(model["DEF_KEYS"], values[:15]))
            corners = np.array(values[15:27]).reshape(4, 3)
        elif words[0] == "start":
            heights = np.full((model["W"], model["W"]), int(words[4]), dtype=np.int64)
            vehicle = model["Vehicle"](d, corners, heights, [float(v) for v in words[1:4]])
        elif words[0] == "step":
            i, speed = int(words[1]), float(words[2])
            heading = np.array([float(v) for v in words[3:6]])
            reached = np.array([float(v) for v in words[6:9]])
            vehicle.target_speed(speed)
            vehicle.steer(heading)
            vehicle.step(1)
            if np.max(np.abs(vehicle.pos - reached)) > TOLERANCE:
                print("step", i, "model", vehicle.pos.tolist(), "program", reached.tolist())
                return 1
            count += 1
    print("ok", count)
    return 0


if __name__ == "__main__":
    sys.exit(main())
