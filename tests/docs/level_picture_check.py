#!/usr/bin/env python3
"""The README's picture as a player would judge it, and the run that made it.

    level_picture_check.py PICTURE LOG

PICTURE is the program's window a few seconds into the sample level (tools/screenshot.py),
LOG the program's log of that run. A game folder the program cannot fully read shows itself
in both: effects whose material is missing are drawn with the plain vertex-colour fallback,
as flat grey and white squares over the lower half of the view, and the log reports each
file it could not find. The picture fails when more than a few 16 x 16 cells of the view's
lower half are one flat light grey (the scene there is textured ground, lit models and soft
effects whose glow may reach full white, a model's shaded face is darker; the HUD's flat
panels are too thin to fill a cell); the log fails on any failed assertion.

Exit 0 when both hold, 1 with the reasons on stderr."""
import sys

from PIL import Image

WIDTH, HEIGHT = 640, 480  # the sample world's window
CELL = 16
MOST_FLAT_GREY_CELLS = 6
FLAT = 2   # the largest spread of any channel within a flat cell
GREY = 24  # the largest spread between a grey cell's mean channels
LIGHT = 80  # the least mean of a light cell: the effects are pale; a model's shaded face is darker
WHITE = 250  # a cell this bright everywhere is an additive glow at its limit, not a flat block


def flat_grey_cells(picture):
    pixels = picture.load()
    found = []
    for top in range(HEIGHT // 2, HEIGHT - CELL + 1, CELL):
        for left in range(0, WIDTH - CELL + 1, CELL):
            cell = [pixels[x, y] for y in range(top, top + CELL) for x in range(left, left + CELL)]
            channels = list(zip(*cell))
            if max(max(c) - min(c) for c in channels) > FLAT:
                continue
            means = [sum(c) / len(c) for c in channels]
            if max(means) - min(means) < GREY and LIGHT <= min(means) and max(means) < WHITE:
                found.append((left, top, tuple(int(m) for m in means)))
    return found


def failed_assertions(log):
    lines = log.splitlines()
    found = []
    for i, line in enumerate(lines):
        if line.startswith("Assertion Failed"):
            found.append(" / ".join(x.strip() for x in lines[max(0, i - 1):i + 4] if x.strip()))
    return found


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 1
    picture = Image.open(sys.argv[1]).convert("RGB")
    with open(sys.argv[2], encoding="latin-1") as f:
        log = f.read()
    faults = []
    if picture.size[0] < WIDTH or picture.size[1] < HEIGHT:
        faults.append("the picture is %dx%d, smaller than the %dx%d window" % (*picture.size, WIDTH, HEIGHT))
    else:
        cells = flat_grey_cells(picture)
        if len(cells) > MOST_FLAT_GREY_CELLS:
            left, top, colour = cells[0]
            faults.append("%d cells of the view's lower half are flat grey (the first at %d, %d, colour %s): effects "
                          "drawn without their material?" % (len(cells), left, top, colour))
    assertions = failed_assertions(log)
    if assertions:
        faults.append("the program reported %d failed assertions, the first: %s" % (len(assertions), assertions[0]))
    for fault in faults:
        sys.stderr.write("level_picture_check: %s: %s\n" % (sys.argv[1], fault))
    if not faults:
        print("level_picture_check: %s: no flat grey blocks, no failed assertions" % sys.argv[1])
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
