#!/usr/bin/env python3
"""Writes effect definition files and effect precache lists for the effect-object tests.

Effect definition file: a block file whose top-level blocks are definitions; the block name
is the effect type (PARTICLESYSTEM, MULTIEFFECT, TRAIL, POINTTRAIL), the key "instancename"
the definition's name (under 32 characters), beside the common keys (MaxInstances,
AbortTechnique, KillFadeSpeed, FadeMode, EffectRadius, FadeNear, FadeFar, KillIfOffScreen,
RenderIfOnScreenOnly) and the keys of the type.

Precache list "<folder>particles\\particlesystem_precache.psp": top-level blocks of
sub-blocks; a sub-block names the definition file in "filename" and the definitions to take
from it in "ps_def0", "ps_def1", ...; a key is looked for only below the sub-block's item
count, and a missing number is passed over.

    effect_definitions.py OUT         the fixture set (below) under OUT
    effect_definitions.py OUT many N  N definition files data/particles/dNNN.ps_ of one
                                      definition each
"""
import os
import sys


def definition(name, kind="PARTICLESYSTEM", **keys):
    lines = [kind, "{", "  instancename " + name]
    lines += ["  %s %s" % (k, v) for k, v in keys.items()]
    return "\n".join(lines + ["}", ""])


def sub_block(label, file_name, numbered):
    """numbered: {key number: definition name}."""
    lines = ["  " + label, "  {", "    filename " + file_name]
    lines += ["    ps_def%d %s" % (n, name) for n, name in sorted(numbered.items())]
    return lines + ["  }"]


def precache_list(groups):
    """groups: [(top-level block name, [sub-block lines, ...])]."""
    lines = []
    for name, subs in groups:
        lines += [name, "{"]
        for sub in subs:
            lines += sub
        lines += ["}"]
    return "\n".join(lines + [""])


def write(root, relative, text):
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as out:
        out.write(text)


def fixtures(root):
    # Definition files. "ending" ends after its first update; "limited" allows one instance
    # and refuses a second.
    write(root, "data/particles/objects.ps_",
          definition("spark", EffectRadius=2) + definition("smoke") + definition("ending", stub_update=0) +
          definition("limited", MaxInstances=1, AbortTechnique=2) + definition("farpart"))
    write(root, "data/particles/level.ps_", definition("levelfx"))
    write(root, "data/particles/world.ps_", definition("worldfx"))
    write(root, "data/particles/single.ps_", definition("single"))
    write(root, "data/particles/wrongname.ps_", definition("notwrongname"))

    # The level's list, then the world's, then the data folder's: rows in that order.
    write(root, "level/particles/particlesystem_precache.psp",
          precache_list([("Level", [sub_block("Own", "data\\particles\\level.ps_", {0: "levelfx"})])]))
    write(root, "world/particles/particlesystem_precache.psp", precache_list([("World", [
        sub_block("Own", "data\\particles\\world.ps_", {0: "worldfx"}),
        sub_block("Shared", "data\\particles\\objects.ps_", {0: "spark"}),
    ])]))
    write(root, "data/particles/particlesystem_precache.psp", precache_list([
        ("Objects", [
            # Named twice here and once by the world's list: one row. "missing" is not in the file.
            # Items: filename and five names, so keys 0 to 5 are looked for: 3 is a gap.
            sub_block("Common", "data\\particles\\objects.ps_",
                      {0: "Spark", 1: "smoke", 2: "spark", 4: "missing", 5: "ending"}),
            # Three items: ps_def7 lies beyond them and is never read.
            sub_block("Short", "data\\particles\\objects.ps_", {0: "limited", 7: "farpart"}),
            # A file that does not open: its names are passed over without a word.
            sub_block("Gone", "data\\particles\\nosuchfile.ps_", {0: "ghost"}),
        ]),
        # A sub-block without a filename is passed over.
        ("Odd", [["  Nameless", "  {", "    ps_def0 smoke", "  }"]]),
    ]))


def many(root, count):
    for i in range(count):
        name = "d%03d" % i
        write(root, "data/particles/%s.ps_" % name, definition(name))


if __name__ == "__main__":
    out = sys.argv[1]
    if len(sys.argv) > 3 and sys.argv[2] == "many":
        many(out, int(sys.argv[3]))
    else:
        fixtures(out)
