"""Independent oracle of the texture tests, written from the file formats' descriptions
(not from our code): Pillow decodes TGA and DDS files, numpy computes box means, and the
cached-texture (.xim) format is written and read here field by field.

usage:
  texture_oracle.py decode IN.tga OUT.rgba
      Pillow's pixels of a TGA as raw RGBA bytes.
  texture_oracle.py writexim OUT.xim FORMAT SIZE FACES LEVELS SEED [TRAIL]
      A .xim of random block data (FORMAT: A8R8G8B8, DXT1, P8, ...); the block data
      without headers goes to OUT.xim.data and, for P8, the palette to OUT.xim.palette.
      TRAIL bytes of 0xEE follow the file's end (a cache some other writer padded).
  texture_oracle.py readxim IN.xim FORMAT SIZE FACES LEVELS
      Checks every field of a .xim against the format's tables; the block data goes to
      IN.xim.data. Exit status 1 names the first field that is wrong.
  texture_oracle.py dds IN.xim FORMAT SIZE FACES LEVEL OUT.rgba
      The level's first block wrapped in a DDS header and decoded by Pillow.
  texture_oracle.py boxmean IN.raw W H FACTOR OUT.raw
      numpy's truncated mean of each FACTOR x FACTOR square of a 4-byte-pixel image.
"""
import struct
import sys

import numpy as np

MAGIC = 0x29190313
# Direct3D format number, bytes per row for width w, rows for width w, format code.
FORMATS = {
    "R8G8B8": (20, lambda w: 3 * w, lambda w: w, 0),
    "A8R8G8B8": (21, lambda w: 4 * w, lambda w: w, 6),
    "X8R8G8B8": (22, lambda w: 4 * w, lambda w: w, 7),
    "R5G6B5": (23, lambda w: 2 * w, lambda w: w, 5),
    "X1R5G5B5": (24, lambda w: 2 * w, lambda w: w, 3),
    "A1R5G5B5": (25, lambda w: 2 * w, lambda w: w, 2),
    "A4R4G4B4": (26, lambda w: 2 * w, lambda w: w, 4),
    "P8": (41, lambda w: w, lambda w: w, 0),
    "DXT1": (0x31545844, lambda w: 2 * w, lambda w: w // 4, 12),
    "DXT2": (0x32545844, lambda w: 4 * w, lambda w: w // 4, 14),
    "DXT3": (0x33545844, lambda w: 4 * w, lambda w: w // 4, 14),
    "DXT4": (0x34545844, lambda w: 4 * w, lambda w: w // 4, 15),
    "DXT5": (0x35545844, lambda w: 4 * w, lambda w: w // 4, 15),
}


def level_widths(fmt, size, levels):
    widths = []
    for level in range(levels):
        w = max(1, size >> level)
        if fmt.startswith("DXT"):
            w = max(4, w)
        widths.append(w)
    return widths


def decode(src, out):
    from PIL import Image
    with Image.open(src) as image:
        data = image.convert("RGBA").tobytes()
    open(out, "wb").write(data)


def writexim(out, fmt, size, faces, levels, seed, trail=0):
    number, row_bytes, rows, code = FORMATS[fmt]
    rng = np.random.default_rng(seed)
    body = bytearray(struct.pack("<III", MAGIC, number, code))
    data = bytearray()
    for w in level_widths(fmt, size, levels):
        for _ in range(faces):
            block = rng.integers(0, 256, row_bytes(w) * rows(w), dtype=np.uint8).tobytes()
            body += struct.pack("<IIII", size, size, row_bytes(w), rows(w)) + block
            data += block
    if fmt == "P8":
        palette = bytearray()
        for i in range(256):
            palette += bytes([(i * 7) & 255, (i * 13) & 255, (i * 29) & 255, 255])
        body += palette
        open(out + ".palette", "wb").write(palette)
    body += b"\xee" * trail
    open(out, "wb").write(body)
    open(out + ".data", "wb").write(data)


def fail(text):
    print("readxim: " + text)
    sys.exit(1)


def readxim(src, fmt, size, faces, levels):
    number, row_bytes, rows, code = FORMATS[fmt]
    raw = open(src, "rb").read()
    if len(raw) < 12:
        fail("file shorter than its header")
    magic, d3dformat, stored_code = struct.unpack_from("<III", raw, 0)
    if magic != MAGIC:
        fail("magic %#x" % magic)
    if d3dformat != number:
        fail("format %#x, expected %#x" % (d3dformat, number))
    if stored_code != code:
        fail("format code %d, expected %d" % (stored_code, code))
    at = 12
    data = bytearray()
    for level, w in enumerate(level_widths(fmt, size, levels)):
        for face in range(faces):
            if at + 16 > len(raw):
                fail("block %d/%d missing" % (level, face))
            x, y, length, count = struct.unpack_from("<IIII", raw, at)
            at += 16
            if (x, y) != (size, size):
                fail("block %d/%d source size %dx%d" % (level, face, x, y))
            if (length, count) != (row_bytes(w), rows(w)):
                fail("block %d/%d is %d x %d, expected %d x %d" % (level, face, length, count, row_bytes(w), rows(w)))
            data += raw[at:at + length * count]
            at += length * count
    if fmt == "P8":
        palette = raw[at:at + 1024]
        if len(palette) != 1024 or any(palette[i * 4 + 3] != 255 for i in range(256)):
            fail("palette missing or flags not 255")
        at += 1024
    if at != len(raw):
        fail("%d bytes after the last block" % (len(raw) - at))
    open(src + ".data", "wb").write(data)


def dds(src, fmt, size, faces, level, out):
    from PIL import Image
    number, row_bytes, rows, _ = FORMATS[fmt]
    raw = open(src, "rb").read()
    at = 12
    widths = level_widths(fmt, size, level + 1)
    for lv, w in enumerate(widths):
        for face in range(faces):
            x, y, length, count = struct.unpack_from("<IIII", raw, at)
            at += 16
            if lv == level and face == 0:
                block = raw[at:at + length * count]
                edge = max(1, size >> level)
                header = struct.pack("<4s7I44x8I5I", b"DDS ", 124, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000, edge, edge,
                                     len(block), 0, 1, 32, 0x4, number, 0, 0, 0, 0, 0, 0x1000, 0, 0, 0, 0)
                path = out + ".dds"
                open(path, "wb").write(header + block)
                with Image.open(path) as image:
                    open(out, "wb").write(image.convert("RGBA").tobytes())
                return
            at += length * count
    fail("no such level")


def boxmean(src, w, h, factor, out):
    image = np.frombuffer(open(src, "rb").read(), dtype=np.uint8).reshape(h, w, 4).astype(np.float64)
    means = image.reshape(h // factor, factor, w // factor, factor, 4).mean(axis=(1, 3))
    open(out, "wb").write(np.floor(means).astype(np.uint8).tobytes())


def main(argv):
    command = argv[1]
    if command == "decode":
        decode(argv[2], argv[3])
    elif command == "writexim":
        writexim(argv[2], argv[3], int(argv[4]), int(argv[5]), int(argv[6]), int(argv[7]),
                 int(argv[8]) if len(argv) > 8 else 0)
    elif command == "readxim":
        readxim(argv[2], argv[3], int(argv[4]), int(argv[5]), int(argv[6]))
    elif command == "dds":
        dds(argv[2], argv[3], int(argv[4]), int(argv[5]), int(argv[6]), argv[7])
    elif command == "boxmean":
        boxmean(argv[2], int(argv[3]), int(argv[4]), int(argv[5]), argv[6])
    else:
        fail("unknown command " + command)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
