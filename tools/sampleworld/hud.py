"""The HUD's files and the radio's: "data\\hudii\\hud.ini" with the red-out, health-bar and
radar settings; the language folder's sprite sheets "hud1.tga" and "hud1_mp.tga" with their
material "pips.mtl" and sprite layout "cursor.txt" (sprites 36 to 38 are the message bar's
left end, middle and right end), the health bars' layout "health.txt" and additive material
"addtrans.mtl"; the fonts reserve12, 13, 23 and 38 and the distance font tahoma13 with "font.mtl" and
"LargeFont.mtl"; and the coms folder: "ComsManager.txt" and the
sample level's own coms tables (the language's COMSTEXTID table is written by the weapons
module with the radio texts of COMS_TEXTS in it) (WAVTEXTID in the language folder, WAVID beside it) with the
speech of its scripted radio message.

Text tables are 8-bit (Latin-1) "NAME_<number> \"text\"" lines: the text database reads
those, not UTF-16 files.
"""
import math

import glyphfont
import material
import tga
import wavefile

LANGUAGE = "english"
HUD = "data/hudii/"
RATE = 22050
# (name, glyph scale, atlas size). The labels' fonts are drawn at the grid's own size (their
# rows hold 10 pixels); the panels' digits at twice it; the large font is larger only in name.
FONTS = (("reserve12", 1, 128), ("reserve13", 1, 128), ("reserve23", 2, 256), ("reserve38", 1, 128),
         ("tahoma13", 1, 128))
SHEET = 128  # the sprite sheets' side; the cells and the bar take its top-left 64
CELL = 8
# Sprite 14, the weapon banner's selection frame: the weapon's name is drawn 4 pixels below
# its top, centred, so the frame is an outline wide and tall enough to hold the longest name
# (14 letters of the 6-pixel font) and ends above the carousel's icons.
NAME_FRAME = (0, 64, 96, 82)
CURSOR_SPRITES = 40
PANEL_ROW = 32
HEALTH_SPRITES = 12
# The sample level's radio message, the mission's briefing three seconds into the level (the
# loading screen says the rest): its WAVID and WAVTEXTID number, file and subtitle.
RADIO_ID = 1
RADIO_SAMPLE = "valeradio1.wav"
RADIO_TEXT = "Command to all units: walk up to the shielded masts at both ends and destroy them."
RADIO_SECONDS = 1.5
# The radio's own texts of the coms table COMSTEXTID (the player's weapon names share the
# file, which the weapons module writes): warnings of the AI and the player machine (5 is the
# machine's own low-shield warning).
COMS_TEXTS = {1: "Warning: shields low", 5: "Warning: shields low", 2: "Weapon collected", 169: "Too many allies lost. Mission failed.",
              179: "The convoy is lost. Mission failed.", 189: "Too many civilians lost. Mission failed.",
              90: "Rounds", 171: "Energy"}
# The kill warnings: text base + 0 (most of the allowance left), + 3 (little left), + 6 (about half).
COMS_TEXTS.update({170: "Watch your fire: allied unit lost", 173: "Cease fire: too many allies lost",
                   176: "Check your fire: allied losses mounting",
                   180: "Protect the convoy", 183: "The convoy is nearly lost", 186: "The convoy is taking losses",
                   190: "Civilian casualties reported", 193: "Civilian casualties critical",
                   196: "Civilian casualties rising"})
# The player machine's tutorial hints and auto-aim announcement (their speech: machinelines).
COMS_TEXTS.update({161: "Shields low: stand by a re-energiser to recharge",
                   162: "Ammunition low: collect pickups to rearm",
                   163: "Taking heavy fire: use your secondary weapon",
                   164: "Missile closing: hold manoeuvre and roll, climb or dive",
                   167: "Auto-aim on", 168: "Auto-aim off"})
# The target cursors' label while the machine aims higher than its weapon reaches.
COMS_TEXTS[159] = "Target too high"


# The HUD's sprites over the scene: no depth, no culling, blended by alpha, the first
# texture's colour and alpha times the vertex colour. Two-texture materials add their stage 1.
OVERLAY_STATES = [
    "setrenderstate zenable false",
    "setrenderstate cullmode none",
    "setrenderstate alphablendenable true",
    "setrenderstate srcblend srcalpha",
    "setrenderstate destblend invsrcalpha",
    "settexturestagestate 0 colorop modulate",
    "settexturestagestate 0 colorarg1 texture",
    "settexturestagestate 0 colorarg2 diffuse",
    "settexturestagestate 0 alphaop modulate",
    "settexturestagestate 0 alphaarg1 texture",
    "settexturestagestate 0 alphaarg2 diffuse",
]


def overlay_material(comment):
    """Sprites over the scene: the sheet's colour and alpha times the vertex colour."""
    return material.material("xyzrhw|diffuse|tex1", [["settexture 0 0"] + OVERLAY_STATES], textures=1, comment=comment)


def cursor_layout():
    """40 sprites as corner pairs in the sheet's top-left 64: 36 cells of 8 in six rows, then
    the bar's ends (4 x 8) and its middle (8 x 8) on the row below, and the big-target ring
    (16 x 16); only the name frame (sprite 14) lies below them."""
    lines = ["; HUD sprites: x0, y0, x1, y1", "%d" % CURSOR_SPRITES]
    for i in range(36):
        x, y = (i % 6) * CELL, (i // 6) * CELL
        # Sprite 12's height is the bottom-left panel's row: a label of 10 pixels over the
        # digits (20) of each of its rows (energy, rounds, the weapon's readout).
        bottom = y + (PANEL_ROW if i == 12 else CELL)
        if i == 14:
            lines.append("%d, %d, %d, %d" % NAME_FRAME)
            continue
        lines.append("%d, %d, %d, %d" % (x, y, x + CELL, bottom))
    lines.append("0, 48, 4, 56")    # 36 left end
    lines.append("8, 48, 16, 56")   # 37 middle, stretched
    lines.append("20, 48, 24, 56")  # 38 right end
    lines.append("32, 48, 48, 64")  # 39 the big-target ring
    return "\n".join(lines) + "\n"


def sheet(multiplayer):
    """Light cells with a frame, so each sprite shows its edge, and below them the name frame's
    outline on a clear ground; the multiplayer sheet is tinted."""
    tint = (200, 230, 255) if multiplayer else (255, 255, 255)
    x0, y0, x1, y1 = NAME_FRAME
    pixels = []
    for y in range(SHEET):
        for x in range(SHEET):
            if y < 64:
                edge = x % CELL in (0, CELL - 1) or y % CELL in (0, CELL - 1)
                a = 255 if edge or y >= 48 else 96
            else:
                inside = x0 <= x < x1 and y0 <= y < y1
                a = 255 if inside and (x in (x0, x1 - 1) or y in (y0, y1 - 1)) else 0
            pixels.append((tint[0], tint[1], tint[2], a))
    return tga.tga_bytes(SHEET, SHEET, pixels)


def hud_ini():
    return ("// The HUD's settings: one top-level block of three sub-blocks.\n"
            "Hud\n{\n"
            "\tRedOut\n\t{\n\t\tMaxDamage\t400\n\t}\n"
            "\tHealthBar\n\t{\n\t\tSwitchOffTimeDuration\t3000\n\t\tSwitchOnTimeDuration\t500\n\t}\n"
            "\tRadar\n\t{\n\t\tRadarCloseRangeDistance\t1500\n\t\tRadarHieghtModifier\t0.5\n"
            "\t\tRadarMissileCloseRadius\t40\n\t}\n"
            "}\n")


def text_table(name, entries):
    return "".join('%s_%d "%s"\r\n' % (name, number, text) for number, text in entries)


def tone(freq, seconds, amplitude=6000):
    n = int(RATE * seconds)
    return [int(round(amplitude * math.sin(2 * math.pi * freq * i / RATE) * math.sin(math.pi * i / n)))
            for i in range(n)]


def add_fonts(out):
    for name, scale, atlas in FONTS:
        pixels, glyph_file, _ = glyphfont.glyph_font(scale=scale, atlas_size=atlas)
        out.binary(HUD + "fonts/%s.tga" % name, tga.tga_bytes(atlas, atlas, pixels))
        out.text(HUD + "fonts/%s.txt" % name, glyph_file, elements=glyph_file.count("\n") - 1)
    out.text(HUD + "fonts/font.mtl", overlay_material("The HUD's small font over the scene."))
    out.text(HUD + "fonts/LargeFont.mtl", overlay_material("The HUD's large font over the scene."))


def add_coms(out):
    out.text("data/coms/ComsManager.txt",
             "// The radio's scrolling bar.\nComs\n{\n\tScrollingTextBarYpos\t0.8\n\tScrollingTextSpeed\t6000\n}\n")
    level = "data/sampleworld/vale/coms/"
    out.text(level + "%s/text.txt" % LANGUAGE, text_table("WAVTEXTID", [(RADIO_ID, RADIO_TEXT)]), elements=1)
    out.text(level + "textid.txt", text_table("WAVID", [(RADIO_ID, RADIO_SAMPLE)]), elements=1)
    samples = tone(330, RADIO_SECONDS)
    out.binary(level + "%s/samples/%s" % (LANGUAGE, RADIO_SAMPLE), wavefile.pcm16_file(samples, RATE),
               samples=len(samples))


def health_layout():
    """The health bars' twelve sprites: brackets (top-left, top-right, bottom-left,
    bottom-right), the bar's background and its fill, first for every other team, then for
    team 0 (the row below)."""
    lines = ["; health bar sprites: x0, y0, x1, y1", "%d" % HEALTH_SPRITES]
    for row in (0, 1):
        y = row * CELL
        for i in range(4):
            lines.append("%d, %d, %d, %d" % (i * CELL, y, (i + 1) * CELL, y + CELL))
        lines.append("%d, %d, %d, %d" % (4 * CELL, y, 4 * CELL + 4, y + CELL))      # background
        lines.append("%d, %d, %d, %d" % (4 * CELL + 4, y, 5 * CELL, y + CELL))      # fill
    return "\n".join(lines) + "\n"


def additive_material(comment):
    """Sprites that add light over the scene: the sheet's colour times the vertex colour."""
    return material.material("xyzrhw|diffuse|tex1", [[
        "settexture 0 0",
        "setrenderstate zenable false",
        "setrenderstate cullmode none",
        "setrenderstate alphablendenable true",
        "setrenderstate srcblend srcalpha",
        "setrenderstate destblend one",
        "settexturestagestate 0 colorop modulate",
        "settexturestagestate 0 colorarg1 texture",
        "settexturestagestate 0 colorarg2 diffuse",
        "settexturestagestate 0 alphaop modulate",
        "settexturestagestate 0 alphaarg1 texture",
        "settexturestagestate 0 alphaarg2 diffuse",
    ]], textures=1, comment=comment)


def add(out):
    out.text(HUD + "hud.ini", hud_ini())
    folder = HUD + LANGUAGE + "/"
    out.binary(folder + "hud1.tga", sheet(False))
    out.binary(folder + "hud1_mp.tga", sheet(True))
    out.text(folder + "pips.mtl", overlay_material("The HUD's sprites: the sheet times the vertex colour."))
    out.text(folder + "cursor.txt", cursor_layout(), elements=CURSOR_SPRITES)
    out.text(folder + "health.txt", health_layout(), elements=HEALTH_SPRITES)
    out.text(folder + "addtrans.mtl", additive_material("The health bars' brackets, added over the scene."))
    add_fonts(out)
    add_coms(out)
