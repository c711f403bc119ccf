#!/usr/bin/python3
"""Writer and parser of demo files (".dmo"), from their documented layout, with struct.

  demo_file.py parse FILE [--open]   prints the header, one line per step and "end";
                                     --open accepts a file without its end record (a
                                     recording still in progress). Exits 1 on bad grammar.
  demo_file.py write FILE SCRIPT     writes a demo from a script of steps, one a line:
                                     "<present mask> <x> <y> <buttons mask>" for pad 0
                                     ("-" for a step without a frame record)

Layout: u32 0x109DCEDA, ten u32 option words, then records: 253 + a 260-byte frame (four
64-byte pad records: eight s32 axes, four u32 hats, sixteen u8 buttons; then four presence
bytes), 254 ending a step, 255 ending the demo.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "sampleworld"))
import demo  # noqa: E402  the sample world's demo writer

DEMOID = 0x109DCEDA
PAD = struct.Struct("<8i4I16B")
FRAME_SIZE = 4 * PAD.size + 4


def parse(path, allow_open):
    data = open(path, "rb").read()
    if len(data) < 44:
        raise SystemExit("short header")
    ident, *options = struct.unpack_from("<11I", data, 0)
    if ident != DEMOID:
        raise SystemExit("bad id %08x" % ident)
    print("header %08x %s" % (ident, " ".join(str(o) for o in options)))
    at = 44
    step = 0
    while True:
        if at >= len(data):
            if allow_open:
                print("open")
                return
            raise SystemExit("no end record")
        op = data[at]
        at += 1
        if op == 255:
            if at != len(data):
                raise SystemExit("bytes after the end record")
            print("end")
            return
        if op == 254:
            print("step %d empty" % step)
            step += 1
            continue
        if op != 253:
            raise SystemExit("opcode %d where a step starts" % op)
        frame = data[at:at + FRAME_SIZE]
        if len(frame) != FRAME_SIZE:
            raise SystemExit("short frame")
        at += FRAME_SIZE
        if at < len(data) and data[at] == 254:
            at += 1
        elif at < len(data) and data[at] != 255:
            raise SystemExit("opcode %d after a frame" % data[at])
        elif at >= len(data) and not allow_open:
            raise SystemExit("frame without its end")
        print("step %d %s" % (step, frame.hex()))
        step += 1


def write(path, script):
    frames = []
    for line in open(script):
        words = line.split()
        if not words:
            continue
        if words[0] == "-":
            frames.append(None)
            continue
        present, x, y, buttons = (int(w) for w in words)
        pad = demo.pad_record(x=x, y=y, buttons=buttons) if present & 1 else bytes(PAD.size)
        frames.append(demo.frame_record(pad, present & 1))
    open(path, "wb").write(demo.demo_bytes(frames, options=range(10)))


if sys.argv[1] == "parse":
    parse(sys.argv[2], "--open" in sys.argv[3:])
else:
    write(sys.argv[2], sys.argv[3])
