#!/usr/bin/python3
"""An independent writer and reader of the campaign's save files, for the link's tests.

A save is 0x40000 bytes: a 128-byte UTF-16 name, a 16-byte UTC time (eight u16: year, month,
day of week, day, hour, minute, second, millisecond), the 160-byte campaign record (u32 magic
0x23768A2F first), a u32 CRC-32 over bytes 0..303 (polynomial 0x104C11DB7, start 0x8217891C,
not reflected, no final XOR) and zero bytes to the end.

  save_files.py crc HEX                       the checksum of the bytes, as 8 hex digits
  save_files.py write FILE CASE [NAME]        a save of one kind (see CASES)
  save_files.py read FILE                     checks a save; prints its fields, one per line
  save_files.py localtext Y M D h m s         the list's time text of that UTC time in $TZ
"""
import calendar
import os
import struct
import sys
import time

import crcmod

SIZE = 0x40000
MAGIC = 0x23768A2F
NO_BEST_TIME = 3420000
checksum = crcmod.mkCrcFun(0x104C11DB7, initCrc=0x8217891C, rev=False, xorOut=0)

UTC = (2002, 11, 0, 3, 9, 5, 7, 250)  # 3 November 2002, 09:05:07.250, a Sunday


def record(completed=3, next_mission=2, magic=MAGIC):
    weapons = list(range(10))
    best = [NO_BEST_TIME] * 20
    best[0] = 321
    return struct.pack("<Iii10iBB2x20i20sBB2x", magic, completed, next_mission, *weapons, 1, 1, *best,
                       bytes(20), 0, 0)


def header(name, rec, utc=UTC):
    encoded = name.encode("utf-16-le")
    raw = encoded[:128].ljust(128, b"\0")
    body = raw + struct.pack("<8H", *utc) + rec
    return body + struct.pack("<I", checksum(body))


def save(name="Campaign Two", rec=None, utc=UTC):
    data = bytearray(header(name, rec if rec is not None else record(), utc))
    return data + bytes(SIZE - len(data))


def case_bytes(case, name):
    if case == "valid":
        return save(name)
    if case == "short":
        return save(name)[:-1]
    if case == "long":
        return save(name) + b"\0"
    if case == "badsum":
        data = save(name)
        data[304] ^= 0x01
        return data
    if case == "badmagic":
        return save(name, record(magic=0x23768A2E))
    if case == "tail":
        data = save(name)
        data[200000] = 0x5A
        return data
    if case == "tail308":
        data = save(name)
        data[308] = 1
        return data
    if case == "noterminator":
        return save("N" * 64)
    if case == "wildnext":
        return save(name, record(completed=2, next_mission=3))
    if case == "wildcompleted":
        return save(name, record(completed=25, next_mission=0))
    if case == "negative":
        return save(name, record(completed=3, next_mission=-1))
    raise SystemExit("unknown case " + case)


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    problems = []
    if len(data) != SIZE:
        problems.append("size %d" % len(data))
    if checksum(data[:304]) != struct.unpack_from("<I", data, 304)[0]:
        problems.append("checksum")
    if any(data[308:]):
        problems.append("zero fill")
    rec = struct.unpack_from("<Iii10iBB2x20i20sBB2x", data, 144)
    if rec[0] != MAGIC:
        problems.append("magic")
    name = data[:128].decode("utf-16-le").split("\0")[0]
    print("problems", ",".join(problems) or "none")
    print("name", name)
    utc = struct.unpack_from("<8H", data, 128)
    print("utc", " ".join(str(v) for v in utc))
    stamp = calendar.timegm((utc[0], utc[1], utc[3], utc[4], utc[5], utc[6]))
    print("age", int(time.time()) - stamp)
    print("completed", rec[1])
    print("next", rec[2])
    print("weapons", " ".join(str(v) for v in rec[3:13]))
    print("best0", rec[15])
    print("best", " ".join(str(v) for v in rec[15:35]))


def main():
    command = sys.argv[1]
    if command == "crc":
        print("%08x" % checksum(bytes.fromhex(sys.argv[2])))
    elif command == "write":
        name = sys.argv[4] if len(sys.argv) > 4 else "Campaign Two"
        with open(sys.argv[2], "wb") as f:
            f.write(case_bytes(sys.argv[3], name))
    elif command == "read":
        read(sys.argv[2])
    elif command == "localtext":
        y, mo, d, h, mi, s = (int(v) for v in sys.argv[2:8])
        time.tzset()
        local = time.localtime(calendar.timegm((y, mo, d, h, mi, s)))
        print("%02d:%02d:%02d  %d/%d/%d" % (local.tm_hour, local.tm_min, local.tm_sec, local.tm_mday, local.tm_mon,
                                            local.tm_year))
    else:
        raise SystemExit("unknown command " + command)


if __name__ == "__main__":
    main()
