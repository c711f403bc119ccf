"""A fresh copy of the whole game folder, for the scripts that run the real program.

The game reads more than data/ beside the program: the model classes (classdef/), the
particle materials (Particles/) and the models (models/). A copy of data/ alone runs a game
nobody plays (thousands of assertion lines, models left unattached, fallback materials, one
GL program fewer), so every script copies through here.

    import gamefolder
    gamefolder.copy_game("build/release", folder)                 # as shipped
    gamefolder.copy_game("build/release", folder, bypass=True)    # straight into the level
"""
import os
import re
import shutil

# The folders of a game folder when no sample-world manifest lists them.
GAME_PARTS = ("data", "classdef", "Particles", "models")
MANIFEST = "sampleworld.manifest"
SETTINGS = os.path.join("data", "gamevars.ini")


class GameFolderError(Exception):
    pass


def game_parts(home):
    """The top-level folders the game reads beside the program: data/ and every folder the
    sample world's manifest names."""
    try:
        with open(os.path.join(home, MANIFEST), encoding="utf-8") as f:
            lines = [line.split(" ", 1)[0] for line in f if line.strip() and not line.startswith("#")]
    except OSError:
        return list(GAME_PARTS)
    return sorted({"data"} | {path.split("/", 1)[0] for path in lines if "/" in path})


def home_of(program_or_folder):
    """The game folder: the one given, or the one a program lies in."""
    path = os.path.abspath(program_or_folder)
    return path if os.path.isdir(path) else os.path.dirname(path)


def copy_game(program_or_folder, folder, bypass=None):
    """Copies the game folder's parts into `folder` (made when missing) and gives `folder`.
    With `bypass` True or False the copy's BypassFrontEnd setting is set so (the sample world
    ships it on for the level's own tests)."""
    home = home_of(program_or_folder)
    if not os.path.isdir(os.path.join(home, "data")):
        raise GameFolderError("no data folder in %s" % home)
    os.makedirs(folder, exist_ok=True)
    for part in game_parts(home):
        source = os.path.join(home, part)
        if not os.path.isdir(source):
            raise GameFolderError("no %s folder in %s" % (part, home))
        shutil.copytree(source, os.path.join(folder, part), dirs_exist_ok=True)
    if bypass is not None:
        set_bypass(folder, bypass)
    return folder


def set_bypass(folder, on):
    """Sets the copy's "BypassFrontEnd = <int> N" line."""
    path = os.path.join(folder, SETTINGS)
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    text, count = re.subn(r"(?m)^(\s*BypassFrontEnd\s*=\s*(?:<int>\s*)?)\d+", r"\g<1>%d" % (1 if on else 0), text)
    if count != 1:
        raise GameFolderError("no BypassFrontEnd setting in %s" % path)
    with open(path, "wb") as f:
        f.write(text.encode("latin-1"))
