"""The HUD's target cursors, weapon panes and radar: the cursor materials of the language
folder ("cursor.mtl", "charge_cursor.mtl" with "charge.tga", "secondaries.mtl",
"BigTarget.mtl"), all over the HUD sheet and its "cursor.txt" layout; the radar's icon layout
"radaricons.txt"; the large weapon-icon page "weaponiconslarge.tga" (and its multiplayer
sheet) with "weaponiconslarge.txt" and its material "pips.mtl" outside the language folder; the multiplayer sheets of the
small and digit fonts; and the radar's three models (grid, ring and
field-of-view wedge) with the "Radar" material whose stage "Layer1" the radar scrolls.

The grid's root holds the disc and a marker node on its rim, so the two children stand one
radius apart: that distance is the radar's disc radius.
"""
import math

import geometry
import glyphfont
import material
import models
import tga
from hud import CELL, HUD, LANGUAGE, OVERLAY_STATES, SHEET, overlay_material

RADIUS = 100.0
SEGMENTS = 24
# Weapon icons: 32 x 16 cells on the sheet, four columns, 32 icons (the sample weapons use 1 to 21).
ICON_W, ICON_H, ICON_COLUMNS, ICONS = 32, 16, 4, 32


def charge_material():
    """The charge gauge: the sheet's sprite times the charge texture, which the gauge slides
    through the second texture set's matrix as the weapon charges."""
    return material.material("xyzrhw|diffuse|tex2", [["settexture 0 0", "settexture 1 1"] + OVERLAY_STATES + [
        "settexturestagestate 1 texcoordindex 1",
        "settexturestagestate 1 texturetransformflags count2",
        "settexturestagestate 1 colorop modulate",
        "settexturestagestate 1 colorarg1 texture",
        "settexturestagestate 1 colorarg2 current",
        "settexturestagestate 1 alphaop modulate",
        "settexturestagestate 1 alphaarg1 texture",
        "settexturestagestate 1 alphaarg2 current",
    ]], textures=2, comment="The charge gauge: the HUD sprite times the sliding charge texture.")


def charge_texture():
    """Full (white) in the lower half, empty (clear) above: sliding it fills the gauge."""
    size = 32
    return tga.tga_bytes(size, size, [(255, 255, 255, 255 if y >= size // 2 else 0)
                                      for y in range(size) for x in range(size)])


def radar_icons():
    lines = ["; radar icons: vehicle, re-energiser, dot and stem, flashing, pickup", "5"]
    for i in range(5):
        x = i * CELL
        lines.append("%d, %d, %d, %d" % (x, 0, x + CELL, CELL))
    return "\n".join(lines) + "\n"


def icon_layout():
    lines = ["; large weapon icons: x0, y0, x1, y1", "%d" % ICONS]
    for i in range(ICONS):
        x, y = (i % ICON_COLUMNS) * ICON_W, (i // ICON_COLUMNS) * ICON_H
        lines.append("%d, %d, %d, %d" % (x, y, x + ICON_W, y + ICON_H))
    return "\n".join(lines) + "\n"


def icon_sheet(multiplayer):
    """Each icon a frame with a bar whose length follows its number (eight lengths) and whose
    height steps every eight, so icons tell apart."""
    tint = (200, 230, 255) if multiplayer else (255, 255, 255)
    pixels = []
    for y in range(SHEET):
        for x in range(SHEET):
            i = (y // ICON_H) * ICON_COLUMNS + x // ICON_W
            cx, cy = x % ICON_W, y % ICON_H
            edge = cx in (0, ICON_W - 1) or cy in (0, ICON_H - 1)
            bar = 4 <= cy < 6 + 2 * (i // 8) and 3 <= cx < 3 + 3 * (i % 8 + 1)
            pixels.append((tint[0], tint[1], tint[2], 255 if edge or bar else 0))
    return tga.tga_bytes(SHEET, SHEET, pixels)


def flat_ring(inner, outer, segments, z=0.0):
    m = geometry.Mesh()
    for j in range(segments + 1):
        c, s = geometry.cs(2 * math.pi * j / segments)
        m.add((outer * c, outer * s, z), (0.0, 0.0, 1.0), (0.5 + 0.5 * c, 0.5 + 0.5 * s))
        m.add((inner * c, inner * s, z), (0.0, 0.0, 1.0), (0.5 + 0.5 * c * inner / outer, 0.5 + 0.5 * s * inner / outer))
    for j in range(segments):
        a, b = 2 * j, 2 * j + 2
        m.quad(a, b, b + 1, a + 1)
    return m


def fan(radius, start, end, segments, z=0.0):
    """A flat sector around z from angle start to end (a full disc from 0 to 2 pi)."""
    m = geometry.Mesh()
    centre = m.add((0.0, 0.0, z), (0.0, 0.0, 1.0), (0.5, 0.5))
    for j in range(segments + 1):
        c, s = geometry.cs(start + (end - start) * j / segments)
        m.add((radius * c, radius * s, z), (0.0, 0.0, 1.0), (0.5 + 0.5 * c, 0.5 + 0.5 * s))
    m.tris += [(centre, centre + 1 + j, centre + 2 + j) for j in range(segments)]
    return m


def radar_material():
    """The disc's grid, its texture scrolled through the stage's matrix (stage id Layer1)."""
    return material.material("xyz|normal|diffuse|tex1", [[
        "settexture 0 0",
        "stageid 0 Layer1",
        "setrenderstate alphablendenable true",
        "setrenderstate srcblend srcalpha",
        "setrenderstate destblend invsrcalpha",
        "setrenderstate zwriteenable false",
        "settexturestagestate 0 texcoordindex 0",
        "settexturestagestate 0 texturetransformflags count2",
        "settexturestagestate 0 colorop selectarg1",
        "settexturestagestate 0 colorarg1 texture",
        "settexturestagestate 0 alphaop selectarg1",
        "settexturestagestate 0 alphaarg1 texture",
    ]], textures=1, material_id="Radar", comment="The radar's grid, sliding under the disc as the machine moves.")


def radar_frame_material():
    return material.material("xyz|normal|diffuse|tex1", [[
        "settexture 0 0",
        "setrenderstate alphablendenable true",
        "setrenderstate srcblend srcalpha",
        "setrenderstate destblend invsrcalpha",
        "settexturestagestate 0 colorop selectarg1",
        "settexturestagestate 0 colorarg1 texture",
        "settexturestagestate 0 alphaop selectarg1",
        "settexturestagestate 0 alphaarg1 texture",
    ]], textures=1, comment="The radar's ring and field-of-view wedge.")


def grid_texture():
    size = 32
    return tga.tga_bytes(size, size, [(60, 200, 90, 200 if x % 8 == 0 or y % 8 == 0 else 60)
                                      for y in range(size) for x in range(size)])


def plain_texture(colour, alpha):
    return tga.tga_bytes(8, 8, [colour + (alpha,)] * 64)


def add_radar_models(out):
    grid_root = models.node("radar", children=[
        models.mesh_element("disc", fan(RADIUS, 0.0, 2 * math.pi, SEGMENTS), "radar.mtl", "radargrid.tga"),
        models.node("rim", t=(RADIUS, 0.0, 0.0))])
    ring_root = models.mesh_element("ring", flat_ring(RADIUS, RADIUS + 4.0, SEGMENTS), "radarframe.mtl",
                                    "radarring.tga")
    # The wedge opens toward +x, the machine's front, which the radar turns up the disc.
    wedge_root = models.mesh_element("fov", fan(RADIUS, -math.pi / 6, math.pi / 6, 6, z=0.5), "radarframe.mtl",
                                     "radarfov.tga")
    for name, root in (("radar3_grid", grid_root), ("radar1_ring", ring_root), ("radar2_fov", wedge_root)):
        verts, elements = models.count([(1.0, root)])
        out.binary(HUD + name + ".rsm", models.model_file([(1.0, root)]), vertices=verts, elements=elements,
                   materials=1)
    out.text(HUD + "radar.mtl", radar_material())
    out.text(HUD + "radarframe.mtl", radar_frame_material())
    out.binary(HUD + "radargrid.tga", grid_texture())
    out.binary(HUD + "radarring.tga", plain_texture((120, 230, 140), 230))
    out.binary(HUD + "radarfov.tga", plain_texture((200, 255, 200), 70))


def add_multiplayer_fonts(out):
    """The multiplayer games' sheets of the small and the digit font (the same glyphs); another
    HUD module may have written them already."""
    for name in ("reserve12", "reserve23"):
        path = HUD + "fonts/%s_mp.tga" % name
        if path not in out.files:
            pixels, _, _ = glyphfont.glyph_font(scale=1, atlas_size=128)
            out.binary(path, tga.tga_bytes(128, 128, pixels))


def add(out):
    folder = HUD + LANGUAGE + "/"
    out.text(folder + "cursor.mtl", overlay_material("The main cursor: the HUD sheet times the vertex colour."))
    out.text(folder + "secondaries.mtl", overlay_material("The lock-on brackets over the scene."))
    out.text(folder + "BigTarget.mtl", overlay_material("The big-target ring over the scene."))
    out.text(folder + "charge_cursor.mtl", charge_material())
    out.binary(folder + "charge.tga", charge_texture())
    out.text(folder + "radaricons.txt", radar_icons(), elements=5)
    # The shield module may have written the HUD's shared sheet material already.
    if HUD + "pips.mtl" not in out.files:
        out.text(HUD + "pips.mtl", overlay_material("The large weapon icons: the sheet times the vertex colour."))
    out.binary(HUD + "weaponiconslarge.tga", icon_sheet(False))
    out.binary(HUD + "weaponiconslarge_mp.tga", icon_sheet(True))
    out.text(HUD + "weaponiconslarge.txt", icon_layout(), elements=ICONS)
    add_multiplayer_fonts(out)
    add_radar_models(out)
