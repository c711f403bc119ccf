#!/usr/bin/python3
"""Reads the game-info object's messages with struct, from their documented layouts.

Each input line is one message in hex; each output line names what it holds:
  create <object> <spawner> <type id> <reserved hex> <flags>
  ack <object> <spawner>
  flags <object> <spawner> <flags>
  entry <object> <spawner> <id> <name>
  value <object> <spawner> <id> <value>
"""
import struct
import sys

for line in sys.stdin:
    data = bytes.fromhex(line.strip())
    size, sender, destination, kind, obj, spawner = struct.unpack_from("<HHHBHH", data, 0)
    assert size == len(data), (size, len(data))
    if kind == 7:
        assert size == 35
        (type_id,) = struct.unpack_from("<I", data, 15)
        reserved = data[19:31]
        (flags,) = struct.unpack_from("<I", data, 31)
        print("create %d %d %08x %s %x" % (obj, spawner, type_id, reserved.hex(), flags))
        continue
    assert kind == 3
    if size == 15:
        print("ack %d %d" % (obj, spawner))
    elif size == 19:
        print("flags %d %d %x" % (obj, spawner, struct.unpack_from("<I", data, 15)[0]))
    elif size == 31:
        entry_id, name = struct.unpack_from("<I12s", data, 15)
        print("entry %d %d %d %s" % (obj, spawner, entry_id, name.rstrip(b"\0").decode("latin-1")))
    elif size == 23:
        entry_id, value = struct.unpack_from("<Ii", data, 15)
        print("value %d %d %d %d" % (obj, spawner, entry_id, value))
    else:
        raise SystemExit("unexpected size %d" % size)
