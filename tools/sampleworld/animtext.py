"""Text animation files: a "#HIERARCHY" of quoted node and parent names (the first line
stands for the root, "#DUMMY" marks a node without geometry), then per node a "#NAME" block
of tracks. A track is POS, ROT or SCA with a Captured controller (one key per frame at
"#RATE" ticks, keys in brackets) or a Linear one (time,[values] pairs). Rotation keys are
written w, x, y, z; times are in ticks of 4800 a second.
"""

TICKS_PER_SECOND = 4800.0


def hierarchy_lines(root_dummy, entries, root_name="root-entry"):
    """entries: (name, parent, dummy). The first line stands for the root."""
    lines = ["#HIERARCHY\n"]
    lines.append('"%s" "" %s\n' % (root_name, "#DUMMY" if root_dummy else ""))
    for name, parent, dummy in entries:
        lines.append('"%s" "%s" %s\n' % (name, parent, "#DUMMY" if dummy else ""))
    return lines


def captured_block(name, rate_ticks, pos, rot_wxyz, sca):
    out = ['#NAME:"%s"\n' % name]
    out.append("#TRACK:POS #CONTROLLER:Captured #RATE:%g\n" % rate_ticks)
    out.append(" ".join("[%r,%r,%r,]" % tuple(map(float, p)) for p in pos) + "\n")
    out.append("#TRACK:ROT #CONTROLLER:Captured #RATE:%g\n" % rate_ticks)
    out.append(" ".join("[%r,%r,%r,%r]" % tuple(map(float, q)) for q in rot_wxyz) + "\n")
    out.append("#TRACK:SCA #CONTROLLER:Captured #RATE:%g\n" % rate_ticks)
    out.append(" ".join("[%r,%r,%r]" % tuple(map(float, s)) for s in sca) + "\n")
    return out


def linear_block(name, pos, rot, sca):
    """pos/sca: [(ticks, x, y, z)], rot: [(ticks, w, x, y, z)]; a key is time,[values]."""
    out = ['#NAME:"%s"\n' % name]
    for kind, keys in (("POS", pos), ("ROT", rot), ("SCA", sca)):
        if not keys:
            continue
        out.append("#TRACK:%s #CONTROLLER:Linear\n" % kind)
        out.append(",".join("%r,[%s]" % (float(k[0]), ",".join(repr(float(v)) for v in k[1:])) for k in keys) + "\n")
    return out
