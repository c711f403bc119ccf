"""The front end's screens as the trace names them, (script file, screen id): one table for
the checks that walk the menus."""
MAIN = "DE5frontend.fe"
TITLE = (MAIN, "GameStart")
SELECT_GAME = (MAIN, "SelectGame")
SAVE_SLOTS = (MAIN, "LoadScreen")
NAME_ENTRY = (MAIN, "IDEntry")
MAIN_MENU = (MAIN, "MainMenu")
OPTIONS = (MAIN, "options")
MISSION_LIST = (MAIN, "NewMissionSelect")
ARMOURY = (MAIN, "Armoury")
LOADING = ("frontend01.fe", "MissionScreen")
PAUSE = ("ig_frontend.fe", "MainMenu")  # the in-game script, read once the level is in
LEVEL_IN = PAUSE
