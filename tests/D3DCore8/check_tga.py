"""Independent check of a screenshot: opens it with Pillow and compares size and pixels.

usage: check_tga.py FILE WIDTH HEIGHT X Y R G B A [X Y R G B A ...]
Exit status 0 when the file is a 32-bit true-colour TGA of that size whose listed
pixels have the listed colours.
"""
import sys

from PIL import Image


def main(argv):
    path, width, height = argv[1], int(argv[2]), int(argv[3])
    probes = [int(v) for v in argv[4:]]
    with Image.open(path) as image:
        if image.format != "TGA":
            print(f"{path}: format {image.format}, not TGA")
            return 1
        if image.mode != "RGBA":
            print(f"{path}: mode {image.mode}, not 32-bit RGBA")
            return 1
        if image.size != (width, height):
            print(f"{path}: size {image.size}, expected {(width, height)}")
            return 1
        for i in range(0, len(probes), 6):
            x, y, r, g, b, a = probes[i:i + 6]
            got = image.getpixel((x, y))
            if got != (r, g, b, a):
                print(f"{path}: pixel {(x, y)} is {got}, expected {(r, g, b, a)}")
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
