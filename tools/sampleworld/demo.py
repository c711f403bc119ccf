"""A demo of the vale, data\\sampleworld\\vale\\demo000_HI.dmo (the name the game gives demo 0
of the level without a mission extension at high terrain detail): pad 0 driven for 300
logic steps. Layout: u32 0x109DCEDA, ten u32 option words, then per step 253 and a 260-byte
input frame (four 64-byte pad records: eight s32 axes, four u32 hats, sixteen u8 buttons;
then four presence bytes) and 254; 255 at the end."""
import struct

LEVEL = "data/sampleworld/vale/"
DEMOID = 0x109DCEDA
PAD = struct.Struct("<8i4I16B")
CENTRED = 0xFFFFFFFF


def pad_record(x=0, y=0, rx=0, ry=0, buttons=0):
    pressed = [128 if buttons & (1 << b) else 0 for b in range(16)]
    return PAD.pack(x, y, 0, rx, ry, 0, 0, 0, CENTRED, CENTRED, CENTRED, CENTRED, *pressed)


def frame_record(pad0, present0=1):
    """One step's input frame with pad 0 only."""
    return pad0 + bytes(3 * PAD.size) + bytes([present0, 0, 0, 0])


def demo_bytes(frames, options=(0,) * 10):
    """A demo of the given input frames (None: a step in which no pad was sampled)."""
    out = bytearray(struct.pack("<11I", DEMOID, *options))
    for frame in frames:
        if frame is None:
            out += bytes([254])
        else:
            assert len(frame) == 260
            out += bytes([253]) + frame + bytes([254])
    out += bytes([255])
    return bytes(out)


def vale_frames():
    """Forward, a turn to the right with the right stick, button 0 tapped, then still."""
    frames = []
    for step in range(300):
        y = -400 if step < 120 else 0
        rx = 350 if 120 <= step < 180 else 0
        buttons = 1 if step % 60 == 30 else 0
        frames.append(frame_record(pad_record(y=y, rx=rx, buttons=buttons)))
    return frames


def add(out):
    out.binary(LEVEL + "demo000_HI.dmo", demo_bytes(vale_frames()))
