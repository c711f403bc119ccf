"""Reference model of herd animals and infantry walking by their flip animations.

    flip_walk_scenario.py setup <dir>            writes the animation files, their list and the script
    flip_walk_scenario.py check <dir> <results>  compares the program's results with the model

The level: an AI height map of 64 x 64 cells of 100 units whose corner heights lie on the
plane h = 3 cx + 2 cy, so the ground height at (x, y) is 3 x / 100 + 2 y / 100. Five herd
animals and three infantry stand on upright walking bodies; each body's animation instance
comes from its kind's flip group, whose animations (frames, transition frame, run time,
distance and turn per run, tween times) this script writes. The herd animals face +x, the
infantry the angles of INFANTRY_FACING. Each logic step of 33 ms the script's requests of that
step are made (a MOVE along a unit direction for a time at a pace, or a direct move to a point
on the ground), then each unit's actuator steps and its body moves and animates.

Flip instance, from its description: a request only names the desired animation and play mode;
the instance's state machine begins it (after the tween time from the current animation, while
the blending flag is set) once the current animation, asked to finish, has played on to its
transition frame. Frames advance by elapsed / m, m the whole milliseconds per frame scaled by
the move distance (the walking speed asked) or the turn angle (the yaw rate asked while
standing); a body turning clockwise or walking backwards plays its frames backwards. A
once-played animation holds its last frame.

Upright body: only while its current animation carries it (a distance or turn per run) and it
is asked to move, a yaw rate turns it by rate x elapsed / 1000 degrees (positive clockwise) and
the speed moves a tenth of the way to the demanded speed, the body moving along its forward
vector on the ground. Then the instance animates.

Herd animal: steering starts turning at an alignment of 0.65 or less and stops above 0.95; the
infantry's at 0.985 and 0.995. A MOVE steers until its first full alignment and then walks
straight, from the step it is aligned; it ends by its time and the body walks on into the next
request (a herd animal left without one is stopped the next step, in NONE). A direct move stops within 100 of its point: the herd animal stands, the infantry unit
draws rand() % 100 for a fidget played once or the stand loop, and stands again once a fidget
holds. Gait factors >= 0.75 walk or run once that animation is current; below, the body turns
on the spot. Standing animations stop the body.

Results: every step, per unit "step index x y z forward.x forward.y currentAnim state".
"""
import os
import sys

import numpy as np

f32 = np.float32
STEPS = 600
STEP_MS = 33
START_TIME = 10000
HERD_STARTS = [(1000.0, 1000.0), (1500.0, 1200.0), (2000.0, 2500.0), (3000.0, 1500.0), (2500.0, 3500.0)]
INFANTRY_STARTS = [(1200.0, 2000.0), (2600.0, 2300.0), (1800.0, 3100.0)]
INFANTRY_FACING = [0.0, 120.0, 250.0]
WALK, RUN, TURN, STAND = 0, 1, 9, 4
FIDGETS = (12, 13, 14, 15)
MOVE, MOVE_DIRECT, WAIT, NONE = 0, 1, 9, 12
HERD_SPEEDS = (f32(60.0), f32(200.0), f32(90.0))      # walk, run, turn
INFANTRY_SPEEDS = (f32(100.0), f32(240.0), f32(120.0))
DEG = f32(f32(3.1415927) * f32(0.0055555557))
SEED = 70

# id, file, frames, transition frame, seconds per run, distance per run, turn per run,
# tween times (ms) towards ids 0.. (empty: none). The first of each kind is where the
# instance starts.
HERD_ANIMS = [
    (STAND, "stand", 4, 0, 1.2, 0.0, 0.0, "150,0,0,0,0,0,0,0,0,100"),
    (WALK, "walk", 8, 0, 1.0, 60.0, 0.0, "0,0,0,0,0,0,0,0,0,66"),
    (RUN, "run", 6, 3, 0.6, 120.0, 0.0, ""),
    (TURN, "turn", 5, 2, 0.8, 0.0, 72.0, ""),
]
INFANTRY_ANIMS = [
    (STAND, "stand", 6, 0, 1.5, 0.0, 0.0, "100"),
    (WALK, "walk", 10, 0, 1.0, 100.0, 0.0, ""),
    (RUN, "run", 8, 4, 0.8, 240.0, 0.0, ""),
    (TURN, "turn", 6, 3, 1.0, 0.0, 90.0, "0,0,0,0,0,0,0,0,0,0"),
    (12, "fidget12", 5, 0, 0.5, 0.0, 0.0, ""),
    (13, "fidget13", 7, 0, 0.7, 0.0, 0.0, "0,0,0,0,200"),
    (14, "fidget14", 4, 0, 0.9, 0.0, 0.0, ""),
    (15, "fidget15", 6, 1, 0.6, 0.0, 0.0, ""),
]


def ground(x, y):
    return f32(f32(3.0) * f32(x) / f32(100.0) + f32(2.0) * f32(y) / f32(100.0))


def normalise(v):
    return (v / np.sqrt(np.float64(np.dot(v, v)))).astype(f32)


class Rand:
    """The C runtime's rand(): 214013 x + 2531011, bits 16 to 30."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF


# --- flip animations ---

class Anim:
    def __init__(self, row):
        self.id, self.name, self.n, self.transition, seconds, distx, anglez, tweens = row
        time = f32(f32(seconds) * f32(1000.0))
        self.ms_per_frame = f32(time / f32(self.n))
        self.dist = f32(f32(f32(distx) / time) * f32(1000.0))
        self.angle = f32(f32(f32(anglez) / time) * f32(1000.0))
        self.tween = [0.0] * 51
        for i, t in enumerate(t for t in tweens.split(",") if t.strip()):
            self.tween[i] = float(f32(float(t)))

    def carries(self):
        return self.dist != 0 or self.angle != 0


SELECT, BEGIN, DURING, END = 0, 1, 2, 3


class FlipInstance:
    def __init__(self, anims, now):
        self.anims = [Anim(row) for row in anims]
        self.by_id = {a.id: a for a in self.anims}
        first = self.anims[0]
        self.cur, self.desired = first.id, -1
        self.frame, self.last = f32(first.transition), f32(0.0)
        self.state, self.desired_state = 0, 0
        self.finish, self.advance, self.blending = True, True, False
        self.tween_start, self.interval = 0, 0.0
        self.ends = 0
        self.last_update = now
        self.speed_factor, self.move_distance, self.turn_angle = f32(1.0), f32(0.0), f32(0.0)
        self.type, self.current = SELECT, None

    # requests
    def play_once(self, anim):
        self.desired, self.desired_state, self.finish = anim, 4, True

    def play_loop(self, anim):
        self.play_once(anim)
        self.desired_state = 3

    def animate(self, now):
        if self.desired == -1:
            return
        for _ in range(1000):
            if self.type == SELECT:
                chosen = next((a for a in self.anims if a.id == self.desired), None)
                assert chosen is not None, "no animation %d" % self.desired
                self.current, self.type = chosen, BEGIN
                continue
            step = {BEGIN: self.begin, DURING: self.during, END: self.end}[self.type]
            if step(self.current, now):
                return
            if self.type == SELECT and self.desired == -1:
                return
        raise AssertionError("the animation states cycle")

    # one update of the frames
    def advance_frames(self, now):
        if self.state == 0:
            return
        a = self.by_id[self.cur]
        elapsed = (now - self.last_update) & 0xFFFFFFFF
        if self.speed_factor != f32(1.0):
            m = f32(a.ms_per_frame * self.speed_factor)
        elif self.move_distance != 0 and a.dist > 0:
            m = f32(f32(a.dist / self.move_distance) * a.ms_per_frame)
        elif self.turn_angle != 0 and a.angle > 0:
            m = f32(f32(a.angle / self.turn_angle) * a.ms_per_frame)
        else:
            m = a.ms_per_frame
        m = int(np.trunc(np.float64(m)))
        if m < 1 or a.n == 1 or self.state == 2:
            return
        step = f32(f32(elapsed) / f32(m))
        self.last = self.frame
        self.last_update += elapsed
        self.frame = f32(self.frame + step) if self.advance else f32(self.frame - step)
        n = a.n
        if self.state == 4 and self.frame < self.last:
            self.frame = f32(n - 1)
        f = self.frame
        if f32(-0.001) < f < 0:
            f = f32(0.0)
        if f >= n:
            whole = f32(np.trunc(f))
            f = f32(f32(np.fmod(np.float64(whole), n)) + f32(f - whole))
            self.ends += 1
        elif f < 0:
            whole = f32(np.trunc(f))
            fraction = f32(f - whole)
            s = f32(f32(f32(np.fmod(np.float64(whole), n)) + fraction) + f32(n))
            if s >= n:
                s = fraction
            if s < 0:
                s = f32(s + f32(n))
            f = s
            self.ends += 1
        self.frame = f

    def tween_step(self, now):
        if self.desired == self.cur:
            self.blending = False
            return False
        t = self.by_id[self.cur].tween[self.desired]
        if t == 0:
            self.blending = False
            return False
        t = int(t)
        if not self.blending:
            self.blending = True
            self.tween_start = self.last_update
        if ((now - self.tween_start) & 0xFFFFFFFF) < t:
            self.interval = (now - self.tween_start) / t
            return True
        self.blending = False
        self.last_update = now
        return False

    def begin(self, a, now):
        assert self.desired == a.id or self.blending, "begin of an animation not asked for"
        if self.state == 0:
            self.blending = False
        elif self.tween_step(now):
            return True
        if self.desired != a.id:
            self.type = SELECT
            return False
        if self.desired_state == 2:
            if self.state == 0 or self.cur != self.desired:
                self.ends, self.frame = 0, f32(a.transition)
        else:
            self.ends, self.frame = 0, f32(a.transition)
        self.last, self.cur, self.state, self.type = self.frame, self.desired, self.desired_state, DURING
        return False

    def during(self, a, now):
        if self.desired == a.id and self.desired_state == self.state:
            self.advance_frames(now)
            if self.state in (2, 3):
                return True
            if self.last <= self.frame < a.n - 1:
                return True
            self.type, self.ends, self.frame = END, 1, f32(a.n - 1)
            return False
        self.type = END
        if self.finish:
            self.state = 1
        return False

    def end(self, a, now):
        self.advance_frames(now)
        same = self.state == self.desired_state and self.cur == self.desired
        if self.state == 1:
            t = a.transition
            done = not self.finish or self.frame == t or (self.last < t <= self.frame)
            if self.last <= self.frame:
                if not done:
                    return True
            elif not (done or self.last <= t or self.frame >= t):
                return True
            self.type = SELECT
            if same:
                self.desired_state = 2
            else:
                self.frame = f32(t)
            return False
        self.type = SELECT
        if self.state in (3, 4) and same:
            self.desired_state = 2
        return False


# --- the upright walking body ---

class Body:
    def __init__(self, x, y, facing, anims, now):
        r = np.radians(facing)
        c, s = np.cos(r), np.sin(r)
        self.orient = np.array([[c, s, 0], [-s, c, 0], [0, 0, 1]], dtype=f32)
        self.pos = np.array([x, y, ground(x, y)], dtype=f32)
        self.yaw = self.demanded = self.speed = self.move_dir = f32(0.0)
        self.last_update = now
        self.look = FlipInstance(anims, now)

    def forward(self):
        return self.orient[0]

    def set_move(self, speed):
        self.demanded, self.move_dir = f32(speed), f32(1.0)
        self.look.move_distance, self.look.turn_angle = f32(speed), f32(0.0)

    def set_turn(self, yaw):
        self.yaw = f32(yaw)
        if self.demanded == 0:
            self.look.turn_angle = f32(abs(yaw))

    def stop(self):
        self.demanded = self.speed = self.yaw = f32(0.0)
        self.look.move_distance, self.look.turn_angle = f32(0.0), f32(0.0)

    def update(self, now):
        dt = f32(now - self.last_update)
        self.last_update = now
        look = self.look
        look.advance = True
        anim = look.by_id.get(look.cur)
        carries = anim is not None and anim.carries()
        asked = self.demanded != 0 or self.speed != 0 or self.yaw != 0
        if carries and asked:
            if self.yaw != 0:
                r = f32(f32(f32(dt * self.yaw) * f32(0.001)) * DEG)
                c, s = f32(np.cos(r)), f32(np.sin(r))
                turn = np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]], dtype=f32)
                self.orient = (turn.astype(np.float64) @ self.orient.astype(np.float64)).astype(f32)
                look.advance = self.yaw <= 0
            if self.demanded != 0:
                self.speed = f32(self.speed + f32(f32(self.demanded - self.speed) * f32(0.1)))
                move = f32(f32(f32(self.speed * dt) * f32(0.001)) * self.move_dir)
                self.pos = (self.pos + self.forward() * move).astype(f32)
                self.pos[2] = ground(self.pos[0], self.pos[1])
                look.advance = self.demanded > 0
        look.animate(now)


# --- the actuators ---

class Walker:
    """What the herd animal's and the infantry's actuators share: requests and steering."""

    def __init__(self, body, speeds, start, stop):
        self.body = body
        self.walk_speed, self.run_speed, self.turn_speed = speeds
        self.start, self.stop_above = start, stop
        self.state = NONE
        self.heading = np.zeros(3, dtype=f32)
        self.goal = np.zeros(3, dtype=f32)
        self.moving = self.run = self.turn_done = self.new_order = False
        self.order_time = 0
        self.side = 0

    def set_pace(self, pace):
        if pace == 0:
            self.run = True
        elif pace == 1:
            self.run = False

    def steer(self, wanted):
        body = self.body
        body.set_turn(0.0)
        f = normalise(body.forward())
        a = f32(f32(f[0] * wanted[0]) + f32(f[1] * wanted[1]))
        if not self.moving:
            if a > self.start:
                return f32(1.0)
            self.moving = True
        elif a > self.stop_above:
            self.moving = False
            return f32(1.0)
        c = f32(f32(f[1] * wanted[0]) - f32(f[0] * wanted[1]))
        side = 1 if c > 0 else -1
        body.set_turn(f32(side * self.turn_speed))
        if self.new_order:
            self.side, self.new_order = side, False
            return a
        if self.side == -side:
            body.set_turn(0.0)
            return f32(1.0)
        return a

    def speed_step(self, factor):
        look = self.body.look
        current = look.cur
        if factor >= f32(0.75):
            gait = RUN if self.run else WALK
            look.play_loop(gait)
            if current == gait:
                self.body.set_move(self.run_speed if self.run else self.walk_speed)
        else:
            look.play_loop(TURN)
            if current == TURN:
                self.body.set_move(0.0)

    def heading_step(self):
        if self.turn_done:
            self.speed_step(f32(1.0))
            return
        self.heading[2] = f32(0.0)
        r = self.steer(self.heading)
        if r <= f32(0.25):
            self.speed_step(f32(0.25))
        else:
            # Aligned (1.0): the turn is done and the body walks from this step on.
            if r == f32(1.0):
                self.turn_done = True
            self.speed_step(r)

    def goal_step(self):
        d = (self.body.pos - self.goal).astype(np.float64)
        if np.dot(d, d) <= 100.0 * 100.0:
            self.body.stop()
            self.arrive()
            return
        r = self.steer(normalise(self.goal - self.body.pos))
        self.speed_step(max(r, f32(0.25)))


class Herd(Walker):
    def __init__(self, body):
        super().__init__(body, HERD_SPEEDS, f32(0.65), f32(0.95))

    def move_to(self, direction, duration, pace, now):
        self.heading = np.array(direction, dtype=f32)
        self.state, self.order_time, self.turn_done = MOVE, now + duration, False
        self.body.look.play_loop(WALK)
        self.moving = True
        self.set_pace(pace)
        self.new_order = True

    def move_direct(self, point, run):
        self.run, self.goal, self.state = run != 0, np.array(point, dtype=f32), MOVE_DIRECT
        self.body.look.play_loop(WALK)
        self.moving = self.new_order = True

    def arrive(self):
        self.body.look.play_loop(STAND)
        self.state = WAIT

    def actuate(self, now):
        look = self.body.look
        if look.state != 0:
            walking = look.cur in (WALK, RUN, TURN)
            if self.state == MOVE and walking:
                if now > self.order_time:
                    self.state = NONE
                self.heading_step()
            elif self.state == MOVE_DIRECT and walking:
                self.goal_step()
            elif self.state == WAIT:
                if look.cur == STAND or (look.desired == STAND and look.blending):
                    self.body.stop()
            elif self.state == NONE:
                self.body.stop()
        if 2 <= look.cur <= 5:
            self.body.stop()


class Infantry(Walker):
    def __init__(self, body, rand):
        super().__init__(body, INFANTRY_SPEEDS, f32(f32(0.995) - f32(0.01)), f32(0.995))
        self.rand = rand

    def move_to(self, direction, duration, pace, now):
        self.heading = np.array(direction, dtype=f32)
        self.state, self.order_time, self.turn_done, self.moving = MOVE, now + duration, False, True
        self.set_pace(pace)
        self.new_order = True
        self.body.look.play_loop(WALK)

    def move_direct(self, point, run):
        self.goal, self.run, self.state = np.array(point, dtype=f32), run != 0, MOVE_DIRECT
        self.moving = self.new_order = True
        self.body.look.play_loop(WALK)

    def arrive(self):
        r = self.rand.next() % 100
        anim = {1: 13, 2: 15, 0: 14, 3: 14, 4: 14}.get(r, 12 if 5 <= r <= 9 else STAND)
        if anim == STAND:
            self.body.look.play_loop(anim)
        else:
            self.body.look.play_once(anim)
        self.state = WAIT

    def actuate(self, now):
        look = self.body.look
        idle = (STAND,) + FIDGETS
        if look.state != 0:
            walking = look.cur in (WALK, RUN, TURN)
            if self.state == MOVE and walking:
                if now > self.order_time:
                    self.state = NONE
                self.heading_step()
            elif self.state == MOVE_DIRECT and walking:
                self.goal_step()
            elif self.state == WAIT:
                if look.cur in idle:
                    self.body.stop()
                    if look.state == 2:
                        look.play_loop(STAND)
                if look.blending and look.desired in idle:
                    self.body.stop()
        if 2 <= look.cur <= 8 or 12 <= look.cur <= 18:
            self.body.stop()


# --- the level ---

def make_units(now):
    rand = Rand(SEED)
    units = [Herd(Body(x, y, 0.0, HERD_ANIMS, now)) for x, y in HERD_STARTS]
    units += [Infantry(Body(x, y, facing, INFANTRY_ANIMS, now), rand)
              for (x, y), facing in zip(INFANTRY_STARTS, INFANTRY_FACING)]
    return units


def simulate(orders_at):
    """Runs the level; orders_at(step, units) gives the split script lines of a step."""
    now = START_TIME
    units = make_units(now)
    out = []
    for step in range(STEPS):
        now += STEP_MS
        for w in orders_at(step, units):
            unit = units[int(w[2])]
            if w[1] == "move":
                unit.move_to((float(w[3]), float(w[4]), 0.0), int(w[5]), int(w[6]), now)
            else:
                unit.move_direct((float(w[3]), float(w[4]), float(w[5])), int(w[6]))
        for i, unit in enumerate(units):
            unit.actuate(now)
            unit.body.update(now)
            p, f = unit.body.pos, unit.body.forward()
            out.append((step, i, p[0], p[1], p[2], f[0], f[1], unit.body.look.cur, unit.state))
    return out


def write_setup(folder):
    # The animation files and the list the test reads them by.
    lines = []
    for kind, anims in (("herd", HERD_ANIMS), ("infantry", INFANTRY_ANIMS)):
        os.makedirs(os.path.join(folder, "data", "anims", kind), exist_ok=True)
        for anim_id, name, frames, transition, seconds, distx, anglez, tweens in anims:
            text = ("[MODEL_ANIM]\r\nindexedmodelname = <string> \"%s.rsm\"\r\nnumframes = <int> %d\r\n"
                    "transitionframe = <int> %d\r\ntime = <float> %g\r\ndistx = <float> %g\r\n"
                    "anglez = <float> %g\r\n" % (name, frames, transition, seconds, distx, anglez))
            with open(os.path.join(folder, "data", "anims", kind, name + ".txt"), "w", newline="") as f:
                f.write(text)
            lines.append("%s %d data\\anims\\%s\\%s.txt %s" % (kind, anim_id, kind, name, tweens or "-"))
    with open(os.path.join(folder, "anims.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")

    # Orders every 120 steps to most units, at a random step within the next 40; direct moves
    # aim a few hundred units from where the model's unit stands, so that they are reached.
    rng = np.random.RandomState(SEED)
    count = len(HERD_STARTS) + len(INFANTRY_STARTS)
    orders = {}
    for step in range(0, STEPS, 120):
        for unit in range(count):
            if rng.rand() < 0.15:
                continue
            orders.setdefault(step + rng.randint(0, 40), []).append(unit)
    script = []

    def order(step, index, unit):
        angle = rng.uniform(-np.pi, np.pi)
        if rng.rand() < 0.45:
            line = "%d move %d %.6f %.6f %d %d" % (step, index, np.cos(angle), np.sin(angle), rng.randint(400, 3500),
                                                 rng.randint(0, 3))
        else:
            reach = rng.uniform(250.0, 800.0)
            x = float(unit.body.pos[0]) + reach * np.cos(angle)
            y = float(unit.body.pos[1]) + reach * np.sin(angle)
            line = "%d direct %d %.3f %.3f %.6f %d" % (step, index, x, y, ground(x, y), rng.randint(0, 2))
        script.append(line)
        return line.split()

    simulate(lambda step, units: [order(step, i, units[i]) for i in orders.get(step, [])])
    with open(os.path.join(folder, "script.txt"), "w") as f:
        f.write("\n".join(script) + "\n")


def run(folder):
    by_step = {}
    for line in open(os.path.join(folder, "script.txt")):
        if line.strip():
            w = line.split()
            by_step.setdefault(int(w[0]), []).append(w)
    return simulate(lambda step, units: by_step.get(step, []))


def check(folder, results):
    model = run(folder)
    got = [line.split() for line in open(results) if line.strip()]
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
            if bad <= 10:
                print("step %d unit %d: got %s, model %s" % (step, i, " ".join(g[2:]),
                                                             " ".join("%.4f" % v for v in m[2:7]) + " %d %d" % m[7:]))
    # The script must exercise what it claims to: every gait, turning on the spot, a fidget,
    # and arrivals of both kinds.
    seen = {m[7] for m in model}
    wanted = {WALK, RUN, TURN, STAND} | {a for a in FIDGETS if a in seen}
    if not {WALK, RUN, TURN, STAND} <= seen or not seen & set(FIDGETS):
        print("the script left out animations: saw %s, wanted %s and a fidget" % (sorted(seen), sorted(wanted)))
        return 1
    herd_waits = any(m[8] == WAIT and m[1] < len(HERD_STARTS) for m in model)
    infantry_waits = any(m[8] == WAIT and m[1] >= len(HERD_STARTS) for m in model)
    if not (herd_waits and infantry_waits):
        print("the script reached no goal of one kind")
        return 1
    return 1 if bad else 0


if __name__ == "__main__":
    if sys.argv[1] == "setup":
        write_setup(sys.argv[2])
    else:
        sys.exit(check(sys.argv[2], sys.argv[3]))
