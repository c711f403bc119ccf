"""The files start-up reads beside the settings: data\\gameconfig.txt (the settings block a
bypassed front end takes its level and player weapons from), data\\languages.txt and the
damage material data\\materials\\damage_base.mtl. `add(out)` hands each file to the
collector."""
import material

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
    settings = block("gameconfig", [
        ("gameinfo", [("numplayers", 1), ("Player0Controller", 0), ("Player0Team", 0), ("mousesensitivity", 5)]),
        ("level", [("levelindex", 0), ("currentlevelpath", LEVEL_PATH), ("currentworldpath", WORLD_PATH),
                   ("currentmission", "// none: the vale has one mission, without a suffix"), ("currentdemoidx", 0)]),
        ("video", [("DisplayType", 0), ("AspectRatio", 0), ("Brightness", 5), ("ResolutionIdx", -1),
                   ("AntialiasingIdx", 0), ("VideoQuality", -1), ("BitDepthIdx", 1)]),
        ("audio", [("SoundtrackIndex", 0), ("MusicVolume", 7), ("EffectsVolume", 8), ("SpeechVolume", 8),
                   ("InGameMusic", LEVEL_PATH + "music.wav")]),
        ("PlaneWeapons", [("primary", "cannon"), ("secondary", "rockets")]),
        ("MechWeapons", [("primary", "cannon"), ("secondary", "mortar")]),
    ])
    out.text("data/gameconfig.txt", "// The sample world's default settings: one player in the vale.\r\n" +
             "\r\n".join(settings) + "\r\n")


def languages(out):
    out.text("data/languages.txt", "english\r\n")


def damage_material(out):
    out.text("data/materials/damage_base.mtl", material.material("xyz|diffuse", [[
        "setrenderstate alphablendenable true",
        "setrenderstate srcblend srcalpha",
        "setrenderstate destblend invsrcalpha",
    ]], comment="Damage marks: the surface's colour blended over what is behind it."))


def add(out):
    gameconfig(out)
    languages(out)
    damage_material(out)
