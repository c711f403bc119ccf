#!/usr/bin/env python3
"""Writes clump files through the sample world's clump-file writer, and what a reader must
make of each: an independent reference for the clump manager's tests and benchmark.

    clump_writer.py files OUTDIR           one file per version step, hostile variants, .expect
    clump_writer.py large OUTDIR T C O     T types of C clumps of O objects (benchmark)
    clump_writer.py game OUTDIR            game.cgn: the tree-clump types (trees, props, ghosts)
    clump_writer.py draw OUTDIR            draw.cgn: the tree-clump drawing types
    clump_writer.py field OUTDIR C O       field.cgn: C swaying clumps of O objects (benchmark)
    clump_writer.py trees OUTDIR           trees.cgn: three trees of near models only (no device)

Layout (little-endian): "CGEN", version, numModels, model records {len1, name1, len2, name2},
from 7 the sounds {count, {len, name}}, numClumpTypes, then per type: from 8 a reserved
word, typeIndex, numStates, nearModels, objectType, from 5 flags, from 11 team, from 6 with
flag 0x02 the weapon name {len, bytes}, from 4 fadeNear, fadeFar, (nearModels) nearNear,
nearFar, hitPoints, from 7 fallSound u16, from 9 soundRange, soundVolume, the states
{modelIndex u16, from 7 sound u16, effect name {len, bytes}}, numClumps and the clumps
{numObjects, objects of 48 bytes: position 3f, quaternion 4f, scale 3f, colour, state}.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "sampleworld"))
from binio import f32, u16, u32  # noqa: E402,F401
from clumpfile import NO_SOUND, Type, name, obj, type_bytes  # noqa: E402,F401

MODEL_MERGED = "data\\models\\mesh105.rsm"
MODEL_NEAR = "data\\models\\mesh103.rsm"
MODEL_QUAD = "data\\models\\quad105.rsm"  # one vertex more than MODEL_MERGED
DEFAULTS = {"fade": (5000.0, 6000.0), "near": (1500.0, 2000.0)}  # near, far (set by the test)
VERSIONS = (3, 4, 5, 6, 7, 8, 9, 11)


def scenario():
    t0 = Type([(0, 0, "fireball"), (0, NO_SOUND, "nosuch"), (0, NO_SOUND, None)], 1, 0, 0x03, 5, "fire.wpn",
              (100.0, 900.0), (50.0, 400.0), 300.0, 1, (250.0, 0.5),
              [[(150.0, 250.0, 2.0, 0.5, 0xFF8000, 0), (250.0, 350.0, 0.0, 1.0, 0x102030, 1),
                (450.0, 150.0, 1.0, 0.0, 0xFFFFFF, 2)],
               [(650.0, 650.0, 3.0, 2.0, 0x808080, 0)]])
    # fadeNear beyond fadeFar: the defaults stand in for both.
    t1 = Type([(1, NO_SOUND, None)], 0, 2, 0x00, 7, None, (7000.0, 6500.0), (10.0, 20.0), 50.0, NO_SOUND,
              (-1.0, 1.0), [[(120.0, 820.0, 0.0, 0.0, 0x00FF00, 0), (820.0, 120.0, 5.0, 0.0, 0xFF0000, 0)]])
    return [t0, t1], [("hit.wav"), ("")]


def file_bytes(v, overrides=None, models=None):
    o = overrides or {}
    types, sounds = scenario()
    out = u32(o.get("header", 0x4E454743)) + u32(o.get("version", v))
    models = models if models is not None else [name(MODEL_MERGED) + name(MODEL_NEAR), u32(0) + name(MODEL_NEAR)]
    out += u32(len(models)) + b"".join(models)
    if v >= 7:
        out += u32(len(sounds)) + b"".join(name(s) if s else u32(0) for s in sounds)
    out += u32(len(types))
    for i, t in enumerate(types):
        out += type_bytes(t, i, v, o if i == 0 else None)
    return out


def g(v):
    return "%.6g" % v


def expect(v):
    """What the reader keeps of each type under version v's rules."""
    types, sounds = scenario()
    lines = ["sounds %d %d" % ((len(sounds), sum(1 for s in sounds if not s)) if v >= 7 else (0, 0))]
    for i, t in enumerate(types):
        flags = t.flags if v >= 5 else 0
        team = t.team if v >= 11 else 2

        def pair(values, key, read):
            ok = read and values[0] >= 0 and values[1] >= 0 and values[1] >= values[0]
            return values if ok else DEFAULTS[key]
        fade = pair(t.fade, "fade", v >= 4)
        near = pair(t.near, "near", v >= 4 and t.near_models)
        hit = t.hit if v >= 4 else -1.0
        fall = t.fall if v >= 7 else NO_SOUND
        rng, vol = t.sound if v >= 9 else (-1.0, 1.0)
        weapon = t.weapon if (v >= 6 and flags & 0x02) else "-"
        sounds_ = [s[1] if v >= 7 else NO_SOUND for s in t.states] + [NO_SOUND] * (6 - len(t.states))
        effects = [1 if s[2] == "fireball" else 0 for s in t.states] + [0] * (6 - len(t.states))
        lines.append("type %d %d %d %d %d %s %s %s %s %s %d %s %s %s %s %s" % (
            i, len(t.clumps), flags, team, t.object_type, g(fade[0]), g(fade[1]), g(near[0]), g(near[1]), g(hit),
            fall, g(rng), g(vol), weapon, " ".join(str(s) for s in sounds_), " ".join(str(e) for e in effects)))
        for c, clump in enumerate(t.clumps):
            lines.append("clump %d %d %d" % (i, c, len(clump)))
            for k, (x, y, dz, angle, colour, state, *_) in enumerate(clump):
                lines.append("object %d %d %d %s %s %s %s %d %d" % (i, c, k, g(x), g(y), g(dz), g(angle), colour,
                                                                     state))
    return "\n".join(lines) + "\n"


def write_files(outdir):
    os.makedirs(outdir, exist_ok=True)

    def save(fname, data):
        with open(os.path.join(outdir, fname), "wb") as fh:
            fh.write(data)
    for v in VERSIONS:
        save("v%d.cgn" % v, file_bytes(v))
        save("v%d.expect" % v, expect(v).encode())
    hostile = {
        "bad_header": file_bytes(11, {"header": 0x12345678}),
        "old_version": file_bytes(11, {"version": 2}),
        "seven_states": file_bytes(11, {"numStates": 7}),
        "effect_33": file_bytes(11, {"effect": u32(33) + b"e" * 32 + b"\0"}),
        "effect_huge": file_bytes(11, {"effect": u32(0xFFFFFFF0) + b"x"}),
        "type_index": file_bytes(11, {"typeIndex": 1}),
        "model_index": file_bytes(11, {"modelIndex": 2}),
        "weapon_long": file_bytes(11, {"weapon": u32(257) + b"w" * 257}),
        "no_model": file_bytes(11, models=[u32(0) + u32(0)]),
        "name_short": file_bytes(11, models=[u32(1) + b"\0" + u32(0)]),
        "name_long": file_bytes(11, models=[u32(600) + b"m" * 600 + u32(0)]),
        "default_state": file_bytes(11, {"objectState": 9}),
        "far_object": file_bytes(11, {"objectX": 3.0e38}),
        "sun_lit": file_bytes(11, {"flags": 0x09}),
        "models_lie": u32(0x4E454743) + u32(11) + u32(0x7FFFFFFF) + u32(0),
    }
    for fname, data in hostile.items():
        save(fname + ".cgn", data)
    # Faults that cost one type's weapon or one state, not the file.
    save("weapon_empty.cgn", file_bytes(11, {"weapon": u32(0)}))
    scenario_models = [name(MODEL_MERGED) + name(MODEL_NEAR), u32(0) + name(MODEL_NEAR), name(MODEL_QUAD) + u32(0)]
    save("state_vertices.cgn", file_bytes(11, {"states": [(0, 0, "fireball"), (2, NO_SOUND, None), (0, NO_SOUND, None)]},
                                          models=scenario_models))


def write_large(outdir, types, clumps, objects):
    os.makedirs(outdir, exist_ok=True)
    out = u32(0x4E454743) + u32(11) + u32(1) + name(MODEL_MERGED) + u32(0) + u32(0) + u32(types)
    for i in range(types):
        out += u32(0) + u32(i) + u32(1) + u32(0) + u32(1) + u32(0) + u32(2)
        out += f32(100.0) + f32(900.0) + f32(200.0) + u16(NO_SOUND) + f32(-1.0) + f32(1.0)
        out += u16(0) + u16(NO_SOUND) + u32(0) + u32(clumps)
        for c in range(clumps):
            out += u32(objects)
            out += b"".join(obj(100.0 + (c * 37 + k * 13) % 1500, 100.0 + (c * 11 + k * 29) % 1500, 0.0, k * 0.1,
                                0x808080, 0) for k in range(objects))
    with open(os.path.join(outdir, "large.cgn"), "wb") as fh:
        fh.write(out)


def game_types():
    """Tree-clump kinds with the six states of the level's TREES numbering (normal 0, trunk 1,
    shot once 2, shot twice 3, burnt 4, burnt trunk 5), each state after the first with an
    effect of its own name so that tests can tell which state's effect was spawned."""
    def six():
        return [(0, NO_SOUND, None), (0, NO_SOUND, "trunk"), (0, NO_SOUND, "shot1"), (0, NO_SOUND, "shot2"),
                (0, NO_SOUND, "burnt"), (0, NO_SOUND, "btrunk")]
    near = DEFAULTS["near"]
    fade = DEFAULTS["fade"]
    row = lambda y, n: [(300.0 + 300.0 * k, y, 0.0, 0.0, 0xFF8000, 0) for k in range(n)]
    trees = Type(six(), 1, 0, 0x02, 3, "fire.wpn", fade, near, 200.0, NO_SOUND, (-1.0, 1.0), [row(300.0, 3)])
    props = Type(six(), 0, 1, 0x02, 9, "fire.wpn", fade, near, 150.6, NO_SOUND, (-1.0, 1.0), [row(900.0, 2)])
    ghost = Type([(1, NO_SOUND, None)], 0, 2, 0x00, 1, None, fade, near, -1.0, NO_SOUND, (-1.0, 1.0),
                 [row(1500.0, 1)])
    plain = Type(six(), 0, 1, 0x00, 4, None, fade, near, 200.0, NO_SOUND, (-1.0, 1.0), [row(1200.0, 2)])
    # Not a ghost: burnable, collides through spheres whatever its model holds.
    embers = Type(six(), 0, 2, 0x02, 6, "fire.wpn", fade, near, 100.0, NO_SOUND, (-1.0, 1.0), [row(600.0, 2)])
    return [trees, props, ghost, plain, embers]


def write_level(outdir, fname, types):
    """A version-11 file of the two scenario models, no sounds and these types."""
    os.makedirs(outdir, exist_ok=True)
    models = [name(MODEL_MERGED) + name(MODEL_NEAR), u32(0) + name(MODEL_NEAR)]
    out = u32(0x4E454743) + u32(11) + u32(len(models)) + b"".join(models) + u32(0)
    out += u32(len(types)) + b"".join(type_bytes(t, i, 11) for i, t in enumerate(types))
    with open(os.path.join(outdir, fname), "wb") as fh:
        fh.write(out)


def write_game(outdir):
    write_level(outdir, "game.cgn", game_types())


def draw_types():
    """One clump of one object at (1000, 1000) per type, near models 1500..2000: 0 sways
    (flag 0x04), 1 is tinted by light effects (0x10), 2 gives no near models, 3 sways an
    object of colour (255, 128, 0)."""
    def one(near_models, flags, colour=0xFFFFFF):
        return Type([(0, NO_SOUND, None)], near_models, 1, flags, 2, None, DEFAULTS["fade"], DEFAULTS["near"], 200.0,
                    NO_SOUND, (-1.0, 1.0), [[(1000.0, 1000.0, 0.0, 0.0, colour, 0)]])
    return [one(1, 0x04), one(1, 0x10), one(0, 0x04), one(1, 0x04, 0xFF8000)]


def field_types(clumps, objects):
    """One swaying, light-tinted type with near models: clumps of objects on a 1000-unit
    square from (100, 100), every one within the near-model distance of a viewer at x = -400."""
    rows = []
    for c in range(clumps):
        rows.append([(100.0 + (c * 97 + k * 13) % 1000, 100.0 + (c * 31 + k * 57) % 1000, 0.0, k * 0.1, 0xC0A080, 0)
                     for k in range(objects)])
    return [Type([(0, NO_SOUND, None)], 1, 1, 0x14, 2, None, DEFAULTS["fade"], DEFAULTS["near"], 200.0, NO_SOUND,
                 (-1.0, 1.0), rows)]


def write_trees(outdir):
    os.makedirs(outdir, exist_ok=True)
    trees = game_types()[0]
    out = u32(0x4E454743) + u32(11) + u32(1) + u32(0) + name(MODEL_NEAR) + u32(0) + u32(1)
    out += type_bytes(Type([(0, s, e) for (_, s, e) in trees.states], 0, 0, 0x00, 3, None, trees.fade, trees.near,
                           200.0, NO_SOUND, (-1.0, 1.0), trees.clumps), 0, 11)
    with open(os.path.join(outdir, "trees.cgn"), "wb") as fh:
        fh.write(out)


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "files":
        write_files(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == "game":
        write_game(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == "draw":
        write_level(sys.argv[2], "draw.cgn", draw_types())
    elif len(sys.argv) >= 5 and sys.argv[1] == "field":
        write_level(sys.argv[2], "field.cgn", field_types(int(sys.argv[3]), int(sys.argv[4])))
    elif len(sys.argv) >= 3 and sys.argv[1] == "trees":
        write_trees(sys.argv[2])
    elif len(sys.argv) >= 6 and sys.argv[1] == "large":
        write_large(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]))
    else:
        sys.exit(__doc__)
