#!/usr/bin/env python3
"""tools/screenshot.py's fresh game folder (also level_watch.py's): every file the sample
world's manifest lists beside the program is in the copy with its size, and the copy is set
to go straight into the level.

    screenshot_folder_test.py GAME_FOLDER"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import screenshot  # noqa: E402


def main():
    game = sys.argv[1]
    # path size ...; a space in a path is written %20.
    with open(os.path.join(game, "sampleworld.manifest"), encoding="utf-8") as f:
        listed = [(fields[0].replace("%20", " "), fields[1])
                  for fields in (line.split() for line in f if line.strip() and not line.startswith("#"))]
    with tempfile.TemporaryDirectory(prefix="quarnel-folder-test-") as scratch:
        copy = screenshot.game_folder(os.path.join(game, "quarnel"), scratch)
        missing = [path for path, size in listed
                   if not os.path.isfile(os.path.join(copy, path)) or os.path.getsize(os.path.join(copy, path)) != int(size)]
        with open(os.path.join(copy, "data", "gamevars.ini"), encoding="latin-1") as f:
            bypass = "BypassFrontEnd = <int> 1" in f.read()
    if missing:
        folders = sorted({path.split("/", 1)[0] for path in missing})
        sys.stderr.write("screenshot_folder_test: %d of %d files of the game folder are not in the copy (under %s), "
                         "the first %s\n" % (len(missing), len(listed), ", ".join(folders), missing[0]))
    if not bypass:
        sys.stderr.write("screenshot_folder_test: the copy does not bypass the front end\n")
    if missing or not bypass:
        return 1
    print("screenshot_folder_test: all %d files of the game folder copied" % len(listed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
