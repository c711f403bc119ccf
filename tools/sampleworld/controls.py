"""The player's controls: data\\DefaultKeyAssignments.txt (the key tables of the three
control styles and the rolling demo's, hexadecimal input codes, 18 suit rows then 18 jet
rows per group), data\\ControlConfig.txt (the developer's bindings a BypassFrontEnd run
takes) and the names of the input codes, the "PC_KEY%03X" texts of the options screen.

Input codes: keyboard scan codes 0..255, pad buttons 256..270 and 279, pad axis directions
271..278 and 287..294, hats 295..310, mouse buttons 280 and 285, 286, 314..317, mouse
movement 281..284, wheel 312, 313; 311 is nothing assigned."""

NONE = 0x137

# Scan codes of the keys that have a name; every other keyboard code is blank (unassignable).
KEY_NAMES = {
    0x01: "Escape", 0x0C: "Minus", 0x0D: "Equals", 0x0E: "Backspace", 0x0F: "Tab", 0x1A: "[", 0x1B: "]",
    0x1C: "Return", 0x1D: "Left Ctrl", 0x27: ";", 0x28: "'", 0x29: "`", 0x2A: "Left Shift", 0x2B: "\\",
    0x33: ",", 0x34: ".", 0x35: "/", 0x36: "Right Shift", 0x37: "Pad *", 0x38: "Left Alt", 0x39: "Space",
    0x3A: "Caps Lock", 0x45: "Num Lock", 0x46: "Scroll Lock", 0x4A: "Pad -", 0x4E: "Pad +", 0x53: "Pad .",
    0x57: "F11", 0x58: "F12", 0x9C: "Pad Enter", 0x9D: "Right Ctrl", 0xB5: "Pad /", 0xB8: "Right Alt",
    0xC7: "Home", 0xC8: "Up", 0xC9: "Page Up", 0xCB: "Left", 0xCD: "Right", 0xCF: "End", 0xD0: "Down",
    0xD1: "Page Down", 0xD2: "Insert", 0xD3: "Delete",
}
for i, letter in enumerate("QWERTYUIOP"):
    KEY_NAMES[0x10 + i] = letter
for i, letter in enumerate("ASDFGHJKL"):
    KEY_NAMES[0x1E + i] = letter
for i, letter in enumerate("ZXCVBNM"):
    KEY_NAMES[0x2C + i] = letter
for i, digit in enumerate("1234567890"):
    KEY_NAMES[0x02 + i] = digit
for i in range(10):
    KEY_NAMES[0x3B + i] = "F%d" % (i + 1)
for code, digit in zip((0x47, 0x48, 0x49, 0x4B, 0x4C, 0x4D, 0x4F, 0x50, 0x51, 0x52), "7894561230"):
    KEY_NAMES[code] = "Pad " + digit

OTHER_NAMES = {
    271: "Stick Left", 272: "Stick Right", 273: "Stick Up", 274: "Stick Down",
    275: "Right Stick Left", 276: "Right Stick Right", 277: "Right Stick Up", 278: "Right Stick Down",
    279: "Button 16", 280: "Middle Mouse", 281: "Mouse Left", 282: "Mouse Right", 283: "Mouse Up",
    284: "Mouse Down", 285: "Left Mouse", 286: "Right Mouse", 287: "Z Axis -", 288: "Z Rotation -",
    289: "Z Axis +", 290: "Z Rotation +", 291: "Slider 1 +", 292: "Slider 2 +", 293: "Slider 1 -",
    294: "Slider 2 -", NONE: "---", 312: "Wheel Forward", 313: "Wheel Back",
    314: "Mouse 4", 315: "Mouse 5", 316: "Mouse 6", 317: "Mouse 7",
}
for b in range(15):
    OTHER_NAMES[256 + b] = "Button %d" % (b + 1)
for hat in range(4):
    for i, direction in enumerate(("Left", "Right", "Up", "Down")):
        OTHER_NAMES[295 + 4 * hat + i] = "Hat %d %s" % (hat + 1, direction)


def key_name_texts():
    """(id, text) of every code 0..317."""
    out = []
    for code in range(318):
        name = KEY_NAMES.get(code) if code < 256 else OTHER_NAMES.get(code)
        out.append(("PC_KEY%03X" % code, name if name else " "))
    return out


# Scan codes of the keyboard style.
A, D, E, Q, S, W, SPACE, LCTRL = 0x1E, 0x20, 0x12, 0x10, 0x1F, 0x11, 0x39, 0x1D
ONE, TWO, THREE, FOUR = 0x02, 0x03, 0x04, 0x05
LMB, RMB = 285, 286
HATS = [295, 296, 297, 298]

# Style 0, keyboard and mouse: walk with WASD, Q cycles weapons, E transforms, 1-4 pick a
# weapon, the mouse fires, space jumps; as a jet W and S boost and brake, A and D roll,
# space climbs and Ctrl dives.
KEYBOARD_SUIT = [A, D, W, S, E, Q, ONE, TWO, THREE, FOUR, LMB, RMB, SPACE] + [NONE] * 5
KEYBOARD_JET = [A, D, W, S, E, Q, ONE, TWO, THREE, FOUR, LMB, RMB, NONE, LCTRL, SPACE] + [NONE] * 3
# Style 1, one stick: the stick walks and turns, buttons do the rest.
SINGLE_SUIT = [273, 274, 271, 272, 258, 259, 260, 261] + HATS + [263, 262, 256] + [NONE] * 3
SINGLE_JET = [273, 274, 271, 272, 256, 257, 260, 264] + HATS + [263, 262, 265] + [NONE] * 3
# Style 2, two sticks: the left stick walks and strafes, the right one turns and aims.
TWIN_SUIT = [271, 272, 273, 274, 275, 276, 277, 278, 260, 261] + HATS + [263, 262, 256, 265]
TWIN_JET = [NONE, NONE, 256, 257, 271, 272, 273, 274, 260, 264] + HATS + [263, 262, 258, NONE]

DEFAULT_GROUPS = [(KEYBOARD_SUIT, KEYBOARD_JET), (SINGLE_SUIT, SINGLE_JET), (TWIN_SUIT, TWIN_JET),
                  (TWIN_SUIT, TWIN_JET)]


def default_key_assignments():
    lines = ["; The default key assignments: per group (styles 0, 1, 2 and the rolling demo's keys)",
             "; 18 suit rows, then 18 jet rows, one hexadecimal input code a line; 137 is nothing."]
    for g, (suit, jet) in enumerate(DEFAULT_GROUPS):
        for name, column in (("suit", suit), ("jet", jet)):
            assert len(column) == 18
            lines.append("// group %d, %s column" % (g, name))
            lines += ["%X" % code for code in column]
    return "\r\n".join(lines) + "\r\n"


KEYBOARD_MOUSE = [
    ("StrafeLeft", "DIK_A"), ("StrafeRight", "DIK_D"), ("MoveForward", "DIK_W"), ("MoveBackward", "DIK_S"),
    ("ManueovreOn", "DIK_LSHIFT"), ("Jump", "DIK_SPACE"), ("Boost", "DIK_W"), ("Brake", "DIK_S"),
    ("CycleWeapon", "DIK_Q"), ("PlaneCycleWeapon", "DIK_Q"), ("TransForm", "DIK_E"), ("AutoAimToggle", "DIK_R"),
    ("SetFirstPrimary", "DIK_1"), ("SetSecondPrimary", "DIK_2"), ("SetThirdPrimary", "DIK_3"),
    ("SetFourthPrimary", "DIK_4"), ("BarrelRollLeft", "DIK_A"), ("BarrelRollRight", "DIK_D"),
    ("Climb", "DIK_SPACE"), ("Dive", "DIK_LCONTROL"), ("FirePrimary", "MOUSE_BUTTON_0"),
    ("FireSecondary", "MOUSE_BUTTON_1"), ("PlaneFirePrimary", "MOUSE_BUTTON_0"),
    ("PlaneFireSecondary", "MOUSE_BUTTON_1"), ("TurnLeft", "DIK_LEFT"), ("TurnrRight", "DIK_RIGHT"),
    ("AimUp", "DIK_UP"), ("AimDown", "DIK_DOWN"),
]
TWIN_STICK = [
    ("TurnLeft", "RSTICKLEFT"), ("TurnRight", "RSTICKRIGHT"), ("FreeAim", "BUTTON_9"), ("MoveForward", "LSTICKUP"),
    ("MoveBackward", "LSTICKDOWN"), ("PlaneTurnLeft", "LSTICKLEFT"), ("PlaneTurnRight", "LSTICKRIGHT"),
    ("PlaneAimUp", "RSTICKUP"), ("PlaneAimDown", "RSTICKDOWN"), ("AimUp", "RSTICKUP"), ("AimDown", "RSTICKDOWN"),
    ("ManueovreOn", "BUTTON_8"), ("BarrelRollLeft", "BUTTON_4"), ("BarrelRollRight", "BUTTON_5"),
    ("StrafeOn", "BUTTON_10"), ("StrafeLeft", "LSTICKLEFT"), ("StrafeRight", "LSTICKRIGHT"),
    ("FirePrimary", "BUTTON_7"), ("FireSecondary", "BUTTON_6"), ("PlaneFirePrimary", "BUTTON_7"),
    ("PlaneFireSecondary", "BUTTON_6"), ("Jump", "BUTTON_0"), ("Boost", "BUTTON_0"), ("Brake", "BUTTON_1"),
    ("CycleWeapon", "BUTTON_3"), ("PlaneCycleWeapon", "BUTTON_3"), ("TransForm", "BUTTON_2"),
    ("Dive", "BUTTON_12"), ("Climb", "BUTTON_13"), ("SetFirstPrimary", "BUTTON_11"),
    ("SetSecondPrimary", "BUTTON_14"), ("SetThirdPrimary", "BUTTON_15"), ("SetFourthPrimary", "BUTTON_11"),
]


def control_config():
    def sub_block(name, entries):
        return ["\t" + name, "\t{"] + ["\t\t%s\t%s" % entry for entry in entries] + ["\t}"]
    lines = ["// The controls a BypassFrontEnd run takes, per style family; values are key names",
             "// (DIK_...), MOUSE_BUTTON_0..2, or the pad's BUTTON_0..15 and stick directions.",
             "ControlConfig", "{"]
    lines += sub_block("KeyboardMouse", KEYBOARD_MOUSE)
    lines += sub_block("TwinStick", TWIN_STICK)
    lines += sub_block("SingleStick", TWIN_STICK)
    lines.append("}")
    return "\r\n".join(lines) + "\r\n"


def add(out):
    out.text("data/DefaultKeyAssignments.txt", default_key_assignments())
    out.text("data/ControlConfig.txt", control_config())
