"""The HUD's shield, red-out and energy-bar files: "data\\hudII\\shield.RSM", a chain of
ten node elements under a root whose offsets and turns lay the twenty shield pips out along
an arc (two pips an element); the pip sheets "shield.tga", "shieldgrey.tga" (and their
"_mp" tints) with "pips.mtl" and the layout "pips.txt"; the energy bar's alpha sheet
"fuel_bar_alpha.tga" (and "_mp"), its sliding second texture "fuel_bar.tga", the
two-texture "fuelbar.mtl" and "fuelbar.txt"; and in the language folder the red-out's
material "vc1.mtl" with its layout "hud2pos.txt" (one opaque sprite of the HUD sheet); and
the multiplayer sheets of the two fonts these displays write with, "reserve12_mp.tga" and
"reserve23_mp.tga" (the same glyphs).
"""
import math

import glyphfont
import hud
import material
import rsm
import tga

HUD = "data/hudii/"
VERSION = 106
PIPS = 20
CELL = 8
# Textures are square powers of two: the pips fill the first three rows of eight cells, the
# bar (below its clear rows) the top rows of its sheets.
PIP_SHEET_W, PIP_SHEET_H = 64, 64
BAR_W, BAR_H = 64, 8
# The bar's sprite begins where the gauge's label does (3 pixels below the anchor, the label
# 2 below it and 10 tall): its top rows are clear, so the bar shows under the label, not
# behind its letters.
BAR_CLEAR = 11
BAR_SHEET = 64
# The chain: the first element's offset from the anchor, then each next one a step along
# the previous element's turned y axis, each turned by a further ARC_TURN degrees.
FIRST_OFFSET = (-30.0, -20.0)
STEP = (0.0, 7.0)
ARC_TURN = -9.0


def rotation_z(degrees):
    """Row-major 3x3 turn about z for row vectors (v' = v R)."""
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    return (c, s, 0.0, -s, c, 0.0, 0.0, 0.0, 1.0)


def chain_elements():
    """(translation, rotation) of the ten chain elements, first to last."""
    out = [((FIRST_OFFSET[0], FIRST_OFFSET[1], 0.0), rotation_z(ARC_TURN))]
    for _ in range(PIPS // 2 - 1):
        out.append(((STEP[0], STEP[1], 0.0), rotation_z(ARC_TURN)))
    return out


def shield_model():
    child = None
    for i, (t, r) in reversed(list(enumerate(chain_elements()))):
        child = rsm.Element("pip%02d" % i, kind=rsm.NODE, t=t, r=r, children=[child] if child else [])
    root = rsm.Element("shield", kind=rsm.NODE, children=[child])
    return rsm.model_bytes(rsm.Model(VERSION, levels=[(1.0, root)]))


def pip_layout():
    lines = ["; shield pips: x0, y0, x1, y1", "%d" % PIPS]
    for i in range(PIPS):
        x, y = (i % 8) * CELL, (i // 8) * CELL
        lines.append("%d, %d, %d, %d" % (x, y, x + CELL, y + CELL))
    return "\n".join(lines) + "\n"


def pip_sheet(lit, multiplayer):
    """Round pips: opaque discs (white when lit, grey otherwise), clear around them."""
    shade = 255 if lit else 120
    tint = (int(shade * 0.85), shade, shade) if multiplayer else (shade, shade, shade)
    pixels = []
    for y in range(PIP_SHEET_H):
        for x in range(PIP_SHEET_W):
            dx, dy = x % CELL - 3.5, y % CELL - 3.5
            inside = y < 3 * CELL and dx * dx + dy * dy <= 10.0
            pixels.append(tint + (255 if inside else 0,))
    return tga.tga_bytes(PIP_SHEET_W, PIP_SHEET_H, pixels)


def bar_alpha(multiplayer):
    """The bar's shape: clear rows over it, then opaque inside a one-pixel clear rim."""
    c = (220, 240, 255) if multiplayer else (255, 255, 255)

    def clear(x, y):
        row = y - BAR_CLEAR
        return row <= 0 or row >= BAR_H - 1 or x in (0, BAR_W - 1)
    return tga.tga_bytes(BAR_SHEET, BAR_SHEET, [c + (0 if clear(x, y) else 255,)
                                                for y in range(BAR_SHEET) for x in range(BAR_SHEET)])


def bar_fill():
    """The sliding texture: full on its left half, empty on its right, so shifting it right
    by the empty share of the bar shows the fill."""
    return tga.tga_bytes(BAR_SHEET, BAR_SHEET, [(255, 255, 255, 255) if x < BAR_W // 2 else (0, 0, 0, 255)
                                                for y in range(BAR_SHEET) for x in range(BAR_SHEET)])


def bar_material():
    return material.material("xyzrhw|diffuse|tex2", [["settexture 0 0", "settexture 1 1"] + hud.OVERLAY_STATES + [
        "settexturestagestate 1 colorop modulate",
        "settexturestagestate 1 colorarg1 texture",
        "settexturestagestate 1 colorarg2 current",
        "settexturestagestate 1 alphaop selectarg1",
        "settexturestagestate 1 alphaarg1 current",
        "settexturestagestate 1 texcoordindex 1",
    ]], textures=2, comment="The HUD's energy bar: its shape times a sliding fill.")


def add(out):
    out.binary(HUD + "shield.rsm", shield_model(), elements=PIPS // 2 + 1)
    out.text(HUD + "pips.mtl", hud.overlay_material("The shield pips: the sheet times the vertex colour."))
    out.text(HUD + "pips.txt", pip_layout(), elements=PIPS)
    for suffix, mp in (("", False), ("_mp", True)):
        out.binary(HUD + "shield%s.tga" % suffix, pip_sheet(True, mp))
        out.binary(HUD + "shieldgrey%s.tga" % suffix, pip_sheet(False, mp))
        out.binary(HUD + "fuel_bar_alpha%s.tga" % suffix, bar_alpha(mp))
    out.binary(HUD + "fuel_bar.tga", bar_fill())
    out.text(HUD + "fuelbar.mtl", bar_material())
    out.text(HUD + "fuelbar.txt", "; the energy bar: x0, y0, x1, y1\n1\n0, 0, %d, %d\n" % (BAR_W, BAR_CLEAR + BAR_H), elements=1)
    for name, scale, atlas in hud.FONTS:
        if name in ("reserve12", "reserve23"):
            pixels, _, _ = glyphfont.glyph_font(scale=scale, atlas_size=atlas)
            out.binary(HUD + "fonts/%s_mp.tga" % name, tga.tga_bytes(atlas, atlas, pixels))
    folder = HUD + hud.LANGUAGE + "/"
    out.text(folder + "vc1.mtl", hud.overlay_material("The red-out: an opaque sprite times the vertex colour."))
    out.text(folder + "hud2pos.txt", "; the red-out's sprite: x0, y0, x1, y1\n1\n8, 48, 16, 56\n", elements=1)
