"""The main menu's screens of the main front-end script (DE5frontend.fe), beside the options
screens: the title GameStart with the start press, SelectGame, LoadScreen with seven save
slots, IDEntry where a new campaign is named, MainMenu, NewMissionSelect for a campaign of
two missions in the vale, the armoury (10 weapon groups of two weapons, as the weapons
table of campaigntables.py), NewWeapon, the hidden Save screen with the missions' data and
the autosave screen.

The front-end link drives them by element name: it retargets the Gotos the lists below
start with, selects the hidden sequence buttons and sets the states. A list that a game
message's handler retargets waits a tenth of a second before its Goto, so that the handler
(run after the frame that queued the list) changes it in time.

Beside the road: MainMenu's Options row leads to the options page (controls, keys,
video, audio, advanced settings, each Back returning there), its Multiplayer row to the
MultiPlayer page, where two, three or four players start a deathmatch in the vale on split
screens. The armoury shows each group's weapon icon, the new-weapon screen the icon of the
weapon presented, mission select the chosen mission's view; the save list's memory-unit
and disk messages show on an alert panel that OK clears.

The new-game road: Return on the title (OptionsButton) -> SelectGame's New game -> the
first empty slot -> IDEntry (type a name, OK) -> the save worker -> MainMenu -> Main game ->
NewMissionSelect -> Armoury -> Launch, which leaves the front end."""
from frontend import button_keys, element, image_keys, mark_select, row_marks, sub, text_keys
from fescript import screen
import menupictures
from campaigntables import ARMOURY_NAMES
import vadadweapons

MISSIONS = 2         # the campaign's missions; the list has one more entry, the campaign
MISSION_NAMES = ["The vale", "The vale by night"]  # as the list and the loading screens name them
WEAPON_GROUPS = 10
GROUP_WEAPONS = 2
SAVES = 7
LEVEL_PATH = "data\\sampleworld\\vale\\"
WORLD_PATH = "data\\sampleworld\\"


def text(ident, box, words, extra=()):
    return element(ident, "text", text_keys([("position", box), ("alignment", "left"), ("text", words)] +
                                            list(extra)))


def hidden_text(ident, words):
    return element(ident, "text", text_keys([("position", "0, 0, 10, 10"), ("text", words), ("Invisible", "true")]))


def multitext(ident, box, lines, extra=(), hidden=False, default=0):
    keys = [("states", str(len(lines))), ("default", str(default)), ("position", box), ("alignment", "left")]
    keys += [("Invisible", "true")] if hidden else []
    return element(ident, "multitext", text_keys(keys + list(extra)),
                   [sub("state%d" % i, [("text", t)]) for i, t in enumerate(lines)])


def indirector(ident, states, default=0, screens=()):
    """A state the link sets; every state names a screen (the title where it leads nowhere)."""
    keys = [("states", str(states)), ("defaultstate", str(default))]
    keys += [("ScreenID%d" % i, screens[i] if i < len(screens) else "GameStart") for i in range(states)]
    return element(ident, "indirector", keys)


def button(ident, message=False, **events):
    keys = button_keys(events.items())
    return element(ident, "button", keys + ([("Message", "true")] if message else []))


def plain(*names):
    return [button(n) for n in names]


def picture(ident, box, hidden=False):
    return element(ident, "image", image_keys("panel.tga", [("position", box), ("uvset0", "0, 0, 256, 256")] +
                                              ([("Invisible", "true")] if hidden else [])))


def atlas_image(ident, box, texture, uvs, default=0, extra=()):
    """A multi-image: state i shows uv set uvs[i] of the texture."""
    return element(ident, "multiimage", [("states", str(len(uvs))), ("default", str(default)), ("clamp", "true"),
                                         ("position", box)] + image_keys(texture, list(extra)),
                   [sub("state%d" % i, [("uvset0", uv)]) for i, uv in enumerate(uvs)])


def weapon_icon(ident, box, weapons, extra=()):
    """The weapons' icons by weapon number, the last state no weapon."""
    uvs = [menupictures.icon_uv(w) for w in weapons] + [menupictures.icon_uv(menupictures.NO_WEAPON_ICON)]
    return atlas_image(ident, box, "weapons.tga", uvs, extra=extra)


def menu_column(entries, top=140, step=34):
    """Visible labels of a vertical menu."""
    return [text("label_" + ident, "80, %d, 560, %d" % (top + i * step, top + i * step + 26), words)
            for i, (ident, words) in enumerate(entries)]


def column_places(buttons, top=140, step=34):
    """The chosen-row marks' places of the rows menu_column lays out, by their buttons."""
    return [(b, 80, top + i * step, top + i * step + 26) for i, b in enumerate(buttons)]


def look(title):
    return [picture("frame", "40, 90, 600, 420"), text("heading", "60, 40, 600, 80", title)]


HINT_SCALE = "0.75"  # hints are smaller than rows, set apart below them, and have no mark


def hints(lines, top=330, step=22):
    """Lines that tell the player what the keys and rows do: not rows, so drawn smaller, indented
    and below the menu's rows, where no row mark goes."""
    return [text("hint_%d" % i, "100, %d, 580, %d" % (top + i * step, top + i * step + 18), words,
                 [("scale", HINT_SCALE)]) for i, words in enumerate(lines)]


def game_start():
    # The start row and the playable demo's row below it; left alone, the title plays the
    # rolling demo (the game presses RollingButton once the title has been idle a while).
    marks = column_places(["OptionsButton", "PlayableButton"])
    elements = look("Quarnel") + menu_column([("start", "Press Return to start"),
                                              ("demo", "Play the demo mission")]) + row_marks(marks) + hints(
        ["Start: a new campaign or a saved one", "Options: in the main menu", "Escape goes back"]) + [
        # The entry element leads to the start press; the start press retargets the dummy.
        button("prestartbutton", True, Select="Goto(OptionsButton)"),
        button("OptionsButton", True, Press="Goto(MainButtonDummy)", Down="Goto(PlayableButton)",
               Up="Goto(PlayableButton)", Select=mark_select(marks, "OptionsButton")),
        button("MainButtonDummy", Select="Wait(0.1) Goto(MainButton)"),
        button("MainButton", Select="GotoScreen(MainMenu)"),
        button("ToSelectGame", Select="GotoScreen(SelectGame)"),
        button("ToMainMenu", Select="GotoScreen(MainMenu)"),
        button("YesButtonDummy", True),
        # A demo game starts the first mission of a new campaign straight from the title.
        button("PlayableButton", True, Press="Wait(0.1) ExitFrontEnd", Up="Goto(OptionsButton)",
               Down="Goto(OptionsButton)", Select=mark_select(marks, "PlayableButton")),
        button("RollingButton", True, Press="ExitFrontEnd"),
    ] + plain("YesButton2", "NoButton2", "DemoButton")
    return screen("GameStart", "prestartbutton", elements, [("backgroundrgb", "8, 12, 24")])


def select_game():
    marks = column_places(["NewGameButton", "LoadGameButton", "DeleteGameButton"])
    elements = look("Campaign") + menu_column([("new", "New game"), ("load", "Load game"),
                                               ("delete", "Delete game")]) + row_marks(marks) + [
        button("PreStartButtonNew", Select="Goto(NewGameButton)"),
        button("PreStartButtonLoad", Select="Goto(LoadGameButton)"),
        button("PreStartButtonDelete", Select="Goto(DeleteGameButton)"),
        button("NewGameButton", True, Press="Wait(0.1) GotoScreen(LoadScreen)", Down="Goto(LoadGameButton)",
               Up="Goto(DeleteGameButton)", Select=mark_select(marks, "NewGameButton")),
        button("LoadGameButton", True, Press="Wait(0.1) Goto(LoadDummy1)", Down="Goto(DeleteGameButton)",
               Up="Goto(NewGameButton)", Select=mark_select(marks, "LoadGameButton")),
        button("DeleteGameButton", True, Press="Wait(0.1) Goto(DeleteDummy1)", Down="Goto(NewGameButton)",
               Up="Goto(LoadGameButton)", Select=mark_select(marks, "DeleteGameButton")),
        button("LoadDummy1", Select="GotoScreen(LoadScreen)"),
        button("DeleteDummy1", Select="GotoScreen(LoadScreen)"),
        # Load or Delete without a saved game: the message until Return, then back to the row
        # (the game retargets OKButton's Goto to the row pressed).
        multitext("NoSavesText", "80, 260, 560, 286", (" ", "No saved games: press Return"), [("maxlength", "40")]),
        button("NoSaves", Select="Set(NoSavesText, 1) Goto(OKButton)"),
        button("OKButton", Press="Set(NoSavesText, 0) Goto(LoadGameButton)"),
        button("SysBackButton", True, Press="GotoScreen(GameStart)"),
    ]
    return screen("SelectGame", "PreStartButtonLoad", elements, [("backgroundrgb", "8, 12, 24")])


# The panels the save dialogue selects for a memory unit or the disk, with their messages.
MU_PANELS = ("LocationToFull", "LocationToDamaged", "SlotToMoreSpaceMU", "SlotToMoreSpaceHD")
MU_MESSAGES = (" ", "The memory unit is full", "The memory unit is damaged", "Not enough room on the memory unit",
               "Not enough room on the disk", "The memory unit was taken out")


# The questions of the slot list, by the panel that asks them, and their answers' rows.
QUESTION_PANELS = ("SlotToDelete", "SlotToOverwrite", "SlotToOverwriteManualSave")
QUESTIONS = (" ", "Delete this saved game?", "Start a new game over this one?", "Save over this game?")
QUESTION_ROWS = [("YesButton", 330, 393, 417), ("NoButton", 460, 393, 417)]
CLOSE_QUESTION = ("Set(QuestionPanel, 0) Set(OKConfirmationText, 0) Set(YesText, 0) Set(NoText, 0) "
                  "Set(mark_YesButton, 0) Set(mark_NoButton, 0)")


# The panel of a failed save, on the name entry, the autosave screen and the slot list: that
# the game was not saved, why (Blue4Line2Text: the game sets its state to the reason, in the
# order of SAVE_REASONS) and where Return or Escape leads. ToSaveError and ToSaveErrorMissing
# show it; the way on hides it. Its texts are the language file's (save_error_texts).
SAVE_REASONS = (("SAVE_WHY_WRITE", "The save file could not be written."),
                ("SAVE_WHY_FULL", "The disk is full."),
                ("SAVE_WHY_READ_ONLY", "The save folder is read-only."),
                ("SAVE_WHY_SLOT_TAKEN", "A folder stands in this slot's place."),
                ("SAVE_WHY_MORE_PROGRESS", "Its slot has a save with more progress."),
                ("SAVE_WHY_NO_ROOM", "There is not enough room for a save."))
SAVE_HINTS = (("SAVE_HINT_BACK", "Return: back to the campaign menu"),
              ("SAVE_HINT_SLOTS", "Return: choose a slot to save in"),
              ("SAVE_HINT_OTHER", "Return: choose another slot"))
SHOW_SAVE_ERROR = "Set(SaveAlert, 1) Set(Red4Line1Text, 1) Set(SaveErrorHint, 1)"
HIDE_SAVE_ERROR = "Set(SaveAlert, 0) Set(Red4Line1Text, 0) Set(Blue4Line2Text, 0) Set(SaveErrorHint, 0)"


def save_error_texts():
    return [("SAVE_NOT_SAVED", "The game was not saved.")] + list(SAVE_REASONS) + list(SAVE_HINTS)


def said(ident, box, ids):
    """A multitext blank in state 0, then the language file's texts of ids."""
    keys = [("states", str(len(ids) + 1)), ("default", "0"), ("position", box), ("alignment", "left"),
            ("maxlength", "48")]
    return element(ident, "multitext", text_keys(keys), [sub("state0", [("text", " ")])] + [
        sub("state%d" % (i + 1), [("textid", t)]) for i, t in enumerate(ids)])


def save_error_panel(top, hint):
    # Inside the screen's frame; the lines clear of the panel's border, which the picture's
    # stretch widens to a sixteenth of the panel's width.
    def line(y):
        return "120, %d, 560, %d" % (y, y + 26)
    return [
        atlas_image("SaveAlert", "80, %d, 570, %d" % (top, top + 116), "alert.tga",
                    [menupictures.ALERT_CLEAR_UV, menupictures.ALERT_PANEL_UV]),
        said("Red4Line1Text", line(top + 12), ["SAVE_NOT_SAVED"]),
        said("Blue4Line2Text", line(top + 44), [ident for ident, _ in SAVE_REASONS]),
        said("SaveErrorHint", line(top + 80), [hint]),
    ]


def load_screen():
    marks = [("Slot%dButton" % n, 80, 120 + (n - 1) * 36, 146 + (n - 1) * 36) for n in range(1, SAVES + 1)]
    slots = row_marks(marks)
    for n in range(1, SAVES + 1):
        top = 120 + (n - 1) * 36
        slots += [
            # A name is at most 201 pixels wide (the name entry's check); the time and date,
            # "hh:mm:ss  dd/mm/yyyy" at most, end inside the frame's border (583).
            multitext("Slot%dText" % n, "80, %d, 350, %d" % (top, top + 26), ("Saved game", "Empty")),
            multitext("Slot%dTime" % n, "360, %d, 580, %d" % (top, top + 26), ("--",)),
            button("Slot%dToLoad" % n),
            button("Slot%dButton" % n, True, Select=mark_select(marks, "Slot%dButton" % n, "Set(SaveSlot, %d)" % (n - 1)),
                   Press="Goto(ImmediateLoad)",
                   Up="Goto(Slot%dButton)" % (n - 1 if n > 1 else SAVES),
                   Down="Goto(Slot%dButton)" % (n + 1 if n < SAVES else 1)),
        ]
    elements = look("Saved games") + [
        multitext("TopText", "300, 40, 600, 80", ("Load", "Save", "Choose a slot", "Delete")),
        indirector("Indirector", 2), indirector("Port", 5, 4), indirector("Slot", 2), indirector("SaveSlot", SAVES),
        indirector("SaveGameImage", MISSIONS + 1),
        multitext("HelpText", "60, 430, 600, 460", ("Return chooses a slot",)),
        button("PreStartButton", True, Select="%s Goto(HDButton)" % HIDE_SAVE_ERROR),
        button("HDButton", Press="Goto(LocationToNoSaves)"),
        # A chosen slot: straight to the load or save, or a question first.
        button("ImmediateLoad", Select="Goto(LoadExit)"),
        button("LoadExit", True, Select="Wait(0.1) Goto(LoadMU)"),
        button("SlotToID", True, Select="GotoScreen(IDEntry)"),
        # The questions before a save is deleted or written over, on their own panel, the
        # cursor on No, so that a second Return costs the player nothing.
    ] + [button(panel, True, Select="Set(QuestionPanel, 1) Set(OKConfirmationText, %d) Set(YesText, 1) "
                                    "Set(NoText, 1) Goto(NoButton)" % question)
         for question, panel in enumerate(QUESTION_PANELS, 1)] + [
        button("YesButton", True, Press="%s Wait(0.1) Goto(SlotToID)" % CLOSE_QUESTION,
               Select=mark_select(QUESTION_ROWS, "YesButton"),
               **{way: "Goto(NoButton)" for way in ("Up", "Down", "Left", "Right")}),
        button("NoButton", True, Press="%s Wait(0.1) Goto(LoadToSlotSequence)" % CLOSE_QUESTION,
               Select=mark_select(QUESTION_ROWS, "NoButton"),
               **{way: "Goto(YesButton)" for way in ("Up", "Down", "Left", "Right")}),
        button("LoadToSlotSequence", Select="Goto(Slot1Button)"),
        button("SlotToMUSequence", Select="Goto(SysBackButton2)"),
        button("SysBackButton2", Select="GotoScreen(SelectGame)"),
        button("LocationToNoSaves", True, Select="Goto(OKButton)"),
        # The memory-unit and disk messages: the alert panel with its text until OK.
        atlas_image("MUAlert", "70, 330, 610, 420", "alert.tga",
                    [menupictures.ALERT_CLEAR_UV, menupictures.ALERT_PANEL_UV]),
        multitext("MUPanel", "90, 360, 590, 390", MU_MESSAGES, [("maxlength", "48")]),
    ] + [button(name, True, Select="Set(MUAlert, 1) Set(MUPanel, %d) Goto(OKButton)" % (i + 1))
         for i, name in enumerate(MU_PANELS)] + [
        # A unit taken out under the list: the message for two seconds, then back to the choice of game.
        button("MUOutSequence", Select="Set(MUAlert, 1) Set(MUPanel, 5) Wait(2) Set(MUAlert, 0) Set(MUPanel, 0) "
                                       "Goto(SysBackButton2)"),
        button("OKButton", True, Press="Set(MUAlert, 0) Set(MUPanel, 0) Wait(0.1) Goto(LoadToSlotSequence)"),
        button("ToNextScreen", Select="GotoScreen(MainMenu)"),
        button("ToSelectGame", Select="GotoScreen(SelectGame)"),
        button("ToLoadError", Select="Set(Alert, 1)"),
        button("ToLoadErrorCorrupt", Select="Set(Alert, 2)"),
        button("ToSaveError", Select=SHOW_SAVE_ERROR),
        # Blank until a load fails (the help text below the slots already says what Return does).
        multitext("Alert", "80, 380, 600, 410", (" ", "It could not be read: press Return", "It is damaged: press Return"),
                  [("maxlength", "40")]),
        button("SysBackButton", True, Press="%s GotoScreen(SelectGame)" % CLOSE_QUESTION),
        hidden_text("EmptySlotText", "Empty"), hidden_text("SaveEmptySlotText", " "),
        hidden_text("BlocksPre", " "), hidden_text("BlocksPost", " "),
        hidden_text("MU_Full_Brief", "Full"), hidden_text("MU_Damaged_Brief", "Damaged"),
    ] + plain("DelayedBackButton", "ScreenSelectionArea", "EraseButton", "LoadButton",
              "AlertDeleteFailed", "FadeOut", "ClearAlerts1", "ClearAlerts2",
              "LoadMU", "LoadHD", "SaveMU", "SaveHD", "ResetScreenButton") + slots + save_error_panel(
        300, "SAVE_HINT_OTHER") + [
        # Last, so drawn over the list's last line: the question on its own panel below the slots.
        atlas_image("QuestionPanel", "70, 364, 610, 422", "alert.tga",
                    [menupictures.ALERT_CLEAR_UV, menupictures.ALERT_PANEL_UV]),
        multitext("OKConfirmationText", "90, 367, 590, 391", QUESTIONS, [("maxlength", "40")]),
        multitext("YesText", "330, 393, 440, 417", (" ", "Yes"), [("maxlength", "4")]),
        multitext("NoText", "460, 393, 590, 417", (" ", "No"), [("maxlength", "4")]),
    ] + row_marks(QUESTION_ROWS)
    return screen("LoadScreen", "PreStartButton", elements, [("backgroundrgb", "8, 12, 24")])


def id_entry():
    marks = [("CaseButton", 80, 200, 230), ("OKButton", 80, 240, 270)]
    elements = look("Name your campaign") + row_marks(marks) + [
        element("TextBox", "text", text_keys([("position", "80, 160, 560, 190"), ("alignment", "left"),
                                              ("text", "Base"), ("maxlength", "40")])),
        multitext("OKText", "80, 240, 300, 270", ("OK", "OK", "OK", "-")),
        indirector("OKImage", 4),
        text("label_case", "80, 200, 300, 230", "Type a name"),
        button("prestartbutton", True, Select="Goto(CaseButton)"),
        button("CaseButton", Down="Goto(OKButton)", Up="Goto(OKButton)", Select=mark_select(marks, "CaseButton")),
        button("OKButton", Press="Goto(IDExit)", Up="Goto(CaseButton)", Down="Goto(CaseButton)",
               Select=mark_select(marks, "OKButton")),
        button("IDExit", True, Select="Wait(0.1) Goto(SaveMU)"),
        # Escape: back to the slots, nothing named and nothing written.
        button("SysBackButton", Press="GotoScreen(LoadScreen)"),
        button("SaveHD", Select="Set(OKText, 3)"),
        button("ToMainMenu", Select="GotoScreen(MainMenu)"),
        button("ToSelectGame", Select="%s GotoScreen(SelectGame)" % HIDE_SAVE_ERROR),
        hidden_text("DefaultText", "Base"),
        button("ToSaveError", Select=SHOW_SAVE_ERROR),
        button("ToSaveErrorMissing", Select=SHOW_SAVE_ERROR),
    ] + plain("SaveMU") + save_error_panel(290, "SAVE_HINT_BACK")
    return screen("IDEntry", "prestartbutton", elements, [("backgroundrgb", "8, 12, 24")])


BACK_TOP = 280  # the question that Escape on the main menu asks, below its rows


def main_menu():
    rows = ["MainGameButton", "MultiPlayerButton", "ToOptions"]
    marks = column_places(rows)
    # Escape asks before leaving for the title (which forgets the campaign's progress in
    # memory; its save stays): Yes (chosen first) or No, on two rows below the menu's.
    answers = [("yesbutton", 100, BACK_TOP + 34, BACK_TOP + 60), ("nobutton", 100, BACK_TOP + 68, BACK_TOP + 94)]
    close = "Set(BackQuestion, 0) Set(BackYes, 0) Set(BackNo, 0)"
    elements = look("Main menu") + menu_column([("main", "Main game"), ("multi", "Multiplayer"),
                                                ("options", "Options")]) + row_marks(marks + answers) + [
        multitext("helptext", "60, 430, 600, 460", ("Return chooses",)),
        # Blank until Escape asks (a length to keep: the blank line has none of its own).
        multitext("BackQuestion", "80, %d, 560, %d" % (BACK_TOP, BACK_TOP + 26), (" ", "Back to the title?"),
                  [("maxlength", "24")]),
        multitext("BackYes", "100, %d, 560, %d" % (BACK_TOP + 34, BACK_TOP + 60), (" ", "Yes"), [("maxlength", "4")]),
        multitext("BackNo", "100, %d, 560, %d" % (BACK_TOP + 68, BACK_TOP + 94), (" ", "No"), [("maxlength", "4")]),
        hidden_text("Quarnel", "Base"), hidden_text("UnusableGame", "Damaged save"),
        indirector("MainMenuIndirector", 2, 0, ("NewMissionSelect", "NewMissionSelect")),
        # The way back: the title once the game has taken Yes (state 1), else the menu.
        indirector("mainmenubackindirector", 2, 0, ("MainMenu", "GameStart")),
        button("prestartbutton", True, Select="Goto(MainGameButton)"),
        # A campaign's mission is a single-player game, whatever the last game was.
        button("MainGameButton", True, Press="SetFull(Save, GameType, 0) Wait(0.1) GotoScreenIndirect(MainMenuIndirector)",
               Down="Goto(MultiPlayerButton)", Up="Goto(ToOptions)",
               Select=mark_select(marks + answers, "MainGameButton")),
        button("MultiPlayerButton", True, Press="GotoScreen(MultiPlayer)", Up="Goto(MainGameButton)",
               Down="Goto(ToOptions)", Select=mark_select(marks + answers, "MultiPlayerButton")),
        button("ToOptions", Press="GotoScreen(options)", Up="Goto(MultiPlayerButton)", Down="Goto(MainGameButton)",
               Select=mark_select(marks + answers, "ToOptions")),
        button("SysBackButton", Press="Set(BackQuestion, 1) Set(BackYes, 1) Set(BackNo, 1) Goto(yesbutton)"),
        # The game's handler of Yes sets the indirector before the list's wait ends.
        button("yesbutton", True, Press="%s Wait(0.1) GotoScreenIndirect(mainmenubackindirector)" % close,
               Up="Goto(nobutton)", Down="Goto(nobutton)", Select=mark_select(marks + answers, "yesbutton")),
        button("nobutton", Press="%s Goto(MainGameButton)" % close, Up="Goto(yesbutton)", Down="Goto(yesbutton)",
               Select=mark_select(marks + answers, "nobutton")),
    ]
    return screen("MainMenu", "prestartbutton", elements, [("backgroundrgb", "8, 12, 24")])


MP_PLAYERS = (2, 3, 4)
MP_TIME_LIMITS = 6       # states 0 (none) to 5 minutes
MP_KILL_LIMITS = 11      # states 0 (none) to 10 kills


def multiplayer():
    """A deathmatch in the vale on split screens: the rows of two, three and four players
    start it; the time and kill limits go with it. Player n plays from pad n (the keyboard
    counts as every pad). The hidden choices carry the game into the settings block."""
    starts = ["Players%dButton" % n for n in MP_PLAYERS]
    rows = starts + ["TimeButton", "KillsButton"]
    marks = column_places(rows)
    order = rows + [rows[0]]
    vale = " ".join("SetFull(Save, %s, 0)" % name for name in ("LevelPath", "WorldPath", "Mission", "GameMusic",
                                                               "LocationIdx", "SubMissionIdx"))
    elements = look("Multiplayer") + menu_column([("p%d" % n, "%d players" % n) for n in MP_PLAYERS]) + [
        multitext("TimeChoice", "80, %d, 560, %d" % (140 + 3 * 34, 166 + 3 * 34),
                  ["No time limit"] + ["Time limit: %d min" % m for m in range(1, MP_TIME_LIMITS)],
                  [("clamp", "true"), ("savestateindex", "gameinfo (timelimit)"),
                   ("loadstateindex", "gameinfo (timelimit)")]),
        multitext("KillsChoice", "80, %d, 560, %d" % (140 + 4 * 34, 166 + 4 * 34),
                  ["No kill limit"] + ["Kill limit: %d" % k for k in range(1, MP_KILL_LIMITS)],
                  [("clamp", "true"), ("savestateindex", "gameinfo (fraglimit)"),
                   ("loadstateindex", "gameinfo (fraglimit)")]),
        multitext("helptext", "60, 430, 600, 460", ("Return starts the match, Escape goes back",)),
        # Exported only: the next script load starts them from their defaults again.
        multitext("PlayersChoice", "0, 0, 10, 10", [str(n) for n in range(5)],
                  [("savestateindex", "gameinfo (numplayers)")], hidden=True, default=1),
    ] + [multitext("Player%dPad" % p, "0, 0, 10, 10", [str(n) for n in range(4)],
                   [("savestateindex", "gameinfo (Player%dController)" % p)], hidden=True, default=p)
         for p in range(4)] + row_marks(marks) + [
        button("PreStartButton", Select="Goto(Players2Button)"),
        button("SysBackButton", True, Press="GotoScreen(MainMenu)"),
        button("TimeButton", Left="Dec(TimeChoice)", Right="Inc(TimeChoice)", Up="Goto(%s)" % starts[-1],
               Down="Goto(KillsButton)", Select=mark_select(marks, "TimeButton")),
        button("KillsButton", Left="Dec(KillsChoice)", Right="Inc(KillsChoice)", Up="Goto(TimeButton)",
               Down="Goto(%s)" % starts[0], Select=mark_select(marks, "KillsButton")),
    ] + [button(name, Press="Set(PlayersChoice, %d) SetFull(Save, GameType, 1) %s Wait(0.2) ExitFrontEnd" % (n, vale),
                Up="Goto(%s)" % order[(i - 1) % len(rows)], Down="Goto(%s)" % order[i + 1],
                Select=mark_select(marks, name))
         for i, (n, name) in enumerate(zip(MP_PLAYERS, starts))]
    return screen("MultiPlayer", "PreStartButton", elements, [("backgroundrgb", "8, 12, 24")])


# The hidden Save screen's mission table: the row chosen on the mission list sets each column
# to its mission's line, which selects the level the launch loads (its folder, its letter).
MISSION_COLUMNS = ("LevelPath", "WorldPath", "Mission", "GameMusic", "LocationIdx", "SubMissionIdx")


def choose_mission(n):
    """What choosing row n (mission n - 1) sets beside the link's own record of it: the
    mission's line of every column of the Save screen, its name, place and pictures."""
    sets = ["SetFull(Save, %s, %d)" % (column, n - 1) for column in MISSION_COLUMNS]
    sets += ["Set(%s, %d)" % (shown, n - 1) for shown in ("MissionNames", "MissionLocations", "SmallPlanet")]
    sets += ["Set(Mission%dImage, %s)" % (i, "0" if i == n else "disable") for i in range(1, MISSIONS + 2)]
    return " ".join(sets + ["Set(mark_MissionRow, 1)"])


def mission_select():
    names = MISSION_NAMES + ["Campaign"]
    # Every mission shows on the one row (Left and Right step through them): its mark shows
    # whichever mission is chosen.
    mark = ("MissionRow", 80, 140, 166)
    buttons = []
    for n in range(1, MISSIONS + 1):
        buttons += [
            # Return goes through the armoury's indirector: to the weapons a win opened first.
            button("Mission%dButton" % n, True, Select=choose_mission(n),
                   Press="Wait(0.1) GotoScreen(ArmouryIndirector)",
                   Left="Goto(Mission%dButton)" % max(n - 1, 1), Right="Goto(Mission%dButton)" % min(n + 1, MISSIONS)),
            # The chosen mission's view beside its name; the others' are hidden (state -1).
            atlas_image("Mission%dImage" % n, "420, 110, 560, 250", "missions.tga", [menupictures.mission_uv(n - 1)]),
        ]
    # The whole campaign's entry, which the game opens the list on once the last mission is won:
    # the list's rows are the missions, so it stands for the last of them, which can be played
    # again (the campaign's end was played after its win).
    buttons += [button("Mission%dButton" % (MISSIONS + 1), True, Select="Goto(Mission%dButton)" % MISSIONS),
                atlas_image("Mission%dImage" % (MISSIONS + 1), "420, 110, 560, 250", "missions.tga",
                            [menupictures.mission_uv(MISSIONS)])]
    elements = look("Missions") + row_marks([mark]) + [
        indirector("TotalMissions", 20, MISSIONS),
        multitext("MissionNames", "80, 140, 560, 170", names),
        # Each label stands above its value: Mission over the name, Location over the place.
        multitext("MissionLocations", "80, 210, 560, 240", ("Vale", "Vale", "Every mission")),
        atlas_image("SmallPlanet", "470, 300, 560, 390", "missions.tga",
                    [menupictures.mission_uv(m) for m in range(MISSIONS + 1)]),
        text("CompletionTime", "300, 260, 560, 290", "--:--", [("maxlength", "16")]),
        text("CompletedText", "80, 260, 290, 290", "Best time"),
        text("MissionText", "80, 110, 300, 136", "Mission"),
        text("LocationText", "80, 180, 300, 206", "Location"),
        multitext("HelpText", "60, 430, 600, 460", ("Left and right choose",)),
        indirector("LeftArrow", 3), indirector("RightArrow", 3),
        button("PreStartButton", True, Select="Goto(FirstMissionOnly)"),
        button("FirstMissionOnly", Select="Goto(Mission1Button)"),
        button("SysBackButton", True, Press="GotoScreen(MainMenu)"),
    ] + plain("TextBox1L", "TextBox1R", "TextBox2L", "TextBox2R", "TextBox3L", "TextBox3R",
              "CompletionCheat") + buttons
    return screen("NewMissionSelect", "PreStartButton", elements, [("backgroundrgb", "8, 12, 24")])


def armoury_weapon(g):
    """Group g's weapon as the machine's list names it, state by state as the group's choice
    (its last, no weapon, a blank the list passes over), exported to the list's key."""
    block, key, _ = vadadweapons.ARMOURY_SLOTS[g - 1]
    files = [vadadweapons.slot_value(g - 1, w) for w in range(GROUP_WEAPONS)]
    # A length to keep: the blank line has none of its own, and exports as an empty value.
    return multitext("Armoury%dWeapon" % g, "0, 0, 10, 10", files + [" "],
                     [("savestatetext", "%s (%s)" % (block, key)), ("maxlength", "64")], hidden=True)


def armoury():
    marks = [("Armoury%dButton" % g, 80, 100 + (g - 1) * 28, 124 + (g - 1) * 28) for g in range(1, WEAPON_GROUPS + 1)]
    groups = row_marks(marks)
    weapons = WEAPON_GROUPS * GROUP_WEAPONS
    for g in range(1, WEAPON_GROUPS + 1):
        top = 100 + (g - 1) * 28
        groups += [
            # The choice's change copies its state into the hidden weapon line below, which
            # carries the chosen weapon's file into the settings, where the machine's lists
            # are loaded from.
            multitext("Armoury%dChoice" % g, "80, %d, 400, %d" % (top, top + 24),
                      list(ARMOURY_NAMES[g - 1]) + ["None"], [("change", "Clone(Armoury%dWeapon)" % g)]),
            armoury_weapon(g),
            indirector("Armoury%dValue" % g, weapons + 1),
            indirector("Armoury%dSave" % g, GROUP_WEAPONS + 1),

            button("Armoury%dButton" % g, Left="Dec(Armoury%dChoice)" % g, Right="Inc(Armoury%dChoice)" % g,
                   Up="Goto(Armoury%dButton)" % (g - 1 if g > 1 else WEAPON_GROUPS),
                   Down="Goto(Armoury%dButton)" % (g + 1 if g < WEAPON_GROUPS else 1), Press="Goto(LaunchButton)",
                   Select=mark_select(marks, "Armoury%dButton" % g)),
            button("Armoury%dEntry" % g, Select="Goto(Armoury%dButton)" % g),
            # The icon's frame, then the icon of the group's chosen weapon over it.
            picture("Armoury%dImage" % g, "404, %d, 440, %d" % (top - 2, top + 26)),
            weapon_icon("Armoury%dIcon" % g, "410, %d, 434, %d" % (top, top + 24),
                        [(g - 1) * GROUP_WEAPONS + w for w in range(GROUP_WEAPONS)]),
            # Shown by the game only on a row with more than one weapon open, where Left and
            # Right choose: elsewhere they change nothing.
            text("Armoury%dLeft" % g, "448, %d, 464, %d" % (top, top + 24), "<"),
            text("Armoury%dRight" % g, "468, %d, 484, %d" % (top, top + 24), ">"),
        ]
    elements = look("Armoury") + [
        text("label_launch", "420, 380, 600, 406", "Return: launch"),
        text("hint_arrows", "60, 388, 410, 406", "Wins open more weapons: < > choose",
             [("scale", HINT_SCALE)]),
        indirector("ArmouryGroup", WEAPON_GROUPS + 1, 1),
        button("PreStartButton", Select="Goto(NormalEntry)"),
        button("NormalEntry", Select="Goto(Armoury1Button)"),
        # Return on any group launches. Each choice's change runs once more before the
        # settings are taken: the main menu's set-up changes all but the last group's choice
        # without it, and a demo's recorded choices are set after this list starts.
        button("LaunchButton", True, Select="Wait(0.1) %s Wait(0.1) ExitFrontEnd" % " ".join(
            "Change(Armoury%dChoice)" % g for g in range(1, WEAPON_GROUPS + 1))),
        button("SysBackButton", True, Press="GotoScreen(NewMissionSelect)"),
    ] + groups
    return screen("Armoury", "PreStartButton", elements, [("backgroundrgb", "8, 12, 24")])


def new_weapon():
    """The weapons the last win opened, one at a time: each showing of the screen presents the
    next (the game sets the pictures and names as the screen's start is selected), and Return
    goes on through the armoury's indirector, back here while any is left, else to the armoury."""
    weapons = WEAPON_GROUPS * GROUP_WEAPONS
    names = [name for group in ARMOURY_NAMES for name in group]
    elements = look("New weapon") + [
        indirector("CurrentWeapon", weapons), indirector("CurrentWeaponRSM", weapons),
        picture("CurrentWeaponFrame", "80, 150, 208, 278"),
        weapon_icon("CurrentWeaponIcon", "96, 166, 192, 262", range(weapons)),
        multitext("CurrentWeaponDesc", "240, 180, 600, 210", names),
        multitext("TopText", "60, 100, 600, 130", ("A new weapon", "And another")),
        indirector("WeaponIndirector", 2),
        multitext("HelpText", "60, 430, 600, 460", ("Return goes on",)),
    ] + hints(["It is now its row's choice in the armoury", "Return goes on"]) + [
        button("ShowWeapon", True, Press="Wait(0.1) GotoScreen(ArmouryIndirector)"),
    ]
    return screen("NewWeapon", "ShowWeapon", elements, [("backgroundrgb", "8, 12, 24")])


def save_data():
    """The hidden mission table: line i is mission i (the last line, the campaign, repeats
    the last mission). LevelPath, WorldPath and Mission go into the settings' level block."""
    lines = MISSIONS + 1

    def column(ident, values, key=None):
        return multitext(ident, "0, 0, 10, 10", values, [("savestatetext", key)] if key else [], hidden=True)

    return screen("Save", "Mission", [
        column("LevelPath", [LEVEL_PATH] * lines, "level (currentlevelpath)"),
        column("WorldPath", [WORLD_PATH] * lines, "level (currentworldpath)"),
        # The mission's letter names its level files: A the vale by day, B by night.
        column("Mission", ["A", "B", "B"], "level (currentmission)"),
        column("GameMusic", [LEVEL_PATH + "music.wav"] * lines),
        column("LocationIdx", ["0", "0", "0"]),
        column("SubMissionIdx", ["0", "1", "1"]),
        column("Persistent", ["0", "1", "1"]),
        # The game type goes into the settings: 0 unless the multiplayer page starts a match.
        multitext("GameType", "0, 0, 10, 10", ["0", "1"], [("savestateindex", "gameinfo (gametype)")], hidden=True),
    ] + [indirector("Player%dController" % p, 4) for p in range(5)])


def screens_only(*names):
    return [screen(n, "here", [button("here")]) for n in names]


def autosave():
    # Cleared to the menus' colour, as every other menu is: the frame does not cover the window,
    # and what was drawn there before (the level, the ending) must not show around it.
    # The heading says "Not saved" once the save has failed.
    return screen("AutoSaveScreen", "PreStartButton", [
        picture("frame", "40, 90, 600, 420"), multitext("heading", "60, 40, 600, 80", ("Saving", "Not saved")),
        multitext("HelpText", "60, 430, 600, 460", ("Saving",)),
        button("PreStartButton", Select="Set(heading, 0) %s Goto(SaveMU)" % HIDE_SAVE_ERROR),
        # The disk's way: the set-up points the start at SaveHD, whose selection starts the save.
        button("SaveHD", Select="Goto(ReadyToSave)"),
        button("ReadyToSave", True),
        button("ToMissionSelect", Select="GotoScreen(NewMissionSelect)"),
        button("ToSave", Select="Set(heading, 0) %s GotoScreen(LoadScreen)" % HIDE_SAVE_ERROR),
        button("ToSaveError", Select="Set(heading, 1) " + SHOW_SAVE_ERROR),
        button("ToSaveErrorMissing", Select="Set(heading, 1) " + SHOW_SAVE_ERROR),
    ] + plain("SaveMU") + save_error_panel(290, "SAVE_HINT_SLOTS"), [("backgroundrgb", "8, 12, 24")])


ADVANCED = (("Terrain", "TerrainDetail", ("Terrain: low", "Terrain: high")),
            ("Distance", "DrawDistance", ("Draw distance: near", "Draw distance: middle", "Draw distance: far")),
            ("Shadows", "CloudShadows", ("Cloud shadows: off", "Cloud shadows: on")),
            ("Flare", "LensFlare", ("Lens flare: off", "Lens flare: on")),
            ("Glare", "SunGlare", ("Sun glare: off", "Sun glare: on")))
VOLUMES = (("Music", "MusicVolume"), ("Speech", "SpeechVolume"), ("Effects", "EffectsVolume"))
OPTION_PAGES = (("ToControl", "Controls", "Control"), ("ToKeys", "Keys", "Control2"), ("ToVideo", "Video", "Video"),
                ("ToAudio", "Audio", "Audio"), ("ToAdvanced", "Advanced settings", "advancedsettings"))


def row_links(names, name):
    i = names.index(name)
    return {"Up": "Goto(%s)" % names[i - 1], "Down": "Goto(%s)" % names[(i + 1) % len(names)]}


def options_page():
    """The options reached from the main menu: a row per page, each page's Back returning here."""
    names = [ident for ident, _, _ in OPTION_PAGES] + ["OptionsBack"]
    marks = column_places(names)
    elements = look("Options") + menu_column([(ident, words) for ident, words, _ in OPTION_PAGES] +
                                             [("back", "Back")]) + row_marks(marks) + [
        multitext("HelpText", "60, 430, 600, 460", ("Return opens a page",)),
        button("PreStartButton", Select="Goto(ToControl)"),
        button("SysBackButton", True, Press="GotoScreen(MainMenu)"),
        button("OptionsBack", Press="GotoScreen(MainMenu)", Select=mark_select(marks, "OptionsBack"),
               **row_links(names, "OptionsBack")),
    ] + [button(ident, Press="GotoScreen(%s)" % page, Select=mark_select(marks, ident), **row_links(names, ident))
         for ident, _, page in OPTION_PAGES]
    return screen("options", "PreStartButton", elements, [("backgroundrgb", "8, 12, 24")])


def advanced_settings():
    """The graphics choices a first run sets from the hardware class; Left and Right change
    one, and every change is stored in the settings at once."""
    names = ["%sButton" % row for row, _, _ in ADVANCED] + ["AdvancedBack"]
    marks = column_places(names)
    elements = look("Advanced settings") + row_marks(marks) + [
        multitext("HelpText", "60, 430, 600, 460", ("Left and right change a setting",)),
        text("label_back", "80, %d, 560, %d" % (140 + len(ADVANCED) * 34, 166 + len(ADVANCED) * 34), "Back"),
        button("SysBackButton", True, Press="GotoScreen(options)"),
        button("AdvancedBack", Press="GotoScreen(options)", Select=mark_select(marks, "AdvancedBack"),
               **row_links(names, "AdvancedBack")),
    ]
    for i, (row, key, lines) in enumerate(ADVANCED):
        top = 140 + i * 34
        elements += [
            multitext("%sChoice" % row, "80, %d, 560, %d" % (top, top + 26), lines,
                      [("clamp", "true"), ("Message", "true"), ("savestateindex", "video (%s)" % key),
                       ("loadstateindex", "video (%s)" % key)]),
            button("%sButton" % row, Left="Dec(%sChoice)" % row, Right="Inc(%sChoice)" % row,
                   Select=mark_select(marks, "%sButton" % row), **row_links(names, "%sButton" % row)),
        ]
    return screen("advancedsettings", "TerrainButton", elements, [("backgroundrgb", "8, 12, 24")])


def audio_page():
    """The three volumes, 0 to 10, each change stored and applied at once."""
    names = ["%sButton" % row for row, _ in VOLUMES] + ["AudioBack"]
    marks = column_places(names, top=140, step=70)
    elements = look("Audio") + row_marks(marks) + [
        multitext("HelpText", "60, 430, 600, 460", ("Left and right change a volume",)),
        text("label_back", "80, %d, 560, %d" % (140 + 3 * 70, 166 + 3 * 70), "Back"),
        button("PreStartButton", Select="Goto(MusicButton)"),
        button("SysBackButton", True, Press="GotoScreen(options)"),
        button("AudioBack", Press="GotoScreen(options)", Select=mark_select(marks, "AudioBack"),
               **row_links(names, "AudioBack")),
    ]
    for i, (row, key) in enumerate(VOLUMES):
        top = 140 + i * 70
        elements += [
            text("label_%s" % row, "80, %d, 290, %d" % (top, top + 26), row),
            element("%sVolumeValue" % row, "valueimage", image_keys("volume.tga", [
                ("states", "11"), ("default", "7"), ("position", "300, %d, 364, %d" % (top - 20, top + 44)),
                ("uvset0", "0, 0, 256, 256"), ("Message", "true"), ("savestateindex", "audio (%s)" % key),
                ("loadstateindex", "audio (%s)" % key)])),
            button("%sButton" % row, Left="Dec(%sVolumeValue)" % row, Right="Inc(%sVolumeValue)" % row,
                   Select=mark_select(marks, "%sButton" % row), **row_links(names, "%sButton" % row)),
        ]
    return screen("Audio", "PreStartButton", elements, [("backgroundrgb", "8, 12, 24")])


def game_start_in():
    """Where the front end opens after a quit mission or a won one without a save (the game's
    return codes 1 and 2): the campaign's main menu, at once."""
    return screen("GameStartInScreen", "ToMainMenu", [button("ToMainMenu", Select="GotoScreen(MainMenu)")])


def settings_screens():
    return [
        advanced_settings(), options_page(), audio_page(),
        screen("InsertController", "Red2Line1Text", plain("Red2Line1Text")),
        # The way from the mission list to the armoury: by the new-weapon screen while the game
        # has weapons a win opened to present (state 1).
        screen("ArmouryIndirector", "ToArmoury",
               [indirector("ArmouryIndirector", 2, 0, ("Armoury", "NewWeapon")),
                button("ToArmoury", Select="GotoScreenIndirect(ArmouryIndirector)")]),
    ]


def screens():
    return ([game_start()] + settings_screens() + [game_start_in()] +
            screens_only("MSInScreen", "ArmouryInScreen", "SaveInScreen") +
            [select_game(), load_screen(), id_entry(), main_menu(), multiplayer(), mission_select(), armoury(),
             new_weapon(), save_data(), autosave()])
