"""The game side of the front end: the loading screens, the in-game script and the movies.

- data\\frontend\\loading_frontend\\frontend01.fe and frontend02.fe, one loading screen per
  mission: screen "MissionScreen" with the elements the game drives (StartText, the progress
  lines and bar, LoadingText, MainButton, ReadyToLoad, the controller lines and the
  multiplayer numbers) and the scroller material "MatLoadScroller". Its start element waits
  a moment and selects ReadyToLoad (the level may load); once the level is in the game makes
  MainButton current, and Return on it ends the script.
- data\\frontend\\ig_frontend\\ig_frontend.fe, the in-game script: the pause menu MainMenu
  (resume, restart, options, quit), Confirm, GameOver (the mission's result and time, its
  restart and quit confirmations), GameOverConfirm and GameOverRestart, ConfirmRestart (the pause
  menu's restart question), Results, InsertController, Options with
  the Control, Control2 and Video screens of the main script, Audio and ControlsMP. A choice
  sets the hidden multitext IGFrontEndGameLink, exported as "IGFrontEnd (Action)", then ends
  the script: 0 resume, 1 restart, 3 quit.
- data\\frontend\\movie.mtl (the movies' screen material) with its dummy texture, and the
  movies the game-state machine names, each an uncompressed AVI (the movie player probes the
  content, not the name): the one-second logo "cgplayed_01.wmv" (the emblem and the game's
  name on the menus' colour), intros and attract in 4:3 ("ps"), and the campaign's ending, the outro: dawn over the vale and "The vale is free".
"""
import struct

import disclaimer
import glyphfont
import material
import optionscreens
import tga
from fescript import fe_script, screen
from frontend import (add_font, button_keys, element, image_keys, mark_select, picture_material, row_marks, sub, text_keys,
                      volume_picture, panel)
from mainmenu import MISSION_NAMES
from languagetext import language_text
from positions import positions

LOADING = "data/frontend/loading_frontend/"
INGAME = "data/frontend/ig_frontend/"
MISSIONS = 2


def text(ident, box, words, extra=()):
    return element(ident, "text", text_keys([("position", box), ("alignment", "left"), ("text", words)] +
                                            list(extra)))


def multitext(ident, box, lines, default=0, extra=()):
    keys = [("states", str(len(lines))), ("default", str(default)), ("position", box), ("alignment", "left")]
    return element(ident, "multitext", text_keys(keys + list(extra)),
                   [sub("state%d" % i, [("text", t)]) for i, t in enumerate(lines)])


def button(ident, message=False, **events):
    return element(ident, "button", button_keys(events.items()) + ([("Message", "true")] if message else []))


def picture(ident, box, extra=()):
    return element(ident, "image", image_keys("panel.tga", [("position", box), ("uvset0", "0, 0, 256, 256")] +
                                              list(extra)))


def frame(title):
    return [picture("frame", "40, 90, 600, 420"), text("heading", "60, 40, 600, 80", title)]


# ---- loading screens ----

HIDDEN = [("Invisible", "true")]
# The strip along the loading screen's bottom edge: amber bands slanting across a dark one
# (square, as every texture; the strip shows its top eighth).
SCROLLER_W = SCROLLER_H = 64
SCROLLER_DARK, SCROLLER_BAND = (24, 20, 12, 255), (200, 140, 40, 255)


def scroller_picture():
    return [SCROLLER_BAND if (x + y) % 16 < 6 else SCROLLER_DARK for y in range(SCROLLER_H) for x in range(SCROLLER_W)]


# The mission's instructions on its loading screen.
OBJECTIVES = ("Destroy the enemy masts at both ends of the valley.",
              "Walk up to each to break its shield. Ten minutes.")


def loading_script(mission):
    elements = frame("Mission %d" % mission) + [
        # The strip is the loading screen's own picture: the panel's would read as a piece of
        # the pause menu left on the screen.
        element("Scroller", "image", [("position", "0, 460, 640, 480"), ("material", "loadscroller.mtl"),
                                      ("textures", "1"), ("texture0", "scroller.tga"), ("uvset0", "0, 0, 256, 32")]),
        multitext("StartText", "80, 330, 560, 360", ("Press Return to start", "Stand by"), default=1),
        multitext("ProgressLine1", "80, 150, 560, 180", ("Preparing the level",)),
        multitext("ProgressLine2", "80, 190, 560, 220", ("Please wait",)),
        multitext("ProgressBar", "80, 240, 560, 266", ("Land, units and sounds",)),
        multitext("LoadingText", "80, 280, 560, 310", ("Loading...",)),
        # The mission by the name the mission list gives it: a count here would name missions
        # the list does not show until they are open.
        text("Red2Line1Text", "80, 380, 560, 404", MISSION_NAMES[mission - 1]),
        # What the mission asks (levelscript.py, components.py), below the frame: two lines of
        # some fifty letters fit its width.
    ] + [text("Objective%d" % (i + 1), "60, %d, 600, %d" % (419 + 21 * i, 440 + 21 * i), line)
         for i, line in enumerate(OBJECTIVES)] + [
        # One line or the other shows, as the game finds a controller chosen (the keyboard
        # counts as the first); both sit in one place, so the second starts hidden.
        multitext("ControllerActive", "80, 110, 560, 136", ("Controls ready",)),
        multitext("ControllerInactive", "80, 110, 560, 136", ("No controller chosen",), extra=HIDDEN),
        # A multiplayer game's numbers: hidden on a mission, the game shows them once filled.
        text("playersvalue", "420, 150, 560, 176", "0", HIDDEN),
        text("timelimitvalue", "420, 180, 560, 206", "0", HIDDEN),
        text("killlimitvalue", "420, 210, 560, 236", "0", HIDDEN),
        # The level may load once the doors have shut behind the loading screen.
        button("Entry", Select="Wait(0.3) Goto(ReadyToLoad)"),
        button("ReadyToLoad", True),
        button("MainButton", Press="ExitFrontEnd"),
    ]
    return fe_script("MissionScreen", "loading.txt", "data\\frontend\\loading_frontend\\loading.pos",
                     [screen("MissionScreen", "Entry", elements, [("backgroundrgb", "6, 10, 20")])])


def add_loading(out):
    for mission in range(1, MISSIONS + 1):
        out.text(LOADING + "frontend%02d.fe" % mission, loading_script(mission))
    out.text(LOADING + "loading.pos", positions([("Full", (0, 0, 640, 480))], comment="the loading screens"))
    out.binary(LOADING + "Languages/English/loading.txt", language_text([("LOADING", "Loading")]))
    out.picture(LOADING + "panel.tga", 64, panel(64, (40, 60, 110), (10, 16, 40), (150, 170, 220, 255)))
    out.picture(LOADING + "scroller.tga", (SCROLLER_W, SCROLLER_H), scroller_picture())
    out.text(LOADING + "loadscroller.mtl", picture_material("The loading screen's scrolling strip.",
                                                            "MatLoadScroller", "StageLoadScroller"))


# ---- the in-game script ----

ACTION_LINK = "IGFrontEndGameLink"


def choose(action):
    """Sets the exported action, then ends the script."""
    return "SetFull(MainMenu, %s, %d) Wait(0.1) ExitFrontEnd" % (ACTION_LINK, action)


def menu_rows(entries, top=140, step=40):
    return [text("label_" + ident, "100, %d, 560, %d" % (top + i * step, top + i * step + 26), words)
            for i, (ident, words) in enumerate(entries)]


def row_places(buttons, top=140, step=40):
    """The chosen-row marks' places of the rows menu_rows lays out, by their buttons."""
    return [(b, 100, top + i * step, top + i * step + 26) for i, b in enumerate(buttons)]


def main_menu():
    rows = [("ResumeButton", "Resume"), ("RestartMissionButton", "Restart mission"),
            ("OptionsButton", "Options"), ("QuitMissionButton", "Quit mission")]
    names = [r[0] for r in rows]

    def nav(i):
        return {"Up": "Goto(%s)" % names[(i - 1) % len(names)], "Down": "Goto(%s)" % names[(i + 1) % len(names)]}

    marks = row_places(names)
    elements = frame("Paused") + menu_rows(rows) + row_marks(marks) + [
        multitext(ACTION_LINK, "0, 0, 10, 10", tuple(str(a) for a in range(8)),
                  extra=[("savestateindex", "IGFrontEnd (Action)"), ("Invisible", "true")]),
        button("ResumeButton", True, Press=choose(0), Select=mark_select(marks, "ResumeButton"), **nav(0)),
        button("RestartMissionButton", True, Press="GotoScreen(ConfirmRestart)",
               Select=mark_select(marks, "RestartMissionButton"), **nav(1)),
        button("OptionsButton", True, Press="GotoScreen(Options)", Select=mark_select(marks, "OptionsButton"),
               **nav(2)),
        button("QuitMissionButton", True, Press="GotoScreen(Confirm)", Select=mark_select(marks, "QuitMissionButton"),
               **nav(3)),
        button("Entry", Select="SetFull(MainMenu, %s, 0) Goto(ResumeButton)" % ACTION_LINK),
        # Escape (the engine's Back) goes back to the game, as Resume does.
        button("SysBackButton", True, Press=choose(0)),
    ]
    return screen("MainMenu", "Entry", elements, [("backgroundrgb", "8, 12, 24")])


def yes_no(name, question, action, back):
    """A question whose Yes ends the script with the action and whose No (or Escape) goes back."""
    marks = row_places(["YesButton", "NoButton"])
    return screen(name, "NoButton", frame(question) + menu_rows([("yes", "Yes"), ("no", "No")]) +
                  row_marks(marks) + [
        button("YesButton", True, Press=choose(action), Up="Goto(NoButton)", Down="Goto(NoButton)",
               Select=mark_select(marks, "YesButton")),
        button("NoButton", True, Press="GotoScreen(%s)" % back, Up="Goto(YesButton)", Down="Goto(YesButton)",
               Select=mark_select(marks, "NoButton")),
        button("SysBackButton", True, Press="GotoScreen(%s)" % back),
    ], [("backgroundrgb", "8, 12, 24")])


def confirm():
    return yes_no("Confirm", "Quit the mission?", 3, "MainMenu")


def confirm_restart():
    """The pause menu's restart: the level starts again from its beginning."""
    return yes_no("ConfirmRestart", "Restart the mission?", 1, "MainMenu")


# The mission's result as a picture beside its words: a green tick, a red cross (state 0 won,
# 1 lost), each a quarter of a square texture.
RESULT_SIZE = 64


def result_picture(size=RESULT_SIZE):
    half = size // 2
    px = []
    for y in range(size):
        for x in range(size):
            cx, cy = x % half, y % half
            if y >= half:
                on = False
            elif x < half:
                # The tick: a short stroke down to the right, then a long one up to the right.
                on = (8 <= cx <= 13 and abs(cy - (cx + 10)) <= 2) or (13 <= cx <= 27 and abs(cy - (36 - cx)) <= 2)
            else:
                on = 5 <= cx <= 26 and (abs(cx - cy) <= 2 or abs(cx + cy - 31) <= 2)
            colour = (90, 220, 110, 255) if x < half else (230, 80, 70, 255)
            px.append(colour if on else (0, 0, 0, 0))
    return px


def result_image():
    return element("TickImage", "multiimage", [("states", "2"), ("default", "0"), ("clamp", "true"),
                                               ("position", "80, 186, 112, 218")] + image_keys("result.tga"),
                   [sub("state0", [("uvset0", "0, 0, 128, 128")]), sub("state1", [("uvset0", "128, 0, 256, 128")])])


def game_over():
    """The mission's result. PreStartButton's Select leads to the restart or the quit entry
    (the game retargets it); the Press of RestartMissionButton and QuitMissionButton leads to
    a confirmation the game chooses: the restart's asks whether to start the mission again,
    the quit's whether to leave it (a won mission goes on without a question)."""
    marks = [("RestartMissionButton", 100, 310, 336), ("QuitMissionButton", 320, 310, 336)]
    elements = frame("Mission over") + row_marks(marks) + [
        multitext("MissionStatus", "80, 110, 560, 136", ("Mission report",)),
        multitext("TopText", "80, 150, 560, 176", ("Mission complete", "Mission failed")),
        result_image(),
        multitext("QuitMissionText", "80, 360, 560, 386", ("Return restarts", "Return goes on")),
        element("MissionImage", "indirector", [("states", "20"), ("defaultstate", "0")] +
                [("ScreenID%d" % i, "GameOver") for i in range(20)]),
        multitext("NewTime", "300, 230, 560, 256", ("New best time", "Mission time")),
        text("CompletionTime", "80, 230, 290, 256", "--:--", [("maxlength", "16")]),
        multitext("CompletionCheat", "80, 270, 560, 296", ("Cheats were used",)),
        text("label_restart", "100, 310, 300, 336", "Restart"),
        text("label_quit", "320, 310, 560, 336", "Go on"),
        button("PreStartButton", Select="Wait(0.1) Goto(QuitMissionIndButton)"),
        button("RestartMissionIndButton", Select="Goto(RestartMissionButton)"),
        button("QuitMissionIndButton", Select="Goto(QuitMissionButton)"),
        button("RestartMissionButton", True, Press="Wait(0.1) Goto(RestartConfirm)", Right="Goto(QuitMissionButton)",
               Left="Goto(QuitMissionButton)", Select=mark_select(marks, "RestartMissionButton")),
        button("QuitMissionButton", True, Press="Wait(0.1) Goto(QuitMissionConfirm)",
               Right="Goto(RestartMissionButton)", Left="Goto(RestartMissionButton)",
               Select=mark_select(marks, "QuitMissionButton")),
        button("RestartDirect", True, Select=choose(1)),
        button("RestartConfirm", Select="GotoScreen(GameOverRestart)"),
        button("NextMissionConfirm", Select=choose(3)),
        button("QuitMissionConfirm", Select="GotoScreen(GameOverConfirm)"),
    ]
    return screen("GameOver", "PreStartButton", elements, [("backgroundrgb", "8, 12, 24")])


def game_over_confirm():
    return yes_no("GameOverConfirm", "Quit the mission?", 3, "GameOver")


def game_over_restart():
    return yes_no("GameOverRestart", "Restart the mission?", 1, "GameOver")


def results():
    """A multiplayer match's ranking, imported from the settings block's "results"."""
    elements = frame("Results")
    for i in range(4):
        top = 140 + i * 40
        for column, (key, left) in enumerate((("Player", 80), ("Score", 300), ("Deaths", 440))):
            elements.append(text("Pos%d%s" % (i, key), "%d, %d, %d, %d" % (left, top, left + 120, top + 26), "-",
                                 [("maxlength", "8"), ("loadstatetext", "results (Pos%d%s)" % (i, key))]))
    elements += [button("OKButton", True, Press=choose(3))]
    return screen("Results", "OKButton", elements, [("backgroundrgb", "8, 12, 24")])


def options():
    rows = [("ToControl", "Controls"), ("ToKeys", "Keys"), ("ToVideo", "Video"), ("ToAudio", "Audio"),
            ("ToControlsMP", "Players")]
    targets = ["Control", "Control2", "Video", "Audio", "ControlsMP"]
    names = [r[0] for r in rows]
    marks = row_places(names)
    buttons = [button(n, Press="GotoScreen(%s)" % t, Up="Goto(%s)" % names[(i - 1) % len(names)],
                      Down="Goto(%s)" % names[(i + 1) % len(names)], Select=mark_select(marks, n))
               for i, (n, t) in enumerate(zip(names, targets))]
    elements = frame("Options") + menu_rows(rows) + row_marks(marks) + buttons + [
        element("ControlsIndirector", "indirector", [("states", "2"), ("defaultstate", "0"), ("ScreenID0", "Control"),
                                                     ("ScreenID1", "ControlsMP")]),
        button("SysBackButton", True, Press="GotoScreen(MainMenu)"),
    ]
    return screen("Options", "ToControl", elements, [("backgroundrgb", "8, 12, 24")])


def audio():
    values = ("MusicVolumeValue", "SpeechVolumeValue", "EffectsVolumeValue")
    marks = [("%sButton" % name, 300, 140 + i * 80 + 22, 140 + i * 80 + 42) for i, name in enumerate(values)]
    elements = frame("Audio") + row_marks(marks)
    for i, name in enumerate(values):
        top = 140 + i * 80
        elements.append(element(name, "valueimage", image_keys("volume.tga", [
            ("states", "11"), ("default", "7"), ("position", "300, %d, 364, %d" % (top, top + 64)),
            ("uvset0", "0, 0, 256, 256"), ("Message", "true"),
            ("savestateindex", "audio (%s)" % name[:-len("Value")]),
            ("loadstateindex", "audio (%s)" % name[:-len("Value")])])))
        elements.append(button("%sButton" % name, Left="Dec(%s)" % name, Right="Inc(%s)" % name,
                               Select=mark_select(marks, "%sButton" % name),
                               Up="Goto(%sButton)" % ("MusicVolumeValue", "SpeechVolumeValue",
                                                      "EffectsVolumeValue")[(i - 1) % 3],
                               Down="Goto(%sButton)" % ("MusicVolumeValue", "SpeechVolumeValue",
                                                        "EffectsVolumeValue")[(i + 1) % 3]))
    return screen("Audio", "MusicVolumeValueButton", elements, [("backgroundrgb", "8, 12, 24")])


def controls_mp():
    elements = frame("Players") + [
        multitext("Player%dText" % p, "80, %d, 560, %d" % (100 + p * 40, 126 + p * 40),
                  ("Player %d: pad" % p, "Player %d: keyboard" % p, "Player %d: none" % p))
        for p in range(1, 5)] + [button("SysBackButton", True, Press="GotoScreen(Options)")]
    return screen("ControlsMP", "SysBackButton", elements, [("backgroundrgb", "8, 12, 24")])


def title():
    """The option screens' way back (their Back leads to the main script's title)."""
    return screen("Title", "back", [button("back", Select="GotoScreen(Options)")], [("backgroundrgb", "8, 12, 24")])


def insert_controller():
    return screen("InsertController", "Red1", [multitext("Red1", "80, 200, 560, 230", ("Connect a controller",)),
                                               button("here")], [("backgroundrgb", "8, 12, 24")])


def add_ingame(out):
    screens = [main_menu(), confirm(), confirm_restart(), game_over(), game_over_confirm(), game_over_restart(),
               results(), options(), audio(),
               controls_mp(), insert_controller(), title()] + optionscreens.screens()
    out.text(INGAME + "ig_frontend.fe", fe_script("MainMenu", "ingame.txt", "data\\frontend\\ig_frontend\\ingame.pos",
                                                  screens, samples=[("click", "data\\frontend\\disclaimer\\click.wav")]))
    out.text(INGAME + "ingame.pos", positions(optionscreens.position_entries(),
                                              comment="the in-game menu's option screens, 640 x 480 input space"))
    out.binary(INGAME + "Languages/English/ingame.txt", language_text(optionscreens.texts()))
    add_font(out, INGAME)
    out.text(INGAME + "picture.mtl", picture_material("Front-end pictures, blended by their alpha."))
    out.picture(INGAME + "panel.tga", 64, panel(64, (40, 60, 110), (10, 16, 40), (150, 170, 220, 255)))
    out.picture(INGAME + "volume.tga", 64, volume_picture())
    out.picture(INGAME + "result.tga", RESULT_SIZE, result_picture())


# ---- movies ----

MOVIE_W, MOVIE_H, MOVIE_FPS, MOVIE_FRAMES = 32, 24, 5, 5
# The 4:3 ("ps") movies only: the sample's settings choose them, and the world stays small.
# The logo and the outro, the campaign's ending, are made apart (logo_movie, ending_movie).
LOGO = "cgplayed_01"
MOVIES = ["%s_ps" % stem for stem in ("intro1", "intro2", "attract")]
OUTRO = "outro_ps"


def chunk(tag, data):
    return tag + struct.pack("<I", len(data)) + data + (b"\0" if len(data) & 1 else b"")


def riff_list(tag, body):
    return chunk(b"LIST", tag + body)


def movie_frame(seed, index):
    """A bottom-up 24-bit picture: a band sweeping across a colour of the movie's own."""
    rows = []
    band = index * MOVIE_W // MOVIE_FRAMES
    for y in range(MOVIE_H):
        row = bytearray()
        for x in range(MOVIE_W):
            lit = abs(x - band) < 3
            b = 255 if lit else (seed * 40 + y * 3) & 0xFF
            g = 255 if lit else (x * 4) & 0xFF
            r = 255 if lit else (seed * 90 + 60) & 0xFF
            row += bytes((b, g, r))
        rows.append(bytes(row))
    return b"".join(rows)


# The logo, played before each autosave and on the way back to the menus: the disclaimer's
# emblem over the game's name, on the menus' colour, softer in its first fifth of a second
# (the game cuts it half a second before its end). 8-bit frames on a palette of the menus'
# colour and, per frame, the emblem's white and the menus' frame blue at its brightness.
LOGO_W, LOGO_H, LOGO_FPS, LOGO_FRAMES = 160, 120, 5, 5
LOGO_NAME, LOGO_NAME_TOP, LOGO_SCALE = "QUARNEL", 78, 2   # glyph pixels LOGO_SCALE square
LOGO_EMBLEM, LOGO_EMBLEM_TOP = 48, 14                     # its side and top row
MENU_COLOUR = (8, 12, 24)                                  # the menus' backgroundrgb
EMBLEM_COLOUR, NAME_COLOUR = (230, 230, 240), (150, 170, 220)
LOGO_SHADES = (192, 255, 255, 255, 255)                    # each frame's brightness of 255


def logo_palette():
    """(b, g, r, 0) entries: 0 the menus' colour, then per frame the emblem's and the name's
    colour at that frame's brightness; padded to 256 entries as the ending's."""
    def toward(colour, shade):
        return tuple(m + (c - m) * shade // 255 for m, c in zip(MENU_COLOUR, colour))
    entries = [MENU_COLOUR]
    for shade in LOGO_SHADES:
        entries += [toward(EMBLEM_COLOUR, shade), toward(NAME_COLOUR, shade)]
    entries += [(0, 0, 0)] * (256 - len(entries))
    return b"".join(bytes((b, g, r, 0)) for r, g, b in entries)


def logo_marks():
    """(emblem pixels, name pixels): sets of (x, y), top row 0, each centred across."""
    size = LOGO_EMBLEM
    shape = disclaimer.emblem_picture(size)
    left = (LOGO_W - size) // 2
    emblem = {(left + i % size, LOGO_EMBLEM_TOP + i // size) for i, px in enumerate(shape) if px[3]}
    rows = [glyphfont.glyph_rows(ord(c)) for c in LOGO_NAME]
    width = (sum(len(r[0]) + 1 for r in rows) - 1) * LOGO_SCALE
    x0 = (LOGO_W - width) // 2
    name = set()
    for glyph in rows:
        for gy, line in enumerate(glyph):
            for gx, pixel in enumerate(line):
                if pixel == "#":
                    name |= {(x0 + gx * LOGO_SCALE + dx, LOGO_NAME_TOP + gy * LOGO_SCALE + dy)
                             for dx in range(LOGO_SCALE) for dy in range(LOGO_SCALE)}
        x0 += (len(glyph[0]) + 1) * LOGO_SCALE
    return emblem, name


def logo_frame(index, emblem, name):
    """A bottom-up 8-bit picture of frame `index` on logo_palette."""
    lit_emblem, lit_name = 1 + 2 * index, 2 + 2 * index
    rows = []
    for y in range(LOGO_H - 1, -1, -1):
        rows.append(bytes(lit_emblem if (x, y) in emblem else lit_name if (x, y) in name else 0
                          for x in range(LOGO_W)))
    return b"".join(rows)


def logo_movie():
    emblem, name = logo_marks()
    return avi([logo_frame(i, emblem, name) for i in range(LOGO_FRAMES)], LOGO_W, LOGO_H, LOGO_FPS,
               palette=logo_palette())


# The ending: dawn over the vale's two hills, the words coming up out of the dark. The game
# plays a movie to two seconds before its end, so it lasts that much longer than it is seen.
# Its frames are 8-bit, on a palette of three ramps (the sky by its glow, the hills by the
# dawn, the words by their brightness): a quarter of the bytes of 24-bit frames.
ENDING_W, ENDING_H, ENDING_FPS, ENDING_SECONDS = 128, 96, 2, 9
ENDING_LINES = (("THE VALE IS FREE", 30), ("THE END", 56))  # (words, top row) in glyph pixels
SKY_SHADES, HILL_SHADES, WORD_SHADES = 192, 32, 32


def ramp(shades):
    """`shades` steps from 0 to 255."""
    return [i * 255 // (shades - 1) for i in range(shades)]


def ending_palette():
    """The palette's (b, g, r, 0) entries: the sky by its glow, the hills by the dawn, the
    words' grey, each from 0 to 255 (as (r, g, b) below)."""
    sky = [(10 + g * 3 // 4, 14 + g // 2, 40 + g // 4) for g in ramp(SKY_SHADES)]
    hills = [(8 + d // 16, 12 + d // 12, 10 + d // 16) for d in ramp(HILL_SHADES)]
    words = [(w, w, w) for w in ramp(WORD_SHADES)]
    return b"".join(bytes((b, g, r, 0)) for r, g, b in sky + hills + words)


def ending_letters():
    """The lit pixels of the ending's words, centred: a set of (x, y), top row 0."""
    lit = set()
    for words, top in ENDING_LINES:
        rows = [glyphfont.glyph_rows(ord(c)) for c in words]
        width = sum(len(r[0]) + 1 for r in rows) - 1
        x0 = (ENDING_W - width) // 2
        for glyph in rows:
            for gy, line in enumerate(glyph):
                for gx, pixel in enumerate(line):
                    if pixel == "#":
                        lit.add((x0 + gx, top + gy))
            x0 += len(glyph[0]) + 1
    return lit


def ending_frame(index, frames, letters):
    """A bottom-up 8-bit picture of frame `index` on ending_palette: the sky from night to
    dawn, the hills dark against it, the words brightening over the first half."""
    dawn = index * 255 // (frames - 1)
    words = SKY_SHADES + HILL_SHADES + min(WORD_SHADES - 1, index * 2 * (WORD_SHADES - 1) // (frames - 1))
    hills = SKY_SHADES + dawn * (HILL_SHADES - 1) // 255
    rows = []
    for y in range(ENDING_H - 1, -1, -1):
        sky = (dawn * y // ENDING_H) * (SKY_SHADES - 1) // 255
        row = bytearray()
        for x in range(ENDING_W):
            hill = 70 + (x - 40) * (x - 40) // 90 if x < 80 else 74 + (x - 104) * (x - 104) // 40
            row.append(words if (x, y) in letters else hills if y >= min(hill, ENDING_H - 6) else sky)
        rows.append(bytes(row))
    return b"".join(rows)


def ending_movie():
    frames = ENDING_FPS * ENDING_SECONDS
    letters = ending_letters()
    return avi([ending_frame(i, frames, letters) for i in range(frames)], ENDING_W, ENDING_H, ENDING_FPS,
               palette=ending_palette())


def avi(pictures, width=MOVIE_W, height=MOVIE_H, fps=MOVIE_FPS, palette=None):
    """An uncompressed AVI: one video stream of BI_RGB frames, 24-bit, or 8-bit on the palette
    of (b, g, r, 0) entries given (rows of a multiple of four bytes either way)."""
    bits = 8 if palette else 24
    frame_bytes = width * height * bits // 8
    colours = len(palette) // 4 if palette else 0
    count = len(pictures)
    usec = 1000000 // fps
    avih = struct.pack("<IIIIIIIIII4I", usec, frame_bytes * fps, 0, 0x10, count, 0, 1, frame_bytes,
                       width, height, 0, 0, 0, 0)
    strh = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"vids", b"DIB ", 0, 0, 0, 0, 1, fps, 0, count,
                       frame_bytes, 0xFFFFFFFF, 0, 0, 0, width, height)
    strf = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, frame_bytes, 0, 0, colours, colours)
    strf += palette or b""
    hdrl = riff_list(b"hdrl", chunk(b"avih", avih) + riff_list(b"strl", chunk(b"strh", strh) + chunk(b"strf", strf)))
    frames = [chunk(b"00db", picture) for picture in pictures]
    movi_body = b"movi" + b"".join(frames)
    index = b""
    offset = 4
    for f in frames:
        index += struct.pack("<4sIII", b"00db", 0x10, offset, frame_bytes)
        offset += len(f)
    body = b"AVI " + hdrl + chunk(b"LIST", movi_body) + chunk(b"idx1", index)
    return chunk(b"RIFF", body)


def add_movies(out):
    out.text("data/frontend/movie.mtl", material.material("xyzrhw|diffuse|tex1", [[
        "settexture 0 0",
        "setrenderstate zenable false",
        "setrenderstate alphablendenable true",
        "setrenderstate srcblend srcalpha",
        "setrenderstate destblend invsrcalpha",
        "settexturestagestate 0 colorop modulate",
        "settexturestagestate 0 colorarg1 texture",
        "settexturestagestate 0 colorarg2 diffuse",
        "settexturestagestate 0 alphaop selectarg2",
        "settexturestagestate 0 alphaarg2 diffuse",
    ]], textures=1, comment="The full-screen movies: the movie's texture, faded by the vertex alpha."))
    out.picture("data/frontend/dummy.tga", 8, [(0, 0, 0, 255)] * 64)
    out.binary("data/frontend/%s.wmv" % LOGO, logo_movie())
    for seed, name in enumerate(MOVIES, 1):
        out.binary("data/frontend/%s.wmv" % name, avi([movie_frame(seed, i) for i in range(MOVIE_FRAMES)]))
    out.binary("data/frontend/%s.wmv" % OUTRO, ending_movie())


def add(out):
    add_loading(out)
    add_ingame(out)
    add_movies(out)
