"""The level data\\sampleworld\\vale\\ of the world data\\sampleworld\\ (mission ""): its level
file, the low and high landscape meshes with their land materials and ground clouds, the
world's models, the tree clumps, the volume fog and the collision limits. `add(out)` hands
each file to the collector.

The landscape is 64 x 64 tiles of 100 units: a valley runs north to south through the
middle between rolling hills, and a plateau stands in the north-east corner.
"""
import math

import animals
import animtext
import clumpfile
import collisionchunks as cc
import collisionlimits
import components
import environment
import geometry
import ini
import landmesh
import levelscript
import material
import models
import pickups
import tga
import units
from binio import Rng, f32, grid
from world import LEVEL_PATH, WORLD_PATH

TILES = 64
TILE = 100
LEVEL = "data/sampleworld/vale/"
MODELS = "data/sampleworld/models/"
MODELS_GAME = WORLD_PATH + "models\\"
SUN_DIRECTION = (-0.5, 0.25, -0.8)


def hill_height(i, j):
    """The rolling land at tile corner (i, j) before its detail and the spawn pads."""
    x, y = i / TILES, j / TILES
    # The valley's floor wanders a little as it runs along y.
    centre = 0.5 + 0.08 * math.sin(y * 5.0)
    d = (x - centre) / 0.5
    valley = 1100.0 * min(1.0, 1.6 * d * d)
    hills = 160.0 * math.sin(x * 17.0) * math.cos(y * 13.0) + 90.0 * math.cos(x * 7.0 + y * 9.0)
    h = 300.0 + valley + hills
    # The plateau: flat at 1500 within 8 tiles of (54, 54), a steep rim around it.
    r = math.sqrt((i - 54) ** 2 + (j - 54) ** 2)
    if r < 8:
        h = 1500.0
    elif r < 12:
        k = (r - 8) / 4
        h = 1500.0 * (1 - k) + h * k
    return h


# Round the start: the rolling land's relief (above or below BASE_HEIGHT) is scaled by
# START_RELIEF in a band of y across the map, back to the full relief over START_BLEND on
# either side, so that the valley's sides near the start slope gently enough to walk up and
# the valley floor runs on through the band. The pond (water.py) lies north of the band.
BASE_HEIGHT = 300.0
START_RELIEF = 0.4
START_BAND = (1500.0, 3300.0)
START_BLEND = 350.0
# The start plain: flat at the height of the mission's target within START_PLAIN of it, the
# spawn pads on it, blending into the land out to START_PLAIN + START_PLAIN_EDGE.
START_PLAIN = 1000.0
START_PLAIN_EDGE = 1000.0
SPAWN_CLEARANCE = 600.0  # no tree nearer a spawn point: the follow camera's reach behind the machine
UNIT_CLEARANCE = 300.0  # no tree nearer a unit the level places: a tank's length and a crown's
# No tree on the ways to the masts: within MAST_CLEARANCE of a mast (the shield's radius, the
# follow camera's reach behind a machine there and a crown's), nor within APPROACH_CLEARANCE of
# the line from the start plain to it. Fighting a mast among pines, the camera stood inside a
# crown (it pulls in only for collision shapes, and a crown is none) and showed no mast.
MAST_CLEARANCE = 1300.0
APPROACH_CLEARANCE = 600.0


def segment_distance(p, a, b):
    (px, py), (ax, ay), (bx, by) = p, a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(ax + dx * t - px, ay + dy * t - py)


def on_mast_approach(x, y):
    return any(math.hypot(x - mx, y - my) < MAST_CLEARANCE or
               segment_distance((x, y), components.START_PLAIN_CENTRE, (mx, my)) < APPROACH_CLEARANCE
               for _, (mx, my) in components.BEACONS)
# Round the plain the ground falls no faster than a walker climbs back up (a grade of about a
# sixth): a machine that lands off the plain (the jet goes where it is steered) walks straight
# back. North of the plain the valley floor would drop in a hollow, walled by slopes too steep
# to climb: the ground there is lifted to this grade.
START_FALL = 0.15


def relief_scale(y):
    low, high = START_BAND
    d = low - y if y < low else y - high if y > high else 0.0
    if d >= START_BLEND:
        return 1.0
    t = d / START_BLEND
    return START_RELIEF + (1.0 - START_RELIEF) * t * t * (3.0 - 2.0 * t)


def start_height(i, j, h):
    """The height h at tile corner (i, j) with the start's relief and its plain."""
    h = BASE_HEIGHT + (h - BASE_HEIGHT) * relief_scale(j * TILE)
    bx, by = components.START_PLAIN_CENTRE
    plain = BASE_HEIGHT + (hill_height(bx / TILE, by / TILE) - BASE_HEIGHT) * relief_scale(by)
    r = math.hypot(i * TILE - bx, j * TILE - by)
    floor = plain - START_FALL * max(0.0, r - START_PLAIN)
    if r >= START_PLAIN + START_PLAIN_EDGE:
        return max(h, floor)
    k = max(0.0, (r - START_PLAIN) / START_PLAIN_EDGE)
    return max(plain * (1.0 - k) + h * k, floor)


# The pads the players' machines start on (levelscript.SPAWN_POINTS): the hillside around the
# mission's target is steep enough that a walker slides down it, away from where its spawn
# point turned it. The corners within PAD_FLAT tiles of a point stand at the height of the
# hill at the point, unbroken by the detail ripple; out to PAD_EDGE tiles the ground blends
# back into the hill.
PAD_FLAT = 1.5
PAD_EDGE = 3.0


def height(i, j, detail=False):
    """Ground height at tile corner (i, j), on a quarter-unit grid."""
    h = hill_height(i, j)
    if detail:
        h += 12.0 * math.sin(i * 1.3) * math.sin(j * 1.7)
    h = start_height(i, j, h)
    r, x, y = min((math.hypot(i - x / TILE, j - y / TILE), x, y) for x, y, _ in levelscript.SPAWN_POINTS)
    if r < PAD_EDGE:
        k = max(0.0, (r - PAD_FLAT) / (PAD_EDGE - PAD_FLAT))
        h = start_height(x / TILE, y / TILE, hill_height(x / TILE, y / TILE)) * (1.0 - k) + h * k
    return grid(max(40.0, min(2400.0, h)), 0.25)


def corner_normal(h, i, j):
    """Normal from the neighbouring corners' heights."""
    left, right = h[max(i - 1, 0)][j], h[min(i + 1, TILES)][j]
    down, up = h[i][max(j - 1, 0)], h[i][min(j + 1, TILES)]
    nx, ny, nz = (left - right) / (2 * TILE), (down - up) / (2 * TILE), 1.0
    length = math.sqrt(nx * nx + ny * ny + nz * nz)
    return tuple(grid(c / length, 1.0 / 1024) for c in (nx, ny, nz))


def corner_colour(h, n, i, j):
    """Light by slope (facing the sun brighter) and a touch of height: (a, r, g, b)."""
    lit = -(n[0] * SUN_DIRECTION[0] + n[1] * SUN_DIRECTION[1] + n[2] * SUN_DIRECTION[2])
    shade = min(1.0, max(0.35, 0.35 + 0.75 * lit))
    lift = min(1.0, h[i][j] / 2000.0)
    r, g, b = shade * (0.85 + 0.15 * lift), shade * 0.95, shade * (0.8 + 0.2 * lift)
    return tuple(grid(c, 1.0 / 256) for c in (1.0, r, g, b))


def tile_material(h, i, j):
    """0 grass on gentle ground, 1 rock on steep or high ground."""
    corners = [h[i][j], h[i + 1][j], h[i][j + 1], h[i + 1][j + 1]]
    steep = max(corners) - min(corners) > 70.0
    return 1 if steep or min(corners) >= 1450.0 else 0


LAND_MATERIALS = ("grass.mtl", "rock.mtl")
LAND_TEXTURES = (("grass.tga", "detail.tga"), ("rock.tga", "detail.tga"))


def land_chunks(detail):
    h = [[height(i, j, detail) for j in range(TILES + 1)] for i in range(TILES + 1)]
    normals = {(i, j): corner_normal(h, i, j) for i in range(TILES + 1) for j in range(TILES + 1)}
    chunks = []
    for m, name in enumerate(LAND_MATERIALS):
        c = landmesh.Chunk(name, textures=LAND_TEXTURES[m])
        index = {}
        for j in range(TILES):
            for i in range(TILES):
                if tile_material(h, i, j) != m:
                    continue
                corners = []
                for ci, cj in ((i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)):
                    if (ci, cj) not in index:
                        index[(ci, cj)] = len(c.verts)
                        n = normals[(ci, cj)]
                        c.verts.append(((float(ci * TILE), float(cj * TILE), h[ci][cj]), corner_colour(h, n, ci, cj),
                                        ((ci * 0.25, cj * 0.25), (float(ci), float(cj))), n))
                    corners.append(index[(ci, cj)])
                a, b, cc, d = corners
                c.tris += [(a, b, cc), (a, cc, d)]
        chunks.append(c)
    return chunks


def land_material(m, base, clouds):
    """Land material m: choice 0 the ground (texture 0, detail 1, vertex light), choice 1
    the ground-cloud pass (the level's two cloud pictures, after the material's own two)."""
    names = ("%s_ground.mtl" % base, "%s_clouds.mtl" % base)
    ground = material.material("xyz|normal|diffuse|tex2", [[
        "settexture 0 0",
        "settexture 1 1",
        "setrenderstate alphablendenable false",
        "settexturestagestate 0 colorop modulate",
        "settexturestagestate 0 colorarg1 texture",
        "settexturestagestate 0 colorarg2 diffuse",
        "settexturestagestate 1 colorop modulate2x",
        "settexturestagestate 1 colorarg1 texture",
        "settexturestagestate 1 colorarg2 current",
        "settexturestagestate 1 texcoordindex 1",
    ]], textures=2, comment="Land material %d, choice 0: the ground lit by its vertex colours." % m)
    cloud = material.material("xyz|normal|diffuse|tex2", [[
        "settexture 0 2",
        "settexture 1 3",
        "setrenderstate alphablendenable true",
        "setrenderstate srcblend zero",
        "setrenderstate destblend srccolor",
        "setrenderstate zwriteenable false",
        "settexturestagestate 0 colorop selectarg1",
        "settexturestagestate 0 colorarg1 texture",
        "settexturestagestate 0 texcoordindex 0",
        "settexturestagestate 1 colorop modulate",
        "settexturestagestate 1 colorarg1 texture",
        "settexturestagestate 1 colorarg2 current",
        "settexturestagestate 1 texcoordindex 0",
    ]], textures=4, comment="Land material %d, choice 1: the cloud shadows drifting over the ground." % m)
    return names, ground, cloud


def landscape(out):
    for folder, detail in (("landscape/", False), ("landscape/high/", True)):
        chunks = land_chunks(detail)
        path = LEVEL + folder + "land.rsm"
        out.binary(path, landmesh.land_model_bytes(chunks, 106, fvf=landmesh.FVF_LAND, index_size=2),
                   vertices=sum(len(c.verts) for c in chunks), materials=len(chunks), elements=1)
        for m, base in enumerate(("grass", "rock")):
            names, ground, cloud = land_material(m, base, None)
            out.text(LEVEL + folder + LAND_MATERIALS[m], material.multimaterial(
                list(names), comment="Land material %d: ground, then the ground-cloud pass." % m))
            out.text(LEVEL + folder + names[0], ground)
            out.text(LEVEL + folder + names[1], cloud)
        out.picture(LEVEL + folder + "grass.tga", 64, tga.textured(64, (86, 128, 54), (24, 36, 18), 21))
        out.picture(LEVEL + folder + "rock.tga", 64, tga.textured(64, (128, 120, 110), (40, 40, 40), 22))
        out.picture(LEVEL + folder + "detail.tga", 32, tga.textured(32, (128, 128, 128), (40, 40, 40), 23))
    out.picture(LEVEL + "extras/groundclouds.tga", 64, tga.textured(64, (230, 230, 230), (25, 25, 25), 31))
    out.picture(LEVEL + "extras/groundclouds2.tga", 64, tga.textured(64, (240, 240, 240), (15, 15, 15), 32))


LEVEL_COMMENT = "The vale: a valley between hills, a plateau to the north-east."


def level_file(out):
    out.text(LEVEL + "level.scr", ini.ini(level_sections(), comment=LEVEL_COMMENT))


def level_sections():
    """The AI height map's cache goes into the level folder itself: the program writes it
    where the folder already exists."""
    models_dir = MODELS_GAME
    return animals.merged([
        ("LEVEL", [("name", "vale"),
                   ("rsmfile", LEVEL_PATH + "landscape\\land.rsm"), ("fezfile", LEVEL_PATH + "landscape\\land.FEZ"),
                   ("rsmfilehi", LEVEL_PATH + "landscape\\high\\land.rsm"),
                   ("fezfilehi", LEVEL_PATH + "landscape\\high\\land.FEZ"),
                   ("aimapdirectory", LEVEL_PATH.rstrip("\\")), ("tilelength", TILE)]),
        ("SKY", [("domefile", models_dir + "sky.rsm"), ("domeRPM", 0.0)] + environment.sky_keys()),
        ("SUN", [("directionx", SUN_DIRECTION[0]), ("directiony", SUN_DIRECTION[1]),
                 ("directionz", SUN_DIRECTION[2]),
                 ("ambientr", 0.35), ("ambientg", 0.35), ("ambientb", 0.4),
                 ("diffuser", 1.0), ("diffuseg", 0.95), ("diffuseb", 0.85)]),
        ("TREES", [("scriptfile", LEVEL_PATH + "trees.cgn"), ("scriptfilehi", LEVEL_PATH + "trees.cgn"),
                   ("normalstate", 0), ("trunkstate", 1), ("shotoncestate", 0), ("shottwicestate", 1),
                   ("burntstate", 1), ("burnttrunkstate", 1), ("scale", 1.0)]),
        ("VOLUMEMODELS", [("VolumeData", LEVEL_PATH + "volumefog.txt")]),
        # A haze over the valley: the far hills fade into it, and the units (drawn to 2000 on
        # the ground, 4500 in the air: units.py) come out of it as the player nears them.
        ("VISIBILITY", [("fogenabled", 1), ("fogstart", 2000.0), ("fogend", 5500.0),
                        ("fogr", 170), ("fogg", 185), ("fogb", 200), ("fogcolouredsky", 1),
                        ("cloudfogstart", 6000.0), ("cloudfogend", 14000.0),
                        ("cloudfogr", 200), ("cloudfogg", 210), ("cloudfogb", 220),
                        ("defaultfadedistance", 5000.0), ("defaultdrawdistance", 8000.0)]),
        ("MULTIPLAYER_PICKUPS", pickups.level_switches()),
        units.herd_routes_section(),
    ] + animals.level_sections() + environment.level_sections())


def model(out, name, levels, class_name=None, materials=1, chunks=None):
    verts, elements = models.count(levels)
    out.binary(MODELS + name + ".rsm", models.model_file(levels, class_name, chunks), vertices=verts,
               elements=elements, materials=materials)


def sky(out):
    # A little more than a hemisphere: the sky goes on below the horizon past the land's edge.
    dome = geometry.sphere(50000.0, 10, 24, cap=math.pi * 0.6, inward=True)
    model(out, "sky", [(1.0, models.mesh_element("sky", dome, "sky.mtl", "sky.tga"))])
    out.text(MODELS + "sky.mtl", material.material("xyz|normal|diffuse|tex1", [[
        "settexture 0 0",
        "setrenderstate alphablendenable false",
        "setrenderstate zwriteenable false",
        "setrenderstate cullmode none",
        "settexturestagestate 0 colorop selectarg1",
        "settexturestagestate 0 colorarg1 texture",
    ]], textures=1, comment="The sky dome: its gradient as painted, behind everything (no depth writes)."))
    # Deep blue at the top of the dome (v = 0) to a pale haze at the horizon (v = 1).
    pixels = []
    for y in range(64):
        for x in range(64):
            pixels.append((40 + 150 * y // 63, 90 + 130 * y // 63, 200 + 50 * y // 63, 255))
    out.picture(MODELS + "sky.tga", 64, pixels)


def lit(out, name, comment, size, base, spread, seed):
    out.text(MODELS + name + ".mtl", material.material("xyz|normal|diffuse|tex1", [[
        "settexture 0 0",
        "setrenderstate alphablendenable false",
        "setrenderstate cullmode none",
        "settexturestagestate 0 colorop modulate",
        "settexturestagestate 0 colorarg1 texture",
        "settexturestagestate 0 colorarg2 diffuse",
    ]], lighting=True, textures=1, comment=comment))
    out.picture(MODELS + name + ".tga", size, tga.textured(size, base, spread, seed))


def rock(out):
    def bump(seed):
        rng = Rng(seed)
        table = {}
        return lambda i, j: table.setdefault((i, j), 0.8 + rng.uniform(0.0, 0.35))
    for suffix, rings, segments in (("", 8, 12), ("_med", 5, 8), ("_low", 3, 5)):
        mesh = geometry.sphere(120.0, rings, segments, bump=bump(0x0C0C + rings))
        mesh = geometry.translated(mesh, (0.0, 0.0, 60.0))
        model(out, "rock" + suffix, [(1.0, models.mesh_element("rock", mesh, "rock.mtl", "rock.tga"))],
              chunks=[(cc.MODEL_CHUNK, cc.sphere((0.0, 0.0, 60.0), 140.0))])
    lit(out, "rock", "Rocks: grey stone, lit.", 64, (120, 116, 110), (40, 40, 36), 41)


def hut(out):
    walls = geometry.box((-150.0, -120.0, 0.0), (150.0, 120.0, 180.0))
    roof = geometry.pyramid(190.0, 180.0, 330.0)
    # Collision: a sphere around the whole hut, the walls as a box and the roof as a pyramid.
    slope = 330.0 - 180.0
    roof_planes = [((0.0, 0.0, -1.0), 0.0)]
    for nx, ny, half in ((1.0, 0.0, 190.0), (-1.0, 0.0, 190.0), (0.0, 1.0, 180.0), (0.0, -1.0, 180.0)):
        length = (slope * slope + half * half) ** 0.5
        roof_planes.append(((grid(nx * slope / length), grid(ny * slope / length), grid(half / length)),
                            grid(-half * slope / length)))
    shapes = [(cc.ELEMENT_CHUNK, cc.box((0.0, 0.0, 90.0), 150.0, 120.0, 90.0)),
              (cc.ELEMENT_CHUNK, cc.hull((0.0, 0.0, 180.0), 265.0, roof_planes))]
    model(out, "hut", [(1.0, models.mesh_element("hut", walls.merge(roof), "hut.mtl", "hut.tga", chunks=shapes))],
          chunks=[(cc.MODEL_CHUNK, cc.sphere((0.0, 0.0, 165.0), 260.0))])
    lit(out, "hut", "The hut: timber walls under a thatched roof, lit.", 64, (150, 110, 70), (40, 30, 20), 42)


def beacon(out):
    """The first mission's target: a signal mast with a lamp box at its top, ahead of the first
    spawn point, standing as tall as the machine's guns reach from level ground."""
    mast = geometry.cone(45.0, 0.0, 300.0, 8, top_radius=25.0)
    lamp = geometry.box((-50.0, -50.0, 300.0), (50.0, 50.0, 380.0))
    shapes = [(cc.ELEMENT_CHUNK, cc.cylinder((0.0, 0.0, 0.0), 60.0, 380.0))]
    model(out, "beacon", [(1.0, models.mesh_element("beacon", mast.merge(lamp), "beacon.mtl", "beacon.tga",
                                                    chunks=shapes))],
          chunks=[(cc.MODEL_CHUNK, cc.sphere((0.0, 0.0, 190.0), 200.0))])
    lit(out, "beacon", "The signal mast: red-painted steel, lit.", 32, (190, 40, 30), (30, 10, 10), 46)


# The player's gun: a short barrel along the machine's front (+x) whose root element carries
# the muzzle dummy at its tip, the extension chunk "MUZZ" of three floats (x, y, z) in model
# space. Shots and muzzle flashes leave the gun there.
MUZZLE_DUMMY_CHUNK = 0x5A5A554D
GUN_LENGTH = 60.0
GUN_MUZZLE = (GUN_LENGTH, 0.0, 0.0)


def gun(out):
    barrel = geometry.cylinder_x(6.0, GUN_LENGTH, 8)
    muzzle = (MUZZLE_DUMMY_CHUNK, b"".join(f32(v) for v in GUN_MUZZLE))
    model(out, "gun", [(1.0, models.mesh_element("gun", barrel, "gun.mtl", "gun.tga", chunks=[muzzle]))])
    lit(out, "gun", "The player's gun barrel: dark steel, lit.", 32, (70, 72, 80), (20, 20, 24), 47)


# The lancer's shell: a stubby bright round, thicker than the barrel, shown at the gun's
# breech while it waits to be fired and flying once it is.
SHELL_RADIUS = 9.0
SHELL_LENGTH = 24.0


def shell(out):
    body = geometry.cylinder_x(SHELL_RADIUS, SHELL_LENGTH, 8)
    model(out, "shell", [(1.0, models.mesh_element("shell", body, "shell.mtl", "shell.tga"))])
    lit(out, "shell", "The lancer's shell: bright orange, lit.", 32, (250, 130, 20), (10, 10, 6), 53)


def windmill(out):
    tower = geometry.cone(90.0, 0.0, 520.0, 10, top_radius=55.0)
    rotor = geometry.blades(4, 300.0, 60.0)
    base = models.mesh_element("base", tower, "windmill.mtl", "windmill.tga", children=[
        models.mesh_element("rotor", rotor, "windmill.mtl", "windmill.tga", t=(70.0, 0.0, 470.0),
                            chunks=[(cc.ELEMENT_CHUNK, cc.sphere((0.0, 0.0, 0.0), 300.0))])],
        chunks=[(cc.ELEMENT_CHUNK, cc.cylinder((0.0, 0.0, 0.0), 90.0, 520.0))])
    model(out, "windmill", [(1.0, base)], class_name="windmill",
          chunks=[(cc.MODEL_CHUNK, cc.cylinder((0.0, 0.0, 0.0), 370.0, 800.0))])
    lit(out, "windmill", "The windmill: whitewashed tower and sails, lit.", 64, (220, 214, 200), (20, 20, 20), 43)
    # The rotor turns about its axle (x) once every four seconds.
    ticks = 4.0 * animtext.TICKS_PER_SECOND
    rot = []
    for k in range(5):
        half = math.pi * k / 4  # quarter turns
        rot.append((ticks * k / 4, grid(math.cos(half), 1.0 / 65536), grid(math.sin(half), 1.0 / 65536), 0.0, 0.0))
    lines = animtext.hierarchy_lines(False, [("rotor", "base", False)], root_name="base")
    lines += animtext.linear_block("base", [(0.0, 0.0, 0.0, 0.0)], [(0.0, 1.0, 0.0, 0.0, 0.0)],
                                   [(0.0, 1.0, 1.0, 1.0)])
    lines += animtext.linear_block("rotor", [(0.0, 70.0, 0.0, 470.0)], rot, [(0.0, 1.0, 1.0, 1.0)])
    out.text(MODELS + "windmill_turn.txt", "".join(lines).replace("\n", "\r\n"), elements=2)


def tree(out):
    trunk = geometry.cone(22.0, 0.0, 160.0, 6, top_radius=14.0)
    crown = geometry.translated(geometry.cone(110.0, 0.0, 320.0, 8), (0.0, 0.0, 120.0))
    # Level 0 (near): trunk and crown as elements of their own; it sways.
    near = models.mesh_element("tree", trunk, "bark.mtl", "bark.tga", children=[
        models.mesh_element("crown", crown, "leaves.mtl", "leaves.tga",
                            chunks=[(cc.ELEMENT_CHUNK, cc.sphere((0.0, 0.0, 260.0), 150.0))])],
        chunks=[(cc.ELEMENT_CHUNK, cc.cylinder((0.0, 0.0, 0.0), 22.0, 160.0))])
    # No shape of the model's own: the clumps load this tree into their merged model, whose
    # own chunks would be preferred over its trunk's.
    model(out, "tree", [(1.0, near)], materials=2)
    # Level 1, merged into the clumps' one mesh: trunk and crown in one mesh. Every state's
    # merged mesh has the same vertices and indices (the clump swaps them in place), so the
    # trunk is the same shape with the crown shrunk to a cap on the stump.
    def merged(trunk_top, crown_radius, crown_base, crown_top):
        m = geometry.cone(22.0, 0.0, trunk_top, 4, top_radius=16.0)
        return m.merge(geometry.translated(geometry.cone(crown_radius, 0.0, crown_top - crown_base, 6),
                                           (0.0, 0.0, crown_base)))
    # The clumps' trees collide through their trunks: one upright cylinder each.
    model(out, "tree_merged", [(1.0, models.mesh_element("tree", merged(160.0, 110.0, 120.0, 440.0), "merged.mtl",
                                                         "leaves.tga", fvf=models.MERGED_FVF,
                                                         chunks=[(cc.ELEMENT_CHUNK, cc.cylinder((0.0, 0.0, 0.0), 22.0,
                                                                                                440.0))]))])
    model(out, "trunk", [(1.0, models.mesh_element("trunk", merged(70.0, 16.0, 70.0, 74.0), "merged.mtl", "bark.tga",
                                                   fvf=models.MERGED_FVF,
                                                   chunks=[(cc.ELEMENT_CHUNK, cc.cylinder((0.0, 0.0, 0.0), 22.0,
                                                                                          74.0))]))])
    lit(out, "bark", "Tree bark, lit.", 32, (100, 70, 45), (30, 20, 15), 44)
    lit(out, "leaves", "Leaves, lit.", 32, (50, 110, 40), (20, 40, 20), 45)
    out.text(MODELS + "merged.mtl", material.material("xyz|normal|diffuse|tex1", [[
        "settexture 0 0",
        "setrenderstate alphablendenable false",
        "setrenderstate cullmode none",
        "settexturestagestate 0 colorop modulate",
        "settexturestagestate 0 colorarg1 texture",
        "settexturestagestate 0 colorarg2 diffuse",
    ]], textures=1, comment="Merged tree clumps: tinted and lit through their vertex colours."))


def tree_clumps(out):
    """One tree type (standing, trunk) in clumps scattered over the gentler ground."""
    rng = Rng(0x7EE5)
    h = [[height(i, j) for j in range(TILES + 1)] for i in range(TILES + 1)]
    clumps = []
    while len(clumps) < 12:
        cx, cy = rng.uniform(600.0, 5800.0), rng.uniform(600.0, 5800.0)
        if tile_material(h, int(cx) // TILE, int(cy) // TILE) != 0:
            continue
        # None on the start plain: its trees would stand among the spawn points.
        bx, by = components.START_PLAIN_CENTRE
        if math.hypot(cx - bx, cy - by) < START_PLAIN + 400.0:
            continue
        objects = []
        for k in range(4 + rng.below(4)):
            x, y = cx + rng.uniform(-300.0, 300.0), cy + rng.uniform(-300.0, 300.0)
            angle = rng.uniform(0.0, 6.25)  # the writer rounds its quaternion (the last item)
            s = rng.uniform(0.8, 1.3)
            tint = 0xC0C0C0 + (rng.below(64) << 8)
            # None where the follow camera stands behind a machine that starts on a spawn
            # point: the first view would be the inside of a crown.
            if any(math.hypot(x - sx, y - sy) < SPAWN_CLEARANCE for sx, sy, _ in levelscript.SPAWN_POINTS):
                continue
            if on_mast_approach(x, y):
                continue
            # Nor on a unit the level places: it would start inside the crown and be lifted onto it.
            if any(math.hypot(x - ux, y - uy) < UNIT_CLEARANCE for _, _, _, _, (ux, uy, _), _ in animals.UNITS):
                continue
            objects.append((x, y, 0.0, angle, tint, 0, (s, s, s), 1.0 / 65536))
        if objects:  # a clump whose every tree was cleared is none
            clumps.append(objects)
    trees = clumpfile.Type([(0, clumpfile.NO_SOUND, None), (1, clumpfile.NO_SOUND, None)], 1, 0, 0x04, 2, None,
                           (5000.0, 6000.0), (1500.0, 2000.0), 200.0, clumpfile.NO_SOUND, (-1.0, 1.0), clumps)
    records = [clumpfile.model_pair(MODELS_GAME + "tree_merged.rsm", MODELS_GAME + "tree.rsm"),
               clumpfile.model_pair(MODELS_GAME + "trunk.rsm", None)]
    data = clumpfile.clump_file_bytes(records, [], [trees])
    out.binary(LEVEL + "trees.cgn", data, clumps=len(clumps), elements=sum(len(c) for c in clumps))
    return [len(c) for c in clumps]


def volume_fog(out):
    rng = Rng(0xF06)
    puffs = [(grid(rng.uniform(-300.0, 300.0)), grid(rng.uniform(-300.0, 300.0)), grid(rng.uniform(-80.0, 80.0)))
             for _ in range(5)]
    lines = ["nummodels 1", "[model]", "name " + MODELS_GAME + "volumefog\\puff.rsm", "vertices %d" % len(puffs),
             "instances 6", "[data]"] + ["pos %g %g %g" % p for p in puffs] + ["[end]", "[instances]"]
    for _ in range(6):
        lines.append("pos %g %g %g" % (grid(rng.uniform(0.0, 76800.0), 1.0), grid(rng.uniform(0.0, 76800.0), 1.0),
                                       grid(rng.uniform(4000.0, 6000.0), 1.0)))
    lines += ["[end]", "[end]", ""]
    out.text(LEVEL + "volumefog.txt", "\r\n".join(lines), elements=len(puffs))
    quad = geometry.Mesh()
    ids = [quad.add(p, (-1.0, 0.0, 0.0), uv) for p, uv in (((0.0, -400.0, -400.0), (0.0, 1.0)),
                                                             ((0.0, 400.0, -400.0), (1.0, 1.0)),
                                                             ((0.0, 400.0, 400.0), (1.0, 0.0)),
                                                             ((0.0, -400.0, 400.0), (0.0, 0.0)))]
    quad.quad(*ids)
    levels = [(1.0, models.mesh_element("puff", quad, "puff.mtl", "puff.tga"))]
    verts, elements = models.count(levels)
    out.binary(MODELS + "volumefog/puff.rsm", models.model_file(levels), vertices=verts, elements=elements,
               materials=1)
    out.text(MODELS + "volumefog/puff.mtl", material.material("xyz|normal|diffuse|tex1", [[
        "settexture 0 0",
        "setrenderstate alphablendenable true",
        "setrenderstate srcblend srcalpha",
        "setrenderstate destblend invsrcalpha",
        "setrenderstate zwriteenable false",
        "setrenderstate cullmode none",
        "settexturestagestate 0 colorop selectarg1",
        "settexturestagestate 0 colorarg1 texture",
        "settexturestagestate 0 alphaop modulate",
        "settexturestagestate 0 alphaarg1 texture",
        "settexturestagestate 0 alphaarg2 tfactor",
    ]], textures=1, comment="A cloud part: faded by the colour the volume fog sets on it.",
                                                          material_id="CloudPart"))
    out.picture(MODELS + "volumefog/puff.tga", 32, tga.radial(32, (250, 250, 255), soft=True))
    out.picture(MODELS + "volumefog/cloudlevel.tga", 256, tga.textured(256, (128, 128, 128), (120, 120, 120), 51))


def collision_limits(out, clumps):
    """The limits file of the level's one mission (""), as the program writes it after loading
    the vale: each tree collides through its trunk's cylinder, each clump through a hierarchy
    over its trees (nodes and bounding spheres); nothing else takes a pooled shape yet."""
    nodes = sum(collisionlimits.hierarchy_nodes(n, 10) for n in clumps)
    inner = nodes - sum(clumps)
    spheres, objects, hierarchies = collisionlimits.needs(inner, sum(clumps), nodes)
    out.text(LEVEL + "collision_init_.txt", collisionlimits.limits_file(spheres, objects, hierarchies), elements=3)


def add(out):
    level_file(out)
    landscape(out)
    sky(out)
    rock(out)
    hut(out)
    beacon(out)
    gun(out)
    shell(out)
    windmill(out)
    tree(out)
    trees = tree_clumps(out)
    volume_fog(out)
    collision_limits(out, trees)
    levelscript.add(out)
    environment.add(out)
