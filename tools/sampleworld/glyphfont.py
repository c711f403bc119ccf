"""Glyph fonts of the front end: a square atlas of glyph cells drawn from a TrueType face
with Pillow, and the glyph file that names each cell (the count, then one line per glyph:
code, 0, x, y, width, height, advance, in ascending order of code). Every cell is as high
as the face's ascent plus descent; its width is the glyph's advance, so text laid out
by advances shows the cells side by side. Code 0 is an empty cell the width of a space.

The cells hold coverage: grey levels (r = g = b = a = coverage), so an opaque material
shows light glyphs on black and a blending one shows them over what lies behind.

    atlas, lines = glyph_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 16, 256)
"""
import os

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
CODES = [0] + list(range(32, 127))


def glyph_font(ttf=DEJAVU, size=16, atlas_size=256, codes=CODES):
    """(atlas pixels as (r, g, b, a) tuples top row first, glyph-file text, cells by code)."""
    from PIL import Image, ImageDraw, ImageFont  # the one dependency beyond the standard library

    face = ImageFont.truetype(ttf, size)
    ascent, descent = face.getmetrics()
    height = ascent + descent
    image = Image.new("L", (atlas_size, atlas_size), 0)
    draw = ImageDraw.Draw(image)
    space = max(1, int(round(face.getlength(" "))))
    cells = {}
    x, y = 0, 0
    for code in codes:
        ch = chr(code)
        advance = space if code == 0 else max(1, int(round(face.getlength(ch))))
        if x + advance > atlas_size:
            x, y = 0, y + height + 1
        if y + height > atlas_size:
            raise ValueError("atlas too small for %d glyphs of height %d" % (len(codes), height))
        if code != 0:
            # Into its own cell only: an overhang would reach the neighbour.
            cell = Image.new("L", (advance, height), 0)
            ImageDraw.Draw(cell).text((0, 0), ch, font=face, fill=255)
            image.paste(cell, (x, y))
        cells[code] = (x, y, advance, height, advance)
        x += advance + 1
    del draw
    pixels = [(v, v, v, v) for v in image.getdata()]
    lines = ["%d" % len(codes)]
    for code in sorted(cells):
        cx, cy, w, h, adv = cells[code]
        lines.append("%d, 0, %d, %d, %d, %d, %d" % (code, cx, cy, w, h, adv))
    return pixels, "\n".join(lines) + "\n", cells


def available(ttf=DEJAVU):
    try:
        import PIL  # noqa: F401
    except ImportError:
        return False
    return os.path.exists(ttf)
