#!/usr/bin/python3
"""Checks a screenshot of the in-game frame for its player viewports.

Usage: split_screen_check.py SHOT.tga PLAYERS SPLIT W H

The viewports of 1 to 4 players (SPLIT 1: two players side by side) on the W x H screen at
the shot's top left: each
must hold a drawn picture (not one flat colour) that differs from every other player's.
With three players the two top corners beside the centred top view must be one flat colour.
Prints "ok" or why not, exit code 0 or 1.
"""
import sys

from PIL import Image, ImageChops


def viewports(players, split, w, h):
    if players == 1:
        return [(0, 0, w, h)]
    if players == 2 and split:
        return [(0, 0, w // 2, h), (w // 2, 0, w // 2, h)]
    if players == 2:
        return [(0, 0, w, h // 2), (0, h // 2, w, h // 2)]
    if players == 3:
        return [(w // 4, 0, w // 2, h // 2), (0, h // 2, w // 2, h // 2), (w // 2, h // 2, w // 2, h // 2)]
    return [(0, 0, w // 2, h // 2), (w // 2, 0, w // 2, h // 2), (0, h // 2, w // 2, h // 2),
            (w // 2, h // 2, w // 2, h // 2)]


def crop(image, rect):
    x, y, w, h = rect
    return image.crop((x, y, x + w, y + h))


def main():
    shot = Image.open(sys.argv[1]).convert("RGB")
    players, split = int(sys.argv[2]), int(sys.argv[3])
    w, h = int(sys.argv[4]), int(sys.argv[5])
    parts = [crop(shot, r) for r in viewports(players, split, w, h)]
    for i, part in enumerate(parts):
        # Pillow stops counting past maxcolors (and answers None): the check only needs to
        # know whether there are fewer than 4.
        colours = part.getcolors(maxcolors=3)
        if colours is not None and len(colours) < 4:
            print("viewport %d not drawn (%d colours)" % (i, len(colours)))
            return 1
    for i in range(len(parts)):
        for j in range(i + 1, len(parts)):
            a, b = parts[i], parts[j]
            if a.size == b.size and ImageChops.difference(a, b).getbbox() is None:
                print("viewports %d and %d are the same picture" % (i, j))
                return 1
    if players == 3:
        for rect in ((0, 0, w // 4, h // 2), (w - w // 4, 0, w // 4, h // 2)):
            colours = crop(shot, rect).getcolors(maxcolors=1)
            if colours is None or len(colours) != 1:
                print("a top corner is not cleared")
                return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
