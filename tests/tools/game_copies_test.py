#!/usr/bin/env python3
"""Every script that runs the program runs it in a copy of the whole game folder.

- tools/gamefolder.py's copy holds every file the sample world's manifest lists, with its
  size, and its BypassFrontEnd set as asked (on, off, or as shipped);
- no script of the project copies data/ alone (a game without its model classes, particle
  materials and models logs thousands of assertion lines and links one GL program fewer):
  each copies through gamefolder.

    game_copies_test.py SOURCE_ROOT GAME_FOLDER"""
import os
import re
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools"))
import gamefolder  # noqa: E402

# A copy of the data folder alone: copytree from a path ending in data to one ending in data.
DATA_ONLY = re.compile(r"copytree\([^\n]*[\"']data[\"']\)\s*,[^\n]*[\"']data[\"']\)")
# The project's own script folders (the sample world's generator writes data/, it copies none).
SCRIPT_FOLDERS = ("tools", "tests", "bench")


def manifest(game):
    # path size ...; a space in a path is written %20.
    with open(os.path.join(game, gamefolder.MANIFEST), encoding="utf-8") as f:
        return [(fields[0].replace("%20", " "), int(fields[1]))
                for fields in (line.split() for line in f if line.strip() and not line.startswith("#"))]


def bypass_of(folder):
    with open(os.path.join(folder, gamefolder.SETTINGS), encoding="latin-1") as f:
        found = re.search(r"(?m)^\s*BypassFrontEnd\s*=\s*<int>\s*(\d+)", f.read())
    return found and int(found.group(1))


def check_copies(game, faults):
    listed = manifest(game)
    shipped = bypass_of(game)
    for bypass, wanted in ((None, shipped), (True, 1), (False, 0)):
        with tempfile.TemporaryDirectory(prefix="quarnel-game-copy-") as scratch:
            copy = gamefolder.copy_game(game, os.path.join(scratch, "game"), bypass=bypass)
            missing = [path for path, size in listed
                       if not os.path.isfile(os.path.join(copy, path)) or os.path.getsize(os.path.join(copy, path)) != size]
            if missing:
                faults.append("the copy (bypass %s) misses %d of %d files, the first %s"
                              % (bypass, len(missing), len(listed), missing[0]))
            if bypass_of(copy) != wanted:
                faults.append("the copy asked for bypass %s has BypassFrontEnd %s" % (bypass, bypass_of(copy)))


def check_scripts(root, faults):
    for top in SCRIPT_FOLDERS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith(".py"):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                for found in DATA_ONLY.finditer(text):
                    line = text.count("\n", 0, found.start()) + 1
                    faults.append("%s:%d copies data/ alone: %s" % (os.path.relpath(path, root), line, found.group(0)))


def main():
    root, game = sys.argv[1], sys.argv[2]
    faults = []
    check_copies(game, faults)
    check_scripts(root, faults)
    for fault in faults:
        sys.stderr.write("game_copies_test: %s\n" % fault)
    if faults:
        return 1
    print("game_copies_test: the copies hold the whole game folder, and every script copies through them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
