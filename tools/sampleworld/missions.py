"""The campaign's two missions in the vale, by the letter the main menu's Save screen gives
each (the level's files are named by it): mission A, the vale by day, and mission B, the vale
by night.

Mission A is the level as it stands: its level file, instantiation script, search paths and
recorded demo under the letter's names, the same bytes as the plain ones (which the settings
file's empty mission and the tests load). Mission B is the same valley and the same fight at
night: its level file gives a low, cold moon (SUN), a dark blue haze (VISIBILITY) and names the
same sky models; its search paths put data\\sampleworld\\vale\\night\\ before the vale's folder,
so that the ground, the trees, the sky dome, the cloud layer, the far rim and the mist take the
night's pictures of the same names. The ground's light is baked into the landscape's vertex colours,
which the moon cannot change: its darker pictures are what darken it. `add(out)` runs after the
other modules, whose files it copies."""
import environment
import ini
import levelmusic
import tga
import vale

LEVEL = vale.LEVEL
NIGHT = LEVEL + "night/"
NIGHT_PATH = vale.LEVEL_PATH + "night\\"

# The moon: higher than the day's sun and from the other side, a cold weak light; the ambient
# keeps the unturned sides of units and buildings readable.
MOON = [("directionx", 0.4), ("directiony", -0.3), ("directionz", -0.85),
        ("ambientr", 0.14), ("ambientg", 0.15), ("ambientb", 0.22),
        ("diffuser", 0.36), ("diffuseg", 0.4), ("diffuseb", 0.54)]
# The haze starts as far off as the day's (units come out of it at the same range), dark blue.
NIGHT_FOG = {"fogr": 14, "fogg": 18, "fogb": 32, "cloudfogr": 18, "cloudfogg": 22, "cloudfogb": 38}


def night_sections():
    sections = []
    for name, items in vale.level_sections():
        if name == "SUN":
            items = list(MOON)
        elif name == "VISIBILITY":
            items = [(k, NIGHT_FOG.get(k, v)) for k, v in items]
        sections.append((name, items))
    return sections


def night_pictures(out):
    # Deep navy at the top of the dome (v = 0) to a faint blue-grey glow at the horizon.
    out.picture(NIGHT + "sky.tga", 64, [(6 + 20 * y // 63, 8 + 26 * y // 63, 22 + 38 * y // 63, 255)
                                        for y in range(64) for _ in range(64)])
    out.picture(NIGHT + "cloud.tga", 32, environment.cloud_pixels((54, 60, 78)))
    out.picture(NIGHT + "rim.tga", 8, [(26, 30, 44, 200)] * 64)
    out.picture(NIGHT + "mist.tga", 8, [(60, 66, 82, 200)] * 64)
    # The ground's pictures: the day's patterns in the colours moonlight leaves them.
    out.picture(NIGHT + "grass.tga", 64, tga.textured(64, (34, 50, 40), (10, 14, 10), 21))
    out.picture(NIGHT + "rock.tga", 64, tga.textured(64, (52, 52, 60), (16, 16, 18), 22))
    # The trees: their crowns are drawn in their pictures' own colours whatever the light.
    out.picture(NIGHT + "leaves.tga", 32, tga.textured(32, (16, 36, 26), (8, 14, 8), 45))
    out.picture(NIGHT + "bark.tga", 32, tga.textured(32, (36, 28, 24), (10, 8, 6), 44))


def search_paths(*folders):
    return ("; Override search paths of the vale, one folder a line: searched first for every texture\n"
            "; the level's files name.\n" + "".join(f + "\n" for f in folders)).replace("\n", "\r\n")


def add(out):
    files = out.files
    for plain, named in (("level.scr", "levelA.scr"), ("instancescript1.txt", "instancescriptA1.txt"),
                         ("instancescript1.txt", "instancescriptB1.txt"),
                         ("SearchPaths.txt", "SearchPathsA.txt"), ("SearchPaths_hi.txt", "SearchPathsA_hi.txt"),
                         ("demo000_HI.dmo", "demoA000_HI.dmo"), ("demo000_LO.dmo", "demoA000_LO.dmo"),
                         # The title's rolling demo plays the campaign's next mission: by night
                         # too, once the first is won (demo.py writes the night's own demo).
                         ("demoA000_25.dmx", "demoB000_25.dmx"),
                         # The wreck cache a level pack's build reads ahead for mission B.
                         ("wreckcache.txt", "wreckcacheB.txt")):
        data, counts = files[LEVEL + plain]
        out.binary(LEVEL + named, data, **counts)
    out.text(LEVEL + "levelB.scr", ini.ini(night_sections(), comment="The vale by night: a valley between hills under a low moon."))
    for name in ("SearchPathsB.txt", "SearchPathsB_hi.txt"):
        out.text(LEVEL + name, search_paths(NIGHT_PATH, levelmusic.LEVEL_PATH))
    night_pictures(out)
