"""Model of the player's controls, from the front end's key table to the machine's masks.

Input (stdin), one case a line: key-table style (0..2), the front end's control style id,
then 36 key codes (18 suit rows, 18 jet rows). Output per case, one line each: the 34
binding codes, the 34 resolved codes, the brain style, the 34 slot masks, and the
input map's key entries that changed ("key=bits"), all in hexadecimal. An action nothing is
assigned to (code 311) has the mask 0 in every style."""
import sys

ACTIONS = ["StrafeLeft", "StrafeRight", "MoveForward", "MoveBackward", "ManueovreOn", "Jump", "Boost", "Brake",
           "CycleWeapon", "PlaneCycleWeapon", "TransForm", "AutoAimToggle", "SetFirstPrimary", "SetSecondPrimary",
           "SetThirdPrimary", "SetFourthPrimary", "BarrelRollLeft", "BarrelRollRight", "Dive", "Climb",
           "FirePrimary", "FireSecondary", "PlaneFirePrimary", "PlaneFireSecondary", "TurnLeft", "TurnRight",
           "AimUp", "AimDown", "PlaneTurnLeft", "PlaneTurnRight", "PlaneAimUp", "PlaneAimDown", "StrafeOn",
           "FreeAim"]

# The binding table by style: S n suit row n, J n jet row n, - nothing (311), a number fixed.
BINDINGS = {
    "StrafeLeft": ("S1", "-", "S1"), "StrafeRight": ("S2", "-", "S2"), "MoveForward": ("S3", "S1", "S3"),
    "MoveBackward": ("S4", "S2", "S4"), "ManueovreOn": ("-", "J15", "J17"), "Jump": ("S13", "S15", "S17"),
    "Boost": ("J3", "J5", "J3"), "Brake": ("J4", "J6", "J4"), "CycleWeapon": ("S6", "S8", "S10"),
    "PlaneCycleWeapon": ("J6", "J8", "J10"), "TransForm": ("S5", "S7", "S9"), "AutoAimToggle": ("-", "-", "S18"),
    "SetFirstPrimary": ("S7", "S9", "S11"), "SetSecondPrimary": ("S8", "S10", "S12"),
    "SetThirdPrimary": ("S9", "S11", "S13"), "SetFourthPrimary": ("S10", "S12", "S14"),
    "BarrelRollLeft": ("J1", "-", "-"), "BarrelRollRight": ("J2", "-", "-"), "Dive": ("J14", "-", "-"),
    "Climb": ("J15", "-", "-"), "FirePrimary": ("S11", "S13", "S15"), "FireSecondary": ("S12", "S14", "S16"),
    "PlaneFirePrimary": ("J11", "J13", "J15"), "PlaneFireSecondary": ("J12", "J14", "J16"),
    "TurnLeft": ("281", "S3", "S5"), "TurnRight": ("282", "S4", "S6"), "AimUp": ("283", "-", "S7"),
    "AimDown": ("284", "-", "S8"), "PlaneTurnLeft": ("281", "J3", "J5"), "PlaneTurnRight": ("282", "J4", "J6"),
    "PlaneAimUp": ("283", "J1", "J7"), "PlaneAimDown": ("284", "J2", "J8"), "StrafeOn": ("-", "S6", "-"),
    "FreeAim": ("-", "S5", "-"),
}

SLOTS = ["turnLeft", "turnRight", "freeAim", "strafe", "strafeLeft", "strafeRight", "firePrimary", "fireSecondary",
         "planeFirePrimary", "planeFireSecondary", "moveForward", "moveBackward", "planeAimUp", "planeAimDown",
         "planeTurnLeft", "planeTurnRight", "aimUp", "aimDown", "manoeuvre", "manoeuvreLeft", "manoeuvreRight",
         "manoeuvreUp", "manoeuvreDown", "jump", "boost", "brake", "cycleWeapon", "planeCycleWeapon", "transform",
         "autoAimToggle", "selectWeapon1", "selectWeapon2", "selectWeapon3", "selectWeapon4"]

# The keyboard-and-mouse column: slot -> (action, bit) bound through the input map, or a fixed value.
KEYBOARD = [("planeAimUp", None, 0x08000000), ("planeAimDown", None, 0x10000000),
            ("planeTurnLeft", None, 0x02000000), ("planeTurnRight", None, 0x04000000),
            ("turnLeft", "TurnLeft", 0x80000), ("turnRight", "TurnRight", 0x100000), ("aimUp", "AimUp", 0x200000),
            ("aimDown", "AimDown", 0x400000), ("moveForward", "MoveForward", 0x1),
            ("moveBackward", "MoveBackward", 0x2), ("strafeLeft", "StrafeLeft", 0x4),
            ("strafeRight", "StrafeRight", 0x8), ("jump", "Jump", 0x10), ("boost", "Boost", 0x20),
            ("brake", "Brake", 0x40), ("cycleWeapon", "CycleWeapon", 0x80),
            ("planeCycleWeapon", "PlaneCycleWeapon", 0x100), ("transform", "TransForm", 0x200),
            ("autoAimToggle", 0x81000000, 0x400), ("selectWeapon1", "SetFirstPrimary", 0x800),
            ("selectWeapon2", "SetSecondPrimary", 0x1000), ("selectWeapon3", "SetThirdPrimary", 0x2000),
            ("selectWeapon4", "SetFourthPrimary", 0x4000), ("manoeuvreLeft", "BarrelRollLeft", 0x20000),
            ("manoeuvreRight", "BarrelRollRight", 0x40000), ("manoeuvreUp", "Climb", 0x8000),
            ("manoeuvreDown", "Dive", 0x10000)]
KEYBOARD_FIRE = [("firePrimary", "FirePrimary", 0x800000), ("fireSecondary", "FireSecondary", 0x20000000),
                 ("planeFirePrimary", "PlaneFirePrimary", 0x40000000),
                 ("planeFireSecondary", "PlaneFireSecondary", 0x01000000)]

STICKS = {"turnLeft": "TurnLeft", "turnRight": "TurnRight", "freeAim": "FreeAim", "firePrimary": "FirePrimary",
          "fireSecondary": "FireSecondary", "planeFirePrimary": "PlaneFirePrimary",
          "planeFireSecondary": "PlaneFireSecondary", "moveForward": "MoveForward", "moveBackward": "MoveBackward",
          "planeAimUp": "PlaneAimUp", "planeAimDown": "PlaneAimDown", "planeTurnLeft": "PlaneTurnLeft",
          "planeTurnRight": "PlaneTurnRight", "manoeuvre": "ManueovreOn", "jump": "Jump", "boost": "Boost",
          "brake": "Brake", "cycleWeapon": "CycleWeapon", "planeCycleWeapon": "PlaneCycleWeapon",
          "transform": "TransForm", "selectWeapon1": "SetFirstPrimary", "selectWeapon2": "SetSecondPrimary",
          "selectWeapon3": "SetThirdPrimary", "selectWeapon4": "SetFourthPrimary"}


NOTHING = 0x80000000 | (1 << (311 - 287))


def assigned(code):
    """An action nothing is assigned to tests no input: mask 0."""
    return 0 if code == NOTHING else code


def resolve(code):
    """Binding code to input-map code: keys stay, 256.. mouse bits, 287.. pad bits with the top bit."""
    if code > 317:
        code = 311
    if code < 256:
        return code
    if code < 287:
        return 1 << (code - 256)
    return 0x80000000 | (1 << (code - 287))


def case(style, style_id, suit, jet):
    bindings = []
    for action in ACTIONS:
        source = BINDINGS[action][style]
        if source == "-":
            bindings.append(311)
        elif source[0] == "S":
            bindings.append(suit[int(source[1:]) - 1])
        elif source[0] == "J":
            bindings.append(jet[int(source[1:]) - 1])
        else:
            bindings.append(int(source))
    resolved = [resolve(b) for b in bindings]
    code = dict(zip(ACTIONS, resolved))
    mapped = [1, 3, 0, 2, 4, 5][style_id] if 0 <= style_id < 6 else 5
    slot = dict.fromkeys(SLOTS, 0)
    keys = {}

    def bind(name, action, bit):
        value = action if isinstance(action, int) else code[action]
        if value == NOTHING:
            slot[name] = 0
        elif value < 256:
            keys[value] = keys.get(value, 0) | bit
            slot[name] = bit
        else:
            slot[name] = value

    if mapped == 5:
        brain = 5
        for name, action, bit in KEYBOARD:
            if action is None:
                slot[name] = bit
            else:
                bind(name, action, bit)
        slot["manoeuvre"] = slot["manoeuvreLeft"] | slot["manoeuvreRight"] | slot["manoeuvreUp"] | slot["manoeuvreDown"]
        slot["freeAim"] = 0
        slot["strafe"] = slot["strafeLeft"] | slot["strafeRight"]
        for name, action, bit in KEYBOARD_FIRE:
            bind(name, action, bit)
    else:
        code = {action: assigned(value) for action, value in code.items()}
        single = mapped == 2
        brain = 1 if single else 0
        for name, action in STICKS.items():
            slot[name] = code[action]
        slot["manoeuvreLeft"], slot["manoeuvreRight"] = slot["planeTurnLeft"], slot["planeTurnRight"]
        slot["manoeuvreUp"], slot["manoeuvreDown"] = slot["planeAimUp"], slot["planeAimDown"]
        if single:
            slot["strafeLeft"], slot["strafeRight"] = slot["turnLeft"], slot["turnRight"]
            slot["strafe"] = code["StrafeOn"]
            slot["aimUp"], slot["aimDown"] = code["PlaneAimUp"], code["PlaneAimDown"]
        else:
            slot["strafeLeft"], slot["strafeRight"] = code["StrafeLeft"], code["StrafeRight"]
            slot["strafe"] = slot["strafeLeft"] | slot["strafeRight"]
            slot["aimUp"], slot["aimDown"] = code["AimUp"], code["AimDown"]
            slot["autoAimToggle"] = code["AutoAimToggle"]
    return [" ".join("%x" % b for b in bindings), " ".join("%x" % r for r in resolved), "%d" % brain,
            " ".join("%x" % slot[s] for s in SLOTS), " ".join("%x=%x" % kv for kv in sorted(keys.items()))]


def main():
    for line in sys.stdin:
        values = [int(v) for v in line.split()]
        if not values:
            continue
        style, style_id, codes = values[0], values[1], values[2:]
        print("\n".join(case(style, style_id, codes[:18], codes[18:36])))


if __name__ == "__main__":
    main()
