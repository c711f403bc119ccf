"""Writes HERD_ROUTES sections with configparser and prints the routes a reader must build.

Usage: herd_routes.py OUTDIR EXTENT SPACING
Writes OUTDIR/routesN.scr for a few seeded levels; stdout: for every level and route index
"N i refused" or "N i ok <steps> x y r0 r1 tree water grass ..." (ten steps, 65535 = none).
A route is built as the level file's description says: pairs of map cells times the grid
spacing, a sixth of the extent added with addrimoffset, y mirrored with inverty; each
activity text names every step in order with a target step below the step count. Anything
else refuses the whole route.
"""
import configparser
import random
import struct
import sys

NONE = 0xFFFF
ACTIVITIES = ["rest0pos", "rest1pos", "tree", "water", "grass"]  # order of a step's indices


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def numbers(text):
    parts = [p.strip() for p in text.split(",")]
    if any(not p.isdigit() or int(p) >= 65535 for p in parts):
        return None
    return [int(p) for p in parts]


def build(values, i, extent, spacing):
    if int(values.get("route%d" % i, "0")) == 0 or not values.get("mappos%d" % i):
        return None
    cells = numbers(values["mappos%d" % i])
    if cells is None or len(cells) % 2 or not 2 <= len(cells) // 2 <= 9:
        return None
    n = len(cells) // 2
    steps = []
    for k in range(n):
        x = f32(spacing * cells[2 * k])
        y = f32(spacing * cells[2 * k + 1])
        if int(values.get("addrimoffset", "0")):
            x = f32(x + f32(extent / 6.0))
            y = f32(y + f32(extent / 6.0))
        if int(values.get("inverty", "0")):
            y = f32(extent - y)
        steps.append([x, y] + [NONE] * 5)
    steps += [[0.0, 0.0] + [NONE] * 5 for _ in range(10 - n)]
    for a, name in enumerate(ACTIVITIES):
        text = values.get("%s%d" % (name, i), "")
        if not text:
            continue
        pairs = numbers(text)
        if pairs is None or len(pairs) % 2 or len(pairs) // 2 != n:
            return None
        for k in range(n):
            if pairs[2 * k] != k or not 0 <= pairs[2 * k + 1] < n:
                return None
            steps[k][2 + a] = pairs[2 * k + 1]
    return n, steps


def random_text(rng, n, spoil):
    pairs = [(k, rng.randrange(n)) for k in range(n)]
    if spoil == "order" and n > 1:
        pairs[0], pairs[1] = pairs[1], pairs[0]
    if spoil == "target":
        pairs[-1] = (n - 1, n + rng.randrange(3))
    if spoil == "short":
        pairs = pairs[:-1]
    return ",".join("%d,%d" % p for p in pairs)


def main():
    outdir, extent, spacing = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    rng = random.Random(125)
    for level in range(6):
        values = {"inverty": str(level % 2), "addrimoffset": str((level // 2) % 2)}
        for i in range(5):
            if rng.random() < 0.15:
                continue
            values["route%d" % i] = str(rng.choice([1, 1, 1, 0]))
            n = rng.choice([1, 2, 3, 5, 9, 9, 10, 12])
            cells = [rng.randrange(0, 30) for _ in range(2 * n)]
            if rng.random() < 0.1:
                cells.append(4)  # an odd count
            values["mappos%d" % i] = ", ".join(str(c) for c in cells)
            for name in ACTIVITIES:
                r = rng.random()
                if r < 0.3:
                    continue  # empty: no target for this activity
                spoil = rng.choice(["order", "target", "short"]) if r > 0.97 else None
                values["%s%d" % (name, i)] = random_text(rng, max(n, 1), spoil)
        cp = configparser.ConfigParser(interpolation=None)
        cp.optionxform = str
        cp.add_section("HERD_ROUTES")
        for key, value in values.items():
            tag = "<string>" if not key.startswith(("route", "inverty", "addrimoffset")) else "<int>"
            cp.set("HERD_ROUTES", key, ('%s "%s"' % (tag, value)) if tag == "<string>" else "%s %s" % (tag, value))
        with open("%s/routes%d.scr" % (outdir, level), "w") as f:
            cp.write(f)
        for i in range(5):
            built = build(values, i, extent, spacing)
            if built is None:
                print(level, i, "refused")
                continue
            n, steps = built
            flat = " ".join("%.9g %.9g %d %d %d %d %d" % tuple(s) for s in steps)
            print(level, i, "ok", n, flat)


main()
