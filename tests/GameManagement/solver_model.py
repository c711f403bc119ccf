#!/usr/bin/env python3
"""A model of the object interaction solver, written from its description, that
prints each test case (the two objects, the contact) with the effects the solver
must have on the objects, in order.

Output, one record per case:
  case NAME
  o1 mass etd etds maxv thr maxk pass movable dead health px py pz dx dy dz speed
  o2 (the same)
  contact px py pz nx ny nz time frames
  effect damage WHO AMOUNT SOURCE | effect add WHO x y z | effect set WHO x y z
  normal x y z            (the contact normal after the call)
  end
"""
import math
import sys

YES, SLOWED, NO = 0, 1, 2
EPS = 0.000001


def obj(mass=1.0, etd=1.0, etds=1.0, maxv=0.0, thr=0.0, maxk=100.0, passthru=SLOWED, movable=True, dead=False,
        health=100, pos=(0.0, 0.0, 0.0), direction=(1.0, 0.0, 0.0), speed=0.0):
    return dict(mass=mass, etd=etd, etds=etds, maxv=maxv, thr=thr, maxk=maxk, passthru=passthru, movable=movable,
                dead=dead, health=health, pos=pos, dir=direction, speed=speed)


def add(a, b): return tuple(x + y for x, y in zip(a, b))
def sub(a, b): return tuple(x - y for x, y in zip(a, b))
def mul(a, s): return tuple(x * s for x in a)
def dot(a, b): return sum(x * y for x, y in zip(a, b))
def length(a): return math.sqrt(dot(a, a))
def finite(a): return all(math.isfinite(x) for x in a)


def way_off(o, point, normal, change):
    """The way off the contact for the body (the normal turned towards its side, as a unit
    vector) and whether the change must be turned round to point that way; None when there is
    none."""
    size = length(normal)
    if not size > 0:
        return None
    unit = mul(normal, 1 / size)
    d = sub(o["pos"], point)
    if dot(d, normal) > 0:
        return unit, not dot(normal, change) > 0
    if dot(d, change) > 0:
        return mul(unit, -1), dot(normal, change) > 0
    return None


def push_off(change, away):
    """What of the change the contact may give: its part straight off the contact only as far
    as it leads off it, its slide across the contact without the part that climbs the
    contact's slope (a side or top touch gives no lift)."""
    off = dot(change, away)
    allowed = mul(away, max(off, 0.0))
    across = sub(change, mul(away, off))
    # Straight up, seen across the contact: what of (0, 0, 1) lies in the contact's plane.
    climb = sub((0.0, 0.0, 1.0), mul(away, away[2]))
    if length(climb) <= EPS:
        return add(allowed, across)
    climb = mul(climb, 1 / length(climb))
    up = dot(across, climb)
    return add(allowed, sub(across, mul(climb, max(up, 0.0))))


def side_of(o, point, normal):
    """The normal as a unit vector turned towards the body's side of the contact; None
    without a normal."""
    size = length(normal)
    if not size > 0:
        return None
    unit = mul(normal, 1 / size)
    return unit if dot(sub(o["pos"], point), normal) > 0 else mul(unit, -1)


def respond(who, o, vel, change, point, normal, single, fx, moving, other_moving):
    way = way_off(o, point, normal, change)
    away = way[0] if way else side_of(o, point, normal)
    # Already parting from the other body: neither pushed off nor pulled back.
    if away is not None and dot(sub(moving, other_moving), away) > 0:
        return
    result = add(vel, change)
    test = length(result)
    if not (o["maxk"] < test):
        # A push needs a way off the contact; the limit below holds without one.
        if way is not None:
            fx.append(("add", who, push_off(mul(change, -1) if way[1] else change, away)))
        return
    small = dot(result, result) <= EPS if single else test == 0
    imposed = (0.0, 0.0, 0.0) if small else mul(result, o["maxk"] / test)
    step = sub(imposed, vel)
    fx.append(("set", who, add(vel, push_off(step, away) if away is not None else step)))


def solve(o1, o2, point, normal, time, frames):
    fx = []
    if frames < 3:
        return fx, normal
    may1, may2 = o1["movable"], o2["movable"]
    if not may1 and not may2:
        return fx, normal
    if o1["health"] <= 0:
        return [("damage", 1, 10000.0, 2)], normal
    if o2["health"] <= 0:
        return [("damage", 2, 10000.0, 1)], normal
    if not math.isfinite(time) or time < 0:
        return fx, normal
    if not finite(normal):
        apart = sub(o1["pos"], o2["pos"])  # the collision shapes sit at the objects' positions
        normal = (0.0, 0.0, 1.0) if dot(apart, apart) < EPS else mul(apart, 1 / length(apart))
    if not (o1["speed"] > 0.1) and not (o2["speed"] > 0.1):
        return fx, normal
    vel1, vel2 = mul(o1["dir"], o1["speed"]), mul(o2["dir"], o2["speed"])
    m1, m2 = o1["mass"], o2["mass"]
    if may1 and may2:
        v1 = (0.0, 0.0, 0.0) if length(vel1) <= EPS else vel1
        v2 = (0.0, 0.0, 0.0) if length(vel2) <= EPS else vel2
        c1 = mul(sub(v2, v1), 1.05 * m2 / m1)
        c2 = mul(sub(v1, v2), 1.05 * m1 / m2)
        e1, e2 = o1["etd"] * length(c1), o2["etd"] * length(c2)
    else:
        c1, c2 = sub(vel2, vel1), sub(vel1, vel2)
        k = lambda o, v: o["etd"] if length(v) > o["maxv"] else o["etds"]
        if length(vel1) > 0:
            e1 = k(o1, vel1) * length(c1) * m2 / m1
            e2 = o2["etd"] * length(c2) * m1 / m2
        elif length(vel2) > 0:
            e2 = k(o2, vel2) * length(c2) * m1 / m2
            e1 = o1["etd"] * length(c1) * m2 / m1
        else:
            e1, e2 = length(c1), length(c2)
    for who, o, e in ((1, o1, e1), (2, o2, e2)):
        if o["thr"] < e:
            fx.append(("damage", who, min(max(e, 0.0), 500000.0), 3 - who))
    if not o1["dead"] and not o2["dead"]:
        c1, c2 = mul(c1, 1.085), mul(c2, 1.085)
        if not may1:
            respond(2, o2, vel2, c2, point, normal, True, fx, vel2, vel1)
        elif not may2:
            respond(1, o1, vel1, c1, point, normal, True, fx, vel1, vel2)
        else:
            r = min(m1, m2) / max(m1, m2)
            if m1 <= m2:
                c1, c2 = mul(c1, r), mul(c2, 1 - r)
            else:
                c1, c2 = mul(c1, 1 - r), mul(c2, r)
            respond(1, o1, vel1, c1, point, normal, False, fx, vel1, vel2)
            respond(2, o2, vel2, c2, point, normal, False, fx, vel2, vel1)
        return fx, normal
    for dead, mover, who, may, vel, change, dead_vel in ((o1, o2, 2, may2, vel2, c2, vel1),
                                                          (o2, o1, 1, may1, vel1, c1, vel2)):
        if not dead["dead"]:
            continue
        if may:
            respond(who, mover, vel, change, point, normal, True, fx, vel, dead_vel)
        if dot(vel, sub(dead["pos"], mover["pos"])) > 0:
            md, mm = dead["mass"], mover["mass"]
            if dead["passthru"] == SLOWED and may:
                f = 1 - md / mm if md <= mm else mm / md
                fx.append(("set", who, mul(vel, f)))
            elif dead["passthru"] == NO:
                fx.append(("set", who, (0.0, 0.0, 0.0)))
    return fx, normal


AT0, AT2 = (0.0, 0.0, 0.0), (2.0, 0.0, 0.0)
HIT = dict(point=(1.0, 0.0, 0.0), normal=(-1.0, 0.0, 0.0), time=0.0, frames=3)


def case(name, o1, o2, **contact):
    c = dict(HIT)
    c.update(contact)
    return name, o1, o2, c


CASES = [
    case("settling", obj(speed=10.0), obj(pos=AT2), frames=2),
    case("settled", obj(speed=10.0), obj(pos=AT2), frames=3),
    case("both at the speed gate", obj(speed=0.1), obj(pos=AT2, speed=0.1)),
    case("first finished off", obj(health=0), obj(pos=AT2, speed=10.0)),
    case("both at zero health", obj(health=0), obj(pos=AT2, health=-5)),
    case("second finished off", obj(speed=10.0), obj(pos=AT2, health=0)),
    case("equal masses", obj(speed=10.0), obj(pos=AT2)),
    case("equal masses, knock-back capped", obj(speed=10.0, maxk=0.5), obj(pos=AT2)),
    case("masses 4 and 1", obj(mass=4.0, speed=10.0), obj(pos=AT2, mass=1.0)),
    case("masses 1 and 4", obj(mass=1.0, speed=10.0), obj(pos=AT2, mass=4.0)),
    case("mover against a fixed object", obj(mass=2.0, speed=10.0), obj(pos=AT2, mass=8.0, movable=False)),
    case("mover capped", obj(mass=2.0, speed=10.0, maxk=0.5), obj(pos=AT2, mass=8.0, movable=False)),
    case("fixed first, mover second", obj(mass=8.0, movable=False),
         obj(pos=AT2, mass=2.0, direction=(-1.0, 0.0, 0.0), speed=10.0), normal=(1.0, 0.0, 0.0)),
    case("stationary factor below the limit", obj(mass=2.0, speed=10.0, etd=3.0, etds=0.5, maxv=20.0),
         obj(pos=AT2, mass=8.0, movable=False)),
    case("damage cap", obj(mass=2.0, speed=10.0, etd=25000.0), obj(pos=AT2, mass=8.0, movable=False)),
    case("threshold", obj(mass=2.0, speed=10.0, thr=40.5), obj(pos=AT2, mass=8.0, movable=False, thr=2.0)),
    case("into a dead impenetrable object", obj(dead=True, passthru=NO),
         obj(pos=AT2, movable=False, direction=(-1.0, 0.0, 0.0), speed=10.0), normal=(1.0, 0.0, 0.0)),
    case("into a dead slowing object, 2 against 8", obj(mass=2.0, dead=True, movable=False),
         obj(pos=AT2, mass=8.0, direction=(-1.0, 0.0, 0.0), speed=10.0), normal=(1.0, 0.0, 0.0)),
    case("into a dead slowing object, 8 against 2", obj(mass=8.0, dead=True, movable=False),
         obj(pos=AT2, mass=2.0, direction=(-1.0, 0.0, 0.0), speed=10.0), normal=(1.0, 0.0, 0.0)),
    case("away from a dead object", obj(mass=2.0, dead=True, movable=False, passthru=NO),
         obj(pos=AT2, mass=8.0, direction=(1.0, 0.0, 0.0), speed=10.0), normal=(1.0, 0.0, 0.0)),
    case("dead second object", obj(mass=8.0, speed=10.0), obj(pos=AT2, mass=2.0, dead=True, movable=False)),
    case("mover at the contact point", obj(mass=2.0, speed=10.0), obj(pos=AT2, mass=8.0, movable=False),
         point=AT0),
    case("infinite normal", obj(pos=(0.0, 0.0, 3.0), speed=10.0), obj(pos=(0.0, 4.0, 0.0), movable=False),
         normal=(math.inf, 0.0, 0.0)),
    case("nan normal, one place", obj(speed=10.0), obj(movable=False), normal=(0.0, math.nan, 0.0)),
    case("infinite time", obj(speed=10.0), obj(pos=AT2), time=math.inf),
    case("nan time", obj(speed=10.0), obj(pos=AT2), time=math.nan),
    case("negative time", obj(speed=10.0), obj(pos=AT2), time=-0.5),
    case("neither movable", obj(speed=10.0, movable=False), obj(pos=AT2, movable=False)),
    # Parting along the contact: the first object already moves away from the second faster
    # than the second follows, so nothing pushes it further; the second, left behind, is not
    # pulled along either.
    case("parting, both movable", obj(mass=1.0, direction=(-1.0, 0.0, 0.0), speed=10.0),
         obj(pos=AT2, mass=4.0, speed=2.0)),
    case("parting from a fixed object", obj(mass=2.0, direction=(-1.0, 0.0, 0.0), speed=10.0),
         obj(pos=AT2, mass=8.0, movable=False)),
    case("parting at a crawl is left alone too", obj(mass=2.0, direction=(-1.0, 0.0, 0.0), speed=0.5),
         obj(pos=AT2, mass=8.0, movable=False)),
    # The heavy body parts from a light one at 6 a step: its share of the change is small, but
    # it parts all the same and is not pushed further off.
    case("heavy body parting from a light one", obj(mass=25.0, direction=(-1.0, 0.0, 0.0), speed=8.0),
         obj(pos=AT2, mass=1.0, direction=(-1.0, 0.0, 0.0), speed=2.0)),
    # Left behind at a knock-back limit below the other's speed: not set moving after it.
    case("left behind, capped", obj(mass=2.0, maxk=1.0, speed=0.5),
         obj(pos=AT2, mass=8.0, movable=False, speed=15.0)),
    # Caught up from behind at that limit: its imposed velocity may not slow it into the contact.
    case("caught up from behind, capped", obj(mass=2.0, maxk=5.0, direction=(-1.0, 0.0, 0.0), speed=8.0),
         obj(pos=AT2, mass=8.0, movable=False, direction=(-1.0, 0.0, 0.0), speed=20.0)),
    # Equal masses head-on: the second body's share of the change is none, and with no way off
    # the contact it is still slowed to its knock-back limit, not left ramming at full speed.
    case("equal masses head-on, the second capped", obj(mass=3.0, speed=10.0),
         obj(pos=AT2, mass=3.0, maxk=2.0, direction=(-1.0, 0.0, 0.0), speed=12.0)),
    case("rammed head-on, capped", obj(mass=2.0, maxk=0.3, speed=12.0),
         obj(pos=AT2, mass=8.0, movable=False, direction=(-1.0, 0.0, 0.0), speed=4.0)),
    case("head-on, both moving", obj(mass=1.0, speed=10.0),
         obj(pos=AT2, mass=4.0, direction=(-1.0, 0.0, 0.0), speed=5.0)),
    # A touch from the side while the other comes down on a slant: pushed aside, not lifted.
    case("from the side, no lift", obj(mass=2.0), obj(pos=AT2, mass=8.0, movable=False,
                                                      direction=(-0.6, 0.0, 0.8), speed=10.0)),
    case("from above, no lift", obj(mass=2.0, direction=(0.0, 0.0, 1.0), speed=3.0),
         obj(pos=(0.0, 0.0, 2.0), mass=8.0, movable=False, speed=10.0),
         point=(0.0, 0.0, 1.0), normal=(0.0, 0.0, -1.0)),
    case("from below, lifted", obj(mass=2.0), obj(pos=(0.0, 0.0, -2.0), mass=8.0, movable=False,
                                                  direction=(0.0, 0.0, 1.0), speed=10.0),
         point=(0.0, 0.0, -1.0), normal=(0.0, 0.0, 1.0)),
    # A contact facing a little upwards, the other coming up steeply from under it and leaning
    # over towards the body: the push keeps its part straight off the contact and loses the
    # climb (the whole change with its lift clipped would lean into the contact).
    case("shallow contact from below", obj(pos=(-0.99, 0.0, 0.14), mass=2.0),
         obj(pos=(0.99, 0.0, -0.14), mass=8.0, movable=False, direction=(0.1, 0.0, 0.995), speed=10.0),
         point=AT0, normal=(-0.990148, 0.0, 0.140021)),
]


def fmt(v): return " ".join(repr(float(x)) for x in v)


def write_object(tag, o):
    fields = [o["mass"], o["etd"], o["etds"], o["maxv"], o["thr"], o["maxk"]]
    print(tag, " ".join(repr(float(x)) for x in fields), o["passthru"], int(o["movable"]), int(o["dead"]),
          o["health"], fmt(o["pos"]), fmt(o["dir"]), repr(float(o["speed"])))


def main():
    for name, o1, o2, c in CASES:
        print("case", name)
        write_object("o1", o1)
        write_object("o2", o2)
        print("contact", fmt(c["point"]), fmt(c["normal"]), repr(float(c["time"])), c["frames"])
        effects, normal = solve(o1, o2, c["point"], c["normal"], c["time"], c["frames"])
        for e in effects:
            if e[0] == "damage":
                print("effect damage", e[1], repr(float(e[2])), e[3])
            else:
                print("effect", e[0], e[1], fmt(e[2]))
        print("normal", fmt(normal))
        print("end")


if __name__ == "__main__":
    main()
