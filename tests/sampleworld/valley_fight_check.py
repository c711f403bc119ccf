#!/usr/bin/env python3
"""A valley a player can stand and fight in, read from the game folder the build assembles:

- no tree on the ways to the masts (within the clearance of a mast, or near the line from the
  start plain to it), where the follow camera would stand inside a crown;
- a walker stands where it stops on any slope: the slide the ground gathers never outgrows
  what the walking friction holds (the machine's mech data);
- a landing from the jet 400 units above the ground costs next to nothing, a fall from high
  still hurts (the mech data's landing threshold and modifier);
- the allied land vehicle's round keeps off the ways from the spawn points to the masts, and
  the allied soldier's keeps away from the enemy land vehicle's;
- a machine walks round each mast (out to the firing distance) clear of the land's rim, where
  its rim warden would take over the walk; an allied land vehicle standing at a post is
  beyond its rockets' reach of the fight at either mast, whose shots there would fall it;
- the players' weapons take nothing of their own side for a target: the re-energiser and the
  allies placed in the level show no health bar (a weapon's cursor marks what it may hit);
- each armoury row's second weapon, opened after a win, fires at least as many shots as its
  first: the lancer volley of four a magazine ran dry at the night's last mast;
- each mission's weapon holds more rounds than a newcomer's play of it was measured to spend:
  the most wasteful play measured still ends above the share of the load at which the game
  points a player to the pickups;
- the README gives the masts' shield radius in the HUD's metres and says how to hit a vehicle.

    valley_fight_check.py GAME_FOLDER README

Exit 0 when every check holds, 1 naming each that fails."""
import math
import re
import struct
import sys

LEVEL = "data/sampleworld/vale/"
MECH_DATA = "data/vadad/mechdata.txt"
ARMOURY_SCRIPT = "data/frontend/main_frontend/DE5frontend.fe"
MISSION_WEAPON_ROW = "MechWeapon1"  # the settings key of the walker's first armoury row
# Each mission's weapon from that row as a campaign's armoury gives it (the day the row's
# first; the first win opens the second, which the armoury then chooses for the night), and the
# rounds (shells, as TotalMagazines x ShotsPerMagazine count them) it spent in each newcomer's
# play of the mission measured on the release program beside four busy loops, the weapon given
# rounds enough not to run dry (tools/campaign_play.py --newcomer: shots at each mast from afar
# and at its shield, taps before the lock closes, the trigger held 8 s after each fall). The
# most of them counts.
NEWCOMER_ROUNDS = [("day", 0, (71, 74, 71, 65, 74, 69)),
                   ("night", 1, (88, 88, 94, 90, 84, 93, 91, 94, 95, 78, 84, 93, 89))]
# Under this share of its load the weapon set tells the player where the pickups are
# (LOW_AMMUNITION of the walker's weapon set): the first a player hears of running low.
LOW_AMMUNITION_SHARE = 0.2
MASTS = ("vale beacon", "vale south beacon")
START_PLAIN = (2800.0, 2800.0)
MAST_CLEARANCE = 1000.0  # the shield's radius (600) and the camera's reach behind a machine
APPROACH_CLEARANCE = 500.0
# The walking step's slide: each step it keeps 0.98 of itself and gains the downhill vector's
# ground part (at most half a unit, at 45 degrees) times the units per metre.
SLIDE_KEPT = 0.98
# The speeds the machine meets the ground at, measured in the release program: coming down
# from the jet 400 units above the ground about 60 m/s, from 1,450 about 90.
LOW_LANDING_SPEED = 62.0
HIGH_LANDING_SPEED = 88.0
LOW_LANDING_MOST = 50
ESCORT_CLEARANCE = 400.0  # a tank's length and a machine's
LAND = 6400.0  # 64 tiles of 100
RIM = LAND / 12.0  # within this of the land's edge the machine's rim warden takes its walk over
MAST_WALK_ROUND = 450.0  # a machine fighting a mast walks round it at up to this (the firing distance)
OWN_SIDE_CLEARANCE = 500.0  # the lancer's blasts on a mast hurt the hut 364 from it
ROCKET_REACH = 2000.0  # the allied land vehicle's rockets (MaxRange)
SENTRY_CLEARANCE = 500.0

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def read(folder, path, mode="r"):
    with open(folder + "/" + path, mode + ("" if mode == "rb" else ""), **({} if mode == "rb" else
                                                                         {"encoding": "latin-1"})) as f:
        return f.read()


def trees(data):
    """The placed objects of a clump file (version 11, one name per model record)."""
    at = [8]

    def u32():
        v = struct.unpack_from("<I", data, at[0])[0]
        at[0] += 4
        return v

    def name():
        length = u32()
        at[0] += length

    assert data[:4] == b"CGEN" and struct.unpack_from("<I", data, 4)[0] == 11
    for _ in range(u32()):
        name(), name()
    for _ in range(u32()):
        name()
    placed = []
    for _ in range(u32()):
        at[0] += 4  # reserved
        _, states, near, _, flags, _ = (u32() for _ in range(6))
        if flags & 0x02:
            name()
        at[0] += 8 + (8 if near else 0) + 4 + 2 + 8
        for _ in range(states):
            at[0] += 4
            name()
        for _ in range(u32()):
            for _ in range(u32()):
                placed.append(struct.unpack_from("<2f", data, at[0]))
                at[0] += 48
    return placed


def segment_distance(p, a, b):
    (px, py), (ax, ay), (bx, by) = p, a, b
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy
    t = 0.0 if ll == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / ll))
    return math.hypot(ax + dx * t - px, ay + dy * t - py)


def blocks(script, cls):
    """(instancename, text) of each top-level block of a class."""
    return [(m.group(2), m.group(1)) for m in
            re.finditer(r"(?ms)^%s\s*\{(.*?instancename\s+([^\r\n]+?)\s*[\r\n].*?)^\}" % re.escape(cls), script)]


def position(text):
    x, y = re.search(r"Position\s+(-?[\d.]+),\s*(-?[\d.]+)", text).groups()
    return float(x), float(y)


def routes(script):
    start = script.find("class_super_path")
    body = script[start:script.find("class_player_spawn_point", start)]
    found = {}
    for m in re.finditer(r"instancename\s+(\S+)(.*?)(?=instancename|\Z)", body, re.S):
        points = re.findall(r"Position\s+(-?[\d.]+),\s*(-?[\d.]+),", m.group(2))
        found[m.group(1)] = [(float(a), float(b)) for a, b in points[1:]]
    return found


def loop_distance(p, points):
    return min(segment_distance(p, points[i], points[(i + 1) % len(points)]) for i in range(len(points)))


def unit(script, name):
    m = re.search(r"instancename\s+%s\s*[\r\n](.*?)Route\s+(\S+)" % re.escape(name), script, re.S)
    return position(m.group(1)), m.group(2)


def armoury_rows(script):
    """(row, first weapon's file, second's, the settings key it saves to) of each armoury row:
    the states of its ArmouryNWeapon element, game paths made the folder's."""
    rows = []
    for row, body in re.findall(r"(?ms)ID\s+Armoury(\d+)Weapon\s*[\r\n](.*?)state2", script):
        files = re.findall(r"text\s+(?:MELEE\s+)?(data\\weapons\\\S+)", body)
        key = re.search(r"savestatetext\s+\S+\s+\((\w+)\)", body)
        if len(files) == 2:
            rows.append((row,) + tuple(f.replace("\\", "/") for f in files) + (key.group(1) if key else None,))
    return rows


def shots(weapon):
    """A weapons file's shots in all: its magazines times the shots of each."""
    number = lambda key: int(re.search(r"\b%s\s+(\d+)" % key, weapon).group(1))
    return number("TotalMagazines") * number("ShotsPerMagazine")


def main(folder, readme):
    script = read(folder, LEVEL + "instancescript1.txt")
    masts = {}
    for name in MASTS:
        m = re.search(r"instancename\s+%s\s*[\r\n](.*?)Position\s+(-?[\d.]+),\s*(-?[\d.]+)" % re.escape(name),
                      script, re.S)
        masts[name] = (float(m.group(2)), float(m.group(3)))
    spawn = script[script.find("class_player_spawn_point"):]
    spawns = [(float(a), float(b)) for a, b in re.findall(r"Position\s+(-?[\d.]+),\s*(-?[\d.]+),", spawn)][:4]

    for x, y in trees(read(folder, LEVEL + "trees.cgn", "rb")):
        for name, mast in masts.items():
            check(math.hypot(x - mast[0], y - mast[1]) >= MAST_CLEARANCE,
                  "a tree at (%.0f, %.0f) stands by %s" % (x, y, name))
            check(segment_distance((x, y), START_PLAIN, mast) >= APPROACH_CLEARANCE,
                  "a tree at (%.0f, %.0f) stands on the way to %s" % (x, y, name))

    mech = dict((k, float(v)) for k, v in re.findall(r"(?m)^\s*(\w+)\s*=\s*<(?:float|int)>\s*(-?[\d.]+)",
                                                     read(folder, MECH_DATA)))
    wupm = mech["WorldUnitsPerMeter"]
    for key in ("TemporaryWalkingSurfaceFrictionFwd", "TemporaryWalkingSurfaceFrictionStrafe"):
        f = mech[key]
        held = 10.0 * f / (1.0 - f) if f < 1.0 else float("inf")
        gathered = wupm * 0.5 / (1.0 - SLIDE_KEPT)
        check(held > gathered, "%s %.2f holds a slide of %.0f; the steepest ground gathers %.0f" % (key, f, held,
                                                                                                  gathered))
    threshold = mech["CrashingFallingVelocityDamageThreshold"]
    modifier = mech["CrashingFallingVelocityDamageModifier"]

    def landing(speed):
        return int(modifier * speed) if speed > threshold else 0
    check(landing(LOW_LANDING_SPEED) < LOW_LANDING_MOST,
          "a landing at %.0f m/s (from 400 above the ground) costs %d" % (LOW_LANDING_SPEED, landing(LOW_LANDING_SPEED)))
    check(landing(HIGH_LANDING_SPEED) > 0, "a fall at %.0f m/s costs nothing" % HIGH_LANDING_SPEED)

    paths = routes(script)
    (_, _), escort_route = unit(script, "vale escort")
    for s in spawns:
        for mast in masts.values():
            for i in range(21):
                p = (s[0] + (mast[0] - s[0]) * i / 20, s[1] + (mast[1] - s[1]) * i / 20)
                check(loop_distance(p, paths[escort_route]) >= ESCORT_CLEARANCE,
                      "the escort's round %s passes %.0f from the way (%.0f, %.0f) to (%.0f, %.0f)" % (
                          escort_route, loop_distance(p, paths[escort_route]), s[0], s[1], mast[0], mast[1]))
                if failures and "escort" in failures[-1]:
                    break
    (_, _), sentry_route = unit(script, "vale sentry")
    (_, _), hunter_route = unit(script, "vale hunter")
    check(sentry_route != hunter_route, "the allied sentry walks the enemy hunter's route")
    nearest = min(loop_distance(p, paths[hunter_route]) for p in paths.get(sentry_route, []))
    check(nearest >= SENTRY_CLEARANCE, "the sentry's route comes %.0f from the hunter's" % nearest)

    for name, (x, y) in masts.items():
        clear = min(x, y, LAND - x, LAND - y) - RIM
        check(clear >= MAST_WALK_ROUND, "%s stands %.0f clear of the rim's margin, under the %.0f a machine walks "
                                        "round it at" % (name, clear, MAST_WALK_ROUND))
    posts = re.findall(r"(?ms)^(Animal_\w+)\s*\{\s*instancename\s+([^\r\n]+?)\s*[\r\n](.*?)^\}", script)
    for cls, name, text in posts:
        if not cls.endswith("_ISC"):
            continue
        check(re.search(r"showenergybar\s+0\b", text) is not None, "the ally %s shows a health bar" % name)
        route = re.search(r"Route\s+(\S+)", text).group(1)
        if cls == "Animal_Landvehicle_ISC" and route == "SYS_NONE":
            for mast_name, mast in masts.items():
                gap = math.dist(position(text), mast)
                check(gap >= ROCKET_REACH + MAST_WALK_ROUND, "the ally %s stands %.0f from %s, within its rockets' "
                                                             "reach of the fight there" % (name, gap, mast_name))
    hut = re.search(r"(?ms)^Reenergiser\s*\{(.*?)^\}", script)
    check(hut is not None and re.search(r"Health_bar\s+0\b", hut.group(1)) is not None,
          "the re-energiser shows a health bar")
    own_side = [(name, position(text)) for cls, name, text in posts if cls.endswith("_ISC")]
    own_side += [("the re-energiser", position(hut.group(1)))] if hut else []
    for name, at in own_side:
        for mast_name, mast in masts.items():
            gap = math.dist(at, mast)
            check(gap >= OWN_SIDE_CLEARANCE, "%s stands %.0f from %s, within reach of the fight there" % (name, gap,
                                                                                                          mast_name))

    rows = armoury_rows(read(folder, ARMOURY_SCRIPT))
    check(rows, "no armoury row read from " + ARMOURY_SCRIPT)
    for row, first, second, _ in rows:
        fired = {f: shots(read(folder, f)) for f in (first, second)}
        check(fired[second] >= fired[first], "armoury row %s: %s fires %d shots, fewer than %s's %d"
                                             % (row, second, fired[second], first, fired[first]))
    walker = [row for row in rows if row[3] == MISSION_WEAPON_ROW]
    check(walker, "no armoury row of %s read from %s" % (MISSION_WEAPON_ROW, ARMOURY_SCRIPT))
    for mission, choice, plays in NEWCOMER_ROUNDS:
        spent = max(plays)
        for row in walker:
            weapon = row[1 + choice]
            load = shots(read(folder, weapon))
            check(load - spent > load * LOW_AMMUNITION_SHARE,
                  "%s holds %d rounds: the most wasteful newcomer's %s measured spent %d, leaving %d, not above the "
                  "%.0f at which the game points a player to the pickups" % (weapon, load, mission, spent, load - spent,
                                                                            load * LOW_AMMUNITION_SHARE))

    with open(readme, encoding="utf-8") as f:
        text = re.sub(r"\s+", " ", f.read())
    check("about 600 units" not in text and "75 m" in text, "the README gives the shield's radius in units")
    check(re.search(r"moving vehicle.*lancer's brackets", text) is not None,
          "the README does not say how to hit a moving vehicle")

    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
