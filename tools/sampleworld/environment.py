"""The vale's surroundings beyond its sky dome: the cloud layer and far rim with their
materials, two mist puffs, three ambient WAVE loops, and the level file's sections that name
them (SKY additions, MIST, WARNINGS, AMBIENTSOUNDS, VADADS, WRECKS). `level_sections()` gives vale's level file its extra keys; `add(out)` hands
each file to the collector.
"""
import geometry
import material
import models
import wavefile
from binio import Rng
from world import WORLD_PATH

MODELS = "data/sampleworld/models/"
MODELS_GAME = WORLD_PATH + "models\\"
SOUNDS = "data/sampleworld/sounds/"
SOUNDS_GAME = WORLD_PATH + "sounds\\"
CLOUD_HEIGHT = 3000.0
AMBIENT = (("birds", 0.0, 600.0), ("wind", 400.0, 2400.0), ("gusts", 2000.0, 6000.0))


def sky_keys():
    """Keys added to vale's SKY section."""
    return [("cloudfile", MODELS_GAME + "cloud.rsm"), ("rimfile", MODELS_GAME + "rim.rsm"),
            ("cloudmaterial", "cloud.mtl"), ("rimmaterial", "rim.mtl"), ("cloudRPM", 0.25),
            ("cloudheight", CLOUD_HEIGHT), ("cloud0scrollx", 0.01), ("cloud0scrolly", 0.0),
            ("cloud1scrollx", 0.0), ("cloud1scrolly", 0.02),
            ("skyobject0", MODELS_GAME + "rim.rsm"), ("skyobject0cameralinked", 1),
            ("skyobject0afterclouds", 1), ("skyobject0foggable", 1)]


def level_sections():
    return [
        ("MIST", [("material", "mist.mtl"), ("nummodels", 2),
                  ("model0", MODELS_GAME + "mist.rsm"), ("xpos0", 3100.0), ("ypos0", 2500.0), ("zpos0", 260.0),
                  ("model1", MODELS_GAME + "mist.rsm"), ("xpos1", 3300.0), ("ypos1", 4100.0), ("zpos1", 240.0)]),
        ("VADADS", [("MechSecondaryWeaponAmmo", 20), ("LevelOverideMaxHealth", 1200)]),
        ("WRECKS", [("defaultfadedistance", 4000.0), ("defaultdrawdistance", 6000.0)]),
        ("WARNINGS", [("trackmechcivdeath", 1), ("mechcivdeathlimit", 4), ("mechcivgameover", 1),
                      ("trackmechallydeath", 1), ("mechallydeathlimit", 3), ("mechallygameover", 0)]),
        ("AMBIENTSOUNDS", sum([[("ambientsample%d" % i, SOUNDS_GAME + name + ".wav"), ("ambientfloor%d" % i, lo),
                                ("ambientceiling%d" % i, hi)] for i, (name, lo, hi) in enumerate(AMBIENT)], [])),
    ]


def flat_material(name, colour, comment):
    # The texture gives colour and cover; blended over what is behind by its alpha (the
    # default blend, one and zero, would paint the layer opaque over the whole dome).
    return material.material("xyz|normal|diffuse|tex1", [[
        "settexture 0 0",
        "setrenderstate alphablendenable true",
        "setrenderstate srcblend srcalpha",
        "setrenderstate destblend invsrcalpha",
        "setrenderstate zwriteenable false",
        "setrenderstate cullmode none",
        "settexturestagestate 0 colorop selectarg1",
        "settexturestagestate 0 colorarg1 texture",
    ]], textures=1, comment=comment)


def cloud_pixels(colour, size=32, seed=0x434C4F55):
    """Patches of thin cloud over clear sky: a coarse random grid, smoothed, of which the
    upper part shows, at most about 60 % opaque."""
    rng = Rng(seed)
    coarse = 8
    grid_values = [[rng.below(256) for _ in range(coarse)] for _ in range(coarse)]
    cell = size // coarse
    pixels = []
    for y in range(size):
        for x in range(size):
            total = 0
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    total += grid_values[(y // cell + dy) % coarse][(x // cell + dx) % coarse]
            cover = min(150, max(0, (total // 9 - 135) * 2))
            pixels.append(colour + (cover,))
    return pixels


def model(out, name, mesh, mtl):
    levels = [(1.0, models.mesh_element(name, mesh, mtl, name + ".tga"))]
    verts, elements = models.count(levels)
    out.binary(MODELS + name + ".rsm", models.model_file(levels), vertices=verts, elements=elements, materials=1)


def tone_loop(seed, period, rate=22050, seconds=1):
    """A soft repeating chirp over quiet noise: integer arithmetic only, seamless at the loop."""
    rng = Rng(seed)
    n = rate * seconds
    out = []
    for i in range(n):
        phase = i % period
        tri = (phase if phase < period // 2 else period - phase) * 4000 // period - 1000
        noise = ((rng.next() >> 16) & 0x3FF) - 512
        out.append(max(-32767, min(32767, tri + noise)))
    for k in range(128):
        out[k] = out[k] * k // 128
        out[n - 1 - k] = out[n - 1 - k] * k // 128
    return out


def add(out):
    model(out, "cloud", geometry.cone(60000.0, 0.0, 0.0, 24), "cloud.mtl")
    model(out, "rim", geometry.cone(45000.0, -3000.0, 2500.0, 24, top_radius=45000.0), "rim.mtl")
    model(out, "mist", geometry.sphere(180.0, 4, 8), "mist.mtl")
    for name, colour in (("cloud", (240, 240, 245)), ("rim", (150, 160, 175)), ("mist", (220, 225, 230))):
        out.text(MODELS + name + ".mtl", flat_material(name, colour, "The vale's %s: its texture, blended." % name))
        if name == "cloud":
            out.picture(MODELS + name + ".tga", 32, cloud_pixels(colour))
        else:
            out.picture(MODELS + name + ".tga", 8, [colour + (200,)] * 64)
    for i, (name, _, _) in enumerate(AMBIENT):
        samples = tone_loop(0x414D4230 + i, 40 + 30 * i)
        out.binary(SOUNDS + name + ".wav", wavefile.pcm16_file(samples, 22050), samples=len(samples))
