#!/usr/bin/env python3
"""Writes the clump file of the drawing tests with the clump writer's record tables: one
clump of one object per type, every object at (1000, 1000).

    clump_draw_writer.py OUTDIR        writes OUTDIR/draw.cgn

Types: 0 sways near models (flag 0x04); 1 is tinted by light effects (flag 0x10); 2 gives no
near models; 3 sways and holds an object of colour (255, 128, 0). Near models 1500..2000,
fade 5000..6000.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clump_writer as cw  # noqa: E402

NO = cw.NO_SOUND


def clump_type(near_models, flags, colour=0xFFFFFF):
    return cw.Type([(0, NO, None)], near_models, 1, flags, 2, None, (5000.0, 6000.0), (1500.0, 2000.0), 200.0, NO,
                   (-1.0, 1.0), [[(1000.0, 1000.0, 0.0, 0.0, colour, 0)]])


def draw_file():
    types = [clump_type(1, 0x04), clump_type(1, 0x10), clump_type(0, 0x04), clump_type(1, 0x04, 0xFF8000)]
    out = cw.u32(0x4E454743) + cw.u32(11)
    out += cw.u32(1) + cw.name(cw.MODEL_MERGED) + cw.name(cw.MODEL_NEAR)
    out += cw.u32(0)  # no sounds
    out += cw.u32(len(types)) + b"".join(cw.type_bytes(t, i, 11) for i, t in enumerate(types))
    return out


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    os.makedirs(sys.argv[1], exist_ok=True)
    with open(os.path.join(sys.argv[1], "draw.cgn"), "wb") as fh:
        fh.write(draw_file())
