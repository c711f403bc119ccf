#!/usr/bin/env python3
"""Checks a compressed block file against its original with Python's zlib.

usage: check_deflate.py BLOCK ORIGINAL [BLOCK ORIGINAL ...]
The block is a 12-byte little-endian header (magic 0xDEF1, flags, zero,
unpacked size, data size) and then either a zlib stream and one zero byte
(flags 0) or the original bytes (flags 1). A stream must be exactly what
zlib's default level makes of the original, and is used only when it saves
at least 14 bytes. Exit 0 when everything holds, else 1 with the reason.
"""
import struct
import sys
import zlib


def check(block_path, original_path):
    block = open(block_path, "rb").read()
    original = open(original_path, "rb").read()
    magic, flags, zero, unpacked, data_size = struct.unpack_from("<HBBII", block, 0)
    body = block[12:]
    problems = []
    if magic != 0xDEF1 or zero != 0:
        problems.append("bad magic or reserved byte")
    if unpacked != len(original):
        problems.append("unpacked size %d, original %d" % (unpacked, len(original)))
    stream = zlib.compress(original)
    if flags == 1:
        if data_size != len(original) or body != original:
            problems.append("stored block does not hold the original")
        if len(stream) + 13 < len(original):
            problems.append("stored although compression saves enough")
    elif flags == 0:
        if len(body) != data_size + 1 or body[-1:] != b"\0":
            problems.append("stream length or trailing zero byte wrong")
        elif zlib.decompress(body[:data_size]) != original:
            problems.append("stream does not unpack to the original")
        elif body[:data_size] != stream:
            problems.append("stream differs from zlib's default level")
        if not len(stream) + 13 < len(original):
            problems.append("compressed although it does not save enough")
    else:
        problems.append("flags %d" % flags)
    if problems:
        print("%s: %s" % (block_path, "; ".join(problems)))
        return False
    return True


def main():
    pairs = list(zip(sys.argv[1::2], sys.argv[2::2]))
    results = [check(block, original) for block, original in pairs]
    return 0 if pairs and all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
