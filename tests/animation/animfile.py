#!/usr/bin/env python3
"""Writes text animation files through the sample world's animation writer, and the track
values expected at sample times from independent references (scipy Slerp, numpy interp).

usage: animfile.py OUTDIR
Writes the fixtures into OUTDIR and OUTDIR/expected.txt with one line per sample:
  file node loop t  tx ty tz  qx qy qz qw  sx sy sz
(quaternions scalar-last, as the engine stores them).
"""
import os
import sys

import numpy as np
from scipy.spatial.transform import Rotation, Slerp

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "sampleworld"))
from animtext import TICKS_PER_SECOND, captured_block, hierarchy_lines, linear_block  # noqa: E402


def stored_rotation(w, x, y, z):
    # A rotation key's w is stored negated.
    return np.array([x, y, z, -w])


def captured_reference(t_ms, rate_s, keys, loop, slerp):
    """Value of a captured track at t (ms): frames A, B around t/(rate*1000)."""
    n = len(keys)
    f = t_ms / (rate_s * 1000.0)
    if f >= n:
        return None  # the default
    a, b = int(f), int(f + 1)
    if b > n - 1:
        b = 0 if loop else n - 1
    if a > n - 1:
        a = 0 if loop else n - 1
    u = f - a
    if slerp:
        rots = Rotation.from_quat([keys[a], keys[b]])
        return Slerp([0.0, 1.0], rots)([u]).as_quat()[0]
    return keys[a] + (keys[b] - keys[a]) * u


def linear_vector_reference(t_ms, times, values):
    times = np.asarray(times)
    values = np.asarray(values)
    if len(times) == 1 or t_ms <= times[0]:
        return values[0]
    if t_ms <= times[-1]:
        return np.array([np.interp(t_ms, times, values[:, i]) for i in range(3)])
    # Past the last key the last segment goes on.
    u = (t_ms - times[-2]) / (times[-1] - times[-2])
    return values[-2] + (values[-1] - values[-2]) * u


def linear_rotation_reference(t_ms, times, quats):
    if len(times) == 1 or t_ms <= times[0]:
        return np.asarray(quats[0])
    return Slerp(times, Rotation.from_quat(quats))([t_ms]).as_quat()[0]


def fmt(values):
    return " ".join("%.7g" % v for v in values)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    expected = []
    rng = np.random.default_rng(35)

    # --- Captured, rate modifier 2, dummies on the root and on a child -------------------
    rate_ticks, modifier, frames = 160.0, 2.0, 5
    rate_s = rate_ticks * modifier / TICKS_PER_SECOND
    nodes = ["hip", "leg", "arm"]
    entries = [("hip", "pelvis", False), ("leg", "hip", True), ("arm", "hip", False)]
    lines = hierarchy_lines(True, entries) + ["#RATEMODIFIER:%g\n" % modifier]
    tracks = {}
    for node in ["pelvis"] + nodes:
        pos = rng.uniform(-5, 5, size=(frames, 3))
        rot = Rotation.random(frames, random_state=rng.integers(1 << 30)).as_quat()  # x, y, z, w
        rot[0] = [0.0, 0.0, 0.0, 1.0]  # w = 1 in the file: stored (0, 0, 0, -1)
        rot_wxyz = [(q[3], q[0], q[1], q[2]) for q in rot]
        sca = rng.uniform(0.5, 2.0, size=(frames, 3))
        lines += captured_block(node, rate_ticks, pos, rot_wxyz, sca)
        tracks[node] = (pos, np.array([stored_rotation(*q) for q in rot_wxyz]), sca)
    with open(os.path.join(out, "captured.txt"), "w", newline="\r\n") as f:
        f.writelines(lines)
    duration = rate_s * frames * 1000.0
    samples = [0.0, 10.0, 66.0, 150.5, duration * 0.7, duration - 30.0, duration - 1.0]
    for node, (pos, rot, sca) in tracks.items():
        for loop in (0, 1):
            for t in samples:
                p = captured_reference(t, rate_s, pos, loop, False)
                q = captured_reference(t, rate_s, rot, loop, True)
                s = captured_reference(t, rate_s, sca, loop, False)
                expected.append("captured.txt %s %d %.7g %s %s %s" % (node, loop, t, fmt(p), fmt(q), fmt(s)))

    # --- Linear: per-track key times, a key at 4800 ticks, extrapolation ------------------
    lines = hierarchy_lines(False, [("spine", "base", False), ("head", "spine", False)])
    linear = {}
    for node in ("base", "spine", "head"):
        pos_ticks = [0.0, 1200.0, 2400.0]
        rot_ticks = [0.0, 2000.0, 4800.0]
        pos = rng.uniform(-10, 10, size=(3, 3))
        rot = Rotation.random(3, random_state=rng.integers(1 << 30)).as_quat()
        sca = rng.uniform(0.5, 2.0, size=(1, 3))
        lines += linear_block(node, [(t, *p) for t, p in zip(pos_ticks, pos)],
                              [(t, q[3], q[0], q[1], q[2]) for t, q in zip(rot_ticks, rot)],
                              [(0.0, *sca[0])])
        stored = np.array([stored_rotation(q[3], q[0], q[1], q[2]) for q in rot])
        linear[node] = ([t * 1000 / TICKS_PER_SECOND for t in pos_ticks], pos,
                        [t * 1000 / TICKS_PER_SECOND for t in rot_ticks], stored, sca)
    with open(os.path.join(out, "linear.txt"), "w", newline="\n") as f:
        f.writelines(lines)
    for node, (pt, pos, rt, rot, sca) in linear.items():
        for t in (0.0, 100.0, 250.0, 400.0, 499.0, 650.0, 900.0, 1000.0):
            p = linear_vector_reference(t, pt, pos)
            q = linear_rotation_reference(t, rt, rot)
            expected.append("linear.txt %s 1 %.7g %s %s %s" % (node, t, fmt(p), fmt(q), fmt(sca[0])))

    # --- Files that do not load ----------------------------------------------------------
    bad = {
        "no_header.txt": ['"a" "" \n', "#HIERARCHY\n"],
        "no_name.txt": hierarchy_lines(False, [("a", "r", False)]) + ["#RATEMODIFIER:1\n", "#TRACK:POS\n"],
        "bad_track.txt": hierarchy_lines(False, [("a", "r", False)]) +
                         ['#NAME:"a"\n', "#TRACK:QUAT #CONTROLLER:Linear\n", "0,[1,2,3]\n"],
        "bad_controller.txt": hierarchy_lines(False, [("a", "r", False)]) +
                              ['#NAME:"a"\n', "#TRACK:POS #CONTROLLER:Spline\n", "0,[1,2,3]\n"],
        "stray_line.txt": hierarchy_lines(False, [("a", "r", False)]) +
                          ['#NAME:"a"\n', "#TRACK:POS #CONTROLLER:Linear\n", "0,[1,2,3]\n", "garbage\n"],
        "ends_after_hierarchy.txt": hierarchy_lines(False, [("a", "r", False)]),
        "long_name.txt": hierarchy_lines(False, [("n" * 256, "r", False)]) +
                         ['#NAME:"r"\n', "#TRACK:POS #CONTROLLER:Linear\n", "0,[1,2,3]\n"],
    }
    for name, content in bad.items():
        with open(os.path.join(out, name), "w") as f:
            f.writelines(content)

    with open(os.path.join(out, "expected.txt"), "w") as f:
        f.write("\n".join(expected) + "\n")


if __name__ == "__main__":
    main()
