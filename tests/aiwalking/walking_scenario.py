#!/usr/bin/env python3
"""Model of infantry walking on flat ground, written from the steering and animation rules.

Reads the trace the scenario test wrote (one line per unit and step: step unit x y fx fy
currentAnim state) and replays the same orders in numpy. Prints "ok <steps>" when every line
agrees, else the first line that does not.

Per step the game time advances 33 ms, the step's orders are given, and each unit's actuator
runs before its walking controller moves it and its animation switches to the one asked.
"""
import sys

import numpy as np

STEP_MS = 33
WALK, RUN, TURN, STAND = 0, 1, 9, 4
MOVE, MOVE_DIRECT, WAIT, NONE = 0, 1, 9, 12
WALK_SPEED, RUN_SPEED, TURN_SPEED = 100.0, 300.0, 90.0
START, STOP = np.float32(0.995) - np.float32(0.01), np.float32(0.995)


class Rand:
    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF


def idle_anim(r):
    if r == 1:
        return 13
    if r == 2:
        return 15
    if r in (0, 3, 4):
        return 14
    if 5 <= r <= 9:
        return 12
    return STAND


def unit(v):
    return v / np.linalg.norm(v)


class Unit:
    def __init__(self, x, y, facing):
        r = np.radians(facing)
        self.pos = np.array([x, y], dtype=np.float64)
        self.fwd = np.array([np.cos(r), np.sin(r)])
        self.yaw = 0.0
        self.demanded = 0.0
        self.move_dir = 0.0
        self.current_speed = 0.0
        self.cur, self.desired, self.anim_state = -1, -1, 0
        self.state = NONE
        self.heading = np.zeros(2)
        self.goal = np.zeros(2)
        self.moving = self.new_order = self.turn_done = self.run = False
        self.turn_side = 0
        self.order_time = 0

    # --- requests ---
    def move_to(self, angle, duration, pace, now):
        r = np.radians(angle)
        self.heading = np.array([np.cos(r), np.sin(r)])
        self.state, self.order_time = MOVE, now + duration
        self.turn_done, self.moving, self.new_order = False, True, True
        self.run = pace == 0
        self.desired = WALK

    def move_direct(self, x, y, run):
        self.goal = np.array([x, y], dtype=np.float64)
        self.run, self.state = run, MOVE_DIRECT
        self.moving = self.new_order = True
        self.desired = WALK

    def stop_motion(self):
        self.demanded = self.current_speed = 0.0
        self.yaw = 0.0

    def set_move(self, speed):
        self.demanded, self.move_dir = speed, 1.0

    # --- steering ---
    def steer(self, point):
        self.yaw = 0.0
        wanted = unit(point - self.pos) if point is not None else self.heading
        f = unit(self.fwd)
        a = f[0] * wanted[0] + f[1] * wanted[1]
        c = f[1] * wanted[0] - f[0] * wanted[1]
        if not self.moving:
            if a > START:
                return 1.0
            self.moving = True
        elif a > STOP:
            self.moving = False
            return 1.0
        side = 1 if c > 0 else -1
        self.yaw = side * TURN_SPEED
        if self.new_order:
            self.turn_side, self.new_order = side, False
            return a
        if self.turn_side == -side:
            self.yaw = 0.0
            return 1.0
        return a

    def speed_step(self, f):
        if f >= 0.75:
            gait = RUN if self.run else WALK
            self.desired = gait
            if self.cur == gait:
                self.set_move(RUN_SPEED if self.run else WALK_SPEED)
        else:
            self.desired = TURN
            if self.cur == TURN:
                self.set_move(0.0)

    def heading_step(self):
        if self.turn_done:
            self.speed_step(1.0)
            return
        f = self.steer(None)
        if f <= 0.25:
            self.speed_step(0.25)
        elif f == 1.0:
            self.turn_done = True
        else:
            self.speed_step(f)

    def goal_step(self, rand):
        if np.sum((self.pos - self.goal) ** 2) <= 100.0 * 100.0:
            self.stop_motion()
            anim = idle_anim(rand.next() % 100)
            self.desired = anim
            self.state = WAIT
            return
        self.speed_step(max(self.steer(self.goal), 0.25))

    def actuate(self, now, rand):
        if self.anim_state != 0:
            if self.state == MOVE and self.cur in (WALK, RUN, TURN):
                if now > self.order_time:
                    self.state = NONE
                self.heading_step()
            elif self.state == MOVE_DIRECT and self.cur in (WALK, RUN, TURN):
                self.goal_step(rand)
            elif self.state == WAIT and (self.cur == STAND or 12 <= self.cur <= 15):
                self.stop_motion()
        if 2 <= self.cur <= 8 or 12 <= self.cur <= 18:
            self.stop_motion()

    def update(self):
        if self.move_dir != 0.0 or self.yaw != 0.0:
            if self.yaw != 0.0:
                turn = np.radians(STEP_MS * self.yaw * 0.001)
                c, s = np.cos(turn), np.sin(turn)
                # Positive rates turn clockwise seen from above.
                self.fwd = np.array([c * self.fwd[0] + s * self.fwd[1], c * self.fwd[1] - s * self.fwd[0]])
            self.current_speed = self.demanded
            self.pos = self.pos + self.fwd * (self.current_speed * STEP_MS * 0.001 * self.move_dir)
            self.fwd = unit(self.fwd)
        self.cur, self.anim_state = self.desired, 3


def main():
    units = [Unit(0.0, 0.0, 0.0), Unit(500.0, 0.0, 90.0), Unit(0.0, -500.0, 200.0)]
    orders = {
        0: [(0, "to", 135.0, 4000, 1), (1, "direct", -300.0, 600.0, False), (2, "to", 10.0, 3000, 0)],
        150: [(2, "to", 250.0, 6000, 1)],
        200: [(0, "direct", 1500.0, 800.0, True)],
        450: [(1, "to", -60.0, 5000, 0)],
    }
    rand = Rand(7)
    now = 10000
    trace = [line.split() for line in open(sys.argv[1]) if line.strip()]
    expected = iter(trace)
    steps = 600
    for step in range(steps):
        now += STEP_MS
        for order in orders.get(step, []):
            u = units[order[0]]
            if order[1] == "to":
                u.move_to(order[2], order[3], order[4], now)
            else:
                u.move_direct(order[2], order[3], order[4])
        for i, u in enumerate(units):
            u.actuate(now, rand)
            u.update()
            line = next(expected, None)
            if line is None:
                print(f"trace ends at step {step}")
                return 1
            s, k, x, y, fx, fy, cur, state = line
            ok = (int(s) == step and int(k) == i and abs(float(x) - u.pos[0]) < 0.05 and
                  abs(float(y) - u.pos[1]) < 0.05 and abs(float(fx) - u.fwd[0]) < 1e-4 and
                  abs(float(fy) - u.fwd[1]) < 1e-4 and int(cur) == u.cur and int(state) == u.state)
            if not ok:
                print(f"step {step} unit {i}: code {' '.join(line)} model {u.pos[0]:.3f} {u.pos[1]:.3f} "
                      f"{u.fwd[0]:.5f} {u.fwd[1]:.5f} {u.cur} {u.state}")
                return 1
    print(f"ok {steps}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
