#!/usr/bin/python3
"""Reads a level pack on its own and checks it against the files it should hold.

Usage: level_pack_reader.py PACK NAME=HOSTFILE ...

The pack: u32 count, count entries {u32 crc, u32 offset, u32 size} sorted by crc then offset,
then the data, each byte XORed with 0xC6. A name's crc is the MSB-first CRC-32 with
polynomial 0x04C11DB7 started at 0x8217891C over its lower-cased bytes. Every NAME must have
an entry whose data equal HOSTFILE's bytes. Prints "ok" and exits 0, or prints why and exits 1.
"""
import struct
import sys

POLY = 0x04C11DB7
START = 0x8217891C
SCRAMBLE = 0xC6


def name_crc(name):
    crc = START
    for byte in name.lower().encode("latin-1"):
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ POLY) if crc & 0x80000000 else (crc << 1)
            crc &= 0xFFFFFFFF
    return crc


def fail(why):
    print(why)
    sys.exit(1)


def main():
    pack = open(sys.argv[1], "rb").read()
    if len(pack) < 4:
        fail("pack shorter than its count")
    (count,) = struct.unpack_from("<I", pack, 0)
    table_end = 4 + 12 * count
    if table_end > len(pack):
        fail("table runs past the end")
    entries = [struct.unpack_from("<III", pack, 4 + 12 * i) for i in range(count)]
    if entries != sorted(entries, key=lambda e: (e[0], e[1])):
        fail("table not sorted by crc then offset")
    for crc, offset, size in entries:
        if offset < table_end or offset + size > len(pack):
            fail("entry %08X outside the data" % crc)
    by_crc = {}
    for crc, offset, size in entries:
        by_crc.setdefault(crc, []).append((offset, size))
    for pair in sys.argv[2:]:
        name, host = pair.split("=", 1)
        want = open(host, "rb").read()
        found = by_crc.get(name_crc(name))
        if not found:
            fail("missing: " + name)
        if not any(bytes(b ^ SCRAMBLE for b in pack[o:o + s]) == want for o, s in found):
            fail("differs: " + name)
    print("ok")


if __name__ == "__main__":
    main()
