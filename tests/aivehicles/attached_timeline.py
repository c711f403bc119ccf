#!/usr/bin/env python3
"""Independent model of a unit's attached effects through a scripted run.

Reads the timeline file and prints, per step, "<unit> <step> <health> <on/effect per entry>"
where each entry shows two digits: on, has an effect object ("--" for an unnamed entry).
"""
import sys

START_TIME = 10000


class Entry:
    def __init__(self, fields):
        (self.name, wm, ws, pulse, fire, mn, mx, aoh, repl) = fields
        self.moving, self.stopped, self.pulse, self.fire = int(wm), int(ws), int(pulse), int(fire)
        self.min, self.max, self.aoh = int(mn), int(mx), float(aoh)
        self.repl = [] if repl == "-" else [int(v) for v in repl.split(",") if 0 <= int(v) < 5]
        self.on = self.keep_off = self.effect = False
        self.waiting = self.aoh != 1.0
        self.last_pulse = 0
        self.interval = 0


class Unit:
    def __init__(self, max_health):
        self.max_health = self.health = max_health
        self.entries = [None] * 5
        self.now = START_TIME
        self.on_fire = False
        self.fire_end = 0

    def start(self, i):
        e = self.entries[i]
        if e.keep_off:
            return
        if e.effect:
            self.stop(i, False)
        e.effect = True
        for r in e.repl:
            self.stop(r, False)
            self.entries[r].keep_off = True
        e.on = True

    def stop(self, i, restore):
        e = self.entries[i]
        e.on = False
        e.effect = False
        if restore:
            for r in e.repl:
                self.entries[r].keep_off = False
                if self.entries[r] is not None:
                    self.start(r)

    def init(self):
        for i, e in enumerate(self.entries):
            if e is None:
                continue
            if not e.pulse:
                if not e.waiting and e.moving and e.stopped and not e.fire:
                    self.start(i)
                continue
            e.last_pulse = self.now
            e.on = False
            spread = e.max - e.min
            e.interval = e.min + 1 if spread <= 0 else None  # the scripts use equal bounds

    def damage(self, amount):
        self.health = max(0, self.health - int(amount))

    def update(self, moving, drawn):
        for i, e in enumerate(self.entries):
            if e is None:
                continue
            if self.on_fire:
                self.damage(e.fire)
                if self.now > self.fire_end:
                    self.fire_end = 0
                    self.on_fire = False
            burning = self.on_fire
            stop_it = (e.moving and not e.stopped and not moving) or (e.stopped and not e.moving and moving) or \
                (e.fire > 0 and not burning)
            start_it = (e.moving and moving) or (e.stopped and not moving) or (e.fire > 0 and burning)
            if not drawn:
                if e.on:
                    self.stop(i, True)
                continue
            if stop_it and not start_it:
                if e.on:
                    self.stop(i, True)
                continue
            if not e.pulse or e.waiting:
                if not e.on and e.aoh != 1.0:
                    share = 1.0 - (self.max_health - self.health) / self.max_health
                    if share <= e.aoh:
                        if not e.pulse:
                            self.start(i)
                        e.waiting = False
                elif not e.effect:
                    self.start(i)
            elif self.now - e.last_pulse > e.interval:
                e.last_pulse = self.now
                if e.on:
                    self.stop(i, True)
                else:
                    self.start(i)

    def state(self):
        return "".join("--" if e is None else f"{int(e.on)}{int(e.effect)}" for e in self.entries)


def main():
    unit, number, step = None, -1, 0
    for line in open(sys.argv[1]):
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        if words[0] == "unit":
            unit, number, step = Unit(int(words[1])), number + 1, 0
        elif words[0] == "def":
            unit.entries[int(words[1])] = Entry(words[2:])
        elif words[0] == "step":
            if step == 0:
                unit.init()
            ms, moving, drawn, health, ignite = (int(v) for v in words[1:])
            unit.now += ms
            if health >= 0:
                unit.health = health
            if ignite:
                unit.on_fire = True
                unit.fire_end = unit.now + ignite
            unit.update(bool(moving), bool(drawn))
            print(number, step, unit.health, unit.state())
            step += 1


if __name__ == "__main__":
    main()
