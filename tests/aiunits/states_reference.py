#!/usr/bin/env python3
"""A reference of the behaviour states of a herd animal and of a land vehicle (no herd, no
weapon, no path), written from their description, with the state machine that runs them.

usage: states_reference.py OUT_DIR

For each case (unit kind, seed) it writes OUT_DIR/script_<n>.txt, the world the unit sees at
each step (time, dead, seen, heard, own-kind separation, too close with nothing closest,
actuator idle; a move, turn or death it is asked for keeps it busy for the rest of that
step), and OUT_DIR/expected_<n>.txt, the state id after each step and the actuator
requests made during it. The C++ test feeds the same script to the real states and compares.
"""
import math
import os
import random
import sys

SELECT, BEGIN, DURING, END = 0, 1, 2, 3
STEP_MS = 33
# How long a dead body lies before it goes: walkers 5000 ms, vehicles at once.
CORPSE_DELAY_MS = {"steg": 5000, "tank": 0}
CASES = [("steg", 11), ("steg", 12), ("steg", 13), ("tank", 21), ("tank", 22), ("tank", 23)]


class Rand:
    """The C runtime's generator: seed * 214013 + 2531011, bits 16 to 30."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def __call__(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF


class World:
    def __init__(self):
        self.now = 0
        self.dead = self.seen = self.heard = False
        self.oks = 0
        self.separation = 0
        self.idle = True
        self.enemy_dir = (0.0, 1.0, 0.0)


class Unit:
    def __init__(self, rand, kind):
        self.corpse_delay = CORPSE_DELAY_MS[kind]
        self.w = World()
        self.rand = rand
        self.requests = []
        self.in_default = False
        self.removed = False

    def req(self, text):
        self.requests.append(text)
        # A move, a turn or dying keeps the actuator busy for the rest of the step.
        if text.split()[0] in ("moveTo", "turnToFace", "die"):
            self.w.idle = False


def fmt_vec(v):
    return " ".join("%.3f" % (c + 0.0) for c in v)


class Killed:
    id = 1

    def __init__(self, u):
        self.u, self.death = u, 0

    def test(self, d):
        return self.u.w.dead

    def begin(self, d):
        self.u.req("die")
        d.type = DURING
        return False

    def during(self, d):
        if not self.u.w.idle:  # the brain stays on in these runs
            return True
        self.death = self.u.w.now
        d.type = END
        return False

    def end(self, d):
        if self.u.w.now - self.death < self.u.corpse_delay:
            return True
        if not self.u.removed:
            self.u.removed = True
            self.u.req("remove")
        return True


class Shared:
    """Shared during and end; the second question is the test unless a state says more."""

    def second(self, d):
        return self.test(d)

    def during(self, d):
        if not self.second(d):
            d.type = SELECT
            return False
        if self.u.w.idle:
            d.type = END
            return False
        return True

    def end(self, d):
        self.u.req("stop")
        d.type = SELECT
        return False


class Never(Shared):
    """The path states: these units follow no path, so they never start."""

    def __init__(self, u, id_):
        self.u, self.id = u, id_

    def test(self, d):
        return False


class RunAway(Shared):
    id = 5

    def __init__(self, u):
        self.u, self.deadline = u, 0

    def test(self, d):
        w = self.u.w
        if self.deadline > w.now:
            return False
        self.deadline = 0
        return w.heard and not w.dead and w.oks != 2

    def second(self, d):
        w = self.u.w
        return not w.dead and w.oks != 2

    def begin(self, d):
        u = self.u
        duration = 3000 + u.rand() % 3000
        away = tuple(-c for c in u.w.enemy_dir)
        u.req("moveTo %s %d 0" % (fmt_vec(away), duration))
        d.type = DURING
        return False


class Avoiding(Shared):
    id = 9

    def __init__(self, u):
        self.u = u

    def test(self, d):
        w = self.u.w
        if w.dead or w.separation != 2:
            return False
        # Close, but the closest entry is gone: the separation is forgotten.
        w.separation = 0
        return False


class Wait:
    id = 4

    def __init__(self, u):
        self.u = u
        self.activity, self.activity_end, self.turn_started, self.defaulting = 0, 0, False, False

    def test(self, d):
        w = self.u.w
        if (self.u.in_default or self.defaulting) and not w.dead:
            return True
        return not w.seen and not w.dead and not w.heard and w.oks == 1

    def choose(self):
        u = self.u
        r = u.rand() % 10
        while True:
            a = u.rand() % 3 if r == 1 else u.rand() % 2
            if not (a in (2, 3) and a == self.activity):
                break
        self.activity = a
        if a in (0, 1):
            self.activity_end = u.w.now + 1500 + u.rand() % 1500
            u.req("stop" if a == 0 else "feed")
        else:
            angle = -60.0 if u.rand() % 2 == 1 else 60.0
            rad = math.radians(angle)
            f = (1.0, 0.0, 0.0)
            desired = (f[0] * math.cos(rad) + f[1] * math.sin(rad), -f[0] * math.sin(rad) + f[1] * math.cos(rad), 0.0)
            u.req("turnToFace %s" % fmt_vec(desired))
            self.turn_started = True

    def begin(self, d):
        self.choose()
        d.type = DURING
        if self.u.in_default:
            self.defaulting = True
        self.u.req("stop")
        return False

    def during(self, d):
        w = self.u.w
        if not self.test(d):
            d.type = SELECT
            return False
        if self.activity in (0, 1):
            if w.now > self.activity_end:
                d.type = END
                return False
            if self.activity == 1:
                self.u.req("feed")
            return True
        if self.activity == 2:
            if w.idle:
                if self.turn_started:
                    self.u.req("look")
                    self.turn_started = False
                    return True
                d.type = END
                return False
            return True
        if w.idle:
            d.type = END
            return False
        return True

    def end(self, d):
        self.u.req("stop")
        d.type = SELECT
        self.defaulting = False
        return False


class BasicWait:
    id = 8

    def __init__(self, u):
        self.u, self.wait_end, self.defaulting = u, 0, False

    def test(self, d):
        w = self.u.w
        if (self.u.in_default or self.defaulting) and not w.dead:
            return True
        return not w.heard and not w.dead and w.oks == 1

    def begin(self, d):
        self.wait_end = self.u.w.now + 500 + self.u.rand() % 500
        d.type = DURING
        self.u.req("stop")
        if self.u.in_default:
            self.defaulting = True
        return False

    def during(self, d):
        if not self.test(d):
            d.type = SELECT
            return False
        if self.u.w.now > self.wait_end:
            d.type = END
            return False
        return True

    def end(self, d):
        self.u.req("stop")
        d.type = SELECT
        self.defaulting = False
        return False


class Data:
    type = SELECT


def update(u, states, default, data, machine):
    """The state machine's update: choose when SELECT, else dispatch until a state says stop;
    with no state accepting, the default begins and runs once."""
    u.in_default = False
    while not u.in_default:
        if data.type == SELECT:
            for s in states:
                if s.test(data):
                    machine["current"], data.type = s, BEGIN
                    break
            else:
                machine["current"], u.in_default, data.type = default, True, BEGIN
                default.begin(data)
                default.during(data)
        else:
            s = machine["current"]
            if (s.begin, s.during, s.end)[data.type - 1](data):
                return


def build(kind, u):
    if kind == "steg":
        wait = Wait(u)
        return [Killed(u), Never(u, 12), RunAway(u), Avoiding(u), Never(u, 10), wait], wait
    basic = BasicWait(u)
    return [Killed(u), Never(u, 12), Avoiding(u), Never(u, 10), basic], basic


def script(seed, steps=500):
    """Stretches of world: calm herd, a heard enemy, a seen one, crowding, a busy actuator,
    and death near the end."""
    rng = random.Random(seed)
    lines, t = [], 1000
    dead = False
    death_step = rng.randrange(steps - 220, steps - 160)
    stretch = 0
    seen = heard = close = False
    oks, idle = 1, True
    for step in range(steps):
        if stretch == 0:
            stretch = rng.randrange(5, 60)
            seen = rng.random() < 0.2
            heard = rng.random() < 0.3
            oks = rng.choice([0, 1, 1, 1, 2])
            close = rng.random() < 0.15
        if rng.random() < 0.2:
            idle = not idle
        stretch -= 1
        if step == death_step:
            dead = True
        t += STEP_MS
        lines.append((t, int(dead), int(seen), int(heard), oks, int(close), int(idle)))
    return lines


def run(kind, seed, lines):
    u = Unit(Rand(seed), kind)
    states, default = build(kind, u)
    data, machine = Data(), {"current": None}
    out = []
    for (t, dead, seen, heard, oks, close, idle) in lines:
        w = u.w
        w.now, w.dead, w.seen, w.heard, w.oks, w.idle = t, bool(dead), bool(seen), bool(heard), oks, bool(idle)
        w.separation = 2 if close else 0
        u.requests = []
        update(u, states, default, data, machine)
        cur = machine["current"]
        out.append("%d %s" % (cur.id if cur else 0, "|".join(u.requests)))
    return out


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for n, (kind, seed) in enumerate(CASES):
        lines = script(seed)
        with open(os.path.join(folder, "script_%d.txt" % n), "w") as f:
            f.write("%s %d\n" % (kind, seed))
            for line in lines:
                f.write(" ".join(str(v) for v in line) + "\n")
        with open(os.path.join(folder, "expected_%d.txt" % n), "w") as f:
            f.write("\n".join(run(kind, seed, lines)) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
