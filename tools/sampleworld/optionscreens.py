"""The options screens of the main front-end script (DE5frontend.fe): Control (control
style, the game's style id and the mouse sensitivity), Control2 (invert aim and the 18
rows of key assignments of the suit and jet columns) and Video (brightness, resolution,
quality, multisample type, colour depth and aspect ratio). The link finds their elements
by name and answers their messages; `screens()`, `position_entries()` and `texts()` are
joined into the main script, its positions file and its language file."""
import controls
from frontend import button_keys, element, image_keys, mark_select, row_marks, sub, text_keys
from fescript import screen

ROWS = 18
ROW_TOP, ROW_STEP = 84, 18
# The key rows' texts are drawn smaller than the font's 20 so that a row fits its 18.
ROW_TEXT = [("scale", "0.8")]
STYLE_NAMES = ("Keyboard and mouse", "One stick", "Two sticks")
GAME_STYLE_NAMES = ("Pad A", "Pad B", "Pad C", "Pad D", "Pad E", "Keyboard and mouse")

# What each row does in each style, suit column then jet column (the bindings' order).
ROW_ACTIONS = (
    (("Strafe left", "Strafe right", "Forward", "Back", "Transform", "Cycle weapon", "Weapon 1", "Weapon 2",
      "Weapon 3", "Weapon 4", "Fire", "Fire secondary", "Jump", "", "", "", "", ""),
     ("Roll left", "Roll right", "Boost", "Brake", "Transform", "Cycle weapon", "Weapon 1", "Weapon 2", "Weapon 3",
      "Weapon 4", "Fire", "Fire secondary", "", "Dive", "Climb", "", "", "")),
    (("Forward", "Back", "Turn left", "Turn right", "Free aim", "Strafe", "Transform", "Cycle weapon", "Weapon 1",
      "Weapon 2", "Weapon 3", "Weapon 4", "Fire", "Fire secondary", "Jump", "", "", ""),
     ("Aim up", "Aim down", "Turn left", "Turn right", "Boost", "Brake", "Transform", "Cycle weapon", "Weapon 1",
      "Weapon 2", "Weapon 3", "Weapon 4", "Fire", "Fire secondary", "Manoeuvre", "", "", "")),
    (("Strafe left", "Strafe right", "Forward", "Back", "Turn left", "Turn right", "Aim up", "Aim down",
      "Transform", "Cycle weapon", "Weapon 1", "Weapon 2", "Weapon 3", "Weapon 4", "Fire", "Fire secondary",
      "Jump", "Auto aim"),
     ("", "", "Boost", "Brake", "Turn left", "Turn right", "Aim up", "Aim down", "Transform", "Cycle weapon",
      "Weapon 1", "Weapon 2", "Weapon 3", "Weapon 4", "Fire", "Fire secondary", "Manoeuvre", "")),
)


def text(ident, position, extra=()):
    return element(ident, "text", text_keys([("positionid", position), ("alignment", "left")] + list(extra)))


def multitext(ident, position, state_texts, extra=()):
    return element(ident, "multitext",
                   text_keys([("states", str(len(state_texts))), ("default", "0"), ("positionid", position),
                              ("alignment", "left")] + list(extra)),
                   [sub("state%d" % i, [("textid", t)]) for i, t in enumerate(state_texts)])


def picture(ident, position, extra=()):
    return element(ident, "image", image_keys("panel.tga", [("positionid", position), ("uvset0", "0, 0, 256, 256")] +
                                              list(extra)))


def button(ident, keys, message=False):
    return element(ident, "button", button_keys(keys) + ([("Message", "true")] if message else []))


def stored(block_key):
    return [("savestateindex", block_key), ("loadstateindex", block_key), ("Message", "true")]


def mark_rows(rows):
    """The chosen-row marks of rows (button, box name), left of each box; and a function giving
    a row button's Select key."""
    boxes = dict(position_entries())
    marks = [(ident, boxes[box][0], boxes[box][1], boxes[box][3]) for ident, box in rows]
    return marks, lambda ident: [("Select", mark_select(marks, ident))]


def control_screen(back):
    marks, chosen = mark_rows([("StyleButton", "StyleBox"), ("GameStyleButton", "GameStyleBox"),
                               ("SensitivityButton", "SensitivityLabel"), ("KeysButton", "KeysLabelBox"),
                               ("BackButton", "BackLabelBox")])
    elements = [
        multitext("HelpText", "HelpBox", ("PC_HELP_CONTROL", "PC_HELP_CONTROL", "PC_HELP_CONTROL", "PC_HELP_CONTROL")),
        multitext("ControlStyleChoice", "StyleBox", ["PC_STYLE%d" % i for i in range(3)],
                  [("clamp", "true")] + stored("gameinfo (Player0ControlStyleIdx)")),
        multitext("ControlStyleGame", "GameStyleBox", ["PC_GAMESTYLE%d" % i for i in range(6)],
                  [("clamp", "true")] + stored("gameinfo (Player0ControlStyle)")),
        element("SensitivityValue", "valueimage", image_keys("volume.tga", [
            ("states", "11"), ("default", "5"), ("positionid", "SensitivityBox"), ("uvset0", "0, 0, 256, 256")] +
            stored("gameinfo (mousesensitivity)"))),
        multitext("ShowSensitivity", "SensitivityLabel", ("PC_SENSITIVITY",), [("change", "Sample(click)")]),
        multitext("HideSensitivity", "SensitivityLabel", ("blank",), [("change", "Sample(click)")]),
        text("KeysLabel", "KeysLabelBox", [("textid", "PC_KEYS")]),
        text("BackLabel", "BackLabelBox", [("textid", "PC_BACK")]),
        button("StyleButton", [("Left", "Dec(ControlStyleChoice)"), ("Right", "Inc(ControlStyleChoice)"),
                               ("Up", "Goto(BackButton)"), ("Down", "Goto(GameStyleButton)")] + chosen("StyleButton")),
        button("GameStyleButton", [("Left", "Dec(ControlStyleGame)"), ("Right", "Inc(ControlStyleGame)"),
                                   ("Up", "Goto(StyleButton)"), ("Down", "Goto(SensitivityButton)")] +
               chosen("GameStyleButton")),
        button("SensitivityButton", [("Left", "Dec(SensitivityValue)"), ("Right", "Inc(SensitivityValue)"),
                                     ("Up", "Goto(GameStyleButton)"), ("Down", "Goto(KeysButton)")] +
               chosen("SensitivityButton")),
        button("KeysButton", [("Press", "GotoScreen(Control2)"), ("Up", "Goto(SensitivityButton)"),
                              ("Down", "Goto(BackButton)")] + chosen("KeysButton")),
        button("BackButton", [("Press", "GotoScreen(%s)" % back), ("Up", "Goto(KeysButton)"),
                              ("Down", "Goto(StyleButton)")] + chosen("BackButton")),
        button("SysBackButton", [("Press", "GotoScreen(%s)" % back)]),  # Escape
    ] + row_marks(marks)
    return screen("Control", "StyleButton", elements, [("backgroundrgb", "8, 12, 24")])


def row_name(kind, row):
    return "%s%02d%s" % (kind, row, "Button" if kind in ("Suit", "Jet") else "")


def control2_screen():
    rows = [("InvertVerticalAimButton", "InvertTextBox")]
    for row in range(1, ROWS + 1):
        rows += [(row_name("Suit", row), "SuitKey%02dBox" % row), (row_name("Jet", row), "JetKey%02dBox" % row)]
    marks, chosen = mark_rows(rows + [("YesButton", "DoneLabelBox")])
    elements = [
        text("DoneLabel", "DoneLabelBox", [("textid", "PC_DONE")]),
        multitext("HelpText", "HelpBox", ("PC_HELP_KEYS", "PC_HELP_KEYS", "PC_CONFIGURE", "PC_KEYSET")),
        picture("InvertVerticalAimImage", "InvertImageBox"),
        text("InvertVerticalAimText", "InvertTextBox", [("textid", "PC_INVERT")]),
        picture("InvertVerticalAimFlasher", "InvertFlasherBox"),
        picture("InvertLeftArrow", "InvertLeftBox"),
        picture("InvertRightArrow", "InvertRightBox"),
        # Over the row's pictures: drawn before them, the flasher's panel hid the choice.
        multitext("InvertChoice", "InvertBox", ("PC_INVERT_OFF", "PC_INVERT_ON"),
                  [("clamp", "true")] + stored("gameinfo (Player0InvertAim)")),
        button("InvertVerticalAimButton", [("Left", "Dec(InvertChoice)"), ("Right", "Inc(InvertChoice)"),
                                           ("Up", "Goto(YesButton)"), ("Down", "Goto(Suit01Button)")] +
               chosen("InvertVerticalAimButton")),
    ]
    for row in range(1, ROWS + 1):
        up = "Goto(%s)" % ("InvertVerticalAimButton" if row == 1 else row_name("Suit", row - 1))
        down = "Goto(%s)" % ("YesButton" if row == ROWS else row_name("Suit", row + 1))
        jet_up = "Goto(%s)" % ("InvertVerticalAimButton" if row == 1 else row_name("Jet", row - 1))
        jet_down = "Goto(%s)" % ("YesButton" if row == ROWS else row_name("Jet", row + 1))
        elements += [
            button(row_name("Suit", row), [("Left", "Goto(%s)" % row_name("Jet", row)),
                                           ("Right", "Goto(%s)" % row_name("Jet", row)), ("Up", up), ("Down", down)] +
                   chosen(row_name("Suit", row)), message=True),
            button(row_name("Jet", row), [("Left", "Goto(%s)" % row_name("Suit", row)),
                                          ("Right", "Goto(%s)" % row_name("Suit", row)), ("Up", jet_up),
                                          ("Down", jet_down)] + chosen(row_name("Jet", row)), message=True),
            multitext("Desc%02d" % row, "Desc%02dBox" % row,
                      ["PC_%02d_%d%s" % (row, style + 1, column) for style in range(3) for column in "ABC"], ROW_TEXT),
            text("SuitKey%02d" % row, "SuitKey%02dBox" % row,
                 [("maxlength", "24"), ("textid", "PC_KEY137")] + ROW_TEXT),
            text("JetKey%02d" % row, "JetKey%02dBox" % row, [("maxlength", "24"), ("textid", "PC_KEY137")] + ROW_TEXT),
        ]
    elements.append(button("YesButton", [("Up", "Goto(Suit18Button)"), ("Down", "Goto(InvertVerticalAimButton)"),
                                         ("Left", "GotoScreen(Control)")] + chosen("YesButton"), message=True))
    elements.append(button("SysBackButton", [("Press", "GotoScreen(Control)")]))  # Escape
    # Drawn last, over the invert row's pictures; the key rows' marks as small as their texts.
    elements += row_marks(marks[:1] + marks[-1:]) + row_marks(marks[1:-1], ROW_TEXT)
    return screen("Control2", "Suit01Button", elements, [("backgroundrgb", "8, 12, 24")])


def video_screen(back):
    elements = [
        element("BrightnessValue", "valueimage", image_keys("volume.tga", [
            ("states", "11"), ("default", "5"), ("positionid", "BrightnessBox"), ("uvset0", "0, 0, 256, 256")] +
            stored("video (Brightness)"))),
        multitext("HelpText", "HelpBox", ("PC_HELP_VIDEO",)),
        text("ResolutionChoice", "ResolutionBox", [("maxlength", "31"), ("text", "640 X 480")]),
        multitext("VideoQualityChoice", "VideoQualityBox", ("PC_QUALITY_LOW", "PC_QUALITY_HIGH")),
        text("AntialiasingChoice", "AntialiasingBox", [("maxlength", "63"), ("text", "None")]),
        multitext("BitDepthChoice", "BitDepthBox", ("PC_DEPTH0", "PC_DEPTH1"),
                  [("clamp", "true")] + stored("video (BitDepthIdx)")),
        multitext("AspectRatioChoice", "AspectBox", ("PC_ASPECT0", "PC_ASPECT1", "PC_ASPECT2"),
                  [("clamp", "true")] + stored("video (AspectRatio)")),
        text("None", "HelpBox", [("textid", "PC_NONE"), ("Invisible", "true")]),
        text("BrightnessLabel", "BrightnessLabelBox", [("textid", "PC_BRIGHTNESS")]),
        text("VideoBackLabel", "VideoBackLabelBox", [("textid", "PC_BACK")]),
    ]
    marks, chosen = mark_rows([("BrightnessButton", "BrightnessLabelBox"), ("ResolutionButton", "ResolutionBox"),
                               ("VideoQualityButton", "VideoQualityBox"), ("AntialiasingButton", "AntialiasingBox"),
                               ("BitDepthButton", "BitDepthBox"), ("AspectRatioButton", "AspectBox"),
                               ("BackButton", "VideoBackLabelBox")])
    elements += row_marks(marks)
    order = ["BrightnessButton", "ResolutionButton", "VideoQualityButton", "AntialiasingButton", "BitDepthButton",
             "AspectRatioButton", "BackButton"]
    keys = {
        "BrightnessButton": [("Left", "Dec(BrightnessValue)"), ("Right", "Inc(BrightnessValue)")],
        "ResolutionButton": [], "VideoQualityButton": [], "AntialiasingButton": [],
        "BitDepthButton": [("Left", "Dec(BitDepthChoice)"), ("Right", "Inc(BitDepthChoice)")],
        "AspectRatioButton": [("Left", "Dec(AspectRatioChoice)"), ("Right", "Inc(AspectRatioChoice)")],
        "BackButton": [("Press", "GotoScreen(%s)" % back)],
    }
    for i, name in enumerate(order):
        links = [("Up", "Goto(%s)" % order[i - 1]), ("Down", "Goto(%s)" % order[(i + 1) % len(order)])]
        message = name in ("ResolutionButton", "VideoQualityButton", "AntialiasingButton")
        elements.append(button(name, keys[name] + links + chosen(name), message=message))
    elements.append(button("SysBackButton", [("Press", "GotoScreen(%s)" % back)]))  # Escape
    return screen("Video", "BrightnessButton", elements, [("backgroundrgb", "8, 12, 24")])


def screens(back="Title"):
    """back: the screen the Back rows lead to (the in-game script's Title forwards to its options)."""
    return [control_screen(back), control2_screen(), video_screen(back)]


def position_entries():
    entries = [("HelpBox", (24, 432, 616, 470)), ("KeysLabelBox", (48, 240, 290, 264)),
               ("BackLabelBox", (48, 280, 290, 304)), ("DoneLabelBox", (48, 410, 290, 430)),
               ("BrightnessLabelBox", (48, 80, 290, 104)), ("VideoBackLabelBox", (48, 340, 290, 364)), ("StyleBox", (48, 100, 400, 124)), ("GameStyleBox", (48, 130, 400, 154)),
               ("SensitivityBox", (300, 160, 364, 224)), ("SensitivityLabel", (48, 180, 290, 204)),
               ("InvertBox", (360, 48, 600, 72)), ("InvertImageBox", (24, 44, 620, 76)),
               ("InvertTextBox", (48, 48, 340, 72)), ("InvertFlasherBox", (350, 46, 604, 74)),
               ("InvertLeftBox", (340, 52, 352, 68)), ("InvertRightBox", (600, 52, 612, 68)),
               ("BrightnessBox", (300, 60, 364, 124)), ("ResolutionBox", (48, 140, 400, 164)),
               ("VideoQualityBox", (48, 180, 400, 204)), ("AntialiasingBox", (48, 220, 400, 244)),
               ("BitDepthBox", (48, 260, 400, 284)), ("AspectBox", (48, 300, 400, 324))]
    for row in range(1, ROWS + 1):
        top = ROW_TOP + (row - 1) * ROW_STEP
        # Room left of each key box for its chosen-row mark.
        entries += [("Desc%02dBox" % row, (24, top, 284, top + ROW_STEP)),
                    ("SuitKey%02dBox" % row, (310, top, 444, top + ROW_STEP)),
                    ("JetKey%02dBox" % row, (470, top, 620, top + ROW_STEP))]
    return entries


def texts():
    out = [("PC_HELP_CONTROL", "Left and right change a setting"), ("PC_HELP_KEYS", "Press to change a control"),
           ("PC_HELP_VIDEO", "Left and right change a setting"), ("PC_CONFIGURE", "Press the control for"),
           ("PC_KEYSET", "Control set"), ("PC_CHOOSEKEY", "Press a control..."), ("PC_INVERT", "Invert vertical aim"),
           ("PC_INVERT_OFF", "Off"), ("PC_INVERT_ON", "On"), ("PC_SENSITIVITY", "Mouse sensitivity"),
           ("PC_QUALITY_LOW", "Quality: fast"), ("PC_QUALITY_HIGH", "Quality: best"), ("PC_DEPTH0", "16-bit colour"),
           ("PC_DEPTH1", "32-bit colour"), ("PC_ASPECT0", "Automatic"), ("PC_ASPECT1", "4:3"),
           ("PC_ASPECT2", "16:9"), ("PC_NONE", "None"), ("PC_KEYS", "Keys"), ("PC_BACK", "Back"),
           ("PC_DONE", "Done"), ("PC_BRIGHTNESS", "Brightness")]
    out += [("PC_STYLE%d" % i, name) for i, name in enumerate(STYLE_NAMES)]
    out += [("PC_GAMESTYLE%d" % i, name) for i, name in enumerate(GAME_STYLE_NAMES)]
    for style, (suit, jet) in enumerate(ROW_ACTIONS):
        for row in range(ROWS):
            both = suit[row] if suit[row] == jet[row] else " / ".join(t for t in (suit[row], jet[row]) if t)
            out += [("PC_%02d_%dA" % (row + 1, style + 1), both or " "),
                    ("PC_%02d_%dB" % (row + 1, style + 1), suit[row] or " "),
                    ("PC_%02d_%dC" % (row + 1, style + 1), jet[row] or " ")]
    return out + controls.key_name_texts()
