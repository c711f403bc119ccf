#!/usr/bin/env python3
"""Independent model of the AI weapon's element choice.

Reads cases, one per line:
  <case> <targetAir 0|1> <strict 0|1> <aiDriven 0|1> <gapSq> <margin or -1> then five
  element groups "exists,air,any,min,max,shots,spares"
and prints "<case> <element>" per case.
"""
import math
import sys

NO_ELEMENT = -1


def round_half_away(v):
    return int(math.floor(v + 0.5)) if v >= 0 else -int(math.floor(-v + 0.5))


def choose(target_air, strict, ai_driven, g, margin, elements):
    fallback, fallback_miss = NO_ELEMENT, 0
    for i, (exists, air, any_ok, mn, mx, shots, spares) in enumerate(elements):
        if not exists:
            continue
        if not ai_driven and shots <= 0 and spares <= 0:
            continue
        if (air != 0) != target_air and (strict or any_ok == 0):
            continue
        mn, mx = float(int(mn)), float(int(mx))
        if mn * mn <= g <= mx * mx:
            return i
        if g > mx * mx:
            miss = round_half_away(-mx if g < 1e-6 else math.sqrt(g) - mx)
        else:
            miss = round_half_away(mn if g < 1e-6 else mn - math.sqrt(g))
        if miss < 0:
            continue
        if fallback == NO_ELEMENT or miss < fallback_miss:
            fallback, fallback_miss = i, miss
    if fallback != NO_ELEMENT and margin >= 0 and margin < fallback_miss:
        return NO_ELEMENT
    return fallback


def main():
    for line in open(sys.argv[1]):
        parts = line.split()
        if not parts:
            continue
        case, air, strict, ai, g, margin = parts[0], int(parts[1]), int(parts[2]), int(parts[3]), float(parts[4]), int(parts[5])
        elements = [tuple(float(v) if k in (3, 4) else int(v) for k, v in enumerate(p.split(","))) for p in parts[6:11]]
        print(case, choose(bool(air), bool(strict), bool(ai), g, margin, elements))


if __name__ == "__main__":
    main()
