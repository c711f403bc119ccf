#!/usr/bin/python3
"""Writer and parser of demo files (".dmo"), from their documented layout, with struct.

  demo_file.py parse FILE [--open] [--pads-only]
                                     prints the header, one line per step and "end";
                                     --open accepts a file without its end record (a
                                     recording still in progress); --pads-only reads as a
                                     reader that knows no keyboard-and-mouse record.
                                     Exits 1 on bad grammar.
  demo_file.py write FILE SCRIPT     writes a demo from a script of steps, one a line:
                                     "<present mask> <x> <y> <buttons mask>" for pad 0
                                     ("-" for a step without a frame record)

Layout: u32 0x109DCEDA, ten u32 option words, optionally 250 + the player's weapon lists the
recording was armed with (u16 n, then n bytes of lines "<MechWeapons|PlaneWeapons>\t<key>\t<value>\n",
the key the list's prefix and 1 to 19; printed as "weapons" and the entries), then records: 253 + a 260-byte frame (four
64-byte pad records: eight s32 axes, four u32 hats, sixteen u8 buttons; then four presence
bytes), optionally 251 + a 140-byte record of the keyboard's bindings after it (u32 flags, bit 0
invert the mouse's aim; 34 u32 input-map codes, each a key below 256 or one bit of either bank;
printed as "bindings" with the flags and the codes in hexadecimal), then optionally
252 + a 52-byte keyboard-and-mouse record (f32 mouse delta x, y,
f32 cursor x, y, u8 mouse buttons, u8 wheel bits, u8 units: 1 halves of the screen (the
cursor within -1 to 1), 0 pixels of a 640 x 480 screen (older demos); u8 0, 32 bytes of key
bits; printed as "keys" with the deltas and the cursor in halves of the screen, the button
and wheel bits and the codes of the keys down), 254 ending a step, 255 ending the demo.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "sampleworld"))
import demo  # noqa: E402  the sample world's demo writer

DEMOID = 0x109DCEDA
PAD = struct.Struct("<8i4I16B")
FRAME_SIZE = 4 * PAD.size + 4
KEYBOARD_MOUSE = struct.Struct("<4f4B32s")
BINDINGS = struct.Struct("<35I")
HALF_SCREENS, PIXELS_640X480 = 1, 0


def keyboard_mouse_text(record):
    dx, dy, cx, cy, buttons, wheel, units, pad, bits = KEYBOARD_MOUSE.unpack(record)
    if pad != 0 or buttons & 0x80 or wheel & ~3 or units not in (HALF_SCREENS, PIXELS_640X480):
        raise SystemExit("bad keyboard-and-mouse record")
    if any(v != v or v in (float("inf"), float("-inf")) for v in (dx, dy, cx, cy)):
        raise SystemExit("bad keyboard-and-mouse record")
    if units == PIXELS_640X480:
        dx, cx = dx / 320.0, max(-1.0, min(1.0, cx / 320.0))
        dy, cy = dy / 240.0, max(-1.0, min(1.0, cy / 240.0))
    elif abs(cx) > 1.0 or abs(cy) > 1.0:
        raise SystemExit("bad keyboard-and-mouse record: cursor off the screen")
    keys = [k for k in range(256) if bits[k >> 3] >> (k & 7) & 1]
    return "keys %g %g %g %g %d %d %s" % (dx, dy, cx, cy, buttons, wheel, ",".join("%02x" % k for k in keys) or "-")


def bindings_text(record):
    flags, *codes = BINDINGS.unpack(record)
    if flags & ~1:
        raise SystemExit("bad bindings record: flags %x" % flags)
    for code in codes:
        bits = code & 0x7FFFFFFF
        if code >= 256 and (bits == 0 or bits & (bits - 1)):
            raise SystemExit("bad bindings record: code %x" % code)
    return "bindings %x %s" % (flags, ",".join("%x" % c for c in codes))


WEAPON_LISTS = {"MechWeapons": "MechWeapon", "PlaneWeapons": "PlaneWeapon"}


def weapons_text(text):
    entries = []
    if text and not text.endswith(b"\n"):
        raise SystemExit("bad weapons record: a line without its end")
    for line in text.split(b"\n")[:-1] if text else []:
        fields = line.split(b"\t")
        if len(fields) != 3:
            raise SystemExit("bad weapons record: %r" % line)
        lst, key, value = (f.decode("latin-1") for f in fields)
        prefix = WEAPON_LISTS.get(lst)
        number = key[len(prefix):] if prefix and key.startswith(prefix) else ""
        if not number.isdigit() or number.startswith("0") or not 1 <= int(number) <= 19:
            raise SystemExit("bad weapons record: key %r of %r" % (key, lst))
        if any(ord(c) < 0x20 or ord(c) == 0x7F for c in value) or len(value) > 256:
            raise SystemExit("bad weapons record: value %r" % value)
        if (lst, key) in {(e[0], e[1]) for e in entries}:
            raise SystemExit("bad weapons record: %s %s twice" % (lst, key))
        entries.append((lst, key, value))
    return "weapons " + ";".join("%s.%s=%s" % e for e in entries)


def parse(path, allow_open, pads_only=False):
    data = open(path, "rb").read()
    if len(data) < 44:
        raise SystemExit("short header")
    ident, *options = struct.unpack_from("<11I", data, 0)
    if ident != DEMOID:
        raise SystemExit("bad id %08x" % ident)
    print("header %08x %s" % (ident, " ".join(str(o) for o in options)))
    at = 44
    if at < len(data) and data[at] == 250:
        if len(data) < at + 3 or len(data) < at + 3 + struct.unpack_from("<H", data, at + 1)[0]:
            raise SystemExit("short weapons record")
        length = struct.unpack_from("<H", data, at + 1)[0]
        print(weapons_text(data[at + 3:at + 3 + length]))
        at += 3 + length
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
        extra = ""
        if not pads_only and at < len(data) and data[at] == 251:
            record = data[at + 1:at + 1 + BINDINGS.size]
            if len(record) != BINDINGS.size:
                if not allow_open:
                    raise SystemExit("short bindings record")
                print("open")
                return
            extra = " " + bindings_text(record)
            at += 1 + BINDINGS.size
        if not pads_only and at < len(data) and data[at] == 252:
            record = data[at + 1:at + 1 + KEYBOARD_MOUSE.size]
            if len(record) != KEYBOARD_MOUSE.size:
                if not allow_open:
                    raise SystemExit("short keyboard-and-mouse record")
                print("open")
                return
            extra += " " + keyboard_mouse_text(record)
            at += 1 + KEYBOARD_MOUSE.size
        if at < len(data) and data[at] == 254:
            at += 1
        elif at < len(data) and data[at] != 255:
            raise SystemExit("opcode %d after a frame" % data[at])
        elif at >= len(data) and not allow_open:
            raise SystemExit("frame without its end")
        print("step %d %s%s" % (step, frame.hex(), extra))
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
    parse(sys.argv[2], "--open" in sys.argv[3:], "--pads-only" in sys.argv[3:])
else:
    write(sys.argv[2], sys.argv[3])
