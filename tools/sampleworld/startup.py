"""The files start-up reads beside the settings: data\\gameconfig.txt (the settings block a
bypassed front end takes its level and player weapons from), the damage material
data\\materials\\damage_base.mtl and the hit flash's data\\materials\\highlight.mtl. `add(out)`
hands each file to the collector."""
import material
import vadadweapons

LEVEL_PATH = "data\\sampleworld\\vale\\"
WORLD_PATH = "data\\sampleworld\\"


def block(name, items, indent=0):
    """A block-file block: (key, value) lines and nested (name, items) blocks."""
    pad = "\t" * indent
    lines = [pad + name, pad + "{"]
    for key, value in items:
        if isinstance(value, list):
            lines += block(key, value, indent + 1)
        else:
            lines.append("%s\t%s\t%s" % (pad, key, value))
    lines.append(pad + "}")
    return lines


def gameconfig(out):
    players = []
    for p in range(5):
        # Player 0 plays with the keyboard and mouse (style id 5).
        players += [("Player%dControlStyle" % p, 5 if p == 0 else 0), ("Player%dInvertAim" % p, 0),
                    ("Player%dController" % p, max(p - 1, 0)), ("Player%dTeam" % p, 0), ("Player%dRumble" % p, 1)]
    settings = block("gameconfig", [
        ("gameinfo", [("numplayers", 1), ("mousesensitivity", 5), ("timelimit", 5), ("fraglimit", 10),
                      ("gametype", 0), ("pickuprespawndelay", 30), ("Player0ControlStyleIdx", 0)] + players +
         [("activecontroller", -1)]),
        ("Mech", [("SkinIndex", 0)]),
        ("level", [("levelindex", 0), ("currentlevelpath", LEVEL_PATH), ("currentworldpath", WORLD_PATH),
                   ("currentmission", "// none: the vale has one mission, without a suffix"), ("currentdemoidx", 0)]),
        ("video", [("DisplayType", 0), ("AspectRatio", 0), ("Brightness", 5), ("ResolutionIdx", -1),
                   ("AntialiasingIdx", 0), ("VideoQuality", -1), ("BitDepthIdx", 1), ("Subtitles", 1),
                   ("2PlayerSplit", 0), ("TerrainDetail", 1), ("DrawDistance", 2), ("CloudShadows", 1),
                   ("LensFlare", 1), ("SunGlare", 1), ("quality", 1)]),
        ("audio", [("SoundtrackIDHI", 0), ("SoundtrackIDLO", 0), ("SoundtrackIndex", 0), ("MusicVolume", 7),
                   ("EffectsVolume", 8), ("SpeechVolume", 8), ("InGameMusic", LEVEL_PATH + "music.wav"),
                   ("volume", 7)]),
        # The main front end's title keeps its name field here.
        ("player", [("name", "VADAD")]),
        # A multiplayer match's ranking, written by the game for the in-game Results screen.
        ("results", [("players", 0)] + [("Pos%d%s" % (i, k), "0") for i in range(4)
                                         for k in ("Player", "Score", "Deaths")]),
        ("FEWeapons", [("plane1index", 0), ("plane2index", 1), ("plane3index", 2), ("mech1index", 0),
                       ("mech2index", 1), ("mech3index", 2), ("mech4index", 3)]),
        # The machine's weapon lists outside a level build, as a new campaign's armoury leaves
        # them (the same as its weapons file's); leaving the front end, the armoury's hidden
        # weapon lines write each group's chosen weapon over its key.
        ("PlaneWeapons", vadadweapons.PLANE_WEAPONS),
        ("MechWeapons", vadadweapons.MECH_WEAPONS),
    ])
    out.text("data/gameconfig.txt", "// The sample world's default settings: one player in the vale.\r\n" +
             "\r\n".join(settings) + "\r\n")


def damage_material(out):
    out.text("data/materials/damage_base.mtl", material.material("xyz|diffuse", [[
        "setrenderstate alphablendenable true",
        "setrenderstate srcblend srcalpha",
        "setrenderstate destblend invsrcalpha",
    ]], comment="Damage marks: the surface's colour blended over what is behind it."))


def highlight_material(out):
    out.text("data/materials/highlight.mtl", material.material("xyz|diffuse", [[
        "setrenderstate alphablendenable false",
        "setrenderstate texturefactor 0xfffff4e0",
        "settexturestagestate 0 colorop selectarg1",
        "settexturestagestate 0 colorarg1 tfactor",
        "settexturestagestate 0 alphaop selectarg1",
        "settexturestagestate 0 alphaarg1 tfactor",
    ]], comment="The hit flash: a struck object drawn for a frame in one warm white, whatever its own\n"
                "material (its vertex format is the object's)."))


def add(out):
    gameconfig(out)
    damage_material(out)
    highlight_material(out)
