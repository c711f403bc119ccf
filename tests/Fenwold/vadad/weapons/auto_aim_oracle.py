"""Independent model of the player machine's auto-aim target choice.

Reads a case file written by the tracker test: per case a line
  case fx fy fz yaw H V minD maxD low chosen
followed by candidate lines
  cand handle x y z radius team
and checks that `chosen` (a handle, 0 for none) is the candidate the rules pick: inside the
distance band, its sphere touching the horizontal and vertical cones about the heading, ahead
(positive score), and the strictly nearest ahead (or the strictly lowest with `low`). Cases
whose answer depends on a margin within float noise are skipped.
"""
import sys
import numpy as np

TEAMS = {0, 3, 4, 5, 6}
EPS = 1e-3


def choose(case, cands):
    fx, fy, fz, yaw, H, V, lo, hi, low = case
    best, lowest, pick, ambiguous = hi, 15000.0, 0, False
    for handle, x, y, z, r, team in cands:
        if int(team) not in TEAMS:
            continue
        d = np.array([x - fx, y - fy, z - fz])
        dist = float(np.linalg.norm(d))
        if min(abs(dist - lo), abs(dist - hi)) < EPS:
            ambiguous = True
        if dist < lo or dist > hi:
            continue
        lx = d[0] * np.cos(yaw) + d[1] * np.sin(yaw)
        ly = -d[0] * np.sin(yaw) + d[1] * np.cos(yaw)
        lz = d[2]
        margins = [lx * np.sin(H) - ly * np.cos(H) + r, lx * np.sin(H) + ly * np.cos(H) + r,
                   lx * np.sin(V) - lz * np.cos(V) + r, lx * np.sin(V) + lz * np.cos(V) + r]
        if min(abs(m) for m in margins) < EPS or abs(lx) < EPS:
            ambiguous = True
        if min(margins) < 0 or lx <= 0:
            continue
        if low:
            if abs(z - lowest) < EPS:
                ambiguous = True
            if z < lowest:
                lowest, pick = z, int(handle)
        else:
            if abs(lx - best) < EPS:
                ambiguous = True
            if lx < best:
                best, pick = lx, int(handle)
    return pick, ambiguous


def main(path):
    cases = []
    for line in open(path):
        f = line.split()
        if not f:
            continue
        if f[0] == "case":
            cases.append(([float(v) for v in f[1:10]], int(f[10]), []))
        elif f[0] == "cand":
            cases[-1][2].append([float(v) for v in f[1:]])
    checked = 0
    for n, (case, chosen, cands) in enumerate(cases):
        pick, ambiguous = choose(case, cands)
        if ambiguous:
            continue
        checked += 1
        if pick != chosen:
            print(f"case {n}: tracker chose {chosen}, model chose {pick}")
            return 1
    if checked < len(cases) // 2:
        print(f"only {checked} of {len(cases)} cases were unambiguous")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
