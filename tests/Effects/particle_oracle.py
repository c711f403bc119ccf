#!/usr/bin/env python3
"""Independent reference of particle systems: emitters, controllers and the system's step,
written from the game's rules with the Windows runtime's random generator.

  particle_oracle.py list          names of the cases
  particle_oracle.py spec NAME     the run's settings, then "block" and the definition text
  particle_oracle.py trace NAME    per step and particle: step i state px py pz vx vy vz
"""
import math
import sys


class Rand:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def __call__(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF


def rot_z(deg):
    a = math.radians(deg)
    # Row vectors: +x toward -y, as the game's setRotationZ.
    return [math.cos(a), -math.sin(a), 0.0, math.sin(a), math.cos(a), 0.0, 0.0, 0.0, 1.0]


def rot_x(deg):
    a = math.radians(deg)
    return [1.0, 0.0, 0.0, 0.0, math.cos(a), math.sin(a), 0.0, -math.sin(a), math.cos(a)]


def matmul(a, b):
    return [sum(a[3 * r + k] * b[3 * k + c] for k in range(3)) for r in range(3) for c in range(3)]


def vm(v, m):
    return [v[0] * m[0] + v[1] * m[3] + v[2] * m[6], v[0] * m[1] + v[1] * m[4] + v[2] * m[7],
            v[0] * m[2] + v[1] * m[5] + v[2] * m[8]]


def add(*vs):
    return [sum(c) for c in zip(*vs)]


def sub(a, b):
    return [a[i] - b[i] for i in range(3)]


def scale(v, s):
    return [c * s for c in v]


ORIENT = matmul(rot_z(30.0), rot_x(20.0))

BASE = dict(seed=12345, steps=24, position=[300.0, 300.0, 40.0], move=[0.0, 0.0, 0.0], velocity=[0.0, 0.0, 0.0],
            orientation=ORIENT, camera=[300.0, 300.0, 40.0], ground=5.0, follow=[], override=None,
            count=6, lifespan=7, active=2, inactive=1, period=None, kind="dummyparticles")

CASES = {
    "shape_gravity": dict(
        velocity=[0.5, 0.0, 0.0], position=[300.0, 300.0, 12.0],
        controller=("gravitycontroller", dict(gravity=[0.0, 0.0, -1.5], dampening=90, collision_dampening=50,
                                              collision_zdampening=80)),
        emitter=("shapeemitter", dict(stagger_frames=3, initial_velocity=[1.0, 0.0, 4.0],
                                      velocity_variation=[2.0, 2.0, 1.0], position_offset=[0.0, 0.0, 2.0],
                                      x_size=20.0, y_size=8.0))),
    "shape_elliptic_nocollision": dict(
        period=(10, 4),
        controller=("gravitycontrollernocollision", dict(gravity=[0.0, 0.2, -0.5], dampening=95)),
        emitter=("shapeemitter", dict(stagger_frames=2, initial_velocity=[0.0, 1.0, 2.0],
                                      velocity_variation=[1.0, 1.0, 1.0], x_size=12.0, y_size=6.0, eliptical=1))),
    "volume_attraction": dict(
        lifespan=9, count=8,
        controller=("attractioncontroller", dict(position=[5.0, -3.0, 10.0], respawn=1, power=4.0, falloff=2.0,
                                                 cutoff=3.0, dampening=97)),
        emitter=("volumeemitter", dict(stagger_frames=4, initial_velocity=[0.5, 0.0, 0.0],
                                       position_offset=[1.0, 2.0, 3.0], x_size=10.0, y_size=6.0, z_size=4.0,
                                       eliptical=1))),
    "point_wrapping": dict(
        velocity=[0.3, -0.2, 0.1], lifespan=10, camera=[310.0, 290.0, 45.0],
        controller=("wrappingspacecontroller", dict(x=30.0, y=40.0, z=50.0, wobblefreq=0.3, wobblevariation=0.7,
                                                    wobbleamp=0.5)),
        emitter=("pointemitter", dict(stagger_frames=2, power=6.0, variation=3.0, offset=[1.0, 0.0, 2.0]))),
    "fountain_plane_kill": dict(
        move=[2.0, -1.0, 0.5], lifespan=12, ground=0.0,
        controller=("gravitycontroller", dict(kill_on_collision=1, collision_plane=-6.0, dampening=100)),
        emitter=("fountainemitter", dict(stagger_frames=3, position_variation=[1.0, 1.0, 0.5], power=3.0,
                                         variation=1.0, spread=2.0, offset=[0.0, 0.0, 1.0]))),
    "follow_nocollision": dict(
        follow=[([300.0, 300.0, 50.0], [1.0, 0.0, 0.0]), ([320.0, 300.0, 50.0], [0.0, 2.0, 0.0]),
                ([300.0, 330.0, 55.0], [0.5, 0.5, 1.0])],
        controller=("gravitycontrollernocollision", dict(gravity=[0.0, 0.0, -0.25], respawn=0)),
        emitter=("followemitter", dict(stagger_frames=2, initial_velocity=[0.0, 0.0, 1.0],
                                       velocity_variation=[0.5, 0.5, 0.5], position_offset=[0.0, 0.0, 1.0],
                                       position_variation=[2.0, 2.0, 0.0]))),
    "dynamic_shape_norespawn": dict(
        override=(5, 30.0, 99.0, [0.0, 0.0, 3.0]), lifespan=5, active=1, inactive=0,
        controller=("gravitycontroller", dict(respawn=0, gravity=[0.0, 0.0, -0.5])),
        emitter=("dynamicshapeemitter", dict(stagger_frames=2, initial_velocity=[9.0, 9.0, 9.0],
                                             velocity_variation=[1.0, 1.0, 1.0], position_offset=[0.0, 0.0, 1.0],
                                             x_size=10.0, y_size=4.0, eliptical=1))),
}


def case(name):
    c = dict(BASE)
    c.update(CASES[name])
    return c


def fmt(v):
    if isinstance(v, list):
        return ", ".join(repr(float(x)) for x in v)
    return str(v)


def block_text(c):
    lines = ["PARTICLESYSTEM", "{", "  instancename sys", f"  Active_Frames {c['active']}",
             f"  Inactive_Frames {c['inactive']}"]
    for key in ("OnCollision", "OnParticleDeath", "OnSystemDeath", "OnTime"):
        lines.append(f"  {key} SYS_NONE")
    if c["period"]:
        lines += ["  OnPeriod tick", f"  OnPeriodPeriod {c['period'][0]}", f"  OnPeriodVariation {c['period'][1]}"]
    else:
        lines.append("  OnPeriod SYS_NONE")
    lines += ["  OnTimeParticle SYS_NONE", "  OnPeriodParticle SYS_NONE"]
    lines += ["  " + c["kind"], "  {", f"    count {c['count']}", f"    lifespan {c['lifespan']}", "  }"]
    for kind, keys in (c["controller"], c["emitter"]):
        lines += ["  " + kind, "  {"] + [f"    {k} {fmt(v)}" for k, v in keys.items()] + ["  }"]
    lines.append("}")
    if c["period"]:
        lines += ["TRAIL", "{", "  instancename tick", "  stub_type 2", "}"]
    return "\n".join(lines) + "\n"


def spec(c):
    out = [f"seed {c['seed']}", f"steps {c['steps']}", "position " + " ".join(map(repr, c["position"])),
           "move " + " ".join(map(repr, c["move"])), "velocity " + " ".join(map(repr, c["velocity"])),
           "orientation " + " ".join(map(repr, c["orientation"])), "camera " + " ".join(map(repr, c["camera"])),
           f"ground {c['ground']!r}"]
    for p, d in c["follow"]:
        out.append("follow " + " ".join(map(repr, p + d)))
    if c["override"]:
        flags, xs, ys, v = c["override"]
        out.append(f"override {flags} {xs!r} {ys!r} " + " ".join(map(repr, v)))
    out.append("block")
    return "\n".join(out) + "\n" + block_text(c)


# --- the simulation -------------------------------------------------------------------------

FREE, EXPIRED, ALIVE, RESPAWN, DEAD = 0, 1, 2, 3, 4


class Sim:
    def __init__(self, c):
        self.c = c
        self.r = Rand(c["seed"])
        n = c["count"]
        self.n = n
        self.pos = [[0.0] * 3 for _ in range(n)]
        self.vel = [[0.0] * 3 for _ in range(n)]
        self.state = [FREE] * n
        self.age = [0] * n
        self.living = n
        self.frame = 0
        self.position = list(c["position"])
        self.M = c["orientation"]
        ekind, ekeys = c["emitter"]
        self.ekind = ekind
        self.e = dict(stagger_frames=1, initial_velocity=[0.0] * 3, velocity_variation=[0.0] * 3,
                      position_offset=[0.0] * 3, position_variation=[0.0] * 3, x_size=10.0, y_size=10.0,
                      z_size=10.0, eliptical=0, spread=5.0, offset=[0.0] * 3,
                      power=5.0 if ekind == "pointemitter" else 10.0,
                      variation=2.5 if ekind == "pointemitter" else 5.0)
        self.e.update(ekeys)
        ckind, ckeys = c["controller"]
        self.ckind = ckind
        self.k = dict(respawn=1, gravity=[0.0, 0.0, -1.0], kill_on_collision=0, dampening=100,
                      collision_dampening=100, collision_zdampening=100, collision_plane=None,
                      position=[0.0] * 3, power=0.1, falloff=1.0, cutoff=10.0, x=100.0, y=100.0, z=100.0,
                      wobblefreq=0.0, wobblevariation=0.0, wobbleamp=0.0)
        self.k.update(ckeys)
        self.respawn = bool(self.k["respawn"])
        self.collided = False
        self.phase = 0.0
        self.emitted = 0.0
        self.rate = n / max(1, self.e["stagger_frames"])
        self.last = list(self.position)
        self.xs, self.ys, self.w = self.e["x_size"], self.e["y_size"], self.e["initial_velocity"]
        if c["override"]:
            flags, xs, ys, v = c["override"]
            if flags & 1:
                self.xs = xs
            if flags & 2:
                self.ys = ys
            if flags & 4:
                self.w = v
        self.points = None
        self.previous = None
        # The constructor's period spreads.
        period = c["period"]
        self.next_period = 0
        if period:
            self.next_period = period[0] + self.step_spread(period[1])

    # draws
    def U(self, x):
        return self.r() * x / 32767.0

    def S(self, x):
        return self.U(x) - x / 2.0

    def SV(self, v):
        x = self.S(v[0])
        y = self.S(v[1])
        z = self.S(v[2])
        return [x, y, z]

    def angle(self):
        return self.r() * 0.00019175345

    def step_spread(self, v):
        if v == 0:
            return 0
        r = self.r()
        return int(math.fmod(r, v)) - int(v / 2)

    # emitters
    def flat(self, X, Y, ell):
        while True:
            L = [self.S(X), self.S(Y), 0.0]
            if not ell:
                return L
            s = 0.0
            for l, size in ((L[0], X), (L[1], Y)):
                if size != 0.0:
                    s += (l / (size / 2.0)) ** 2
            if s <= 1.0:
                return L

    def place(self, i, p, M):
        e = self.e
        k = self.ekind
        if k == "dynamicshapeemitter":
            L = self.flat(self.xs, self.ys, e["eliptical"])
            P = add(vm(L, M), p, e["position_offset"])
            V = vm(add(self.w, self.SV(e["velocity_variation"])), M)
        elif k == "shapeemitter":
            X, Y = e["x_size"], e["y_size"]
            if e["eliptical"]:
                t = self.angle()
                u = self.U(1.0)
                w = self.U(1.0)
                L = [math.sin(t) * u * X / 2.0, math.cos(t) * w * Y / 2.0, 0.0]
            else:
                L = self.flat(X, Y, False)
            P = add(vm(add(L, e["position_offset"]), M), p)
            V = vm(add(e["initial_velocity"], self.SV(e["velocity_variation"])), M)
        elif k == "volumeemitter":
            X, Y, Z = e["x_size"], e["y_size"], e["z_size"]
            while True:
                L = [self.S(X), self.S(Y), self.S(Z)]
                if not e["eliptical"] or sum((L[j] / (s / 2.0)) ** 2 for j, s in enumerate((X, Y, Z)) if s) <= 1.0:
                    break
            P = add(vm(add(L, e["position_offset"]), M), p)
            V = vm(e["initial_velocity"], M)
        elif k == "pointemitter":
            P = add(vm(e["offset"], M), p)
            a = self.angle()
            b = self.angle()
            self.angle()
            s = e["power"] + self.S(e["variation"])
            V = scale([math.cos(a) * math.cos(b), -math.cos(a) * math.sin(b), math.sin(a)], s)
        elif k == "fountainemitter":
            f = self.U(1.0)
            j = self.SV(e["position_variation"])
            P = add(scale(self.last, 1.0 - f), scale(p, f), j, vm(e["offset"], M))
            vx = self.S(e["spread"])
            vy = self.S(e["spread"])
            vz = e["power"] + self.S(e["variation"])
            V = vm([vx, vy, vz], M)
        elif k == "followemitter":
            kk = self.r() % len(self.points)
            f = self.U(1.0)
            j = self.SV(e["position_variation"])
            P = add(scale(self.previous[kk], 1.0 - f), scale(self.points[kk], f), j, e["position_offset"])
            V = vm(add(e["initial_velocity"], self.SV(e["velocity_variation"])), M)
        return P, V

    def emit(self, p, M, points):
        if self.ekind == "followemitter":
            if self.points is None or len(points) != len(self.points):
                self.previous = [list(q) for q in points]
            self.points = [list(q) for q in points]
        self.emitted += self.rate
        for i in range(self.n):
            if self.state[i] == RESPAWN or (self.state[i] == FREE and i < self.emitted):
                P, V = self.place(i, p, M)
                self.pos[i], self.vel[i], self.state[i], self.age[i] = P, V, ALIVE, 0
        if self.ekind == "fountainemitter":
            self.last = list(p)
        if self.ekind == "followemitter":
            self.previous = [list(q) for q in self.points]

    # controllers
    def ground(self, x, y):
        if 0.0 <= x <= 1000.0 and 0.0 <= y <= 1000.0:
            if math.floor(x / 100.0) < 8 and math.floor(y / 100.0) < 8:
                return self.c["ground"]
            return -1.0
        return 0.0

    def kill(self, i):
        self.state[i] = RESPAWN if self.respawn else DEAD
        if not self.respawn:
            self.living -= 1

    def step(self, i, V, sv):
        if self.age[i] == 1:
            return add(sv, scale(V, self.U(1.0)))
        return add(sv, V)

    def control(self, p):
        k = self.k
        sv = self.c["velocity"]
        plane = None
        if self.ckind == "gravitycontroller" and k["collision_plane"] is not None:
            last = self.last if self.ekind == "fountainemitter" else [0.0, 0.0, 0.0]
            plane = last[2] + k["collision_plane"]
        target = add(p, k["position"])
        for i in range(self.n):
            if self.state[i] == EXPIRED:
                self.kill(i)
                continue
            if self.state[i] != ALIVE:
                continue
            V, P = self.vel[i], self.pos[i]
            if self.ckind in ("gravitycontroller", "gravitycontrollernocollision"):
                V = scale(add(V, k["gravity"]), k["dampening"] * 0.01)
                P = add(P, self.step(i, V, sv))
                self.vel[i], self.pos[i] = V, P
                if self.ckind == "gravitycontrollernocollision":
                    continue
                h = self.ground(P[0], P[1])
                if plane is not None:
                    h = max(h, plane)
                limit = h  # the dummy kind collides at radius 0
                if P[2] > limit:
                    self.collided = False
                    continue
                self.collided = True
                if k["kill_on_collision"]:
                    self.kill(i)
                else:
                    cd, czd = k["collision_dampening"] * 0.01, k["collision_zdampening"] * 0.01
                    self.vel[i] = [V[0] * cd, V[1] * cd, -V[2] * cd * czd]
                    self.pos[i] = [P[0], P[1], limit]
            elif self.ckind == "attractioncontroller":
                D = sub(target, P)
                d = math.sqrt(sum(c * c for c in D))
                s = d / k["falloff"]
                if s != 0.0:
                    s2 = max(s, k["cutoff"])
                    V = scale(add(V, scale(D, k["power"] / (d * s2 * s2))), k["dampening"] * 0.01)
                self.vel[i] = V
                self.pos[i] = add(P, sv, V)
            else:
                Q = add(P, self.step(i, V, sv))
                cam = self.c["camera"]
                R = sub(Q, cam)
                for a, W in enumerate((k["x"], k["y"], k["z"])):
                    while R[a] < -W / 2:
                        R[a] += W
                    while R[a] > W / 2:
                        R[a] -= W
                P = add(cam, R)
                P[0] += math.sin(i * k["wobblevariation"] + self.phase) * k["wobbleamp"]
                P[1] += math.sin((self.n - i) * k["wobblevariation"] + self.phase) * k["wobbleamp"]
                self.pos[i] = P
        if self.ckind == "wrappingspacecontroller":
            self.phase += k["wobblefreq"]

    def update(self, points):
        if self.living == 0:
            return False
        c = self.c
        if c["period"] and self.frame == self.next_period:
            self.next_period += c["period"][0] + self.step_spread(c["period"][1])
        for i in range(self.n):
            if self.state[i] == ALIVE and c["lifespan"] >= 0:
                self.age[i] += 1
                if self.age[i] >= c["lifespan"]:
                    self.state[i] = EXPIRED
        self.control(self.position)
        cycle = c["active"] + c["inactive"]
        if (self.frame % cycle if cycle > 0 else 0) < c["active"]:
            self.emit(self.position, self.M, points)
        self.frame += 1
        return True


def trace(c):
    sim = Sim(c)
    out = []
    for s in range(c["steps"]):
        sim.position = add(c["position"], scale(c["move"], s))
        points = [add(p, scale(d, s)) for p, d in c["follow"]]
        if not sim.update(points):
            out.append(f"{s} ended")
            break
        for i in range(sim.n):
            out.append(f"{s} {i} {sim.state[i]} " + " ".join(f"{x:.6f}" for x in sim.pos[i] + sim.vel[i]))
    return "\n".join(out) + "\n"


def main():
    if sys.argv[1] == "list":
        print("\n".join(CASES))
    elif sys.argv[1] == "spec":
        sys.stdout.write(spec(case(sys.argv[2])))
    elif sys.argv[1] == "trace":
        sys.stdout.write(trace(case(sys.argv[2])))


if __name__ == "__main__":
    main()
