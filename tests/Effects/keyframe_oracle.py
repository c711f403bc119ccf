"""Independent reference for particle keyframe tracks.

Reads lines "lifespan first last t1 v1 t2 v2 ..." (middle keys as time fraction and value)
and prints, for every age 0 .. lifespan - 1, the track's value: keys at frame
trunc(lifespan * time) placed after keys of the same frame, linear in the age between
neighbouring frames (numpy.interp on each segment), the first of shared frames at that
frame and the last of them just after it.
"""
import sys

import numpy as np

for line in sys.stdin:
    parts = line.split()
    if not parts:
        continue
    lifespan = int(parts[0])
    first, last = float(parts[1]), float(parts[2])
    middle = [(int(np.float32(lifespan) * np.float32(parts[k])), float(parts[k + 1])) for k in range(3, len(parts), 2)]
    keys = [(0, first)]
    for frame, value in middle:  # stable: equal frames keep their reading order
        keys.append((frame, value))
    keys.append((lifespan - 1, last))
    keys.sort(key=lambda fv: fv[0])
    frames = np.array([f for f, _ in keys])
    values = np.array([v for _, v in keys])
    out = []
    for age in range(lifespan):
        hits = np.nonzero(frames == age)[0]
        if len(hits):
            out.append(values[hits[0]])
            continue
        right = np.nonzero(frames > age)[0][0]
        left = right - 1
        out.append(float(np.interp(age, [frames[left], frames[right]], [values[left], values[right]])))
    print(" ".join(repr(float(v)) for v in out))
