"""The game folder's shared files: start-up settings, the debug font, the unit sphere, the
smoke effect over the default particle material, the lightmap list, the blob shadows, the
windmill's class, the wind sound and the collision debug display's models and mesh
material. `add(out)` hands each file to the collector."""
import font
import geometry
import ini
import material
import models
import particles
import tga
import wavefile

LEVEL_PATH = "data\\sampleworld\\vale\\"
WORLD_PATH = "data\\sampleworld\\"


def settings(out):
    out.text("data/init.ini", ini.ini([
        ("Language", [("Language", "english")]),
        ("PackFile", [("Init", 0), ("FrontEnd", 0), ("Level", 0), ("Coms", 0), ("AutoPack", 0),
                      ("UseCompositeLevelPack", 0)]),
    ], comment="Start-up switches of the sample world: loose files, no pack files."))
    out.text("data/gamevars.ini", ini.ini([
        ("FrontEnd", [("BypassFrontEnd", 1), ("CreateFinishedGameSave", 0), ("GameDemo", 0), ("MenuSkip", 0),
                      ("LogoSkip", 1), ("XBoxShowAllMissions", 1)]),
        ("PC", [("Reboot", 0), ("RSMQuality", 2)]),
        ("Level", [("currentlevelpath", LEVEL_PATH), ("currentworldpath", WORLD_PATH), ("currentmissionext", "")]),
        ("Graphics", [("FullScreen", 0), ("ScreenX", 640), ("ScreenY", 480), ("ScreenDepth", 32),
                      ("AspectRatio", "4:3"), ("MonitorType", "4:3"), ("AllowConfig", 1),
                      ("ShowSafeArea", 0)]),
        ("SFX", [("PlayMusic", 1)]),
        ("Game", [("ComsDataPath", "data\\coms")]),
    ], comment="The sample world's level in a 640 x 480 window, started without the front end,\n"
               "with the level's music."))


def sphere(out):
    mesh = geometry.sphere(100.0, 12, 16)
    levels = [(1.0, models.mesh_element("sphere", mesh, "sphere.mtl", "sphere.tga"))]
    verts, elements = models.count(levels)
    out.binary("data/sphere.rsm", models.model_file(levels), vertices=verts, elements=elements, materials=1)
    out.text("data/sphere.mtl", material.textured_lit("The unit sphere: a plain lit surface."))
    out.picture("data/sphere.tga", 32, tga.textured(32, (200, 200, 200), (30, 30, 30), 11))


# Particles blended over the scene by their alpha: smoke and other veils (see smoke()).
BLEND_MATERIAL = "Particles/PartAlphaBlend.mtl"
BLEND_MATERIAL_GAME = BLEND_MATERIAL.replace("/", "\\")


def particle_material(destblend, comment):
    """A textured particle sprite's material: its colour and alpha the texture's times the
    vertex colour's, blended by its alpha onto the scene (destblend: "one" adds it, "invsrcalpha"
    lays it over); particles write no depth."""
    return material.material("xyz|diffuse|tex1", [[
        "settexture 0 0",
        "setrenderstate alphablendenable true",
        "setrenderstate srcblend srcalpha",
        "setrenderstate destblend " + destblend,
        "setrenderstate zwriteenable false",
        "settexturestagestate 0 colorop modulate",
        "settexturestagestate 0 colorarg1 texture",
        "settexturestagestate 0 colorarg2 diffuse",
        "settexturestagestate 0 alphaop modulate",
        "settexturestagestate 0 alphaarg1 texture",
        "settexturestagestate 0 alphaarg2 diffuse",
    ]], textures=1, comment=comment)


def smoke(out):
    out.text("Particles/PartLinearAdd.mtl",
             particle_material("one", "Particles added to the scene by their alpha; they write no depth."))
    # Smoke veils what lies behind it rather than lighting it up: added to the scene, a grey
    # plume is a white glow.
    out.text(BLEND_MATERIAL, particle_material(
        "invsrcalpha", "Particles blended over the scene by their alpha; they write no depth."))
    out.text("data/particles/smoke.ps_", particles.smoke("smoke", BLEND_MATERIAL_GAME,
                                                         "data\\particles\\smoke.tga"), elements=1)
    out.picture("data/particles/smoke.tga", 32, tga.radial(32, (255, 255, 255), soft=True))


def lights(out):
    out.text("data/lights/lightmaps.txt", "1\r\nglow.tga glow.mtl\r\n", elements=1)
    out.text("data/lights/glow.mtl", material.material("xyz|tex1", [[
        "settexture 0 0",
        "setrenderstate alphablendenable true",
        "setrenderstate srcblend one",
        "setrenderstate destblend one",
        "setrenderstate zwriteenable false",
        "settexturestagestate 0 colorop selectarg1",
        "settexturestagestate 0 colorarg1 texture",
    ]], textures=1, comment="A lightmap splat: its picture added to the ground."))
    out.picture("data/lights/glow.tga", 64, tga.radial(64, (255, 255, 255)))


def shadows(out):
    out.text("data/models/shadow/shadow.mtl", material.material("xyz|tex1", [[
        "settexture 0 0",
        "setrenderstate alphablendenable true",
        "setrenderstate srcblend zero",
        "setrenderstate destblend invsrcalpha",
        "setrenderstate zwriteenable false",
        "settexturestagestate 0 colorop selectarg1",
        "settexturestagestate 0 colorarg1 texture",
        "settexturestagestate 0 alphaop selectarg1",
        "settexturestagestate 0 alphaarg1 texture",
    ]], textures=1, comment="Blob shadows: the ground darkened by the picture's alpha."))
    out.picture("data/models/shadow/plane shadow.tga", 64, tga.radial(64, (0, 0, 0), soft=True))
    out.picture("data/models/shadow/MechShad.tga", 32, tga.radial(32, (0, 0, 0)))


def windmill_class(out):
    out.text("classdef/windmill.def", "; The windmill: the tower, and the rotor its animation turns.\r\n"
             "class windmill\r\n{\r\nbase\r\nrotor\r\n}\r\n", elements=2)


def wind(out):
    samples = wavefile.wind_loop()
    out.binary("data/sounds/wind.wav", wavefile.pcm16_file(samples, 22050), samples=len(samples))


# Unit shapes are scaled by the shape they show (up to hundreds of units): a fine grid.
UNIT_GRID = 1.0 / 4096


def collision_debug(out):
    """The debug display's models, placed and scaled on each collision shape: a unit sphere,
    and a cylinder of radius 1 along x from 0 to 1 (scaled by height, radius, radius). Both
    see-through, so the model a shape belongs to shows inside it; and the material of the
    convex solids' meshes, coloured face by face through their vertices."""
    shapes = (("collision_sphere", geometry.sphere(1.0, 8, 12, pos=UNIT_GRID)),
              ("collision_cylinder", geometry.cylinder_x(1.0, 1.0, 12, pos=UNIT_GRID)))
    for name, mesh in shapes:
        levels = [(1.0, models.mesh_element(name, mesh, "collision_model.mtl", "collision_model.tga"))]
        verts, elements = models.count(levels)
        out.binary("data/%s.rsm" % name, models.model_file(levels), vertices=verts, elements=elements, materials=1)
    out.text("data/collision_model.mtl", material.material("xyz|normal|diffuse|tex1", [[
        "settexture 0 0",
        "setrenderstate alphablendenable true",
        "setrenderstate srcblend srcalpha",
        "setrenderstate destblend invsrcalpha",
        "setrenderstate zwriteenable false",
        "settexturestagestate 0 colorop selectarg1",
        "settexturestagestate 0 colorarg1 texture",
        "settexturestagestate 0 alphaop selectarg1",
        "settexturestagestate 0 alphaarg1 texture",
    ]], textures=1, comment="Collision debug models: a see-through lattice, unlit, writing no depth."))
    out.picture("data/collision_model.tga", 64, tga.lattice(64, 8, (255, 255, 255, 224), (255, 160, 32, 72)))
    out.text("data/collision.mtl", material.material("xyz|diffuse", [[
        "setrenderstate alphablendenable true",
        "setrenderstate srcblend srcalpha",
        "setrenderstate destblend invsrcalpha",
        "setrenderstate zwriteenable false",
        "setrenderstate texturefactor 0x80ffffff",
        "settexturestagestate 0 colorop selectarg1",
        "settexturestagestate 0 colorarg1 diffuse",
        "settexturestagestate 0 alphaop selectarg1",
        "settexturestagestate 0 alphaarg1 tfactor",
    ]], comment="Convex collision solids: each face in its vertex colours, half see-through,\n"
                "writing no depth."))


def add(out):
    settings(out)
    out.binary("data/font.tga", font.build())
    sphere(out)
    smoke(out)
    lights(out)
    shadows(out)
    windmill_class(out)
    wind(out)
    collision_debug(out)
