"""The vale's pond: the water object's "Water" block, which the level's instantiation script
(levelscript.py) holds like every other object's (12 x 8 tiles of 50 whose Tile_Mask rows draw
an irregular pond, three layers, every splash set), its see-through material and rippled
texture, the splash and wading sounds under data\\sounds\\water\\ and the splash and ripple
effects data\\particles\\splash_small.ps_ ... ripple.ps_ (loaded by name when the block names
them)."""
import math

import material
import particles
import tga
import wavefile
from binio import Rng

LEVEL = "data/sampleworld/vale/"
RATE = 22050
SPRITE_MATERIAL = "Particles\\PartLinearAdd.mtl"
SPRITE_TEXTURE = "data\\particles\\smoke.tga"

# Row 0 is the pond's north edge (largest y); character k the k-th tile from the west.
ROWS = [
    "000111100000",
    "001111111000",
    "011111111100",
    "111111111110",
    "011111111111",
    "001111111110",
    "000111111000",
    "000001110000",
]


def splash_sound(seconds, seed, cutoff):
    """Noise through a one-pole low-pass (cutoff of 256ths) under a falling envelope."""
    rng = Rng(seed)
    n = int(RATE * seconds)
    out, level = [], 0
    for i in range(n):
        noise = (rng.next() >> 8) - 32768
        level += (noise - level) * cutoff // 256
        out.append(level * (n - i) // n * 3 // 4)
    return out


def ripple_loop(seconds=1.0, seed=0x52495050):
    """Soft lapping: low-passed noise under a 4 Hz swell; the ends fade so it loops cleanly."""
    rng = Rng(seed)
    n = int(RATE * seconds)
    out, level = [], 0
    for i in range(n):
        noise = (rng.next() >> 8) - 32768
        level += (noise - level) * 24 // 256
        swell = 0.6 + 0.4 * math.sin(2 * math.pi * 4 * i / RATE)
        out.append(int(round(level * round(swell * 64) / 64)))
    for k in range(256):
        out[k] = out[k] * k // 256
        out[n - 1 - k] = out[n - 1 - k] * k // 256
    return out


def splash_effect(name, count, size, lifespan):
    kind = ("spriteparticles", [
        "count %d" % count,
        "lifespan %d" % lifespan,
        "render_type 0",
        "material " + SPRITE_MATERIAL,
        "texture " + SPRITE_TEXTURE,
        "sort_particles 1",
    ] + ["  " + x for x in particles.keys_block("colourkeys", "colour", [("0", "230, 240, 255"), ("1", "180, 200, 220")], 2)]
      + ["  " + x for x in particles.keys_block("alphakeys", "alpha", [("0", "200"), ("1", "0")], 2)]
      + ["  " + x for x in particles.keys_block("sizekeys", "size", [("0", str(size)), ("1", str(size * 3))], 2)])
    controller = ("gravitycontrollernocollision", ["gravity 0, 0, -0.3"])
    return particles.particle_system(name, kind, controller, ("pointemitter", [
        "power 2", "variation 0.5", "spread 0.6", "initial_velocity 0, 0, 4"]))


def splash_set(prefix, thresholds):
    lines = ["  %s" % prefix, "  {"]
    for size in ("small", "medium", "large"):
        lines.append("    %sEffect splash_%s" % (size, size))
    for size, value in zip(("small", "medium", "large"), thresholds):
        lines.append("    %sEffectThreshold %s" % (size, value))
    return lines


def block():
    lines = ["Water", "{", "  instancename pond", "  Position 4200, 3600, 120", "  collidable 1",
             "  num_layers 3", "  layer_dist 4", "  render_down 0",
             "  SmallSplashWav data\\sounds\\water\\splash_small.wav",
             "  MediumSplashWav data\\sounds\\water\\splash_medium.wav",
             "  LargeSplashWav data\\sounds\\water\\splash_large.wav",
             "  RippleWav data\\sounds\\water\\ripple.wav"]
    lines += splash_set("MechEffects", ("0.2", "0.5", "0.9"))
    lines += ["    RippleEffect ripple", "    RippleZOffset 2", "  }"]
    for name, thresholds in (("ProjectileEffects", ("5", "20", "50")), ("FlameEffects", ("1", "5", "20")),
                             ("EnergyEffects", ("1", "5", "20")), ("BombEffects", ("10", "40", "100"))):
        lines += splash_set(name, thresholds) + ["  }"]
    lines += ["  MechDamagePerSecond 0", "  Tile_Width 50", "  Tile_Height 50",
              "  X_Tiles %d" % len(ROWS[0]), "  Y_Tiles %d" % len(ROWS),
              "  material data\\sampleworld\\vale\\water.mtl",
              "  fade_ypos 0", "  fade_yneg 0", "  fade_xpos 0", "  fade_xneg 1",
              "  edge_alpha 40", "  non_edge_alpha 200",
              "  shadowed_color", "  {", "    red 0.05", "    green 0.12", "    blue 0.2", "  }",
              "  non_shadowed_color", "  {", "    red 0.25", "    green 0.45", "    blue 0.6", "  }",
              "  Texture", "  {", "    num_array_items 1", "    Texture0", "    {",
              "      texture data\\sampleworld\\vale\\water.tga", "    }", "  }",
              "  Texture_Set", "  {", "    num_array_items 1", "    Texture_Set0", "    {", "      Tiled 1", "    }", "  }"]
    lines += ["  Tile_Mask%d %s" % (r, row) for r, row in enumerate(ROWS)]
    lines += ["}"]
    return "\r\n".join(lines) + "\r\n"


def river_material():
    """The pond's "River" material: the rippled texture twice, each layer scrolled by the
    in-game frame through its own texture matrix (stage ids Layer0 and Layer1), tinted by the
    vertex colours and see-through by the vertex alpha (clear at the shore)."""
    return material.material("xyz|normal|diffuse|specular|tex1", [[
        "settexture 0 0",
        "settexture 1 0",
        "stageid 0 Layer0",
        "stageid 1 Layer1",
        "setrenderstate alphablendenable true",
        "setrenderstate srcblend srcalpha",
        "setrenderstate destblend invsrcalpha",
        "setrenderstate zwriteenable false",
        "settexturestagestate 0 texcoordindex 0",
        "settexturestagestate 0 texturetransformflags count2",
        "settexturestagestate 0 colorop modulate",
        "settexturestagestate 0 colorarg1 texture",
        "settexturestagestate 0 colorarg2 diffuse",
        "settexturestagestate 0 alphaop selectarg1",
        "settexturestagestate 0 alphaarg1 diffuse",
        "settexturestagestate 1 texcoordindex 0",
        "settexturestagestate 1 texturetransformflags count2",
        "settexturestagestate 1 colorop modulate",
        "settexturestagestate 1 colorarg1 texture",
        "settexturestagestate 1 colorarg2 current",
        "settexturestagestate 1 alphaop selectarg1",
        "settexturestagestate 1 alphaarg1 current",
    ]], textures=1, material_id="River",
        comment="The pond: two layers of the rippled texture drifting across each other,\n"
                "tinted by the vertex colours, see-through by the vertex alpha (clear at the shore).")


def add(out):
    out.text(LEVEL + "water.mtl", river_material())
    out.picture(LEVEL + "water.tga", 32, tga.textured(32, (200, 220, 235), (40, 30, 20), 0x57415452))
    sounds = (("splash_small", splash_sound(0.25, 0x53504C31, 96)), ("splash_medium", splash_sound(0.45, 0x53504C32, 64)),
              ("splash_large", splash_sound(0.7, 0x53504C33, 40)), ("ripple", ripple_loop()))
    for name, samples in sounds:
        out.binary("data/sounds/water/%s.wav" % name, wavefile.pcm16_file(samples, RATE), samples=len(samples))
    for name, count, size, life in (("splash_small", 8, 10, 15), ("splash_medium", 16, 20, 20),
                                    ("splash_large", 30, 35, 28), ("ripple", 10, 40, 40)):
        out.text("data/particles/%s.ps_" % name, splash_effect(name, count, size, life), elements=1)
