#!/usr/bin/python3
"""Compares two shots of the same view facing the sun, with and without the lens flare.

Usage: flare_shot_check.py WITH.tga WITHOUT.tga SUN_X SUN_Y W H

The flare adds light along the line from the sun's screen point (SUN_X, SUN_Y) through the
centre of the W x H picture: around the point mirrored halfway beyond the centre (where the
reflections lie) the shot with it must be clearly brighter, and it must be nowhere darker
than the one without. Prints "ok" or why not, exit code 0 or 1.
"""
import sys

from PIL import Image, ImageChops, ImageStat


def main(argv):
    with_flare = Image.open(argv[1]).convert("RGB")
    without = Image.open(argv[2]).convert("RGB")
    sx, sy, w, h = (float(a) for a in argv[3:7])
    w, h = int(w), int(h)
    # Sprite factor -0.5: halfway from the centre away from the sun.
    mx, my = int(w / 2 - 0.5 * (sx - w / 2)), int(h / 2 - 0.5 * (sy - h / 2))
    if not (0 <= mx < w and 0 <= my < h):
        print("the reflections fall outside the picture")
        return 1
    box = (max(0, mx - 15), max(0, my - 15), min(w, mx + 15), min(h, my + 15))
    gain = (sum(ImageStat.Stat(with_flare.crop(box)).mean) - sum(ImageStat.Stat(without.crop(box)).mean)) / 3
    if gain < 20:
        print("the reflections' place gained only %.1f" % gain)
        return 1
    darker = ImageChops.subtract(without.crop((0, 0, w, h)), with_flare.crop((0, 0, w, h)))
    if max(high for _, high in darker.getextrema()) > 2:
        print("the flare darkened the picture somewhere")
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
