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

The new-game road: Return on the title (OptionsButton) -> SelectGame's New game -> the
first empty slot -> IDEntry (type a name, OK) -> the save worker -> MainMenu -> Main game ->
NewMissionSelect -> Armoury -> Launch, which leaves the front end."""
from frontend import button_keys, element, image_keys, mark_select, row_marks, sub, text_keys
from fescript import screen

MISSIONS = 2         # the campaign's missions; the list has one more entry, the campaign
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


def multitext(ident, box, lines, extra=(), hidden=False):
    keys = [("states", str(len(lines))), ("default", "0"), ("position", box), ("alignment", "left")]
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


def menu_column(entries, top=140, step=34):
    """Visible labels of a vertical menu."""
    return [text("label_" + ident, "80, %d, 560, %d" % (top + i * step, top + i * step + 26), words)
            for i, (ident, words) in enumerate(entries)]


def column_places(buttons, top=140, step=34):
    """The chosen-row marks' places of the rows menu_column lays out, by their buttons."""
    return [(b, 80, top + i * step, top + i * step + 26) for i, b in enumerate(buttons)]


def look(title):
    return [picture("frame", "40, 90, 600, 420"), text("heading", "60, 40, 600, 80", title)]


def game_start():
    elements = look("Quarnel") + menu_column([("start", "Press Return to start"), ("new", "A new campaign"),
                                              ("load", "or a saved one"), ("options", "Options on the title"),
                                              ("back", "Escape goes back")]) + [
        # The entry element leads to the start press; the start press retargets the dummy.
        button("prestartbutton", True, Select="Goto(OptionsButton)"),
        button("OptionsButton", True, Press="Goto(MainButtonDummy)"),
        button("MainButtonDummy", Select="Wait(0.1) Goto(MainButton)"),
        button("MainButton", Select="GotoScreen(MainMenu)"),
        button("ToSelectGame", Select="GotoScreen(SelectGame)"),
        button("ToMainMenu", Select="GotoScreen(MainMenu)"),
        button("YesButtonDummy", True),
        button("PlayableButton", True), button("RollingButton", True),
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
        button("NoSaves", Select="Goto(OKButton)"),
        button("OKButton", Press="Goto(LoadGameButton)"),
        button("SysBackButton", True, Press="GotoScreen(GameStart)"),
    ]
    return screen("SelectGame", "PreStartButtonLoad", elements, [("backgroundrgb", "8, 12, 24")])


def load_screen():
    marks = [("Slot%dButton" % n, 80, 120 + (n - 1) * 36, 146 + (n - 1) * 36) for n in range(1, SAVES + 1)]
    slots = row_marks(marks)
    for n in range(1, SAVES + 1):
        top = 120 + (n - 1) * 36
        slots += [
            multitext("Slot%dText" % n, "80, %d, 380, %d" % (top, top + 26), ("Saved game", "Empty")),
            multitext("Slot%dTime" % n, "390, %d, 600, %d" % (top, top + 26), ("--",)),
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
        button("PreStartButton", True, Select="Goto(HDButton)"),
        button("HDButton", Press="Goto(LocationToNoSaves)"),
        # A chosen slot: straight to the load or save, or a question first.
        button("ImmediateLoad", Select="Goto(LoadExit)"),
        button("LoadExit", True, Select="Wait(0.1) Goto(LoadMU)"),
        button("SlotToID", True, Select="GotoScreen(IDEntry)"),
        button("SlotToOverwrite", True, Select="Goto(YesButton)"),
        button("SlotToOverwriteManualSave", True, Select="Goto(YesButton)"),
        button("SlotToDelete", True, Select="Goto(YesButton)"),
        button("YesButton", True, Press="Wait(0.1) Goto(SlotToID)", Down="Goto(NoButton)"),
        button("NoButton", True, Press="Wait(0.1) Goto(LoadToSlotSequence)", Up="Goto(YesButton)"),
        button("LoadToSlotSequence", Select="Goto(Slot1Button)"),
        button("SlotToMUSequence", Select="Goto(SysBackButton2)"),
        button("SysBackButton2", Select="GotoScreen(SelectGame)"),
        button("LocationToNoSaves", True, Select="Goto(OKButton)"),
        button("LocationToFull", True), button("LocationToDamaged", True),
        button("SlotToMoreSpaceHD", True), button("SlotToMoreSpaceMU", True),
        button("OKButton", True, Press="Wait(0.1) Goto(LoadToSlotSequence)"),
        button("ToNextScreen", Select="GotoScreen(MainMenu)"),
        button("ToSelectGame", Select="GotoScreen(SelectGame)"),
        button("ToLoadError", Select="Set(Alert, 1)"),
        button("ToLoadErrorCorrupt", Select="Set(Alert, 2)"),
        button("ToSaveError", Select="Set(Alert, 1)"),
        multitext("Alert", "80, 380, 600, 410", ("Return chooses", "It could not be read: press Return",
                                                 "It is damaged: press Return")),
        button("SysBackButton", True, Press="GotoScreen(SelectGame)"),
        hidden_text("EmptySlotText", "Empty"), hidden_text("SaveEmptySlotText", " "),
        hidden_text("BlocksPre", " "), hidden_text("BlocksPost", " "),
        hidden_text("MU_Full_Brief", "Full"), hidden_text("MU_Damaged_Brief", "Damaged"),
    ] + plain("DelayedBackButton", "ScreenSelectionArea", "MUOutSequence", "EraseButton", "LoadButton",
              "OKConfirmationText", "AlertDeleteFailed", "FadeOut", "ClearAlerts1", "ClearAlerts2", "Red4Line1Text",
              "Blue4Line2Text", "LoadMU", "LoadHD", "SaveMU", "SaveHD", "ResetScreenButton") + slots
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
        button("SaveHD", Select="Set(OKText, 3)"),
        button("ToMainMenu", Select="GotoScreen(MainMenu)"),
        button("ToSelectGame", Select="GotoScreen(SelectGame)"),
        hidden_text("DefaultText", "Base"),
    ] + plain("SaveMU", "Blue4Line2Text", "Red4Line1Text", "ToSaveError", "ToSaveErrorMissing")
    return screen("IDEntry", "prestartbutton", elements, [("backgroundrgb", "8, 12, 24")])


def main_menu():
    marks = column_places(["MainGameButton", "MultiPlayerButton"])
    elements = look("Main menu") + menu_column([("main", "Main game"), ("multi", "Multiplayer")]) + row_marks(marks) + [
        multitext("helptext", "60, 430, 600, 460", ("Return chooses",)),
        hidden_text("Quarnel", "Base"), hidden_text("UnusableGame", "Damaged save"),
        indirector("MainMenuIndirector", 2, 0, ("NewMissionSelect", "NewMissionSelect")),
        indirector("mainmenubackindirector", 2),
        button("prestartbutton", True, Select="Goto(MainGameButton)"),
        button("MainGameButton", True, Press="Wait(0.1) GotoScreenIndirect(MainMenuIndirector)",
               Down="Goto(MultiPlayerButton)", Up="Goto(MultiPlayerButton)",
               Select=mark_select(marks, "MainGameButton")),
        button("MultiPlayerButton", True, Up="Goto(MainGameButton)", Down="Goto(MainGameButton)",
               Select=mark_select(marks, "MultiPlayerButton")),
        button("yesbutton", True, Press="GotoScreen(GameStart)"),
    ]
    return screen("MainMenu", "prestartbutton", elements, [("backgroundrgb", "8, 12, 24")])


def mission_select():
    names = ["The vale", "The vale by night", "Campaign"]
    buttons = []
    for n in range(1, MISSIONS + 2):
        buttons += [
            button("Mission%dButton" % n, True, Select="Set(MissionNames, %d)" % (n - 1),
                   Press="Wait(0.1) GotoScreen(Armoury)",
                   Left="Goto(Mission%dButton)" % max(n - 1, 1), Right="Goto(Mission%dButton)" % min(n + 1, MISSIONS + 1)),
            indirector("Mission%dImage" % n, 1),
        ]
    elements = look("Missions") + [
        indirector("TotalMissions", 20, MISSIONS),
        multitext("MissionNames", "80, 140, 560, 170", names),
        multitext("MissionLocations", "80, 180, 560, 210", ("Vale", "Vale", "Every mission")),
        indirector("SmallPlanet", MISSIONS + 1),
        text("CompletionTime", "300, 260, 560, 290", "--:--", [("maxlength", "16")]),
        text("CompletedText", "80, 260, 290, 290", "Best time"),
        text("MissionText", "80, 110, 300, 136", "Mission"),
        text("LocationText", "80, 220, 300, 246", "Location"),
        multitext("HelpText", "60, 430, 600, 460", ("Left and right choose",)),
        indirector("LeftArrow", 3), indirector("RightArrow", 3),
        button("PreStartButton", True, Select="Goto(FirstMissionOnly)"),
        button("FirstMissionOnly", Select="Goto(Mission1Button)"),
        button("SysBackButton", True, Press="GotoScreen(MainMenu)"),
    ] + plain("TextBox1L", "TextBox1R", "TextBox2L", "TextBox2R", "TextBox3L", "TextBox3R",
              "CompletionCheat") + buttons
    return screen("NewMissionSelect", "PreStartButton", elements, [("backgroundrgb", "8, 12, 24")])


def armoury():
    marks = [("Armoury%dButton" % g, 80, 100 + (g - 1) * 28, 124 + (g - 1) * 28) for g in range(1, WEAPON_GROUPS + 1)]
    groups = row_marks(marks)
    weapons = WEAPON_GROUPS * GROUP_WEAPONS
    for g in range(1, WEAPON_GROUPS + 1):
        top = 100 + (g - 1) * 28
        groups += [
            multitext("Armoury%dChoice" % g, "80, %d, 400, %d" % (top, top + 24),
                      ["Weapon %d%s" % (g, "ab"[w]) for w in range(GROUP_WEAPONS)] + ["None"]),
            indirector("Armoury%dValue" % g, weapons + 1),
            indirector("Armoury%dSave" % g, GROUP_WEAPONS + 1),
            indirector("Armoury%dIcon" % g, GROUP_WEAPONS + 1),
            button("Armoury%dButton" % g, Left="Dec(Armoury%dChoice)" % g, Right="Inc(Armoury%dChoice)" % g,
                   Up="Goto(Armoury%dButton)" % (g - 1 if g > 1 else WEAPON_GROUPS),
                   Down="Goto(Armoury%dButton)" % (g + 1 if g < WEAPON_GROUPS else 1), Press="Goto(LaunchButton)",
                   Select=mark_select(marks, "Armoury%dButton" % g)),
            button("Armoury%dEntry" % g, Select="Goto(Armoury%dButton)" % g),
            button("Armoury%dImage" % g),
        ]
    elements = look("Armoury") + [
        text("label_launch", "420, 380, 600, 406", "Return: launch"),
        indirector("ArmouryGroup", WEAPON_GROUPS + 1, 1),
        button("PreStartButton", Select="Goto(NormalEntry)"),
        button("NormalEntry", Select="Goto(Armoury1Button)"),
        button("LaunchButton", True, Select="Wait(0.2) ExitFrontEnd"),  # Return on any group launches
        button("SysBackButton", True, Press="GotoScreen(NewMissionSelect)"),
    ] + groups
    return screen("Armoury", "PreStartButton", elements, [("backgroundrgb", "8, 12, 24")])


def new_weapon():
    weapons = WEAPON_GROUPS * GROUP_WEAPONS
    elements = look("New weapon") + [
        indirector("CurrentWeapon", weapons), indirector("CurrentWeaponIcon", weapons),
        indirector("CurrentWeaponDesc", weapons), indirector("CurrentWeaponRSM", weapons),
        multitext("TopText", "60, 100, 600, 130", ("A new weapon", "And another")),
        indirector("WeaponIndirector", 2),
        multitext("HelpText", "60, 430, 600, 460", ("Return goes on",)),
    ]
    return screen("NewWeapon", "CurrentWeapon", elements, [("backgroundrgb", "8, 12, 24")])


def save_data():
    """The hidden mission table: line i is mission i (the last line, the campaign, repeats
    the last mission). LevelPath, WorldPath and Mission go into the settings' level block."""
    lines = MISSIONS + 1

    def column(ident, values, key=None):
        return multitext(ident, "0, 0, 10, 10", values, [("savestatetext", key)] if key else [], hidden=True)

    return screen("Save", "Mission", [
        column("LevelPath", [LEVEL_PATH] * lines, "level (currentlevelpath)"),
        column("WorldPath", [WORLD_PATH] * lines, "level (currentworldpath)"),
        column("Mission", ["A"] * lines),
        column("GameMusic", [LEVEL_PATH + "music.wav"] * lines),
        column("LocationIdx", ["0", "0", "0"]),
        column("SubMissionIdx", ["0", "1", "1"]),
        column("Persistent", ["0", "1", "1"]),
        indirector("GameType", 2),
    ] + [indirector("Player%dController" % p, 4) for p in range(5)])


def screens_only(*names):
    return [screen(n, "here", [button("here")]) for n in names]


def autosave():
    return screen("AutoSaveScreen", "PreStartButton", look("Saving") + [
        multitext("HelpText", "60, 430, 600, 460", ("Saving",)),
        button("PreStartButton", Select="Goto(SaveMU)"),
        # The disk's way: the set-up points the start at SaveHD, whose selection starts the save.
        button("SaveHD", Select="Goto(ReadyToSave)"),
        button("ReadyToSave", True),
        button("ToMissionSelect", Select="GotoScreen(NewMissionSelect)"),
        button("ToSave", Select="GotoScreen(LoadScreen)"),
    ] + plain("SaveMU", "Blue4Line2Text", "Red4Line1Text", "ToSaveError", "ToSaveErrorMissing"))


def settings_screens():
    """advancedsettings, options and Audio: the lookups' names; the sample has no such pages."""
    return [
        # The graphics-class defaults of a first run set these choices' states.
        screen("advancedsettings", "here", [multitext("HelpText", "60, 430, 600, 460", ("Settings",)), button("here")] +
               [multitext(name, "300, %d, 600, %d" % (100 + 40 * i, 130 + 40 * i), lines)
                for i, (name, lines) in enumerate((("TerrainChoice", ("Low", "High")),
                                                   ("DistanceChoice", ("Near", "Middle", "Far")),
                                                   ("ShadowsChoice", ("Off", "On")), ("FlareChoice", ("Off", "On")),
                                                   ("GlareChoice", ("Off", "On"))))]),
        screen("options", "PreStartButton", [multitext("HelpText", "60, 430, 600, 460", ("Options",)),
                                             button("PreStartButton")]),
        screen("Audio", "PreStartButton", [multitext("HelpText", "60, 430, 600, 460", ("Audio",))] +
               [indirector(n, 11, 7) for n in ("MusicVolumeValue", "SpeechVolumeValue", "EffectsVolumeValue")] +
               plain("PreStartButton", "SysBackButton")),
        screen("InsertController", "Red2Line1Text", plain("Red2Line1Text")),
        screen("ArmouryIndirector", "ArmouryIndirector",
               [indirector("ArmouryIndirector", 2, 0, ("Armoury", "NewWeapon"))]),
    ]


def screens():
    return ([game_start()] + settings_screens() + screens_only("GameStartInScreen", "MSInScreen", "ArmouryInScreen",
                                                                 "SaveInScreen") +
            [select_game(), load_screen(), id_entry(), main_menu(), mission_select(), armoury(), new_weapon(),
             save_data(), autosave()])
