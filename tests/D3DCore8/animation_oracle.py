#!/usr/bin/env python3
"""An independent evaluator of stage-animation programs, written from the description
of the operations: a stack of doubles, operands bottom to top, IEEE arithmetic.

Input (argv[1]): the first line is
  env <time> <starttime> <festate> <alpha> <uniquefloat> <b1> <b2> <b3> <b4> <cx> <cy> <cz> <w00> ... <w33>
then one program per line:
  prog <tokens...>     with c<8 hex digits> a float constant (its bits) and o<n> opcode n.
Output (stdout): one line per program, the result as a decimal with 17 digits, or
"nan" / "inf" / "-inf".
"""
import math
import struct
import sys

NAN = float("nan")
INF = float("inf")


def f32(x):
    """Rounds a double to single precision (what the block returns)."""
    if math.isnan(x) or math.isinf(x):
        return x
    try:
        return struct.unpack("<f", struct.pack("<f", x))[0]
    except OverflowError:
        return INF if x > 0 else -INF


def div(a, b):
    if b == 0.0:
        if a == 0.0 or math.isnan(a):
            return NAN
        return math.copysign(INF, a) * math.copysign(1.0, b)
    return a / b


def fmod(a, b):
    if math.isnan(a) or math.isnan(b) or math.isinf(a) or b == 0.0:
        return NAN
    if math.isinf(b):
        return a
    return math.fmod(a, b)


def sin(x):
    return NAN if math.isinf(x) or math.isnan(x) else math.sin(x)


def floor(x):
    # math.floor gives an int, which loses the sign of -0.0.
    if math.isinf(x) or math.isnan(x) or x == 0.0:
        return x
    return float(math.floor(x))


def frac(x):
    return x - floor(x)


def mul(a, b):
    try:
        return a * b
    except OverflowError:
        return NAN


def wrap(x, lo, hi):
    rng = hi - lo
    t = fmod(div(x - lo, rng), 1.0)
    if t < 0:
        t += 1.0
    return lo + rng * t


def quantise(x, s):
    if x >= 0:
        return x - fmod(x, s)
    return x - (fmod(x + 0.0001, s) + s)


def pulse(x, on, off):
    p = on + off
    t = fmod(div(x, p), 1.0)
    if t < 0:
        t += 1.0
    return 1.0 if t * p < on else 0.0


def run(tokens, env):
    stack = []
    w = env["w"]
    for tok in tokens:
        if tok[0] == "c":
            stack.append(struct.unpack("<f", bytes.fromhex(tok[1:])[::-1])[0])
            continue
        op = int(tok[1:])
        take = {0: 2, 1: 2, 2: 2, 3: 2, 4: 1, 7: 3, 8: 3, 9: 2, 11: 1, 12: 1, 25: 1, 26: 2,
                36: 1, 37: 1, 38: 1, 39: 1, 40: 3, 41: 3, 42: 4, 43: 4, 44: 4, 45: 4, 46: 4, 47: 5}.get(op, 0)
        a = stack[len(stack) - take:] if take else []
        if take:
            del stack[len(stack) - take:]
        if op == 0: r = a[0] + a[1]
        elif op == 1: r = a[0] - a[1]
        elif op == 2: r = mul(a[0], a[1])
        elif op == 3: r = div(a[0], a[1])
        elif op == 4: r = -a[0]
        elif op == 6: r = env["unique"]
        elif op == 7: r = wrap(*a)
        elif op == 8:
            low = a[0] if a[0] > a[1] else a[1]
            r = low if low < a[2] else a[2]
        elif op == 9: r = quantise(*a)
        elif op == 10: r = env["time"]
        elif op == 11: r = sin(a[0] * 0.017453293)
        elif op == 12: r = NAN if math.isinf(a[0]) or math.isnan(a[0]) else math.cos(a[0] * 0.017453293)
        elif op == 13: r = f32(3.1415927)
        elif op in (14, 15, 16): r = w[12 + op - 14]
        elif op in (17, 18, 19): r = env["camera"][op - 17]
        elif op == 20: r = math.atan2(w[1], w[0]) * -57.295776
        elif op in (21, 22, 23, 24): r = env["bytes"][op - 21]
        elif op == 25:
            stack += [a[0], a[0]]
            continue
        elif op == 26:
            stack += [a[1], a[0]]
            continue
        elif op in (31, 32, 33):
            row = w[4 * (op - 31):4 * (op - 31) + 3]
            r = math.sqrt(sum(v * v for v in row))
        elif op == 34: r = env["time"] - env["start"]
        elif op == 35: r = env["festate"]
        elif op == 36:
            f = frac(a[0])
            r = 2 * f if f <= 0.5 else 2 - 2 * f
        elif op == 37: r = (sin(frac(a[0]) * 6.2831855 + 4.712389) + 1) * 0.5
        elif op == 38: r = 0.0 if frac(a[0]) < 0.5 else 1.0
        elif op == 39: r = frac(a[0])
        elif op == 40: r = pulse(*a)
        elif op == 41: r = a[1] + (a[2] - a[1]) * a[0]
        elif op == 42: r = a[2] if a[0] < a[1] else a[3]
        elif op == 43: r = a[2] if a[0] > a[1] else a[3]
        elif op == 44: r = a[2] if a[0] == a[1] else a[3]
        elif op == 45: r = a[2] if a[0] <= a[1] else a[3]
        elif op == 46: r = a[2] if a[0] >= a[1] else a[3]
        elif op == 47: r = a[3] if a[1] <= a[0] < a[2] else a[4]
        elif op == 48: r = env["alpha"]
        else:
            raise ValueError("opcode %d not expected in a generated program" % op)
        stack.append(r)
    assert len(stack) == 1, "a generated program leaves one value"
    return f32(stack[0])


def main():
    lines = open(sys.argv[1]).read().split("\n")
    head = lines[0].split()
    assert head[0] == "env"
    v = [float(x) for x in head[1:]]
    env = {"time": v[0], "start": f32(v[1]), "festate": v[2], "alpha": v[3], "unique": v[4],
           "bytes": v[5:9], "camera": v[9:12], "w": v[12:28]}
    out = []
    for line in lines[1:]:
        parts = line.split()
        if not parts:
            continue
        r = run(parts[1:], env)
        out.append("nan" if math.isnan(r) else ("%.17g" % r))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
