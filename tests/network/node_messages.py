#!/usr/bin/env python3
"""Writes and reads node-manager messages, from the message table alone.

Layout, all little-endian: 0 u16 length of the whole message, 2 u16 sender node,
4 u16 destination node, 6 u8 type; object messages go on with 7 u16 object id,
9 u16 spawner id, 11 u32 sender's network clock. Types: 1 hello (7 bytes),
3 update, 4 time initialisation (11 bytes, u32 clock at 7), 5 goodbye (7 bytes),
6 ping (15 bytes, u32 sent clock at 7, u32 at 11: 0 in a ping, the responder's
clock in the echo), 7 create (u32 type id at 15, then the object's data),
8 destroy, 9 sleep, 10 wake up (15 bytes each).

  node_messages.py write FOLDER   writes the .bin messages the tests feed in
  node_messages.py read FILE      decodes one hex message per line, one line each
"""
import os
import struct
import sys

NAMES = {1: "hello", 3: "update", 4: "time", 5: "goodbye", 6: "ping", 7: "create",
         8: "destroy", 9: "sleep", 10: "wake"}
FIXED = {1: 7, 4: 11, 5: 7, 6: 15, 8: 15, 9: 15, 10: 15}


def short(kind, sender, destination, body=b""):
    return struct.pack("<HHHB", 7 + len(body), sender, destination, kind) + body


def object_message(kind, sender, destination, object_id, spawner_id, clock, body=b""):
    return struct.pack("<HHHBHHI", 15 + len(body), sender, destination, kind, object_id, spawner_id, clock) + body


def write(folder):
    files = {
        "hello_0300.bin": short(1, 0x0300, 0),
        "create_0300_9.bin": object_message(7, 0x0300, 0, 0x0300, 9, 1234,
                                            struct.pack("<II", 0x05000042, 0xDEADBEEF)),
        "time_4000.bin": short(4, 0, 0x0100, struct.pack("<I", 4000)),
        "echo_3990_4000.bin": short(6, 0, 0x0100, struct.pack("<II", 3990, 4000)),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


def decode(data):
    if len(data) < 7:
        return "bad short block"
    length, sender, destination, kind = struct.unpack_from("<HHHB", data, 0)
    name = NAMES.get(kind, "type%d" % kind)
    if length != len(data) or (kind in FIXED and FIXED[kind] != length):
        return "bad %s length field %d for %d bytes" % (name, length, len(data))
    text = "%s len=%d from=%d to=%d" % (name, length, sender, destination)
    if kind == 4:
        text += " clock=%d" % struct.unpack_from("<I", data, 7)
    elif kind == 6:
        text += " sent=%d echo=%d" % struct.unpack_from("<II", data, 7)
    elif kind in (3, 7, 8, 9, 10):
        object_id, spawner_id, clock = struct.unpack_from("<HHI", data, 7)
        text += " object=%d spawner=%d clock=%d" % (object_id, spawner_id, clock)
        body = data[15:]
        if kind == 7:
            text += " typeid=0x%08X" % struct.unpack_from("<I", body, 0)
            body = body[4:]
        if body:
            text += " data=" + body.hex()
    return text


def read(path):
    with open(path) as lines:
        for line in lines:
            line = line.strip()
            if line:
                print(decode(bytes.fromhex(line)))


if __name__ == "__main__":
    {"write": write, "read": read}[sys.argv[1]](sys.argv[2])
