#!/usr/bin/env python3
"""The frame arithmetic of a looping flip animation, written from its description, for the
flip animation tests: reads cases from stdin, one a line,

    numframes time_s distx proportion move_distance elapsed_ms...

and prints for each case one line of "frame:endcount" pairs, one pair per elapsed step.
Frames start at 0 (the transition frame); a run of numframes frames takes time_s seconds.
Values are rounded to 32-bit floats where the game keeps them in floats.
"""
import math
import struct
import sys


def f32(x):
    """x rounded to a 32-bit float, as the game keeps its frames."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def frame_ms(numframes, time_s, distx, proportion, move):
    ms = f32(time_s * 1000.0)
    per_frame = f32(ms / numframes)
    dist_per_second = f32(f32(distx / ms) * 1000.0)
    factor = f32(1.0 / proportion)
    if factor != 1.0:
        m = f32(per_frame * factor)
    elif move != 0.0 and dist_per_second > 0.0:
        m = f32(f32(dist_per_second / move) * per_frame)
    else:
        m = per_frame
    return math.trunc(m)


def run(fields):
    numframes = int(fields[0])
    time_s, distx, proportion, move = (float(f) for f in fields[1:5])
    steps = [int(f) for f in fields[5:]]
    m = frame_ms(numframes, time_s, distx, proportion, move)
    frame, ends, out = 0.0, 0, []
    for elapsed in steps:
        if m >= 1 and numframes > 1:
            frame = f32(frame + f32(elapsed / m))
            if frame >= numframes:
                whole = math.trunc(frame)
                frame = f32(f32(math.fmod(whole, numframes)) + f32(frame - whole))
                ends += 1
        out.append("%.6f:%d" % (frame, ends))
    return " ".join(out)


for line in sys.stdin:
    if line.strip():
        print(run(line.split()))
