#!/usr/bin/env python3
"""Independent readers, writers and a motion model for the factory's sample objects.

    sample_objects_oracle.py decode HEX
        a create message: prints the common part (type, object id, spawner id, time, type
        id, from '<BHHII' at byte 6) and then the payload of its type id, one value a field
    sample_objects_oracle.py encode KIND OBJECT SPAWNER TIME VALUES...
        writes a create message of KIND (bullet: x y z yaw pitch roll speed creator;
        laser: x y z dx dy dz; target: x y z scale) as hex
    sample_objects_oracle.py fall Z0 GROUND STEPS
        a collision test object dropped from rest over flat ground: per step z and velocity z,
        float32 (damping 0.99, gravity 6 while its base, 50 below it, is above the ground,
        a bounce when it is below the ground and falling)
"""
import struct
import sys

import numpy as np

COMMON = "<BHHII"
PAYLOADS = {0x01000000: ("bullet", "<7fI"), 0x01000001: ("laser", "<6f"), 0x01000002: ("target", "<4f")}
KINDS = {name: (type_id, layout) for type_id, (name, layout) in PAYLOADS.items()}


def decode(hex_text):
    m = bytes.fromhex(hex_text)
    length = struct.unpack_from("<H", m, 0)[0]
    kind, oid, sid, time, type_id = struct.unpack_from(COMMON, m, 6)
    values = struct.unpack_from(PAYLOADS[type_id][1], m, 19)
    print(length, kind, oid, sid, time, hex(type_id), " ".join(repr(v) for v in values))


def encode(kind, oid, sid, time, values):
    type_id, layout = KINDS[kind]
    size = 19 + struct.calcsize(layout)
    fields = [float(v) for v in values]
    if kind == "bullet":
        fields[-1] = int(values[-1])
    m = struct.pack("<HHH", size, 0, 0) + struct.pack(COMMON, 7, oid, sid, time, type_id) + struct.pack(layout, *fields)
    assert len(m) == size
    print(m.hex())


def fall(z0, ground, steps):
    f = np.float32
    z, v = f(z0), f(0.0)
    for _ in range(steps):
        v = f(v * f(0.99))
        base = f(z - f(50.0))
        if base > ground:
            v = f(v - f(6.0))
        elif base < ground and v < 0:
            v = f(v - f(2.0) * v)  # reflected about the upward normal
        z = f(z + v)
        print(repr(float(z)), repr(float(v)))


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "decode":
        decode(sys.argv[2])
    elif command == "encode":
        encode(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), sys.argv[6:])
    elif command == "fall":
        fall(float(sys.argv[2]), np.float32(sys.argv[3]), int(sys.argv[4]))
