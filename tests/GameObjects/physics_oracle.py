#!/usr/bin/env python3
"""Contact responses and integration of physics particles, from their closed forms in numpy.

    physics_oracle.py    prints one case a line: KIND, the inputs, then the expected velocities

    static   v(3) n(3) tangential bounce gravityApplied g(3)   ->  v'(3)
             a particle against an immovable object whose factors equal its own
    pair     v1(3) v2(3) n(3) tangential bounce                ->  v1'(3) v2'(3)
    step     v(3) force(3) inverseMass dtMs                    ->  v'(3)

Float32 throughout, like the game. The damping is the float just below 1.0 (0x3F7FFFFE).
"""
import numpy as np

f = np.float32
DAMPING = np.frombuffer(np.uint32(0x3F7FFFFE).tobytes(), dtype=np.float32)[0]


def static(v, n, tf, bf, applied, g):
    v, n, g = (np.array(x, dtype=f) for x in (v, n, g))
    vn = v @ n
    if vn < -1:
        normal = vn * n
        return (tf * tf) * (v - normal) - (bf * bf) * normal
    if -1 < vn < 1 and applied:
        gn = g @ n
        if abs(gn) <= 1e-6:
            return v
        v = v - gn * n
        if gn < 0:
            v = v + (g - gn * n)
    return v


def pair(v1, v2, n, tf, bf):
    v1, v2, n = (np.array(x, dtype=f) for x in (v1, v2, n))
    if not (v1 @ n < 0 or v2 @ n < 0):
        return v1, v2
    d = v2 - v1
    dn = (d @ n) * n
    a, b = f(tf * tf), f(bf * bf)
    exchange = a * (d - dn) + (2 * b - a) * dn
    return v1 + exchange, v2 - exchange


def step(v, force, inverse_mass, dt):
    v, force = np.array(v, dtype=f), np.array(force, dtype=f)
    return (v + inverse_mass * force * f(0.001 * dt)) * DAMPING


def show(kind, inputs, outputs):
    print(kind, " ".join("%.9g" % x for x in list(inputs) + [float(o) for out in outputs for o in out]))


G = [0.0, 0.0, -9.8]
UP = [0.0, 0.0, 1.0]
# Resting on a floor: gravity's normal part taken out (vz + 9.8), tangential part of gravity zero.
show("static", [1.5, -2.0, 0.5] + UP + [1.0, 0.1, 1] + G, [static([1.5, -2.0, 0.5], UP, 1.0, 0.1, 1, G)])
# A hit at vn = -10 returns +0.1 and keeps the tangential velocity.
show("static", [3.0, 0.0, -10.0] + UP + [1.0, 0.1, 0] + G, [static([3.0, 0.0, -10.0], UP, 1.0, 0.1, 0, G)])
# A slanted wall, lossy tangential factor.
wall = list(np.array([1.0, 1.0, 0.0]) / np.sqrt(2.0))
show("static", [-8.0, -2.0, 1.0] + wall + [0.5, 0.3, 0] + G, [static([-8.0, -2.0, 1.0], wall, 0.5, 0.3, 0, G)])
# vn exactly -1: neither bounce nor resting correction.
show("static", [0.0, 2.0, -1.0] + UP + [1.0, 0.1, 1] + G, [static([0.0, 2.0, -1.0], UP, 1.0, 0.1, 1, G)])
# Slow but gravity not applied this step: untouched.
show("static", [0.0, 2.0, -0.5] + UP + [1.0, 0.1, 0] + G, [static([0.0, 2.0, -0.5], UP, 1.0, 0.1, 0, G)])
# A wall parallel to gravity: nothing to correct.
show("static", [0.0, 0.5, 0.0] + [0.0, 1.0, 0.0] + [1.0, 0.1, 1] + G, [static([0.0, 0.5, 0.0], [0.0, 1.0, 0.0], 1.0, 0.1, 1, G)])
# Two particles with tangential factor 1 exchange their tangential velocities.
show("pair", [1.0, 0.0, -2.0] + [-3.0, 4.0, 1.0] + UP + [1.0, 0.5], pair([1.0, 0.0, -2.0], [-3.0, 4.0, 1.0], UP, 1.0, 0.5))
# Separating particles are left alone.
show("pair", [0.0, 0.0, 2.0] + [0.0, 0.0, 3.0] + UP + [1.0, 0.5], pair([0.0, 0.0, 2.0], [0.0, 0.0, 3.0], UP, 1.0, 0.5))
# Integration: damping even without force, and a force over 16 ms.
show("step", [10.0, -4.0, 2.0] + [0.0, 0.0, 0.0] + [0.5, 16], [step([10.0, -4.0, 2.0], [0.0, 0.0, 0.0], 0.5, 16)])
show("step", [1.0, 2.0, 3.0] + [100.0, 0.0, -50.0] + [0.25, 16], [step([1.0, 2.0, 3.0], [100.0, 0.0, -50.0], 0.25, 16)])
