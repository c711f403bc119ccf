#!/usr/bin/env python3
"""What a player reads and sees of the sample world, checked in the game folder the build
assembles (the files `make run` plays):

- no front-end screen shows a stand-in where words or a picture belong ("[won]", a bracketed
  word, "Weapon 3a"), and the mission-over screen's result is a picture with something drawn
  in each of its states;
- the logo movie played after every win shows the game's name on the menus' colour;
- the words shown on a framed panel (a question, an alert) lie clear of its frame as the panel
  is stretched, and the front end's pictures are squares of a power of two (the only ones the
  render core draws);
- the armoury names every weapon, each name once, the machine's own weapons by the names the
  HUD gives them, and the new-weapon screen by the same names;
- each loading screen names its mission as the mission list does, and the mission list marks
  its chosen row from every mission's button;
- the sun's glare leaves the sky near the sun short of white;
- the follow cameras stand far enough back and high enough that the machine leaves the valley
  in view;
- the mouse turn (the mech data's thresholds and fastest turn, on the square law past the
  dead zone) turns slowly enough near the middle to aim and quickly without reaching the edge.

    player_screens_check.py GAME_FOLDER

Exit 1 naming every fault.
"""
import math
import os
import re
import struct
import sys

failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text)


# ---- the front-end scripts: blocks of "key<TAB>value" lines ----

class Block:
    def __init__(self, name):
        self.name, self.keys, self.children = name, [], []

    def get(self, key, default=None):
        for k, v in self.keys:
            if k == key:
                return v
        return default

    def walk(self):
        yield self
        for c in self.children:
            yield from c.walk()

    def child(self, name):
        return next((c for c in self.children if c.name == name), None)


def read_script(path):
    with open(path, "rb") as f:
        lines = [line.strip() for line in f.read().decode("latin-1").splitlines()]
    root = Block("file")
    stack = [root]
    pending = None
    for line in lines:
        if not line or line.startswith("//"):
            continue
        if line == "{":
            block = Block(pending)
            stack[-1].children.append(block)
            stack.append(block)
            pending = None
        elif line == "}":
            stack.pop()
        else:
            parts = re.split(r"\s+", line, maxsplit=1)
            if len(parts) == 1:
                pending = parts[0]
            else:
                stack[-1].keys.append((parts[0], parts[1]))
    return root


def elements(script, screen_id):
    screen = next((b for b in script.walk() if b.name == "Screen" and b.get("ID") == screen_id), None)
    if screen is None:
        fail("no screen %s" % screen_id)
        return {}
    return {e.get("ID"): e for e in screen.children if e.name == "Element"}


def state_texts(element):
    count = int(element.get("states", "1"))
    return [(element.child("state%d" % i) or Block("")).get("text", "") for i in range(count)]


def shown_texts(element):
    if element.get("Type") == "text":
        return [element.get("text", "")]
    if element.get("Type") == "multitext":
        return state_texts(element)
    return []


# A bracketed word where a picture belongs ("[won]", a text bar "[====  ]"), a numbered weapon
# where its name belongs ("Weapon 3a").
STAND_IN = [re.compile(r"^\[[^\]]*\]$"), re.compile(r"\bWeapon \d+[ab]\b")]


def check_stand_ins(game):
    scripts = []
    for root, _, names in os.walk(os.path.join(game, "data", "frontend")):
        scripts += [os.path.join(root, n) for n in names if n.lower().endswith(".fe")]
    if not scripts:
        fail("no front-end scripts under %s" % game)
    for path in scripts:
        for block in read_script(path).walk():
            if block.name != "Element":
                continue
            found = [words for words in shown_texts(block) if any(p.search(words) for p in STAND_IN)]
            if found:
                fail("%s: element %s shows stand-ins %s" % (os.path.relpath(path, game), block.get("ID"), found))


def check_result_picture(game):
    folder = os.path.join(game, "data", "frontend", "ig_frontend")
    tick = elements(read_script(os.path.join(folder, "ig_frontend.fe")), "GameOver").get("TickImage")
    if tick is None:
        return  # no picture is allowed too
    if tick.get("Type") != "multiimage" or tick.get("states") != "2":
        fail("the mission-over screen's TickImage is a %s of %s states, not a picture for won and lost"
             % (tick.get("Type"), tick.get("states")))
        return
    w, rows = read_tga(os.path.join(folder, tick.get("texture0")))
    h = len(rows)
    for state in range(2):
        u0, v0, u1, v1 = (int(v) for v in tick.child("state%d" % state).get("uvset0").split(","))
        drawn = sum(1 for y in range(v0 * h // 256, v1 * h // 256) for x in range(u0 * w // 256, u1 * w // 256)
                    if rows[y][x][3] > 128)
        if drawn < 20:
            fail("the mission-over picture's state %d shows %d pixels: nothing to see" % (state, drawn))


# ---- the logo movie ----

GAME_NAME = "QUARNEL"   # the title's words
LOGO_MOVIE = os.path.join("data", "frontend", "cgplayed_01.wmv")


def avi_frames(path):
    """(width, height, frames as rows of (r, g, b) from the top) of an uncompressed AVI of
    8-bit (paletted) or 24-bit frames."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"AVI ":
        raise ValueError("%s is not an AVI" % path)
    at = data.index(b"strf") + 8
    _, w, h, _, bits, compression = struct.unpack_from("<IiiHHI", data, at)
    colours = struct.unpack_from("<I", data, at + 32)[0] or (256 if bits == 8 else 0)
    if compression != 0 or bits not in (8, 24):
        raise ValueError("%s: frames of %d bits, compression %d" % (path, bits, compression))
    palette = [tuple(data[at + 40 + 4 * i + k] for k in (2, 1, 0)) for i in range(colours)]
    stride = (w * bits // 8 + 3) & ~3
    frames = []
    at = data.index(b"movi") + 4
    while at + 8 <= len(data) and data[at:at + 4] == b"00db":
        size = struct.unpack_from("<I", data, at + 4)[0]
        body = data[at + 8:at + 8 + size]
        rows = []
        for y in range(abs(h)):
            line = body[y * stride:y * stride + w * bits // 8]
            rows.append([palette[c] for c in line] if bits == 8 else
                        [tuple(line[x * 3 + k] for k in (2, 1, 0)) for x in range(w)])
        frames.append(rows[::-1] if h > 0 else rows)
        at += 8 + size + (size & 1)
    return w, abs(h), frames


def menus_colour(game):
    menus = read_script(os.path.join(game, "data", "frontend", "main_frontend", "DE5frontend.fe"))
    screen = next(b for b in menus.walk() if b.name == "Screen" and b.get("ID") == "MainMenu")
    return tuple(int(v) for v in screen.get("backgroundrgb").split(","))


def marks_across(rows, columns):
    """The runs of columns holding a lit pixel within the given rows."""
    lit = [any(row[x] for row in rows) for x in range(columns)]
    return sum(1 for x in range(columns) if lit[x] and (x == 0 or not lit[x - 1]))


def check_logo_movie(game):
    """The logo the game plays after every win: the menus' colour round the game's name (a
    mark for each letter in one line), steady, not a test picture."""
    w, h, frames = avi_frames(os.path.join(game, LOGO_MOVIE))
    ground = menus_colour(game)
    if not frames:
        fail("the logo movie has no frames")
    for n, rows in enumerate(frames):
        pixels = [p for row in rows for p in row]
        plain = sum(1 for p in pixels if p == ground)
        if plain < len(pixels) * 7 // 10:
            fail("the logo's frame %d shows the menus' colour %s on %d of %d pixels" % (n, ground, plain, len(pixels)))
        if len(set(pixels)) > 4:
            fail("the logo's frame %d has %d colours: a picture, not a logo" % (n, len(set(pixels))))
        lit = [[p != ground for p in row] for row in rows]
        # The lines of the picture: runs of rows with something drawn.
        lines, start = [], None
        for y in range(h + 1):
            drawn = y < h and any(lit[y])
            if drawn and start is None:
                start = y
            elif not drawn and start is not None:
                lines.append(lit[start:y])
                start = None
        if not any(marks_across(line, w) == len(GAME_NAME) for line in lines):
            fail("the logo's frame %d shows no line of %d letters (lines of %s marks)"
                 % (n, len(GAME_NAME), [marks_across(line, w) for line in lines]))
    last = [p for row in frames[-1] for p in row if p != ground] if frames else []
    if not last or max(sum(abs(a - b) for a, b in zip(p, ground)) for p in last) < 300:
        fail("the logo's last frame does not stand out from the menus' colour")


# ---- framed panels ----

def read_positions(game, script):
    """The script's named boxes (its PosFile) as (left, top, right, bottom) in input space."""
    name = script.children[0].get("PosFile") if script.children else None
    boxes = {}
    if not name:
        return boxes
    with open(os.path.join(game, *name.split("\\")), "rb") as f:
        for line in f.read().decode("latin-1").splitlines():
            parts = [p.strip() for p in line.split(",")]
            if len(parts) == 5 and not line.startswith(";"):
                boxes[parts[0]] = tuple(float(v) for v in parts[1:])
    return boxes


def element_box(block, boxes):
    if block.get("position"):
        return tuple(float(v) for v in block.get("position").split(","))
    return boxes.get(block.get("positionid"))


def frame_width(texels):
    """Texels from the start of a line across a framed panel to its inside: a run of one
    colour that the middle of the panel does not have, or 0 when the line has no frame."""
    run = 1
    while run < len(texels) // 4 and texels[run] == texels[0]:
        run += 1
    return run if run < len(texels) // 4 and texels[len(texels) // 2] != texels[0] else 0


SET = re.compile(r"Set\((\w+),\s*(\d+)\)")


def shown_with(items):
    """panel ID -> the IDs of elements a command list sets to a state beside showing it."""
    together = {}
    for e in items:
        for _, commands in e.keys:
            sets = SET.findall(commands)
            for panel, state in sets:
                if state != "0":
                    together.setdefault(panel, set()).update(other for other, _ in sets if other != panel)
    return together


def check_panel_frames(game):
    """The words a panel is shown with (a question, an alert) start inside its frame, as the
    panel's picture is stretched over its box: a frame's texels grow with the stretch, and
    bilinear filtering spreads them half a texel further."""
    scripts = []
    for root, _, names in os.walk(os.path.join(game, "data", "frontend")):
        scripts += [os.path.join(root, n) for n in names if n.lower().endswith(".fe")]
    framed = 0
    for path in scripts:
        script = read_script(path)
        boxes = read_positions(game, script)
        for screen in (b for b in script.walk() if b.name == "Screen"):
            items = {e.get("ID"): e for e in screen.children if e.name == "Element"}
            # The render core takes square pictures of a power of two only: another is not drawn.
            for picture in {e.get("texture0") for e in items.values() if (e.get("texture0") or "").endswith(".tga")}:
                w, rows = read_tga(os.path.join(os.path.dirname(path), picture))
                if w != len(rows) or w & (w - 1):
                    fail("%s: %s is %d x %d, not a square of a power of two" % (os.path.relpath(path, game), picture,
                                                                               w, len(rows)))
            for panel_id, others in shown_with(items.values()).items():
                panel, box = items.get(panel_id), element_box(items.get(panel_id) or Block(""), boxes)
                if panel is None or panel.get("Type") not in ("image", "multiimage") or not box:
                    continue
                w, rows = read_tga(os.path.join(os.path.dirname(path), panel.get("texture0")))
                h = len(rows)
                for uv in filter(None, [panel.get("uvset0")] + [c.get("uvset0") for c in panel.children]):
                    u0, v0, u1, v1 = (int(v) * n // 256 for v, n in zip(uv.split(","), (w, h, w, h)))
                    middle = rows[(v0 + v1) // 2][u0:u1]
                    left, right = frame_width(middle), frame_width(middle[::-1])
                    if not left or not right:
                        continue
                    framed += 1
                    stretch = (box[2] - box[0]) / (u1 - u0)
                    inside = (box[0] + (left + 0.5) * stretch, box[2] - (right + 0.5) * stretch)
                    for text in (items[i] for i in sorted(others) if i in items):
                        at = element_box(text, boxes)
                        # Words on the panel: their box's middle row inside its box.
                        if text.get("Type") not in ("text", "multitext") or not at or \
                                not box[1] <= (at[1] + at[3]) / 2 <= box[3] or at[2] <= box[0] or at[0] >= box[2]:
                            continue
                        if at[0] < inside[0] or at[2] > inside[1]:
                            fail("%s: screen %s: %s's words (%g to %g) reach into %s's frame (inside %.0f to %.0f)"
                                 % (os.path.relpath(path, game), screen.get("ID"), text.get("ID"), at[0], at[2],
                                    panel_id, inside[0], inside[1]))
    if not framed:
        fail("no framed panel shown with words: the check found nothing to measure")


# ---- the armoury ----

def coms_texts(game):
    with open(os.path.join(game, "data", "coms", "english", "text.txt"), "rb") as f:
        text = f.read().decode("latin-1")
    return {int(m.group(1)): m.group(2) for m in re.finditer(r'COMSTEXTID_(\d+)\s+"([^"]*)"', text)}


def check_armoury(game):
    menus = read_script(os.path.join(game, "data", "frontend", "main_frontend", "DE5frontend.fe"))
    armoury = elements(menus, "Armoury")
    names = []
    for g in range(1, 11):
        choice = armoury.get("Armoury%dChoice" % g)
        if choice is None:
            fail("no Armoury%dChoice" % g)
            continue
        texts = state_texts(choice)
        if texts[-1] != "None":
            fail("Armoury%dChoice's last state reads %r, not None" % (g, texts[-1]))
        names += texts[:-1]
    if len(set(names)) != len(names) or not all(re.search(r"[A-Za-z]{3}", n) for n in names):
        fail("the armoury's weapons are not named once each: %s" % names)
    hud = coms_texts(game)
    own = [hud[201], hud[203], hud[205], hud[207], hud[211]]  # lancer, swarm, seeker, blade, ram
    if names[0::2][:len(own)] != own:
        fail("the armoury's first weapons %s are not the machine's own by the HUD's names %s" % (names[0::2], own))
    desc = elements(menus, "NewWeapon").get("CurrentWeaponDesc")
    if desc is None or state_texts(desc) != names:
        fail("the new-weapon screen names %s, the armoury %s" % (desc and state_texts(desc), names))


# ---- the missions ----

def check_missions(game):
    menus = read_script(os.path.join(game, "data", "frontend", "main_frontend", "DE5frontend.fe"))
    select = elements(menus, "NewMissionSelect")
    missions = int(select["TotalMissions"].get("defaultstate"))
    names = state_texts(select["MissionNames"])
    for n in range(1, missions + 1):
        loading = read_script(os.path.join(game, "data", "frontend", "loading_frontend", "frontend%02d.fe" % n))
        line = elements(loading, "MissionScreen")["Red2Line1Text"].get("text")
        if line != names[n - 1]:
            fail("loading screen %d says %r; the mission list calls it %r" % (n, line, names[n - 1]))
    marks = [i for i in select if i.startswith("mark_")]
    for n in range(1, missions + 2):
        chosen = command_list(select["Mission%dButton" % n], "Select")
        # A row that passes on to another (the campaign's entry to the last mission) shows that one.
        passed = re.fullmatch(r"Goto\((Mission\d+Button)\)", chosen)
        if passed:
            chosen = command_list(select[passed.group(1)], "Select")
        if not any(re.search(r"Set\(%s, 1\)" % re.escape(m), chosen) for m in marks):
            fail("choosing mission %d (%r) shows no mark on its row (marks: %s)" % (n, chosen, marks))


def command_list(element, event):
    """An element's whole command list for an event: a long one goes on in numbered keys."""
    parts = [element.get(event if i == 0 else "%s%d" % (event, i)) for i in range(10)]
    return " ".join(p for p in parts if p)


# ---- the sun's glare ----

SKY_NEAR_SUN = (150, 182, 234)  # the vale's sky round the sun, as the level draws it
NEAR_WHITE = 220                # every channel at least this is near-white
MOST_WHITE = 0.4                # of a picture of the sky with the sun in its middle
WIDTH, HEIGHT = 640, 480


def read_tga(path):
    """(width, rows of (r, g, b, a) from the top) of a 32-bit uncompressed TGA."""
    with open(path, "rb") as f:
        data = f.read()
    id_length, kind, bits, descriptor = data[0], data[2], data[16], data[17]
    w, h = struct.unpack_from("<HH", data, 12)
    if kind != 2 or bits != 32:
        raise ValueError("%s is not a 32-bit true-colour TGA" % path)
    at = 18 + id_length
    rows = [[tuple(data[at + (y * w + x) * 4 + i] for i in (2, 1, 0, 3)) for x in range(w)] for y in range(h)]
    return w, rows if descriptor & 0x20 else rows[::-1]


def lifted(c, k):
    """A channel through the glare's gamma table of strength k (black and white kept)."""
    return min(255, c + int(k * c / 128) if c < 128 else c + int(k * (255 - c) / 127))


def check_glare(game):
    """The worst a jet climbing at the sun meets: the glare at its maximum lifting the sky's
    middle tones (red 1.4 times, green 1.1 times the glare, blue once), and the glare sprite,
    ten times the flare's half size (0.0977 of the width) about the sun, adding its colour
    by its alpha."""
    extras = os.path.join(game, "data", "sampleworld", "vale", "extras")
    with open(os.path.join(extras, "setup.txt"), "rb") as f:
        values = [line.strip() for line in f.read().decode("latin-1").splitlines()
                  if line.strip() and not line.startswith(";")]
    outer, inner, maximum = (float(v) for v in values[3:6])
    if not outer > inner > 0:
        fail("the glare's angles %g and %g" % (outer, inner))
    sky = [lifted(c, k * maximum) for c, k in zip(SKY_NEAR_SUN, (1.4, 1.1, 1.0))]
    size, sprite = read_tga(os.path.join(extras, "lens1.tga"))
    half = 10 * 0.09765625 * WIDTH
    white = total = 0
    for y in range(0, HEIGHT, 8):
        for x in range(0, WIDTH, 8):
            u = int((x - WIDTH / 2 + half) / (2 * half) * size)
            v = int((y - HEIGHT / 2 + half) / (2 * half) * size)
            r, g, b, a = sprite[v][u]
            seen = [min(255, c + add * a // 255) for c, add in zip(sky, (r, g, b))]
            white += min(seen) >= NEAR_WHITE
            total += 1
    if white > MOST_WHITE * total:
        fail("the sun's glare (maximum %g, sprite colour %s) turns %.0f %% of a picture of the sky round the sun "
             "near-white" % (maximum, sprite[size // 2][size // 2][:3], 100.0 * white / total))


# ---- the follow cameras ----

MACHINE_HEIGHT = 110.0     # the sample walker's body (vadadmodels.py), from its feet
VIEW_HEIGHT = 24.0 / 27.0  # the view's height a unit away: the settings' near plane (24 high, 27 away)
MOST_OF_PICTURE = 0.3      # of the picture's height the machine may take


def check_cameras(game):
    with open(os.path.join(game, "data", "camera_setup.txt"), "rb") as f:
        setup = dict(re.findall(r"^\s*(\w+)\s+(\S+)\s*$", f.read().decode("latin-1"), re.M))
    for distance_key, height_key in (("walkerrestdistance", "walkerrestheight"), ("freeAimDistance", "freeaimheight")):
        distance, height = float(setup[distance_key]), float(setup[height_key])
        share = MACHINE_HEIGHT / (math.hypot(distance, height) * VIEW_HEIGHT)
        # The machine stands in the lower part of the picture and the camera looks over its
        # top at the valley beyond.
        if share > MOST_OF_PICTURE or height <= MACHINE_HEIGHT:
            fail("%s %g and %s %g: the machine fills %.0f %% of the picture's height, the camera %g above its "
                 "feet" % (distance_key, distance, height_key, height, 100 * share, height))


# ---- the mouse turn ----

def mech_value(game, key):
    with open(os.path.join(game, "data", "vadad", "mechdata.txt"), "rb") as f:
        m = re.search(r"^%s\s*=\s*<\w+>\s*(\S+)" % key, f.read().decode("latin-1"), re.M)
    return float(m.group(1))


def mouse_turn(game, share, width=640):
    """Degrees a second with the cursor `share` of the width off the middle."""
    a, b = mech_value(game, "MouseYawTurnThreshold"), mech_value(game, "MechMouseMaxYawTurnThreshold")
    fastest = mech_value(game, "MouseYawTurnMaxSpeed")
    dead = int(width * (1 - 2 * a)) >> 1
    band = width * (1 - 2 * b) / 2 - dead
    v = share * width
    t = 0.0 if v <= dead else min(1.0, (v - dead) / band)
    return math.degrees(fastest * t * t)


def check_mouse_turn(game):
    # (share of the width off the middle, least and most degrees a second)
    for share, least, most in ((0.03, 0.0, 0.0),       # the middle holds still
                               (0.10, 0.5, 5.0),       # a small aiming turn
                               (0.25, 25.0, 60.0),     # a steady turn
                               (0.375, 80.0, 130.0),   # a quick turn short of the edge
                               (0.5, 150.0, 220.0)):   # the fastest: a half turn in about a second
        turn = mouse_turn(game, share)
        if not least <= turn <= most:
            fail("the cursor %g of the width off the middle turns %.1f degrees a second, not %g to %g"
                 % (share, turn, least, most))


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    game = sys.argv[1]
    for check in (check_stand_ins, check_result_picture, check_logo_movie, check_panel_frames, check_armoury, check_missions, check_glare, check_cameras,
                  check_mouse_turn):
        try:
            check(game)
        except (OSError, KeyError, ValueError, IndexError, AttributeError) as e:
            fail("%s: %s: %s" % (check.__name__, type(e).__name__, e))
    if failures:
        print("%d faults" % len(failures))
        return 1
    print("player_screens_check: the screens, the logo, the panels, names, glare, cameras and mouse turn hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
