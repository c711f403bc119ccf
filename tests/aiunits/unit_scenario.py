"""Reference model of the placed-units scenario.

    unit_scenario.py script <file>            writes the scripted moves and hits
    unit_scenario.py check <script> <results> compares the program's results with the model

The level: a height map of 64 x 64 cells of 100 units whose corner heights lie on the plane
h = 3 cx + 2 cy (so every triangle of it is that plane), two definitions (slot 0 with 4 units,
slot 1 with 6) placed by ANIMAL_PLACEMENT in their areas with the Windows runtime's rand()
from seed 5. Each step a scheduled push adds to a unit's knock-back and a scheduled hit takes
health; a knock-back moves the body by itself each step, then shrinks by a quarter and ends
below a tenth; the body stands on the ground. Results: per unit "x y z health" after 300 steps.
"""
import sys

import numpy as np

SEED = 5
STEPS = 300
PLACES = [(0, 4, (1000, 1000, 3000, 2000)), (1, 6, (2500, 3000, 4500, 4200))]
HEALTH = [150, 80]
f32 = np.float32


class Rand:
    def __init__(self, seed):
        self.state = seed

    def __call__(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF


def ground(x, y):
    return f32(f32(3.0) * f32(x) / f32(100.0) + f32(2.0) * f32(y) / f32(100.0))


def write_script(path):
    rng = np.random.RandomState(1234)
    lines = []
    for step in range(STEPS):
        if rng.rand() < 0.3:
            unit = rng.randint(10)
            vx, vy = rng.uniform(-8.0, 8.0, 2)
            lines.append("%d push %d %.3f %.3f" % (step, unit, vx, vy))
        if rng.rand() < 0.1:
            unit = rng.randint(10)
            lines.append("%d hit %d %.2f" % (step, unit, rng.uniform(1.0, 30.0)))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def model(script):
    rand = Rand(SEED)
    units = []
    for definition, count, (x1, y1, x2, y2) in PLACES:
        for _ in range(count):
            x = x1 + rand() % (x2 - x1)
            y = y1 + rand() % (y2 - y1)
            units.append({"p": np.array([x, y, ground(x, y)], dtype=f32), "k": np.zeros(3, dtype=f32),
                          "on": False, "health": HEALTH[definition], "dead": False})
    events = {}
    for line in open(script):
        words = line.split()
        if words:
            events.setdefault(int(words[0]), []).append(words[1:])
    for step in range(STEPS):
        for event in events.get(step, []):
            u = units[int(event[1])]
            if event[0] == "push":
                u["k"] = u["k"] + np.array([f32(float(event[2])), f32(float(event[3])), 0], dtype=f32)
                if not u["dead"]:
                    u["on"] = True
            else:
                u["health"] = max(0, u["health"] - int(float(np.float32(float(event[2])))))
                if u["health"] == 0:
                    u["dead"] = True
                    u["on"] = False
        for u in units:
            if not u["on"]:
                continue
            u["p"] = u["p"] + u["k"]
            u["k"] = u["k"] * f32(0.75)
            u["p"][2] = ground(u["p"][0], u["p"][1])
            k = u["k"]
            if float(np.sum(np.abs(k))) < 1e-6 or float(np.sqrt(np.sum(k.astype(np.float64) ** 2))) < 0.1:
                u["k"] = np.zeros(3, dtype=f32)
                u["on"] = False
    return units


def check(script, results):
    units = model(script)
    got = [list(map(float, line.split())) for line in open(results) if line.strip()]
    if len(got) != len(units):
        print("expected %d units, got %d" % (len(units), len(got)))
        return 1
    bad = 0
    for i, (u, g) in enumerate(zip(units, got)):
        if not np.allclose(u["p"], g[:3], atol=2e-3) or u["health"] != int(g[3]):
            print("unit %d: model %s %d, program %s" % (i, u["p"], u["health"], g))
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    if sys.argv[1] == "script":
        write_script(sys.argv[2])
    else:
        sys.exit(check(sys.argv[2], sys.argv[3]))
