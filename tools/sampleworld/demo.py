"""A demo of the vale, data\\sampleworld\\vale\\demo000_HI.dmo (the name the game gives demo 0
of the level without a mission extension at high terrain detail), for the sample world's
control style, keyboard and mouse (Player0ControlStyle 5): 300 logic steps in which the
player's machine walks, turns right by the mouse, fires, jumps, walks on and turns back left.
Beside it, data\sampleworld\vale\demoA000_25.dmx, the demo's settings the title's rolling
demo loads (the name the front end gives demo 0 of the Save screen's first level line and
mission "A" at 25 frames a second): per armoury group (ten) the state of its choice and of its
value, then the two missile allowances and player 0's control style, each an s32. They are
what a new campaign's first mission shows: each group's first weapon (the only one open),
the first mission's allowances (campaigntables.py) and the keyboard-and-mouse style, so the
rolling demo replays the recording as it was made. The night mission's demo, demoB000_HI.dmo (and
_LO), is the same walk with a second jump near its end.

Layout: u32 0x109DCEDA, ten u32 option words, then per step 253 and a 260-byte input frame
(four 64-byte pad records: eight s32 axes, four u32 hats, sixteen u8 buttons; then four
presence bytes), for a keyboard-and-mouse step 252 and its 52-byte record (f32 mouse delta x
and y, f32 virtual cursor x and y, all four in halves of the screen, u8 mouse buttons, u8 wheel
flags, u8 1 (those units), u8 0, 32 bytes of key bits), then 254; 255 at the end. Without a pad the game emulates pad 0 from the keypad, so
every step's frame has pad 0 present, at rest."""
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


KEYBOARD_MOUSE = struct.Struct("<4f4B32s")
OP_KEYBOARD_MOUSE = 252
HALF_SCREENS = 1  # the units of the mouse's numbers: the cursor from -1 to 1 across the screen


def keyboard_mouse_record(dx=0.0, dy=0.0, cx=0.0, cy=0.0, buttons=0, wheel=0, keys=()):
    """Record 252's payload: mouse deltas, the virtual cursor (halves of the screen), button
    and wheel bits, and the scan codes of the keys held down."""
    bits = bytearray(32)
    for k in keys:
        bits[k >> 3] |= 1 << (k & 7)
    return KEYBOARD_MOUSE.pack(dx, dy, cx, cy, buttons, wheel, HALF_SCREENS, 0, bytes(bits))


def demo_bytes(frames, options=(0,) * 10):
    """A demo of the given steps: an input frame (None: a step in which no pad was sampled),
    or a pair of an input frame and a keyboard-and-mouse record."""
    out = bytearray(struct.pack("<11I", DEMOID, *options))
    for frame in frames:
        if frame is None:
            out += bytes([254])
            continue
        keyboard_mouse = None
        if isinstance(frame, tuple):
            frame, keyboard_mouse = frame
        assert len(frame) == 260
        out += bytes([253]) + frame
        if keyboard_mouse is not None:
            assert len(keyboard_mouse) == KEYBOARD_MOUSE.size
            out += bytes([OP_KEYBOARD_MOUSE]) + keyboard_mouse
        out += bytes([254])
    out += bytes([255])
    return bytes(out)


# Scan codes of the keyboard-and-mouse bindings (tools/sampleworld/controls.py): W walks
# forward, space jumps; mouse button 0 fires.
KEY_W, KEY_SPACE = 0x11, 0x39
FIRE = 1
# The cursor turns the walker once it is past the dead zone (the middle 8 % of the screen's
# width), fastest at the screen's edge. Half way out it turns at about a quarter of its
# fastest (0.46 radians a second): the machine turns well away from the mission's target, so
# that its bursts miss it and the demo plays its 300 steps.
TURN_CURSOR = 0.5

# (first step, last step, what is held): the demo's script.
VALE_SCRIPT = [
    (20, 150, "walk"),
    (40, 150, "right"),
    (120, 122, "fire"),
    (135, 137, "fire"),
    (160, 163, "jump"),
    (180, 260, "walk"),
    (200, 240, "left"),
    (250, 252, "fire"),
]


# The night's demo (mission B) is the same walk with one more jump at its end, so that a
# replay shows which of the two files it played.
NIGHT_SCRIPT = VALE_SCRIPT + [(275, 278, "jump")]


def vale_step(step, script=VALE_SCRIPT):
    held = {what for first, last, what in script if first <= step <= last}
    keys = []
    if "walk" in held:
        keys.append(KEY_W)
    if "jump" in held:
        keys.append(KEY_SPACE)
    cursor = TURN_CURSOR if "right" in held else -TURN_CURSOR if "left" in held else 0.0
    return keys, cursor, FIRE if "fire" in held else 0


def vale_frames(script=VALE_SCRIPT):
    """The keyboard and mouse of 300 steps over pad 0 emulated at rest."""
    frames = []
    cursor = 0.0
    for step in range(300):
        keys, target, buttons = vale_step(step, script)
        delta, cursor = target - cursor, target
        frames.append((frame_record(pad_record()), keyboard_mouse_record(dx=delta, cx=cursor, buttons=buttons,
                                                                          keys=keys)))
    return frames


ARMOURY_GROUPS = 10
GROUP_WEAPONS = 2
FIRST_MISSILES = (4, 2)
KEYBOARD_MOUSE_STYLE = 5


def demo_settings_bytes():
    groups = []
    for g in range(ARMOURY_GROUPS):
        groups += [0, g * GROUP_WEAPONS]
    return struct.pack("<%di" % (len(groups) + 3), *groups, *FIRST_MISSILES, KEYBOARD_MOUSE_STYLE)


def add(out):
    frames = demo_bytes(vale_frames())
    out.binary(LEVEL + "demo000_HI.dmo", frames)
    # The same input under the low terrain detail's name: a first run on a machine of a low
    # graphics class chooses that detail, and the title's rolling demo still has its demo.
    out.binary(LEVEL + "demo000_LO.dmo", frames)
    night = demo_bytes(vale_frames(NIGHT_SCRIPT))
    for detail in ("HI", "LO"):
        out.binary(LEVEL + "demoB000_%s.dmo" % detail, night)
    out.binary(LEVEL + "demoA000_25.dmx", demo_settings_bytes())
