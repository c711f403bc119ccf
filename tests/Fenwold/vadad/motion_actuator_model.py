#!/usr/bin/env python3
"""Independent model of the player machine's motion actuator, written from its description:
the boost meter with the boost and air brake, the hover jets' fuel and the roll and pitch
ramps.

Reads the script the C++ test wrote: a "setup" line with the mech data values, then one line
per logic step: a kind, its inputs and the C++ results. The model keeps its own state from the
inputs only, and exits 1 naming every step whose results differ (1e-3 for values)."""
import math
import sys

TOL = 1e-3


class Meter:
    """Refills at a rate per second up to its maximum; drained for the time since its last
    update, floored at its minimum."""

    def __init__(self, minimum, maximum, rate, now):
        self.minimum, self.maximum, self.rate = minimum, maximum, rate
        self.value, self.last = maximum, now

    def replenish(self, now):
        elapsed = now - self.last
        if elapsed > 0:
            self.value = min(self.value + elapsed * 0.001 * self.rate, self.maximum)
        self.last = now

    def drain_over_time(self, rate, now):
        self.value = max(self.value - (now - self.last) * 0.001 * rate, self.minimum)


def per_second(seconds):
    return 1000.0 / seconds if seconds > 0 else 0.0


class Model:
    def __init__(self, p):
        self.p = p
        self.meter = Meter(0.0, 1000.0, per_second(p["FlyingBoostReplenishTime"]), 0)
        self.fuel = Meter(0.0, 1000.0, 5.0, 0)
        self.boost_allowed = self.brake_allowed = 0
        self.boost_active = self.brake_active = 0
        self.speed = 0.0
        self.ramp = None

    def speed_step(self, target, dt):
        c = self.speed
        if c <= target:
            inertia = self.p["FlyingAccnInertia"]
            r = c + 2.0 * target / inertia * dt if inertia != 0 else target
            return min(r, target)
        return max(c - 220.0 * dt, target)

    def boost(self, now, dt, boost_held, brake_held, base_z, pitch):
        p = self.p
        if self.meter.value >= p["FlyingBoostThreshold"] * 1000.0:
            self.boost_allowed = self.brake_allowed = 1
        if self.meter.value < 10.0:
            self.boost_allowed = self.brake_allowed = 0
            self.boost_active = 0
        if not boost_held:
            self.boost_allowed = self.boost_active = 0
        if not brake_held:
            self.brake_allowed = self.brake_active = 0
        if boost_held and self.boost_allowed:
            if base_z < p["MaxCeiling"] or pitch >= 0.0:
                self.speed = self.speed_step(p["FlyingSpeedBoost"], dt)
                self.meter.drain_over_time(per_second(p["FlyingBoostSpeedCost"]), now)
            elif base_z > p["MaxCeiling"]:
                self.speed = self.speed_step(p["FlyingBrakeSpeed"], dt)
            self.meter.last = now
            self.boost_active = 1
        elif brake_held and self.brake_allowed:
            self.speed = self.speed_step(p["FlyingBrakeSpeed"], dt)
            self.meter.drain_over_time(per_second(p["FlyingBoostAirBrakeCost"]), now)
            self.meter.last = now
            self.brake_active = 1
        else:
            self.speed = self.speed_step(p["FlyingSpeed"], dt)
            self.meter.replenish(now)
        return [self.meter.value, self.boost_allowed, self.brake_allowed, self.boost_active, self.brake_active,
                self.speed]

    def hover(self, now, thrust):
        magnitude = 0.0
        if thrust > 0.0 and self.fuel.value > self.fuel.minimum:
            magnitude = thrust
            self.fuel.drain_over_time(per_second(self.p["HoveringJetFuelCost"]), now)
            self.fuel.last = now
        if thrust < 25.0:
            self.fuel.replenish(now)
        return [self.fuel.value, magnitude]

    def ramp_start(self, duration, start, target):
        # start, value, covered, range, remaining
        self.ramp = [start, start, 0.0, target - start, duration]
        return []

    def ramp_step(self, ms):
        start, value, covered, span, remaining = self.ramp
        end = start + span
        if remaining <= 0:
            value = end
        else:
            remaining -= ms
            if remaining < 0:
                covered, value = span, end
            else:
                step = 0.0 if remaining == 0 else (span - covered) * ms / remaining
                covered += step
                inside = covered <= span if span >= 0 else covered >= span
                value = value + step if inside else end
        self.ramp = [start, value, covered, span, remaining]
        return [value, 1 if abs(value - end) < 1e-6 else 0]


def main():
    lines = open(sys.argv[1]).read().split("\n")
    fields = lines[0].split()
    assert fields[0] == "setup"
    params = {fields[i]: float(fields[i + 1]) for i in range(1, len(fields), 2)}
    model = Model(params)
    cases = off = 0
    for number, line in enumerate(lines[1:], start=2):
        if not line.strip():
            continue
        kind, *values = line.split()
        values = [float(v) for v in values]
        if kind == "boost":
            now, dt, boost_held, brake_held, base_z, pitch = values[:6]
            expected = model.boost(int(now), dt, boost_held != 0, brake_held != 0, base_z, pitch)
            got = values[6:]
        elif kind == "hover":
            now, thrust = values[:2]
            expected = model.hover(int(now), thrust)
            got = values[2:]
        elif kind == "rampstart":
            expected = model.ramp_start(int(values[0]), values[1], values[2])
            got = []
        elif kind == "ramp":
            expected = model.ramp_step(int(values[0]))
            got = values[1:]
        else:
            print(f"line {number}: unknown kind {kind}")
            return 1
        cases += 1
        if len(got) != len(expected) or any(
                abs(a - b) > TOL * max(1.0, abs(b)) for a, b in zip(got, expected)):
            off += 1
            if off <= 20:
                print(f"line {number}: {kind} C++ {got} model {expected}")
    print(f"{cases} cases, {off} off")
    return 1 if off else 0


if __name__ == "__main__":
    sys.exit(main())
