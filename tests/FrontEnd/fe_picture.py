#!/usr/bin/env python3
"""Writes a front-end screen with one element of every kind, its glyph font (an atlas Pillow
draws from a DejaVu face: antialiased coverage and advances of many widths), a picture
texture and opaque point-sampled materials; and the reference the screen must look like,
painted by Pillow from the same atlas, picture and rectangles by the engine's layout rules:

- an image record covers its position's rectangle with its uv rectangle, one texel per pixel;
- a left-aligned, top-aligned text starts at (left, top + 1); each character is its glyph's
  cell (advance wide, the face's height high) and the pen moves by the advance.

    fe_picture.py OUT_DIR        the game folder files and OUT_DIR/reference.png
"""
import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFont

SIZE = 256  # every texture, and the script's texturesize
DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
MATERIAL = ("shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf xyz|tex1\n"
            "textureformat 0 8888 565\n[pass]\nstages 1\nsettexture 0 0\nsetrenderstate zenable false\n"
            "setrenderstate cullmode none\nsetrenderstate alphablendenable false\n"
            "settexturestagestate 0 colorop selectarg1\nsettexturestagestate 0 colorarg1 texture\n"
            "settexturestagestate 0 alphaop selectarg1\nsettexturestagestate 0 alphaarg1 texture\n[end]\n[end]\n")

IMAGES = [  # element, kind extra keys, position, uv rectangle (texels)
    ("pic", "image", (20, 20, 84, 84), (0, 0, 64, 64)),
    ("vi", "valueimage", (20, 100, 84, 164), (64, 0, 128, 64)),
    ("mi", "multiimage", (20, 180, 84, 244), (64, 64, 128, 128)),  # state 1 shows
]
TEXTS = [  # element, position, the text shown
    ("hello", (100, 20, 600, 60), "Quarnel 42: the DOORS"),
    ("mt", (100, 80, 600, 120), "High"),  # state 1 of Low / High
    ("name", (100, 140, 600, 180), "Vadad"),
]


def glyph_font(size=16, codes=(0,) + tuple(range(32, 127))):
    """(atlas pixels (r, g, b, a), glyph-file text, cells by code (x, y, width, height, advance)):
    each cell as high as the face's ascent plus descent and as wide as the glyph's advance,
    coverage in every channel; code 0 an empty cell the width of a space."""
    face = ImageFont.truetype(DEJAVU, size)
    ascent, descent = face.getmetrics()
    height = ascent + descent
    image = Image.new("L", (SIZE, SIZE), 0)
    space = max(1, int(round(face.getlength(" "))))
    cells = {}
    x, y = 0, 0
    for code in codes:
        advance = space if code == 0 else max(1, int(round(face.getlength(chr(code)))))
        if x + advance > SIZE:
            x, y = 0, y + height + 1
        if code != 0:
            # Into its own cell only: an overhang would reach the neighbour.
            cell = Image.new("L", (advance, height), 0)
            ImageDraw.Draw(cell).text((0, 0), chr(code), font=face, fill=255)
            image.paste(cell, (x, y))
        cells[code] = (x, y, advance, height, advance)
        x += advance + 1
    lines = ["%d" % len(codes)] + ["%d, 0, %d, %d, %d, %d, %d" % ((code,) + cells[code]) for code in sorted(cells)]
    return [(v, v, v, v) for v in image.getdata()], "\n".join(lines) + "\n", cells


def tga(width, height, pixels):
    out = bytearray(struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28))
    for r, g, b, a in pixels:
        out += bytes((b, g, r, a))
    return bytes(out)


def picture():
    """Blocks of colour with a diagonal, so that a shift or a flip shows."""
    px = []
    for y in range(SIZE):
        for x in range(SIZE):
            r = (x * 4) & 255
            g = (y * 4) & 255
            b = 255 if (x // 8 + y // 8) % 2 else 40
            if abs(x - y) < 2:
                r, g, b = 255, 255, 255
            px.append((r, g, b, 255))
    return px


def element(ident, kind, keys, children=""):
    body = "\t\tElement\n\t\t{\n\t\t\tID\t%s\n\t\t\tType\t%s\n" % (ident, kind)
    body += "".join("\t\t\t%s\t%s\n" % kv for kv in keys)
    return body + children + "\t\t}\n"


def text_keys(pos):
    return [("material", "text.mtl"), ("font", "font.tga"), ("posfile", "font.pos"),
            ("position", "%d, %d, %d, %d" % pos), ("alignment", "left"), ("valignment", "top")]


def image_keys(pos, uv=None):
    keys = [("material", "pic.mtl"), ("textures", "1"), ("texture0", "pic.tga"),
            ("position", "%d, %d, %d, %d" % pos)]
    if uv:
        keys.append(("uvset0", "%d, %d, %d, %d" % uv))
    return keys


def script():
    els = element("go", "button", [("Press", "Inc(ind)")])
    els += element("pic", "image", image_keys(IMAGES[0][2], IMAGES[0][3]))
    els += element("vi", "valueimage", [("states", "4"), ("default", "3")] + image_keys(IMAGES[1][2], IMAGES[1][3]))
    states = "".join("\t\t\tstate%d\n\t\t\t{\n\t\t\t\tuvset0\t%s\n\t\t\t}\n" % (i, uv)
                     for i, uv in enumerate(("0, 64, 64, 128", "64, 64, 128, 128")))
    els += element("mi", "multiimage", [("states", "2"), ("default", "1")] + image_keys(IMAGES[2][2]), states)
    els += element("hello", "text", [("text", TEXTS[0][2])] + text_keys(TEXTS[0][1]))
    texts = "".join("\t\t\tstate%d\n\t\t\t{\n\t\t\t\ttext\t%s\n\t\t\t}\n" % (i, t) for i, t in enumerate(("Low", "High")))
    els += element("mt", "multitext", [("states", "2"), ("default", "1")] + text_keys(TEXTS[1][1]), texts)
    els += element("name", "text", [("text", TEXTS[2][2]), ("maxlength", "12")] + text_keys(TEXTS[2][1]))
    els += element("ind", "indirector", [("states", "1"), ("defaultstate", "0"), ("ScreenID0", "Main")])
    # A model element that is disabled draws nothing over the picture.
    els += element("globe", "rsm", [("states", "1"), ("default", "disabled")],
                   "\t\t\tstate0\n\t\t\t{\n\t\t\t\tnamefull\tdata\\models\\none.rsm\n\t\t\t\tviewport\t0, 0, 640, 480\n\t\t\t}\n")
    return ("FrontEnd\n{\n\tstartscreen\tMain\n\tinputspacex\t640\n\tinputspacey\t480\n\tnearplane\t1\n"
            "\tfarplane\t1000\n\tzplane\t10\n\tviewportx\t2\n\tviewporty\t1.5\n\ttexturesize\t%d\n"
            "\tlanguage\tpicture.txt\n\tScreen\n\t{\n\t\tID\tMain\n\t\tstartelement\tgo\n"
            "\t\tbackgroundrgb\t0, 0, 0\n%s\t}\n}\n" % (SIZE, els))


def main(out):
    atlas, glyph_file, cells = glyph_font()
    pic = picture()
    files = {
        "data/fe/picture.fe": script().encode("latin-1"),
        "data/fe/pic.mtl": MATERIAL.encode(),
        "data/fe/pic.tga": tga(SIZE, SIZE, pic),
        "data/fe/Languages/english/text.mtl": MATERIAL.encode(),
        "data/fe/Languages/english/font.tga": tga(SIZE, SIZE, atlas),
        "data/fe/Languages/english/font.pos": glyph_file.encode(),
        "data/fe/Languages/english/picture.txt": b"UNUSED unused\n",
    }
    for path, data in files.items():
        full = os.path.join(out, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as fh:
            fh.write(data)

    ref = Image.new("RGB", (640, 480), (0, 0, 0))
    pic_image = Image.new("RGBA", (SIZE, SIZE))
    pic_image.putdata(pic)
    atlas_image = Image.new("RGBA", (SIZE, SIZE))
    atlas_image.putdata(atlas)
    for _, _, (x0, y0, x1, y1), (u0, v0, u1, v1) in IMAGES:
        ref.paste(pic_image.crop((u0, v0, u1, v1)).resize((x1 - x0, y1 - y0), Image.NEAREST).convert("RGB"), (x0, y0))
    for _, (left, top, _, _), text in TEXTS:
        x, y = left, top + 1
        for ch in text:
            cx, cy, w, h, adv = cells[ord(ch)]
            ref.paste(atlas_image.crop((cx, cy, cx + w, cy + h)).convert("RGB"), (x, y))
            x += adv
    ref.save(os.path.join(out, "reference.png"))


if __name__ == "__main__":
    main(sys.argv[1])
