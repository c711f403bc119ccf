"""The vale's level extras under data\\sampleworld\\vale\\extras\\: "setup.txt", read at every
level load (the lens-flare, sun-glare and cloud-shadow switches and three sun-glare values,
one decimal value a line under ";" comments), and the lens flare's ten sprites "lens1.tga" to
"lens10.tga" with their additive material "lens.mtl" (pre-transformed, one texture). Sprite 1
is the broad glare around the sun; the others are the ring of reflections along the line
through the screen centre."""
import material
import tga

LEVEL = "data/sampleworld/vale/"

SETUP = """; level extras of the vale
; lens flare, sun glare, cloud shadows (0 off)
1
1
1
; sun glare: outer angle, inner angle (degrees), maximum
40
12
30
"""

# The sprites' colours and sizes: (size, (r, g, b), soft edge). The reflections are faint:
# the material adds them over the picture.
SPRITES = [
    # The glare around the sun: drawn ten times the others' size, it covers the picture, so
    # it adds little, and with the glare's maximum (30: the gamma lifts the middle tones by
    # 42 at most) less than two fifths of a picture of the sky round the sun turns white.
    (64, (40, 38, 32), True),
    (32, (96, 86, 56), False),
    (32, (60, 82, 96), True),
    (32, (96, 71, 45), False),
    (32, (75, 96, 71), True),
    (32, (56, 64, 96), True),
    (32, (96, 60, 75), False),
    (32, (71, 90, 96), True),
    (32, (96, 82, 64), True),
    (32, (64, 75, 96), False),
]


def lens_material():
    """Light added over the picture: the sprite's colour times its alpha, no depth test."""
    return material.material("xyzrhw|tex1", [[
        "settexture 0 0",
        "setrenderstate zenable false",
        "setrenderstate zwriteenable false",
        "setrenderstate cullmode none",
        "setrenderstate alphablendenable true",
        "setrenderstate srcblend srcalpha",
        "setrenderstate destblend one",
        "settexturestagestate 0 colorop selectarg1",
        "settexturestagestate 0 colorarg1 texture",
        "settexturestagestate 0 alphaop selectarg1",
        "settexturestagestate 0 alphaarg1 texture",
    ]], textures=1, comment="The lens flare's sprites, added over the picture.")


def add(out):
    out.text(LEVEL + "extras/setup.txt", SETUP.replace("\n", "\r\n"))
    out.text(LEVEL + "extras/lens.mtl", lens_material())
    for i, (size, colour, soft) in enumerate(SPRITES, start=1):
        out.picture(LEVEL + "extras/lens%d.tga" % i, size, tga.radial(size, colour, soft))
