#!/usr/bin/env python3
"""Independent world digest: FNV-1a 64 over each object's record, little-endian:
type id u32, handle u32, position 3 x f32, orientation 9 x f32, health i32, state u32.

Reads a fixture of one object a line: type handle x y z m0..m8 health state, numbers
decimal (floats as text); prints the digest as 16 hex digits."""
import struct
import sys

OFFSET = 0xcbf29ce484222325
PRIME = 0x100000001b3


def fnv1a64(data, h=OFFSET):
    for byte in data:
        h ^= byte
        h = (h * PRIME) & 0xFFFFFFFFFFFFFFFF
    return h


def main(path):
    h = OFFSET
    with open(path) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            type_id, handle = int(parts[0]), int(parts[1])
            floats = [float(v) for v in parts[2:14]]
            health, state = int(parts[14]), int(parts[15])
            h = fnv1a64(struct.pack('<II12fiI', type_id, handle, *floats, health, state), h)
    print('%016x' % h)


if __name__ == '__main__':
    main(sys.argv[1])
