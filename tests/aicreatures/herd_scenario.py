"""Reference model of the herd animals' walk.

    herd_scenario.py script <file>             writes the scripted requests
    herd_scenario.py check <script> <results>  compares the program's results with the model

The level: an AI height map of 64 x 64 cells of 100 units whose corner heights lie on the
plane h = 3 cx + 2 cy, so the ground height at (x, y) is 3 x / 100 + 2 y / 100. Five herd
animals stand facing +x at their start points on upright walking bodies whose animations
become current as soon as they are asked for; walk, run and turn carry the body. Each logic
step of 33 ms the script's requests of that step are made (a MOVE along a unit direction for a
time at a pace, or a direct move to a point on the ground), then each animal's actuator steps
and its body moves.

The actuator, from its description: steering towards the wanted direction starts turning at
an alignment of 0.65 or less and stops above 0.95; the yaw rate is +90 degrees a second when
the wanted direction lies clockwise (seen from above); with a new order the side is recorded,
without one a turn to the other side means the body swung past and it stops turning. Factor
>= 0.75 walks (60) or runs (200) once that animation is current, below it the body turns on
the spot at speed 0. A MOVE steers until its first full alignment and then walks straight; it
ends when its time is over, leaving the body going for a request that follows (a body left
without one is stopped the next frame, in NONE). A direct move stops within 100 of
its point, stands and waits. A body that stands, or has nothing to do, is stopped.

The body: while it is asked to move or turn and its animation carries it, a yaw rate turns it
by rate x 33 / 1000 degrees (positive clockwise), the speed moves a tenth of the way to the
demanded speed, and the body moves along its forward vector by speed x 33 / 1000 on the ground.

Results: every 100 steps, per animal "step index x y z forward.x forward.y animation state".
"""
import sys

import numpy as np

f32 = np.float32
STEPS = 600
STEP_MS = 33
STARTS = [(1000.0, 1000.0), (1500.0, 1200.0), (2000.0, 2500.0), (3000.0, 1500.0), (2500.0, 3500.0)]
WALK, RUN, TURN, STAND = 0, 1, 9, 4
MOVE, MOVE_DIRECT, WAIT, NONE = 0, 1, 9, 12
WALK_SPEED, RUN_SPEED, TURN_SPEED = f32(60.0), f32(200.0), f32(90.0)
DEG = f32(f32(3.1415927) * f32(0.0055555557))


def ground(x, y):
    return f32(f32(3.0) * f32(x) / f32(100.0) + f32(2.0) * f32(y) / f32(100.0))


def write_script(path):
    # Direct moves aim at points a few hundred units from where the model's animal stands when
    # the order is given, so that they are reached (or passed, and turned to again).
    rng = np.random.RandomState(70)
    orders = {}
    for step in range(0, STEPS, 120):
        for unit in range(5):
            if rng.rand() < 0.2:
                continue
            orders.setdefault(step + rng.randint(0, 30), []).append(unit)
    lines = []

    def order(step, unit, animal):
        if rng.rand() < 0.4:
            angle = rng.uniform(-np.pi, np.pi)
            line = "%d move %d %.6f %.6f %d %d" % (step, unit, np.cos(angle), np.sin(angle), rng.randint(300, 3000),
                                                 rng.randint(0, 3))
        else:
            angle = rng.uniform(-np.pi, np.pi)
            reach = rng.uniform(250.0, 900.0)
            x = float(animal.pos[0]) + reach * np.cos(angle)
            y = float(animal.pos[1]) + reach * np.sin(angle)
            line = "%d direct %d %.3f %.3f %.6f %d" % (step, unit, x, y, ground(x, y), rng.randint(0, 2))
        lines.append(line)
        return line.split()

    simulate(lambda step, herd: [order(step, u, herd[u]) for u in orders.get(step, [])])
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def normalise(v):
    return (v / np.sqrt(np.float64(np.dot(v, v)))).astype(f32)


class Herd:
    def __init__(self, x, y):
        self.pos = np.array([x, y, ground(x, y)], dtype=f32)
        self.orient = np.eye(3, dtype=f32)
        self.yaw = f32(0.0)
        self.demanded = f32(0.0)
        self.speed = f32(0.0)
        self.move_dir = f32(0.0)
        self.anim = -1
        self.anim_state = 0
        self.state = NONE
        self.heading = np.zeros(3, dtype=f32)
        self.goal = np.zeros(3, dtype=f32)
        self.moving = False
        self.run = False
        self.turn_done = False
        self.order_time = 0
        self.new_order = False
        self.side = 0

    # --- body ---
    def forward(self):
        return self.orient[0]

    def play(self, anim):
        self.anim = anim
        self.anim_state = 3

    def stop_body(self):
        self.demanded = f32(0.0)
        self.speed = f32(0.0)
        self.yaw = f32(0.0)

    def set_move(self, speed):
        self.demanded = f32(speed)
        self.move_dir = f32(1.0)

    def update(self):
        carries = self.anim in (WALK, RUN, TURN)
        asked = self.demanded != 0 or self.speed != 0 or self.yaw != 0
        if not (carries and asked):
            return
        if self.yaw != 0:
            r = f32(f32(f32(STEP_MS) * self.yaw * f32(0.001)) * DEG)
            c, s = f32(np.cos(r)), f32(np.sin(r))
            turn = np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]], dtype=f32)
            self.orient = (turn.astype(np.float64) @ self.orient.astype(np.float64)).astype(f32)
        if self.demanded != 0:
            self.speed = f32(self.speed + (self.demanded - self.speed) * f32(0.1))
            self.pos = (self.pos + self.forward() * f32(self.speed * f32(STEP_MS) * f32(0.001) * self.move_dir)).astype(f32)
            self.pos[2] = ground(self.pos[0], self.pos[1])

    # --- requests ---
    def move_to(self, direction, duration, pace, now):
        self.heading = np.array(direction, dtype=f32)
        self.state = MOVE
        self.order_time = now + duration
        self.turn_done = False
        self.play(WALK)
        self.moving = True
        if pace == 0:
            self.run = True
        elif pace == 1:
            self.run = False
        self.new_order = True

    def move_direct(self, point, run):
        self.run = run != 0
        self.goal = np.array(point, dtype=f32)
        self.state = MOVE_DIRECT
        self.play(WALK)
        self.moving = True
        self.new_order = True

    # --- steering ---
    def steer(self, wanted):
        self.yaw = f32(0.0)
        f = normalise(self.forward())
        a = f32(f[0] * wanted[0] + f[1] * wanted[1])
        if not self.moving:
            if a > f32(0.65):
                return f32(1.0)
            self.moving = True
        elif a > f32(0.95):
            self.moving = False
            return f32(1.0)
        c = f32(f[1] * wanted[0] - f[0] * wanted[1])
        side = 1 if c > 0 else -1
        self.yaw = f32(side * TURN_SPEED)
        if self.new_order:
            self.side = side
            self.new_order = False
            return a
        if self.side == -side:
            self.yaw = f32(0.0)
            return f32(1.0)
        return a

    def speed_step(self, factor):
        current = self.anim
        if factor >= f32(0.75):
            gait = RUN if self.run else WALK
            self.play(gait)
            if current == gait:
                self.set_move(RUN_SPEED if self.run else WALK_SPEED)
        else:
            self.play(TURN)
            if current == TURN:
                self.set_move(0.0)

    def heading_step(self):
        if self.turn_done:
            self.speed_step(f32(1.0))
            return
        self.heading[2] = f32(0.0)
        r = self.steer(self.heading)
        if r <= f32(0.25):
            self.speed_step(f32(0.25))
        elif r == f32(1.0):
            self.turn_done = True
        else:
            self.speed_step(r)

    def goal_step(self):
        d = (self.pos - self.goal).astype(np.float64)
        if np.dot(d, d) <= 100.0 * 100.0:
            self.stop_body()
            self.play(STAND)
            self.state = WAIT
            return
        r = self.steer(normalise(self.goal - self.pos))
        self.speed_step(max(r, f32(0.25)))

    def actuate(self, now):
        if self.anim_state != 0:
            if self.state == MOVE:
                if self.anim in (WALK, RUN, TURN):
                    if now > self.order_time:
                        self.state = NONE
                    self.heading_step()
            elif self.state == MOVE_DIRECT:
                if self.anim in (WALK, RUN, TURN):
                    self.goal_step()
            elif self.state == WAIT:
                if self.anim == STAND:
                    self.stop_body()
            elif self.state == NONE:
                self.stop_body()
        if 2 <= self.anim <= 5:
            self.stop_body()


def simulate(orders_at):
    """Runs the level; orders_at(step, herd) gives the split script lines of a step."""
    herd = [Herd(x, y) for x, y in STARTS]
    now = 10000
    out = []
    for step in range(STEPS):
        now += STEP_MS
        for w in orders_at(step, herd):
            unit = herd[int(w[2])]
            if w[1] == "move":
                unit.move_to((float(w[3]), float(w[4]), 0.0), int(w[5]), int(w[6]), now)
            else:
                unit.move_direct((float(w[3]), float(w[4]), float(w[5])), int(w[6]))
        for unit in herd:
            unit.actuate(now)
            unit.update()
        if (step + 1) % 100 == 0:
            for i, u in enumerate(herd):
                f = u.forward()
                out.append((step + 1, i, u.pos[0], u.pos[1], u.pos[2], f[0], f[1], u.anim, u.state))
    return out


def run(script):
    by_step = {}
    for line in open(script):
        if line.strip():
            w = line.split()
            by_step.setdefault(int(w[0]), []).append(w)
    return simulate(lambda step, herd: by_step.get(step, []))


def check(script, results):
    model = run(script)
    got = [l.split() for l in open(results) if l.strip()]
    if len(got) != len(model):
        print("expected %d result lines, got %d" % (len(model), len(got)))
        return 1
    bad = 0
    for m, g in zip(model, got):
        step, i = int(g[0]), int(g[1])
        x, y, z, fx, fy = (float(v) for v in g[2:7])
        anim, state = int(g[7]), int(g[8])
        ok = (step, i) == (m[0], m[1]) and anim == m[7] and state == m[8]
        ok = ok and abs(x - m[2]) < 0.5 and abs(y - m[3]) < 0.5 and abs(z - m[4]) < 0.05
        ok = ok and abs(fx - m[5]) < 1e-3 and abs(fy - m[6]) < 1e-3
        if not ok:
            bad += 1
            print("step %d animal %d: got %s, model %s" % (step, i, " ".join(g[2:]),
                                                           " ".join("%.4f" % v for v in m[2:7]) + " %d %d" % m[7:]))
    moving = sum(1 for m in model if m[7] in (WALK, RUN, TURN))
    if moving < 5:
        print("the script moved too little to test anything")
        return 1
    return 1 if bad else 0


if __name__ == "__main__":
    if sys.argv[1] == "script":
        write_script(sys.argv[2])
    else:
        sys.exit(check(sys.argv[2], sys.argv[3]))
