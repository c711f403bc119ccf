"""The front end's shared look and its scripts: the glyph font every script folder carries
(an atlas drawn from the generator's own bitmap glyphs, its glyph file and a blending
text material), picture materials, and the front-end scripts beside the disclaimer:

- data\\frontend\\main_frontend\\doorsmain.fe and data\\frontend\\loading_frontend\\doorsgame.fe,
  the door sequences (screen "Doors" with PreStartButton, DoorsForcedClosed, DoorsOpening,
  DoorsClosing, DoorsClosed and the doors' multi-image);
- data\\frontend\\main_frontend\\DE5frontend.fe, the main front end: a screen with a turning
  Vadad (model element with its animation), option multitexts, a volume value image, an
  editable name field and an indirector choosing where Start leads; the main menu's screens
  (mainmenu.py) from the title GameStart, where it starts, to the armoury's launch; the
  options screens (optionscreens.py).
"""
import math

import animtext
import geometry
import glyphfont
import material
import models
import tga
from binio import grid
from fescript import fe_script, screen
from blockscript import block
from languagetext import language_text
from positions import positions

FONT_SCALE = 2  # every glyph pixel a 2 x 2 square: cells 20 pixels high
ATLAS = 256
# Image uv sets are in texels of the scripts' "texturesize" (256) whatever a picture's own
# size: a whole picture is 0, 0, 256, 256.


def text_material():
    return material.material("xyz|tex1", [[
        "settexture 0 0",
        "setrenderstate zenable false",
        "setrenderstate alphablendenable true",
        "setrenderstate srcblend srcalpha",
        "setrenderstate destblend invsrcalpha",
        "settexturestagestate 0 colorop selectarg1",
        "settexturestagestate 0 colorarg1 texture",
        "settexturestagestate 0 alphaop selectarg1",
        "settexturestagestate 0 alphaarg1 texture",
    ]], textures=1, comment="Front-end text: the glyph atlas's coverage blended over the screen.")


def picture_material(comment, material_id=None, stage_id=None):
    return material.material("xyz|tex1", [([("stageid 0 " + stage_id)] if stage_id else []) + [
        "settexture 0 0",
        "setrenderstate zenable false",
        "setrenderstate alphablendenable true",
        "setrenderstate srcblend srcalpha",
        "setrenderstate destblend invsrcalpha",
        "settexturestagestate 0 colorop selectarg1",
        "settexturestagestate 0 colorarg1 texture",
        "settexturestagestate 0 alphaop selectarg1",
        "settexturestagestate 0 alphaarg1 texture",
    ]], textures=1, comment=comment, material_id=material_id)


_FONT = []


def font():
    """(atlas TGA bytes, glyph file text), made once."""
    if not _FONT:
        pixels, glyph_file, _ = glyphfont.glyph_font(scale=FONT_SCALE, atlas_size=ATLAS)
        _FONT.append((tga.tga_bytes(ATLAS, ATLAS, pixels), glyph_file))
    return _FONT[0]


def add_font(out, folder):
    """The glyph font and text material in a script folder's English language folder."""
    atlas, glyph_file = font()
    out.binary(folder + "Languages/English/font.tga", atlas)
    out.text(folder + "Languages/English/font.pos", glyph_file, elements=glyph_file.count("\n") - 1)
    out.text(folder + "Languages/English/text.mtl", text_material())


def text_keys(extra=()):
    return [("material", "text.mtl"), ("font", "font.tga"), ("posfile", "font.pos")] + list(extra)


def image_keys(texture, extra=()):
    return [("material", "picture.mtl"), ("textures", "1"), ("texture0", texture)] + list(extra)


def element(ident, kind, params=(), children=()):
    return lambda depth: block("Element", [("ID", ident), ("Type", kind)] + list(params), children, depth)


# ---- the chosen row of a menu ----
# Buttons draw nothing: a menu shows which row is chosen by a mark left of that row, a
# two-state text ("mark_" + the row's button) that each row button's Select list sets, its
# own to 1 and the others to 0, so that exactly one shows whichever way the row was reached.

MARK_WIDTH = 20


def row_marks(rows, extra=()):
    """rows: (button ident, left, top, bottom) of each choosable row; the mark elements, with
    extra text keys (a scale) when given."""
    return [element("mark_" + ident, "multitext",
                    # A length to keep: the hidden state's text is blank.
                    text_keys([("states", "2"), ("default", "0"), ("alignment", "left"), ("maxlength", "2"),
                               ("position", "%d, %d, %d, %d" % (left - MARK_WIDTH - 2, top, left - 2, bottom))] +
                              list(extra)),
                    [sub("state0", [("text", " ")]), sub("state1", [("text", ">")])])
            for ident, left, top, bottom in rows]


MAX_VALUE = 256  # the longest value a script line may hold


def command_keys(name, commands):
    """A command list as script keys: the list split between commands over the key and its
    numbered follow-ons (name, name1 .. name9), each line within the longest value."""
    lines, line = [], ""
    for command in commands.replace(") ", ")\n").split("\n"):
        if line and len(line) + 1 + len(command) > MAX_VALUE:
            lines.append(line)
            line = command
        else:
            line = (line + " " + command) if line else command
    lines.append(line)
    assert len(lines) <= 10, name
    return [(name + ("" if i == 0 else str(i)), text) for i, text in enumerate(lines)]


def button_keys(events):
    """A button's event keys, long command lists spread over numbered keys."""
    return [key for name, commands in events for key in command_keys(name, commands)]


def mark_select(rows, ident, then=None):
    """The Select list of the row button ident: its mark on, the others off, then its own list."""
    sets = " ".join("Set(mark_%s, %d)" % (row[0], 1 if row[0] == ident else 0) for row in rows)
    return sets + (" " + then if then else "")


def sub(name, params):
    return lambda depth: block(name, list(params), (), depth)


# ---- pictures (integer arithmetic only) ----

def panel(size, top, bottom, border):
    """A vertical gradient with a border two texels wide."""
    px = []
    for y in range(size):
        for x in range(size):
            if x < 2 or y < 2 or x >= size - 2 or y >= size - 2:
                px.append(border)
            else:
                px.append(tuple((top[i] * (size - y) + bottom[i] * y) // size for i in range(3)) + (235,))
    return px


def doors_picture(size=128):
    """Two door halves: state 0 (uv left half) closed, state 1 (right half) open."""
    px = []
    half = size // 2
    for y in range(size):
        for x in range(size):
            closed = x < half
            lx = x if closed else x - half
            if closed:
                seam = abs(lx - half // 2) < 1
                rivet = (lx % 16 == 3 and y % 16 == 3)
                v = 40 if seam else 200 if rivet else 90 + tga.value_noise(lx, y, 8, 17) // 4
                px.append((v, v, v + 10, 255))
            else:
                edge = lx < 6 or lx >= half - 6
                px.append((90, 90, 100, 255) if edge else (0, 0, 0, 0))
    return px


def volume_picture(size=64):
    """Bars of rising height, lit ones bright: the material shows them whatever the state."""
    px = []
    for y in range(size):
        for x in range(size):
            bar = x // 6
            height = (bar + 1) * size // 11
            on = x % 6 < 4 and size - y <= height
            px.append((80 + bar * 15, 200, 80, 255) if on else (0, 0, 0, 0))
    return px


# ---- the Vadad of the title screen ----

def vadad(out, folder):
    """A blocky walker: a hull on two legs with a gun, turning once every eight seconds."""
    hull = geometry.box((-40.0, -30.0, 60.0), (40.0, 30.0, 100.0))
    gun = geometry.box((30.0, -6.0, 80.0), (90.0, 6.0, 92.0))
    left = geometry.box((-30.0, 20.0, 0.0), (-10.0, 35.0, 60.0))
    right = geometry.box((10.0, -35.0, 0.0), (30.0, -20.0, 60.0))
    body = models.mesh_element("hull", hull.merge(gun), "vadad.mtl", "vadad.tga", children=[
        models.mesh_element("legs", left.merge(right), "vadad.mtl", "vadad.tga")])
    levels = [(1.0, body)]
    verts, elements = models.count(levels)
    out.binary(folder + "vadad.rsm", models.model_file(levels, "vadad"), vertices=verts, elements=elements,
               materials=1)
    out.text(folder + "vadad.mtl", material.textured_lit("The title screen's Vadad: plated, lit."))
    out.picture(folder + "vadad.tga", 64, tga.textured(64, (150, 160, 170), (40, 40, 40), 61))
    out.text("classdef/vadad.def", "; The front end's Vadad: the hull and its legs.\r\n"
             "class vadad\r\n{\r\nhull\r\nlegs\r\n}\r\n", elements=2)
    ticks = 8.0 * animtext.TICKS_PER_SECOND
    rot = []
    for k in range(5):
        half = math.pi * k / 4  # quarter turns about z
        rot.append((ticks * k / 4, grid(math.cos(half), 1.0 / 65536), 0.0, 0.0, grid(math.sin(half), 1.0 / 65536)))
    lines = animtext.hierarchy_lines(False, [("legs", "hull", False)], root_name="hull")
    # The front end's camera sits at the origin looking along +x: the walker stands 130 units
    # ahead, its middle at eye height.
    lines += animtext.linear_block("hull", [(0.0, 130.0, 0.0, -50.0)], rot, [(0.0, 1.0, 1.0, 1.0)])
    lines += animtext.linear_block("legs", [(0.0, 0.0, 0.0, 0.0)], [(0.0, 1.0, 0.0, 0.0, 0.0)],
                                   [(0.0, 1.0, 1.0, 1.0)])
    out.text(folder + "vadad_turn.txt", "".join(lines).replace("\n", "\r\n"), elements=2)


# ---- scripts ----

def doors_screen(game):
    """The door halves as a multi-image (state 0 closed, 1 open) and the buttons the link
    drives: PreStartButton starts the sequence, the others run its steps."""
    doors = element("Doors", "multiimage", [("states", "2"), ("default", "1"), ("clamp", "true"),
                                           ("position", "0, 0, 640, 480")] + image_keys("doors.tga"),
                    [sub("state0", [("uvset0", "0, 0, 128, 256")]), sub("state1", [("uvset0", "128, 0, 256, 256")])])
    # The loading text scrolls its texture through the material the link looks up by name.
    loading = element("DoorsLoadingText", "image", [("position", "0, 440, 640, 480"), ("material", "scroller.mtl"),
                                                    ("textures", "1"), ("texture0", "doors.tga"),
                                                    ("uvset0", "0, 0, 128, 16")])
    elements = [doors, loading]
    if game:
        elements += [
            element("PreStartButton", "button", [("Select", "Set(Doors, 1) Wait(0.2) Goto(DoorsClosing)")]),
            element("DoorsClosing", "button", [("Select", "Set(Doors, 0) Wait(0.5) Goto(DoorsClosed)")]),
            element("DoorsClosed", "button", [("Select", "Wait(0.2) ExitFrontEnd")]),
            element("DoorsOpening", "button", [("Select", "Set(Doors, 1) Wait(0.5) ExitFrontEnd")]),
        ]
        return screen("Doors", "PreStartButton", elements, [("backgroundrgb", "0, 0, 0")])
    elements += [
        element("PreStartButton", "button", [("Select", "Wait(0.3) GotoScreen(DoorsOpening)")]),
        element("DoorsForcedClosed", "button", [("Select", "Set(Doors, 0) Wait(0.5) GotoScreen(DoorsOpening)")]),
    ]
    return screen("Doors", "PreStartButton", elements, [("backgroundrgb", "0, 0, 0")])


def doors_opening():
    return screen("DoorsOpening", "open", [
        element("open", "button", [("Select", "Wait(0.5) ExitFrontEnd")]),
        element("shade", "image", image_keys("doors.tga", [("position", "0, 0, 640, 480"),
                                                           ("uvset0", "128, 0, 256, 256")])),
    ], [("backgroundrgb", "0, 0, 0")])


def add_doors(out):
    for folder, name, game in (("data/frontend/main_frontend/", "doorsmain", False),
                               ("data/frontend/loading_frontend/", "doorsgame", True)):
        screens = [doors_screen(game)] + ([] if game else [doors_opening()])
        out.text(folder + name + ".fe", fe_script("Doors", name + ".txt", "data\\frontend\\%s%s.pos" % (
            folder[len("data/frontend/"):].replace("/", "\\"), name), screens))
        out.text(folder + name + ".pos", positions([("Full", (0, 0, 640, 480))], comment="the doors' screen"))
        out.binary(folder + "Languages/English/" + name + ".txt", language_text([("DOORS", "Doors")]))
        out.picture(folder + "doors.tga", 128, doors_picture())
        out.text(folder + "picture.mtl", picture_material("Front-end pictures, blended by their alpha."))
        out.text(folder + "scroller.mtl", picture_material("The doors' scrolling loading text.",
                                                           "MatLoadScrollerDoors", "StageLoadScrollerDoors"))


def title_screen():
    caption = element("caption", "text", text_keys([("textid", "TITLE"), ("positionid", "TitleBox"),
                                                    ("alignment", "centred")]))
    vadad_view = element("vadad", "rsm", [("states", "1"), ("default", "0"), ("clearz", "true")],
                         [sub("state0", [("name", "vadad.rsm"), ("anim", "vadad_turn.txt"), ("playtype", "cycle"),
                                         ("viewportid", "ModelBox"), ("WideScreenAdjust", "true")])])
    quality = element("quality", "multitext",
                      text_keys([("states", "3"), ("default", "1"), ("clamp", "true"), ("positionid", "QualityBox"),
                                 ("alignment", "left"), ("savestateindex", "video (quality)"),
                                 ("loadstateindex", "video (quality)"), ("change", "Sample(click)")]),
                      [sub("state%d" % i, [("textid", t)]) for i, t in enumerate(("LOW", "MEDIUM", "HIGH"))])
    subtitles = element("subtitles", "multitext",
                        text_keys([("states", "2"), ("default", "1"), ("positionid", "SubtitleBox"),
                                   ("alignment", "left"), ("savestateindex", "video (subtitles)"),
                                   ("loadstateindex", "video (subtitles)")]),
                        [sub("state%d" % i, [("textid", t)]) for i, t in enumerate(("SUBTITLES_OFF", "SUBTITLES_ON"))])
    volume = element("volume", "valueimage", image_keys("volume.tga", [
        ("states", "11"), ("default", "7"), ("positionid", "VolumeBox"), ("uvset0", "0, 0, 256, 256"),
        ("savestateindex", "audio (volume)"), ("loadstateindex", "audio (volume)")]))
    name = element("name", "text", text_keys([("text", "VADAD"), ("maxlength", "12"), ("positionid", "NameBox"),
                                              ("alignment", "left"), ("loadstatetext", "player (name)")]))
    start = element("start", "indirector", [("states", "2"), ("defaultstate", "0"), ("ScreenID0", "Title"),
                                            ("ScreenID1", "Title")])
    frame = element("frame", "image", image_keys("panel.tga", [("positionid", "PanelBox"),
                                                               ("uvset0", "0, 0, 256, 256")]))
    buttons = [
        element("b_quality", "button", [("Left", "Dec(quality)"), ("Right", "Inc(quality)"), ("Down", "Goto(b_subs)"),
                                        ("Up", "Goto(b_name)"), ("Press", "Inc(quality)")]),
        element("b_subs", "button", [("Left", "Dec(subtitles)"), ("Right", "Inc(subtitles)"),
                                     ("Down", "Goto(b_volume)"), ("Up", "Goto(b_quality)")]),
        element("b_volume", "button", [("Left", "Dec(volume)"), ("Right", "Inc(volume)"), ("Down", "Goto(b_name)"),
                                       ("Up", "Goto(b_subs)")]),
        element("b_name", "button", [("Press", "DeleteText(name)"), ("Up", "Goto(b_volume)"),
                                     ("Down", "Goto(b_quality)"), ("Right", "AppendSpace(name)"),
                                     ("Left", "GotoScreenIndirect(start)")]),
    ]
    return screen("Title", "b_quality", [frame, caption, vadad_view, quality, subtitles, volume, name, start] + buttons,
                  [("backgroundrgb", "8, 12, 24")])


def add_main(out):
    folder = "data/frontend/main_frontend/"
    out.text(folder + "DE5frontend.fe", fe_script("GameStart", "main.txt", "data\\frontend\\main_frontend\\main.pos",
                                                  [title_screen()] + mainmenu.screens() + optionscreens.screens("options"),
                                                  samples=[("click", "data\\frontend\\disclaimer\\click.wav")],
                                                  params=[("errorsample", "NONE")]))
    out.text(folder + "main.pos", positions([
        ("TitleBox", (40, 24, 600, 56)), ("ModelBox", (360, 100, 620, 400)), ("PanelBox", (24, 96, 344, 404)),
        ("QualityBox", (48, 120, 320, 150)), ("SubtitleBox", (48, 170, 320, 200)),
        ("VolumeBox", (48, 220, 112, 284)), ("NameBox", (48, 320, 320, 350)),
    ] + optionscreens.position_entries(), comment="the title and options screens, 640 x 480 input space"))
    out.binary(folder + "Languages/English/main.txt", language_text([
        ("TITLE", "Quarnel"), ("LOW", "Detail: low"), ("MEDIUM", "Detail: medium"), ("HIGH", "Detail: high"),
        ("SUBTITLES_OFF", "Subtitles: off"), ("SUBTITLES_ON", "Subtitles: on"),
    ] + optionscreens.texts() + mainmenu.save_error_texts()))
    out.picture(folder + "panel.tga", 64, panel(64, (40, 60, 110), (10, 16, 40), (150, 170, 220, 255)))
    out.picture(folder + "volume.tga", 64, volume_picture())
    out.picture(folder + "weapons.tga", menupictures.ICON_SIZE, menupictures.weapon_icons(
        mainmenu.WEAPON_GROUPS * mainmenu.GROUP_WEAPONS))
    out.picture(folder + "missions.tga", menupictures.MISSION_SIZE, menupictures.mission_views())
    out.picture(folder + "alert.tga", menupictures.ALERT_SIZE, menupictures.alert_panel())
    vadad(out, folder)


import mainmenu  # noqa: E402  (it builds on the element helpers above)
import menupictures  # noqa: E402
import optionscreens  # noqa: E402


def add(out):
    for folder in ("data/frontend/main_frontend/", "data/frontend/loading_frontend/"):
        add_font(out, folder)
    add_doors(out)
    add_main(out)
