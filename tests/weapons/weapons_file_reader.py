#!/usr/bin/env python3
"""An independent reader of weapons files, written from the file format's key tables.

  weapons_file_reader.py FILE SCALE STEP MODE            print the expected fields as JSON
  weapons_file_reader.py FILE SCALE STEP MODE DUMP.json  compare them with a dump of the built weapon

SCALE is the creation scale, STEP the logic step in milliseconds, MODE "ai" or "player". The
fields are flat names ("e0.RecoilTime"); numbers compare within 1e-4 (relative). Exit status 0
when the dump holds every expected field with the expected value.
"""
import json
import math
import re
import sys

MAX_PARTICLES = 18
MAX_TRAIL_POINTS = 8
MAX_AIMED_AT = 10
MAX_SHOTS = 10
SURFACES = ["DEFAULT_Particle", "GROUND_Particle", "CONCRETE_Particle", "METAL_EF_Particle",
            "METAL_ISC_Particle", "ORGANIC_Particle", "VADAD_ISC_Particle", "VADAD_ISC_SHIELD_Particle"]


class Block:
    """Keys and sub-blocks in file order; the first of a name is the one found."""

    def __init__(self):
        self.items = []

    def value(self, key):
        for name, item in self.items:
            if name == key and isinstance(item, str):
                return item
        return None

    def sub(self, key):
        for name, item in self.items:
            if name == key and isinstance(item, Block):
                return item
        return None

    def int(self, key):
        text = self.value(key)
        if text is None or not re.fullmatch(r"[+-]?\d+", text.split()[0] if text.split() else ""):
            return None
        return int(text.split()[0])

    def float(self, key):
        text = self.value(key)
        if text is None:
            return None
        try:
            return float(text.split()[0])
        except (ValueError, IndexError):
            return None

    def vector(self, key):
        text = self.value(key)
        if text is None:
            return None
        parts = [p.strip() for p in text.split(",")]
        if len(parts) != 3:
            return None
        try:
            return [float(p) for p in parts]
        except ValueError:
            return None

    def yes(self, key):
        return self.value(key) == "YES"

    def no(self, key):
        return self.value(key) == "NO"


def parse(path):
    lines = [line.strip() for line in open(path, encoding="latin-1")]
    lines = [line for line in lines if line]
    root = Block()
    stack = [root]
    i = 0
    while i < len(lines):
        line = lines[i]
        if line == "}":
            stack.pop()
        elif i + 1 < len(lines) and lines[i + 1] == "{":
            block = Block()
            stack[-1].items.append((line, block))
            stack.append(block)
            i += 1
        else:
            key, _, rest = line.partition(" ")
            stack[-1].items.append((key, rest.strip()))
        i += 1
    return root


def scaled(block, key, default, scale):
    value = block.float(key)
    return default if value is None else value * scale


def per_step(value, duration, step):
    n = int(duration * 0.025)
    if not n * value > 0:
        return value
    steps = duration // step if step else 0
    return value if steps == 0 else n * value / steps


def normalise(v):
    length = math.sqrt(sum(c * c for c in v))
    return [c / length for c in v] if length else v


def light(block, scale):
    out = {"effects": 0, "type": 0, "range": 0.0}
    if block is None:
        return out
    words = block.value("Effects") or ""
    for bit, word in enumerate(["D3DLIGHT", "LIGHTMAP", "FACTOR", "WATER", "BUILDINGS"]):
        if word in words:
            out["effects"] |= 1 << bit
    out["type"] = {"POINT": 1, "SPOT": 2, "DIRECTIONAL": 0}.get(block.value("Type"), 0)
    out["range"] = scaled(block, "Range", 0.0, scale)
    return out


def sound(block):
    if block is None or block.value("SFXFilename") is None:
        return {"loop": 0, "volume": 1.0, "minDistance": -1.0}  # ignored: the holder keeps its defaults
    volume = block.float("Volume")
    distance = block.float("MinDistance")
    return {"loop": 1 if block.yes("Loop") else 0, "volume": 1.0 if volume is None else volume,
            "minDistance": -1.0 if distance is None else distance}


def effect_list(block, scale, element):
    effects = []
    if block is None:
        return effects
    for n in range(1, MAX_PARTICLES + 1):
        name = block.value(f"EffectName{n}")
        if name is None:
            break
        trail = (block.int(f"NumTrailPointsInModel{n}") or 0) if element else 0
        if trail >= MAX_TRAIL_POINTS:
            trail = MAX_TRAIL_POINTS - 1  # reported, cut to the trail buffer
        offset = block.vector(f"Offset{n}") or [0.0, 0.0, 0.0]
        effects.append({"trail": trail, "offset": [c * scale for c in offset],
                        "duration": block.int(f"EffectDuration{n}") or 0,
                        "light": light(block.sub(f"ParticleLight{n}"), scale),
                        "sound": sound(block.sub(f"SFX{n}"))})
    return effects


def targeting(block, scale):
    for kind, name in enumerate(["Targeting_SETDIRECTION", "Targeting_GAMEOBJECT", "Targeting_HEATSEEKING"]):
        sub = block.sub(name)
        if sub is None:
            continue
        t = {"kind": kind, "loseRadius": 0.0, "maxTargetSize": 40000.0}
        if kind == 1:
            targets = min(sub.int("NumberOfTargets") or 0, MAX_AIMED_AT)
            t["numberOfTargets"] = targets
            t["singleLock"] = 1 if sub.yes("TargetOnLOS") and targets == 1 else 0
            t["maxTargetSize"] = scaled(sub, "MaxTargetSize", 40000.0, scale)
        if kind in (1, 2):
            lose = sub.float("LoseManauveringTargetRadius")
            t["loseRadius"] = 0.0 if lose is None else 2.0 * lose
        top, bottom = sub.float("MaxRange"), sub.float("MinRange")
        if top is None or bottom is None:
            return None
        t["maxRange"], t["minRange"] = top * scale, bottom * scale
        t["switchOnTimeMin"] = 500 if sub.int("SwitchOnTimeMin") is None else sub.int("SwitchOnTimeMin")
        return t
    return None


def controller(block, scale):
    """The last present controller block decides; None when there is none or it is refused."""
    result = None
    for kind, name in enumerate(["Controller_INSTANT", "Controller_LINEAR", "Controller_TERRAIN", "Controller_PARTICLE"]):
        sub = block.sub(name)
        if sub is None:
            continue
        c = {"kind": kind, "initSpeed": 0.0, "redirect": 30.0}
        if kind in (1, 2):
            c["initSpeed"] = scaled(sub, "InitSpeed", 0.0, scale)
        redirect = sub.float("RedirectMultiplier")
        if kind == 3:
            velocity = sub.float("InitVelocity")
            mass = sub.float("Mass")
            if velocity is not None:
                c["initSpeed"] = velocity * scale
            if None in (velocity, mass, sub.float("Friction"), sub.float("CoeffRestitution")):
                redirect = None  # read only after the three stop keys
            if velocity is None or mass is None or mass <= 0.0:
                return None  # a particle needs a mass to divide by
        if redirect is not None and redirect != 0.0:
            c["redirect"] = redirect
        result = c
    return result


def damage(block):
    sub = block.sub("Damage")
    if sub is None or sub.float("MaxDamageValue") is None:
        return None
    return {"max": sub.float("MaxDamageValue"), "impact": sub.float("ImpactDamage") or 0.0}


def kind_block(block, scale, step):
    instant = block.sub("Element_INSTANT")
    projectile = block.sub("Element_PROJECTILE")
    e = {}
    if instant is not None:
        k = instant
        if k.int("BurstDuration") is None:
            return None
        e["kind"] = 0
        radius = (k.float("CollisionRadius") or 0.0) * scale
        e["CollisionRadius"] = radius
        e["primitive"] = 0 if radius == 0.0 else 2
        ground, obj = k.int("StopCollisionAtGround"), k.int("StopCollisionAtObject")
        e["StopCollisionAtGround"] = 1 if ground is None else int(ground > 0)
        e["StopCollisionAtObject"] = 1 if obj is None else int(obj > 0)
        e["controller"] = {"kind": 0, "initSpeed": 0.0, "redirect": 30.0}
        e["targeting"] = targeting(k, scale)
        e["damage"] = damage(k)
        if e["targeting"] is None or e["damage"] is None:
            return None
        e["damage"]["impact"] = per_step(e["damage"]["impact"], k.int("CollisionDuration") or 0, step)
        return e
    if projectile is None:
        return None
    k = projectile
    e["kind"] = 1
    on_expire = k.sub("OnExpire")
    explode = on_expire.sub("Explode") if on_expire is not None else None
    radius = (k.float("CollisionRadius") or 0.0) * scale
    e["CollisionRadius"] = radius
    primitive = k.value("CollisionPrimitive")
    e["primitive"] = (0 if radius == 0.0 else 2) if primitive in ("RAY", "CYLINDER") else 1
    e["controller"] = controller(k, scale)
    e["targeting"] = targeting(k, scale)
    e["damage"] = damage(k)
    if e["controller"] is None or e["targeting"] is None or e["damage"] is None:
        return None
    e["explodes"] = 1 if explode is not None else 0
    if explode is not None:
        top = explode.float("MaxRadius")
        time = explode.int("TimeToMaxRadius") if top is not None else None
        e["maxRadius"] = 0.0 if top is None else top * scale
        e["damage"]["max"] = per_step(e["damage"]["max"], time or 0, step)
    e["expireEffects"] = len(effect_list(on_expire.sub("ExpireParticleEffects"), scale, False)) \
        if on_expire is not None else 0
    return e


FIRING = [("RecoilTime", "int", 0), ("ReloadTime", "int", 0), ("TotalMagazines", "int", 0),
          ("ShotsPerMagazine", "int", 0), ("Accuracy", "float", 1.0), ("FireDelay", "int", 0),
          ("NumberElementsPerShot", "int", 1)]


def element(block, scale, step):
    if block.sub("Element_INSTANT") is None and block.sub("Element_PROJECTILE") is None:
        return None  # no kind, or Element_DROPPING (refused)
    e = kind_block(block, scale, step)
    if e is None:
        return None
    fields = {key: default for key, _, default in FIRING}
    fields.update({"DelayIntervalStart": 0, "DelayIntervalEnd": 0, "ElementResourceCost": 0,
                   "AICheckLineOfSight": 1, "UsePrediction": 0, "VadadDamageModifier": 1.0,
                   "AnyTargetsOK": 1, "ShowOnRadar": 0})
    e["fields"] = fields
    e["elementEffects"], e["launchEffects"], e["contact"], e["shots"] = [], [], [], []
    e["trigger"] = {"press": 1, "release": 0, "autoRepeat": 0, "repeatDelay": 0}
    e["chargingSound"] = sound(None)
    for key, kind, _ in FIRING + [("DelayIntervalStart", "int", 0), ("DelayIntervalEnd", "int", 0)]:
        value = block.int(key) if kind == "int" else block.float(key)
        if value is None:
            return e  # a stop key: the element keeps what was read so far
        fields[key] = value
        if key == "NumberElementsPerShot":
            # The keys without a stop between the two stop groups.
            for extra in ("ElementResourceCost", "AnyTargetsOK"):
                if block.int(extra) is not None:
                    fields[extra] = block.int(extra)
    fields["UsePrediction"] = 1 if block.yes("UsePrediction") else 0
    if block.float("VadadDamageModifier") is not None:
        fields["VadadDamageModifier"] = block.float("VadadDamageModifier")
    fields["AICheckLineOfSight"] = 0 if block.no("AICheckLineOfSight") else 1
    if block.int("ShowOnRadar") is not None:
        fields["ShowOnRadar"] = block.int("ShowOnRadar")
    e["elementEffects"] = effect_list(block.sub("ElementParticleEffects"), scale, True)
    e["launchEffects"] = effect_list(block.sub("LaunchParticleEffects"), scale, False)
    contact = block.sub("ContactObjectParticleEffects")
    if contact is not None:
        for surface, name in enumerate(SURFACES):
            sub = contact.sub(name)
            if sub is None or sub.value("EffectName") is None:
                continue
            mode = 1 if sub.yes("UseIdentity") else 2 if sub.yes("UseObjectNormal") else 0  # identity wins
            e["contact"].append({"surface": surface, "mode": mode, "sound": sound(sub.sub("SFX"))})
    e["shots"] = shot_offsets(block, fields["NumberElementsPerShot"], scale)
    press, release = block.sub("TriggerType_PRESS"), block.sub("TriggerType_RELEASE")
    t = e["trigger"]
    if press is not None:
        t["press"], t["release"] = 1, 0
        repeat = press.value("AutoRepeat")
        if repeat is None:
            t["autoRepeat"] = 0
        elif repeat == "YES":
            t["autoRepeat"] = 1
            t["repeatDelay"] = press.int("RepeatDelay") or 0
    if release is not None:
        if press is None:
            t["press"] = 0
        t["release"], t["autoRepeat"] = 1, 0
    e["chargingSound"] = sound(block.sub("ChargingSFX"))
    return e


def shot_offsets(block, count, scale):
    index, table = block.sub("ElementShotOffsets"), block.sub("Offset")
    shots = [[0.0, 0.0, 0.0] for _ in range(max(0, min(count, MAX_SHOTS)))]
    if index is None or table is None:
        return shots
    k = None
    for i in range(1, len(shots) + 1):
        if index.int(f"Shot{i}") is not None:
            k = index.int(f"Shot{i}")
        if k is not None and table.vector(f"Offset{k}") is not None:
            shots[i - 1] = table.vector(f"Offset{k}")
        shots[i - 1] = [c * scale for c in shots[i - 1]]
    return shots


def header(weapon, scale, player):
    out = {"name": None}
    name = weapon.value("Name")
    if name is not None and len(name) <= 30:
        out["name"] = name
    if not player:
        return out
    aim = {"moveOntoTargetDelay": 0.0, "moveOffTargetDelay": 0.0, "horizontalThreshold": 0.0,
           "verticalThreshold": 0.0, "minDistance": 0.0, "maxDistance": 0.0, "pitchSpeed": 0.0, "doLOS": 0}
    block = weapon.sub("AutoAim")
    if block is not None:
        for key in ["MoveOntoTargetDelay", "MoveOffTargetDelay", "HorizontalThreshold", "VerticalThreshold",
                    "MinDistance", "MaxDistance", "PitchSpeed", "DoLOS"]:
            field = key[0].lower() + key[1:]
            if key == "DoLOS":
                if block.int(key) is None:
                    break
                aim["doLOS"] = int(block.int(key) > 0)
                continue
            value = block.float(key)
            if value is None:
                break
            aim[field if key != "DoLOS" else "doLOS"] = value * scale if key in ("MinDistance", "MaxDistance") else value
    out["autoAim"] = aim
    out["drawLockOnCursor"] = 0 if weapon.no("DrawLockOnCursor") else 1
    out["wideCursorMode"] = 1 if weapon.yes("WideCursorMode") else 0
    out["showInfiniteAmmo"] = 1 if weapon.yes("ShowInfiniteAmmo") else 0
    out["maxTargetHeight"] = scaled(weapon, "MaxTargetHeight", 15000.0, scale)
    return out


def flatten(prefix, value, out):
    if isinstance(value, dict):
        for key, item in value.items():
            flatten(f"{prefix}.{key}" if prefix else key, item, out)
    elif isinstance(value, list):
        out[f"{prefix}.count"] = len(value)
        for i, item in enumerate(value):
            flatten(f"{prefix}.{i}", item, out)
    elif value is None:
        out[f"{prefix}.absent"] = 1
    else:
        out[prefix] = value


def expected(path, scale, step, player):
    root = parse(path)
    weapon = next((item for _, item in root.items if isinstance(item, Block)), None)
    result = {}
    if weapon is None:
        # No weapon block: neither header nor elements are read.
        flat = {}
        flatten("", {"name": None, "elements": []}, flat)
        return flat
    result.update(header(weapon, scale, player))
    elements = []
    for name in ["ElementOne", "ElementTwo", "ElementThree", "ElementFour", "ElementFive"]:
        block = weapon.sub(name)
        if block is not None:
            e = element(block, scale, step)
            if e is not None:
                elements.append(e)
    result["elements"] = elements
    flat = {}
    flatten("", result, flat)
    return flat


def same(a, b):
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return math.isclose(a, b, rel_tol=1e-4, abs_tol=1e-5)
    return a == b


def main(argv):
    path, scale, step, mode = argv[1], int(argv[2]), int(argv[3]), argv[4]
    want = expected(path, scale, step, mode == "player")
    if len(argv) < 6:
        print(json.dumps(want, indent=1, sort_keys=True))
        return 0
    got = json.load(open(argv[5]))
    failed = 0
    for key, value in sorted(want.items()):
        if key not in got:
            print(f"{key}: expected {value!r}, not in the dump")
            failed += 1
        elif not same(value, got[key]):
            print(f"{key}: expected {value!r}, dump has {got[key]!r}")
            failed += 1
    for key in sorted(set(got) - set(want)):
        print(f"{key}: in the dump ({got[key]!r}) but not expected")
        failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
