#!/usr/bin/env python3
"""What a player reads and sees of the sample world, checked in the game folder the build
assembles (the files `make run` plays):

- no front-end screen shows a stand-in where words or a picture belong ("[won]", a bracketed
  word, "Weapon 3a"), and the mission-over screen's result is a picture with something drawn
  in each of its states;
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
    for check in (check_stand_ins, check_result_picture, check_armoury, check_missions, check_glare, check_cameras,
                  check_mouse_turn):
        try:
            check(game)
        except (OSError, KeyError, ValueError, IndexError, AttributeError) as e:
            fail("%s: %s: %s" % (check.__name__, type(e).__name__, e))
    if failures:
        print("%d faults" % len(failures))
        return 1
    print("player_screens_check: the screens, names, glare, cameras and mouse turn hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
