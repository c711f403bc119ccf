#!/usr/bin/env python3
"""Writes node-manager messages for the network-object tests into a folder.

Layout, all little-endian: offset 0 u16 length of the whole message, 2 u16
sender node, 4 u16 destination node, 6 u8 type, 7 u16 object id, 9 u16
spawner id, 11 u32 sender's network clock, 15 body. A create message (type 7)
starts its body with the u32 type id of the object.
"""
import os
import struct
import sys

UPDATE, CREATE, SLEEP = 3, 7, 9


def message(kind, object_id, spawner_id, body=b"", sender=1, destination=0, clock=0x01020304):
    length = 15 + len(body)
    return struct.pack("<HHHBHHI", length, sender, destination, kind, object_id, spawner_id, clock) + body


def main(folder):
    files = {
        "update_7_300.bin": message(UPDATE, 7, 300, b"\xaa\xbb\xcc\xdd"),
        "update_7_301.bin": message(UPDATE, 7, 301, b"\xaa"),
        "update_8_300.bin": message(UPDATE, 8, 300),
        "update_300_7.bin": message(UPDATE, 300, 7),
        "create_4660_1110.bin": message(CREATE, 0x1234, 0x0456, struct.pack("<I", 0x02000002) + b"\x01\x02"),
        "sleep_7_300.bin": message(SLEEP, 7, 300),
        # What an object with ids (7, 300) and an update size of 19 writes over a zeroed header.
        "header_19_7_300.bin": struct.pack("<HHHBHH", 19, 0, 0, UPDATE, 7, 300),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
