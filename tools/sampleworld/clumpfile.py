"""Clump files (.cgn): model pairs, sounds and clump types, each type's states and its
clumps of placed objects.

Layout (little-endian): "CGEN", version, numModels, model records {len1, name1, len2, name2}
(merged model, near model; a zero length for none), from 7 the sounds {count, {len, name}},
numClumpTypes, then per type: from 8 a reserved word, typeIndex, numStates, nearModels,
objectType, from 5 flags, from 11 team, from 6 with flag 0x02 the weapon name {len, bytes},
from 4 fadeNear, fadeFar, (nearModels) nearNear, nearFar, hitPoints, from 7 fallSound u16,
from 9 soundRange, soundVolume, the states {modelIndex u16, from 7 sound u16, effect name
{len, bytes}}, numClumps and the clumps {numObjects, objects of 48 bytes: position 3f,
quaternion 4f, scale 3f, colour, state}.
"""
import math

from binio import f32, grid, u16, u32

HEADER = 0x4E454743  # "CGEN"
NO_SOUND = 0x7FFF


def name(text):
    raw = text.encode() + b"\0"
    return u32(len(raw)) + raw


def model_pair(merged, near):
    """A model record: either name may be None."""
    return (name(merged) if merged else u32(0)) + (name(near) if near else u32(0))


def obj(x, y, dz, angle, colour, state, scale=(1.0, 1.0, 1.0), step=None):
    """An object turned by angle about the vertical; with a step the quaternion is rounded
    to that grid (as the sample world needs for identical bytes everywhere)."""
    q = (0.0, 0.0, math.sin(angle / 2), math.cos(angle / 2))
    if step:
        q = tuple(grid(v, step) for v in q)
    return f32(x) + f32(y) + f32(dz) + b"".join(f32(v) for v in q) + b"".join(f32(v) for v in scale) + \
        u32(colour) + u32(state)


class Type:
    def __init__(self, states, near_models, object_type, flags, team, weapon, fade, near, hit, fall, sound,
                 clumps):
        self.states = states  # (modelIndex, sound, effect name or None)
        self.near_models, self.object_type, self.flags, self.team = near_models, object_type, flags, team
        self.weapon, self.fade, self.near, self.hit, self.fall, self.sound = weapon, fade, near, hit, fall, sound
        self.clumps = clumps  # lists of object tuples (x, y, dz, angle, colour, state[, scale])


def type_bytes(t, index, v, overrides=None):
    """One type record; `overrides` lets fixtures lie about counts, indices and names."""
    o = overrides or {}
    out = b""
    if v >= 8:
        out += u32(0xDEADBEEF)
    flags = o.get("flags", t.flags)
    out += u32(o.get("typeIndex", index)) + u32(o.get("numStates", len(t.states))) + u32(t.near_models)
    out += u32(t.object_type)
    if v >= 5:
        out += u32(flags)
    if v >= 11:
        out += u32(t.team)
    if v >= 6 and flags & 0x02:
        out += o.get("weapon", u32(len(t.weapon)) + t.weapon.encode())
    if v >= 4:
        out += f32(t.fade[0]) + f32(t.fade[1])
        if t.near_models:
            out += f32(t.near[0]) + f32(t.near[1])
        out += f32(t.hit)
    if v >= 7:
        out += u16(t.fall)
    if v >= 9:
        out += f32(t.sound[0]) + f32(t.sound[1])
    given = o.get("states", t.states)
    states = list(given) + [given[-1]] * (o.get("numStates", len(given)) - len(given))
    for s, (model, sound, effect) in enumerate(states):
        out += u16(o.get("modelIndex", model) if s == 0 else model)
        if v >= 7:
            out += u16(sound)
        if s == 0 and "effect" in o:
            out += o["effect"]
        elif effect:
            out += name(effect)
        else:
            out += u32(0)
    out += u32(len(t.clumps))
    for c, clump in enumerate(t.clumps):
        objs = [list(ob) for ob in clump]
        if c == 0 and "objectState" in o:
            objs[0][5] = o["objectState"]
        if c == 0 and "objectX" in o:
            objs[0][0] = o["objectX"]
        out += u32(len(clump)) + b"".join(obj(*ob) for ob in objs)
    return out


def clump_file_bytes(models, sounds, types, version=11):
    """models: encoded model records (see model_pair); sounds: names ("" for none)."""
    out = u32(HEADER) + u32(version) + u32(len(models)) + b"".join(models)
    if version >= 7:
        out += u32(len(sounds)) + b"".join(name(s) if s else u32(0) for s in sounds)
    out += u32(len(types)) + b"".join(type_bytes(t, i, version) for i, t in enumerate(types))
    return out
