"""The front end's tables for the sample world's two-mission campaign (the vale, then the vale
again at night): data\\frontend\\de5weaponsavailable.txt (ten armoury groups of two weapons, the
second of the first eight groups unlocked after the first mission and of the last two after
the second: the armoury presents at most eight new weapons at once), missilesavailable.txt and
intelligenceavailable.txt (per mission), demosavailable.txt (one recording for each game rate)
and MPLevelsAvailable.txt; data\\languages.txt (English), data\\autopack.txt (every level
through all three passes, read only when AutoPack is on) and the front end's music
data\\music\\frontend.wav."""
import math

import wavefile
from binio import grid
from playerweapons import ARMOURY_FAMILIES, NAMES, TEXTS as WEAPON_TEXTS

FRONTEND = "data/frontend/"
MISSIONS = 2
GROUPS = 10
NEW_WEAPONS_AT_ONCE = 8
RATE = 22050

# The armoury's weapons by group, as the HUD names them (playerweapons.ARMOURY_FAMILIES): the
# first of each is open from the start, the second (the same family, longer in the icon) once a
# mission unlocks it.
ARMOURY_NAMES = [tuple(WEAPON_TEXTS[NAMES[key][0]] for key in family) for family in ARMOURY_FAMILIES]
assert len(ARMOURY_NAMES) == GROUPS


def lines(*rows):
    return "\r\n".join(rows) + "\r\n"


def weapons():
    rows = ["; Armoury groups, their sizes, each weapon's unlocking mission count, then index entries.",
            str(GROUPS)]
    rows += ["2"] * GROUPS
    rows.append("// unlocking mission counts, group by group")
    for g in range(GROUPS):
        rows += ["0", "1" if g < NEW_WEAPONS_AT_ONCE else "2"]
    rows += ["; index entries: index, value", "2", "0 0", "1 2"]
    return lines(*rows)


def tables(out):
    out.text(FRONTEND + "de5weaponsavailable.txt", weapons())
    out.text(FRONTEND + "missilesavailable.txt",
             lines("; first and second missile allowance per mission", "4 2", "6 3"))
    out.text(FRONTEND + "intelligenceavailable.txt",
             lines("; intelligence items per mission count (missions + 1 lines)", "1", "2", "0"))
    out.text(FRONTEND + "demosavailable.txt",
             lines("; recordings at 25 frames a second, then at the other rate", "1", "0", "1", "0"))
    out.text(FRONTEND + "MPLevelsAvailable.txt", lines("; multiplayer levels", "0"))
    out.text("data/languages.txt", lines("; languages of the build, then one closing line", "1", "english", "end"))
    out.text("data/autopack.txt", lines("; passes (1 to 3), then the level indexes", "3", "0", "1"))


# A calm two-note drone with a slow pulse, two seconds, looping on silence.
def music(rate=RATE):
    n = 2 * rate
    out = []
    for i in range(n):
        t = i / rate
        swell = math.sin(math.pi * i / n)
        pulse = 0.75 + 0.25 * math.sin(2 * math.pi * 2.0 * t)
        v = swell * pulse * (0.45 * math.sin(2 * math.pi * 146.83 * t) + 0.25 * math.sin(2 * math.pi * 220.0 * t))
        out.append(int(round(grid(v) * 11000)))
    return out


def add(out):
    tables(out)
    samples = music()
    out.binary("data/music/frontend.wav", wavefile.pcm16_file(samples, RATE), samples=len(samples))
