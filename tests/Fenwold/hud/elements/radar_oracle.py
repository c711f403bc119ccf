#!/usr/bin/env python3
"""An independent model of the radar's draw pass, written from the description of the radar,
for the HUD element tests to compare against.

  radar_oracle.py FILE

FILE holds one line "R closeRange heightModifier yaw cx cy cz ownerTeam pulse missileRadius2"
and then one line per contact "x y z type team flashing regen0 regen1 regen3 regenLeft ammo".
Printed: one line per sprite drawn, "sprite x y sx sy colour" (colour in hex), in drawing
order. The viewport mapping is the test's: (100 + x, 100 - y) at depth 0.5 - z / 1000; sprite n
of the icon page measures (8 + n % 5) x (6 + n % 3); the frame's scale is 1.
"""
import math
import sys

import numpy as np


def rot_z(a):
    return np.array([[math.cos(a), -math.sin(a), 0], [math.sin(a), math.cos(a), 0], [0, 0, 1]])


def rot_y(a):
    return np.array([[math.cos(a), 0, math.sin(a)], [0, 1, 0], [-math.sin(a), 0, math.cos(a)]])


TILT = 0.6283185


def gw(n):
    return 8 + n % 5


def gh(n):
    return 6 + n % 3


def viewport(p):
    return np.array([100 + p[0], 100 - p[1], 0.5 - p[2] / 1000])


def lerp(c1, c2, t):
    out = c1 & 0xFF000000
    for shift in (16, 8, 0):
        a, b = (c1 >> shift) & 255, (c2 >> shift) & 255
        out |= int(a + (b - a) * t) << shift
    return out


def team_colour(team, dark):
    full = {0: 0xFFFF0000, 4: 0xFFFF0000, 5: 0xFFFFFF00, 6: 0xFF00FF00}.get(team, 0xFF0000FF)
    if not dark:
        return full
    out = 0xFF000000
    for shift in (16, 8, 0):
        if (full >> shift) & 255:
            out |= 0x7F << shift
    return out


def main():
    lines = open(sys.argv[1]).read().split("\n")
    R, close, hm, yaw, cx, cy, cz, owner_team, pulse, missile2 = (float(v) for v in lines[0].split())
    contacts = [[float(v) for v in ln.split()] for ln in lines[1:] if ln.strip()]
    out = []
    state = {"missile": False, "reenergiser": False, "ammo": False}

    def classify(c):
        team, typ = int(c[4]), int(c[3])
        regen0, regen1, regen3, left, ammo = c[6], c[7], c[8], c[9], c[10]
        if typ == 0x4000000 and left > 0 and ((owner_team == 3 and (regen0 or regen1 or regen3)) or
                                              (owner_team == 1 and (regen1 or regen0)) or (owner_team == 0 and regen0)):
            state["reenergiser"] = True
            return 2
        if typ == 0x1000004:
            return 6 if team == 0 else 0
        if typ == 0x100000B:
            return 5
        if typ in (0x2000001, 0x2000004):
            return 7
        if 0x2000005 <= typ <= 0x2000009 or typ in (0x200000C, 0x200000D):
            return 1
        if typ == 0x4000000 and ammo:
            state["ammo"] = True
            return 5
        return 3

    def place(c, rim):
        d = np.array(c[:3]) - np.array([cx, cy, cz])
        dsq = int(d @ d)
        s = R / close
        w = (s * d) @ rot_z(yaw)
        r = float(np.linalg.norm(w))
        held = (rim == 1 and r >= R) or (rim == 2 and r > R)
        if held and r > 0:
            w = w * (R / r)
        if r > 100:
            w[2] *= 1 - min(1.0, (r - 100) * 0.01)
        return w, r < R, dsq

    def draw(c, w, dsq, dark):
        flashing = bool(c[5])
        colour = team_colour(int(c[4]), dark)
        k = classify(c)
        if k == 0:
            return
        sprite = 0 if k == 6 else 2 if k == 7 else k - 1
        if flashing:
            sprite = 3
        w = w.copy()
        if k == 7:
            w[2] = 0
        tilt = rot_y(TILT)
        scale = np.array([1, 1, hm])
        s1 = viewport((w * scale) @ tilt)
        s2 = viewport((np.array([w[0], w[1], 0.0]) * scale) @ tilt) if k != 7 else viewport((np.array([w[0], w[1], 0.0]) * scale) @ tilt)
        ratio = float(np.linalg.norm(s1 - s2)) / gh(2)
        if s2[2] >= s1[2]:
            colour, offset = (colour & 0xFFFFFF) | 0xFF000000, 0.0
        else:
            colour, offset = (colour & 0xFFFFFF) | 0x7F000000, -gh(2)
        y_offset = ratio * offset - gh(sprite) * 0.2
        phase = pulse / 255
        if k == 6:
            if dsq < missile2:
                state["missile"] = True
            colour = (colour & 0xFFFFFF) | (int(pulse) << 24)
        if k in (2, 5):
            colour = 0xFF006A2A if k == 2 else 0xFF00FF00
            if flashing:
                colour = lerp(0xFF000000, colour, phase)
        if flashing:
            colour = lerp(0xFF000000, 0xFFFFFF00, phase)
        out.append((2, int(s1[0] - gw(2) * 0.06), int(s1[1] + y_offset), 0.12, ratio, colour))
        f = 0.75 if flashing else 0.5
        if k == 2:
            f = 1.0
        if k == 7:
            f = 0.25
        out.append((sprite, int(s1[0] - gw(sprite) * f / 2), int(s1[1] - gh(sprite) * f / 2), f, f, colour))

    inside, special = [], []
    for c in contacts:
        w, ins, dsq = place(c, 1)
        if ins:
            inside.append(c)
        k = classify(c)
        if not c[5] and k not in (2, 5):
            draw(c, w, dsq, True)
        else:
            special.append(c)
    for c in inside:
        w, _, dsq = place(c, 0)
        draw(c, w, dsq, False)
    for c in special:
        w, _, dsq = place(c, 2)
        draw(c, w, dsq, True)
    for sprite, x, y, sx, sy, colour in out:
        print("%d %d %d %.6f %.6f %08X" % (sprite, x, y, sx, sy, colour))
    print("flags %d %d %d" % (state["missile"], state["reenergiser"], state["ammo"]))


main()
