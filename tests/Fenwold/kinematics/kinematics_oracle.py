#!/usr/bin/python3
"""Reference model of the orientation record, the kinematic body, its smoothed inputs and
the camera rig's time lags, written from their descriptions with numpy and scipy.

Reads commands from the file named on the command line and prints one line of numbers per
command that produces output:
  step MS                               the logic step length
  orient YAW PITCH ROLL                 -> rotation (9), front (3), up (3), side (3)
  body TIMESCALE DAMPING DX DY DZ ADX ADY   starts a fresh body
  drive F S V YAW PITCH ROLL GROUND     -> x y z yaw pitch roll forward side vertical
  rig OX OY OZ                          starts a fresh rig with this offset
  anchor AX AY AZ BX BY BZ              -> eye x y z, yaw, pitch of the rig body
"""
import math
import sys

import numpy as np
from scipy.spatial.transform import Rotation

F = np.float32
PI = float(F(3.1415927))
TWO_PI = float(F(6.2831855))


def euler_zyx(z, y, x):
    # Row-vector matrix RotX(x) * RotY(y) * RotZ(z); the X factor turns +y toward +z for a
    # row vector, which is scipy's rotation about x by -x.
    return Rotation.from_euler("XYZ", [-x, y, z]).as_matrix()


def wrap_pitch(p):
    if abs(p) > TWO_PI:
        p = math.fmod(p, TWO_PI)
    if p > PI:
        p -= TWO_PI
    if p < -PI:
        p += TWO_PI
    return p


def unit(v):
    n = np.linalg.norm(v)
    return v / n if n > 0 else v


def vectors(yaw, pitch, roll):
    rot = euler_zyx(-yaw, -pitch, roll)
    front = unit(rot[0])
    up = unit(euler_zyx(yaw, pitch, roll)[2])
    side = np.array([-front[1], front[0], 0.0])
    return rot, front, up, side


class Smoothed:
    def __init__(self):
        self.rise, self.fall, self.level, self.output, self.last = 0.01, 0.05, 0.0, 0.0, 0.0

    def update(self, x, dt):
        opposite = (x < 0 and self.output > 0) or (x > 0 and self.output < 0)
        if abs(x) >= abs(self.output) and not opposite:
            self.last = x
            self.level += dt / self.rise
            value = x
        else:
            self.level -= dt / self.fall
            value = self.last
        self.level = min(max(self.level, 0.0), 1.0)
        self.output = value * self.level
        if abs(self.output) < 1e-5:
            self.level = 0.0
        return self.output


class Body:
    def __init__(self, time_scale, damping, drift, axis):
        self.pos = np.zeros(3)
        self.yaw = self.pitch = self.roll = 0.0
        self.time_scale, self.damping = time_scale, damping
        self.drift, self.axis = np.array(drift), np.array(axis)
        self.rates = np.zeros(3)  # yaw, pitch, roll (stored negated)
        self.speeds = np.zeros(3)  # forward, side, vertical
        self.inputs = [Smoothed() for _ in range(6)]  # vertical side forward yaw pitch roll

    def drive(self, f, s, v, y, p, r, ground, ms):
        dt = ms * 0.001
        self.speeds[2] = self.inputs[0].update(v, dt)
        self.speeds[1] = self.inputs[1].update(s, dt)
        self.speeds[0] = self.inputs[2].update(f, dt)
        self.rates[0] = -self.inputs[3].update(y, dt)
        self.rates[1] = -self.inputs[4].update(p, dt)
        self.rates[2] = -self.inputs[5].update(r, dt)
        sec = ms / 1000.0
        self.yaw += sec * self.rates[0]
        self.pitch = wrap_pitch(self.pitch + sec * self.rates[1])
        self.roll += sec * self.rates[2]
        _, front, _, side = vectors(self.yaw, self.pitch, self.roll)
        k = self.time_scale * sec
        self.speeds[0] *= self.axis[0] * self.damping
        self.speeds[1] *= self.axis[1] * self.damping
        a = self.speeds[0] + self.drift[0]
        b = self.speeds[1] + self.drift[1]
        self.pos[0] += k * (a * front[0] - b * side[0])
        self.pos[1] += k * (a * front[1] - b * side[1])
        self.pos[2] += k * self.speeds[2]
        if self.pos[2] - 0.1 > ground:
            self.speeds[2] -= k * self.drift[2]
        else:
            self.speeds[2] = 0.0
            if self.pos[2] < ground:
                self.pos[2] = ground
        return [*self.pos, self.yaw, self.pitch, self.roll, *self.speeds]


class Rig:
    def __init__(self, offset):
        self.offset = np.array(offset)
        self.times, self.eyes, self.looks = [], [], []
        self.clock = 0

    def anchor(self, a, b, ms):
        a, b = np.array(a), np.array(b)
        d = unit(a - b)
        o = self.offset
        eye = np.array([b[0] + o[0] * d[0] - o[1] * d[1], b[1] + o[0] * d[1] + o[1] * d[0],
                        b[2] + o[0] * d[2] + o[1] * d[2] + o[2]])
        self.clock += ms
        self.times.append(self.clock)
        self.eyes.append(eye)
        self.looks.append(a)
        if len(self.times) < 150:
            e, l = self.eyes[0], self.looks[0]
        else:
            t = np.array(self.times, dtype=float)
            e = np.array([np.interp(self.clock - 300, t, np.array(self.eyes)[:, i]) for i in range(3)])
            l = np.array([np.interp(self.clock - 100, t, np.array(self.looks)[:, i]) for i in range(3)])
        d = l - e
        yaw = math.atan2(d[1], d[0]) % (2 * math.pi)
        pitch = math.asin(d[2] / np.linalg.norm(d))
        return [*e, yaw, pitch]


def main():
    ms = 33
    body = rig = None
    out = []
    for line in open(sys.argv[1]):
        word, *args = line.split()
        v = [float(a) for a in args]
        if word == "step":
            ms = int(v[0])
        elif word == "orient":
            rot, front, up, side = vectors(v[0], wrap_pitch(v[1]), v[2])
            out.append([*rot.flatten(), *front, *up, *side])
        elif word == "body":
            body = Body(v[0], v[1], v[2:5], v[5:7])
        elif word == "drive":
            out.append(body.drive(*v[:6], v[6], ms))
        elif word == "rig":
            rig = Rig(v[0:3])
        elif word == "anchor":
            out.append(rig.anchor(v[0:3], v[3:6], ms))
    for row in out:
        print(" ".join("%.9g" % x for x in row))


main()
