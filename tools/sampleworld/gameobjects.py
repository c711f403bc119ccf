"""What the game-object managers read when a level starts: the effect precache lists
"particles\\particlesystem_precache.psp" of the level folder, the world folder and data\\
(each naming definition files and the effects to precache from them), the effect
definitions they name (the fading corpse the wreck manager starts among them), and the bullet model the game-object factory looks up
(data\\models\\dressing\\bullet\\bullet.rsm with its material and texture)."""
import geometry
import material
import models
import particles
import tga
import world

PRECACHE_LIST = "particles/particlesystem_precache.psp"
SPRITE_MATERIAL = "Particles\\PartLinearAdd.mtl"
SPRITE_TEXTURE = "data\\particles\\smoke.tga"


def precache_list(groups):
    """groups: [(block name, [(sub-block name, definition file, [effect names])])]."""
    lines = []
    for name, subs in groups:
        lines += [name, "{"]
        for sub, file_name, names in subs:
            lines += ["  " + sub, "  {", "    filename " + file_name]
            lines += ["    ps_def%d %s" % (i, n) for i, n in enumerate(names)]
            lines += ["  }"]
        lines += ["}"]
    return "\r\n".join(lines + [""])


def sprites(name, count, lifespan, colours, alphas, sizes, gravity, emitter):
    kind = ("spriteparticles", [
        "count %d" % count,
        "lifespan %d" % lifespan,
        "render_type 0",
        "material " + SPRITE_MATERIAL,
        "texture " + SPRITE_TEXTURE,
        "sort_particles 1",
    ] + ["  " + x for x in particles.keys_block("colourkeys", "colour", colours, 2)]
      + ["  " + x for x in particles.keys_block("alphakeys", "alpha", alphas, 2)]
      + ["  " + x for x in particles.keys_block("sizekeys", "size", sizes, 2)])
    controller = ("gravitycontrollernocollision", ["gravity " + gravity])
    return particles.particle_system(name, kind, controller, ("pointemitter", emitter))


def fading_corpse():
    kind = ("dynamicmeshparticles", [
        "count 1",
        "lifespan 150",
        "render_type 0",
    ] + ["  " + x for x in particles.keys_block("alphakeys", "alpha", [("0", "255"), ("0.6", "255"), ("1", "0")], 2)])
    controller = ("gravitycontrollernocollision", ["gravity 0, 0, 0", "respawn 0"])
    emitter = ("pointemitter", ["power 0", "variation 0", "spread 0", "initial_velocity 0, 0, 0"])
    return particles.particle_system("fadingcorpse", kind, controller, emitter)


def effects(out):
    # The level's own: smoke from the hut's chimney.
    out.text("data/particles/chimney.ps_", sprites(
        "chimney", 16, 45, [("0", "90, 88, 86"), ("1", "150, 150, 150")], [("0", "0"), ("0.3", "120"), ("1", "0")],
        [("0", "20"), ("1", "140")], "0, 0, 0.03", ["power 1", "variation 0.3", "spread 0.2",
                                                    "initial_velocity 0, 0, 1.5"]), elements=1)
    # The world's: low mist drifting over the ground.
    out.text("data/particles/mist.ps_", sprites(
        "mist", 12, 90, [("0", "220, 226, 232"), ("1", "220, 226, 232")], [("0", "0"), ("0.5", "60"), ("1", "0")],
        [("0", "200"), ("1", "400")], "0, 0, 0", ["power 0.5", "variation 0.5", "spread 1",
                                                 "initial_velocity 0.5, 0, 0"]), elements=1)
    # Shared by every level: hits and the bullet's sparks.
    out.text("data/particles/sparks.ps_", sprites(
        "sparks", 20, 12, [("0", "255, 230, 160"), ("1", "255, 120, 40")], [("0", "255"), ("1", "0")],
        [("0", "6"), ("1", "2")], "0, 0, -0.4", ["power 4", "variation 0.5", "spread 1",
                                                "initial_velocity 0, 0, 3"]), elements=1)
    # The machine's energy shield, shown whenever no re-energiser is near (most of the time):
    # a faint blue shimmer about its body, never a veil over the player's view.
    out.text("data/particles/shield.ps_", sprites(
        "shield", 8, 20, [("0", "150, 200, 255"), ("1", "90, 140, 255")], [("0", "0"), ("0.5", "30"), ("1", "0")],
        [("0", "20"), ("1", "45")], "0, 0, 0", ["power 1", "variation 0.5", "spread 1",
                                              "initial_velocity 0, 0, 0.5"]), elements=1)
    # The Grisk meter's three state effects start where the machine spawns and stay there:
    # a few faint embers on the spawn point, not a cloud over it.
    out.text("data/particles/grisk.ps_", sprites(
        "grisk", 4, 30, [("0", "255, 210, 140"), ("1", "255, 140, 60")], [("0", "0"), ("0.4", "40"), ("1", "0")],
        [("0", "6"), ("1", "14")], "0, 0, 0.02", ["power 0.5", "variation 0.5", "spread 1",
                                                 "initial_velocity 0, 0, 0.6"]), elements=1)
    # Where a body is left to fade: the unit's corpse model, which the wreck manager hands
    # the effect, lying still and fading out once (no rebirth).
    out.text("data/particles/fadingcorpse.ps_", fading_corpse(), elements=1)
    out.text(world.LEVEL_PATH.replace("\\", "/") + PRECACHE_LIST,
             precache_list([("Level", [("Chimney", "data\\particles\\chimney.ps_", ["chimney"])])]), elements=1)
    out.text(world.WORLD_PATH.replace("\\", "/") + PRECACHE_LIST,
             precache_list([("World", [("Mist", "data\\particles\\mist.ps_", ["mist"])])]), elements=1)
    out.text("data/" + PRECACHE_LIST, precache_list([("Common", [
        ("Smoke", "data\\particles\\smoke.ps_", ["smoke"]),
        ("Weapons", "data\\particles\\sparks.ps_", ["sparks"]),
        ("Shield", "data\\particles\\shield.ps_", ["shield"]),
        ("Grisk", "data\\particles\\grisk.ps_", ["grisk"]),
        ("Wrecks", "data\\particles\\fadingcorpse.ps_", ["fadingcorpse"]),
        # The wreck manager finds a wreck's smoke among the precached effects only.
        ("WreckSmoke", "data\\particles\\wrecksmoke.ps_", ["wrecksmoke"]),
    ])]), elements=4)


def bullet(out):
    shape = geometry.cylinder_x(0.5, 3.0, 8)
    levels = [(1.0, models.mesh_element("bullet", shape, "bullet.mtl", "bullet.tga"))]
    verts, elements = models.count(levels)
    out.binary("data/models/dressing/bullet/bullet.rsm", models.model_file(levels), vertices=verts,
               elements=elements, materials=1)
    out.text("data/models/dressing/bullet/bullet.mtl", material.textured_lit("The bullet: brass, lit."))
    out.picture("data/models/dressing/bullet/bullet.tga", 16, tga.textured(16, (200, 160, 60), (120, 90, 30), 5))


def add(out):
    effects(out)
    bullet(out)
