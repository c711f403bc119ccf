#!/usr/bin/env python3
"""The campaign's missions as the game folder the build assembles holds them:

- the main menu's Save screen exports each mission's letter into the settings (level
  currentmission), where the level load takes the names of the mission's files from;
- every letter it holds has its level file, instantiation script, search paths and the demo
  the title's rolling demo plays when that mission is the campaign's next;
- the night mission ("The vale by night", the mission list's second line) is a night: a moon
  weaker than the day's sun, a darker haze, and search paths that put pictures of the ground
  and the sky darker than the day's before the day's own.

    missions_check.py GAME_FOLDER

Exit 0 when every check holds, 1 naming each that fails."""
import os
import re
import struct
import sys

LEVEL = "data/sampleworld/vale/"
MENU = "data/frontend/main_frontend/DE5frontend.fe"
# The pictures the night's search paths stand in for, with their day pictures.
NIGHT_PICTURES = {"sky.tga": "data/sampleworld/models/sky.tga", "grass.tga": LEVEL + "landscape/grass.tga",
                  "rock.tga": LEVEL + "landscape/rock.tga", "cloud.tga": "data/sampleworld/models/cloud.tga",
                  "leaves.tga": "data/sampleworld/models/leaves.tga"}
DARKER = 0.5  # a night picture's mean brightness at most this share of the day's

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def read(folder, path):
    with open(os.path.join(folder, path), "rb") as f:
        return f.read().decode("latin-1").replace("\r\n", "\n")


def element(script, screen, ident):
    """The text of element ident of screen (from its ID line to the next element)."""
    at = script.index("\tID\t%s\n" % screen)
    start = script.index("\tID\t%s\n" % ident, at)
    end = script.find("\tElement\n", start)
    return script[start:end if end >= 0 else len(script)]


def states(text):
    return re.findall(r"\ttext\t([^\n]*)", text)


def level_values(text, section):
    body = re.search(r"\[%s\]\n(.*?)(?:\n\[|\Z)" % section, text, re.S).group(1)
    return {k: float(v) for k, v in re.findall(r"(\w+) = <(?:float|int)> ([-\d.]+)", body)}


def mean_brightness(folder, path):
    """The mean of r, g and b over a 32-bit TGA's pixels."""
    with open(os.path.join(folder, path), "rb") as f:
        data = f.read()
    skip = 18 + data[0]
    width, height = struct.unpack_from("<HH", data, 12)
    pixels = data[skip:skip + width * height * 4]
    return sum(pixels[i] + pixels[i + 1] + pixels[i + 2] for i in range(0, len(pixels), 4)) / (3.0 * width * height)


def main(folder):
    script = read(folder, MENU)
    mission = element(script, "Save", "Mission")
    check("savestatetext\tlevel (currentmission)" in mission,
          "the Save screen's Mission column does not export level (currentmission)")
    letters = states(mission)
    names = states(element(script, "NewMissionSelect", "MissionNames"))
    for letter in sorted(set(letters)):
        # The demo files too: the title's rolling demo plays the campaign's next mission.
        for name in ("level%s.scr", "instancescript%s1.txt", "SearchPaths%s.txt", "SearchPaths%s_hi.txt",
                     "demo%s000_25.dmx", "demo%s000_HI.dmo", "demo%s000_LO.dmo"):
            check(os.path.isfile(os.path.join(folder, LEVEL + name % letter)), "mission %s has no %s" % (letter, name % letter))
    night = [letters[i] for i, n in enumerate(names) if "night" in n.lower() and i < len(letters)]
    check(len(night) == 1 and night[0] not in letters[:1], "the night mission has no letter of its own: %s" % night)
    if failures or not night:
        return
    day_text, night_text = read(folder, LEVEL + "level%s.scr" % letters[0]), read(folder, LEVEL + "level%s.scr" % night[0])
    day_sun, moon = level_values(day_text, "SUN"), level_values(night_text, "SUN")
    for light in ("ambient", "diffuse"):
        day, dark = (sum(s[light + c] for c in "rgb") for s in (day_sun, moon))
        check(0 < dark <= DARKER * day, "the moon's %s %.2f is not under half the sun's %.2f" % (light, dark, day))
    day_fog, night_fog = level_values(day_text, "VISIBILITY"), level_values(night_text, "VISIBILITY")
    for fog in ("fog", "cloudfog"):
        day, dark = (sum(v[fog + c] for c in "rgb") for v in (day_fog, night_fog))
        check(dark <= DARKER * day, "the night's %s colour %d is not under half the day's %d" % (fog, dark, day))
    paths = [line for line in read(folder, LEVEL + "SearchPaths%s.txt" % night[0]).splitlines()
             if line and not line.startswith(";")]
    check(len(paths) >= 2, "the night's search paths name no folder before the level's: %s" % paths)
    if len(paths) < 2:
        return
    night_folder = paths[0].replace("\\", "/")
    for name, day_picture in NIGHT_PICTURES.items():
        path = night_folder + name
        if not os.path.isfile(os.path.join(folder, path)):
            failures.append("the night has no %s" % path)
            continue
        day, dark = mean_brightness(folder, day_picture), mean_brightness(folder, path)
        check(dark <= DARKER * day, "the night's %s (mean %.0f) is not under half the day's (%.0f)" % (name, dark, day))


if __name__ == "__main__":
    main(sys.argv[1])
    for f in failures:
        print("FAIL:", f)
    print("missions: %s" % ("every check holds" if not failures else "%d failed" % len(failures)))
    sys.exit(1 if failures else 0)
