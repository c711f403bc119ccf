#!/usr/bin/python3
"""Checks a built pack against the list written beside it, independently of the game's reader.

A pack is a u32 file count, that many 12-byte entries (u32 name checksum, u32 offset, u32
size; little-endian) and the data; the data of a scrambled pack is XORed with 0xC6. A name's
checksum is the non-reflected CRC-32 (0x104C11DB7, start 0x8217891C, no final XOR) of the
lower-cased name. The list holds one line "index: CHECKSUM name" per packed file.

  pack_check.py PACK LIST ROOT SCRAMBLED    prints "files N" when every listed file is whole
"""
import os
import re
import struct
import sys

import crcmod

checksum = crcmod.mkCrcFun(0x104C11DB7, initCrc=0x8217891C, rev=False, xorOut=0)


def main():
    pack_path, list_path, root, scrambled = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == "1"
    with open(pack_path, "rb") as f:
        pack = f.read()
    count = struct.unpack_from("<I", pack, 0)[0]
    entries = {}
    for i in range(count):
        crc, offset, size = struct.unpack_from("<III", pack, 4 + 12 * i)
        entries[crc] = (offset, size)
    listed = []
    with open(list_path, "r", encoding="latin-1") as f:
        for line in f:
            match = re.match(r"^\s*\d+: ([0-9A-F]{8}) (.+?)\s*$", line)
            if match:
                listed.append((int(match.group(1), 16), match.group(2)))
    if len(listed) != count:
        sys.exit("list holds %d files, pack %d" % (len(listed), count))
    for crc, name in listed:
        if checksum(name.lower().encode("latin-1")) != crc:
            sys.exit("checksum of %s" % name)
        if crc not in entries:
            sys.exit("not packed: %s" % name)
        offset, size = entries[crc]
        data = pack[offset:offset + size]
        if scrambled:
            data = bytes(b ^ 0xC6 for b in data)
        with open(os.path.join(root, name.replace("\\", "/")), "rb") as disk:
            if disk.read() != data:
                sys.exit("contents of %s" % name)
    print("files", count)


if __name__ == "__main__":
    main()
