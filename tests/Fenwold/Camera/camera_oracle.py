"""A model of the machine-following game camera, written from its description: the look
target and its smoothing, the 500 ms mode blend with quaternion slerp, the walker-follow and
free-aim placements with their blend, the rest placement (which also stands for the start
spin, ended on its first step, and the plane placements), the 0.9 position smoothing, the
pull-in with sphere and probe contacts, the repair of non-finite values and the zoom tween.
The ground lies below every camera and there is no water.

stdin: "steps N skip_spin", then N lines
    px py pz yaw move_mode aim sphere_hit probe_hit zoom nan_target
stdout: one line per step: camera x y z, the nine orientation entries, near-plane height.
Settings: a camera file whose block holds no key, 33 ms steps, nearplaneH 24.
"""
import math
import sys

import numpy as np
from scipy.spatial.transform import Rotation, Slerp

DT = 33.0
NEARPLANE_H = 24.0
S = dict(firstpersonfreeaim=0, freeAimDistance=150.0, freeaimheight=150.0, freeaimoffset=0.0,
         walkerrestdistance=150.0, walkerrestheight=150.0, walkerrestoffset=-50.0,
         walkercollisiondistance=150.0, walkercollisionheight=150.0, walkercollisionoffset=0.0,
         freeaimtweenspeedin=0.002, freeaimtweenspeedout=0.01, freecamspringcoeff=0.9,
         mechcamspringcoeff=0.9, mechcamelevationspringcoeff=0.7, heightaboveland=120.0,
         zoomednearplaneh=28.44, collisiontweenspeedin=0.002, collisiontweenspeedout=0.002,
         mechaimdownzadjust=225.0, mechaimupzadjust=-225.0, mechaimdowndistadjust=0.0,
         mechaimupdistadjust=0.0, freeaimdownzadjust=225.0, freeaimdowndistadjust=-225.0,
         freeaimupzadjust=0.0, freeaimupdistadjust=0.0, startfov=6.0, startfovtweenspeedout=0.002,
         planemodenearplaneh=28.4)
MODE_BLEND_RATE = 0.002


def unit(v):
    # The fast inverse square root: finite of 0 (a zero vector stays zero), NaN of NaN.
    n = float(np.dot(v, v))
    if math.isnan(n):
        return v * math.nan
    return v / math.sqrt(n) if n > 0 else v * 0.0


def rows(a, b, c):
    return np.array([a, b, c], dtype=float)


def look_rule(eye, look):
    f = unit(look - eye)
    side = unit(np.array([-f[1], f[0], 0.0]))
    up = unit(np.cross(f, side))
    return rows(f, side, up)


def slerp(ma, mb, b):
    # Row-vector matrices: the rotation of a column vector is the transpose.
    key = Rotation.from_matrix(np.array([ma.T, mb.T]))
    return Slerp([0.0, 1.0], key)([b]).as_matrix()[0].T


def machine_orientation(yaw):
    c, s = math.cos(yaw), math.sin(yaw)
    return rows([c, s, 0.0], [-s, c, 0.0], [0.0, 0.0, 1.0])


class Camera:
    def __init__(self, skip_spin):
        self.position = np.array([10000.0, 10000.0, 10000.0])
        self.orientation = np.eye(3)
        self.positions, self.orientations, self.targets = [], [], []
        self.up = np.array([0.0, 0.0, 1.0])
        self.mode = -2
        self.walk = -1
        self.S = np.zeros(3)
        self.anchor = np.zeros(3)
        self.fab = 2.0
        self.pull = 0.0
        self.rate = 0.0
        self.blend = 1.0
        self.prev_target = np.zeros(3)
        self.near = S["startfov"]
        self.zoom_start = S["startfov"]
        self.zoom_current = NEARPLANE_H
        self.zoom_target = NEARPLANE_H
        self.zoom_blend = 0.0
        self.zoom_rate_out = S["startfovtweenspeedout"]
        self.hold = 0
        self.zoom_active = True
        self.spin = not skip_spin
        self.smoothing = False
        if skip_spin:
            self.mode = 0

    # history: newest and oldest of the last five pushes
    def newest(self):
        return self.positions[-1], self.orientations[-1]

    def oldest(self):
        return self.positions[0], self.orientations[0]

    def rest(self):
        pm, _ = self.oldest()
        _, on = self.newest()
        p = pm - S["walkerrestdistance"] * on[0] + S["walkerrestoffset"] * on[1] + S["walkerrestheight"] * on[2]
        return p, on.copy(), p.copy()

    def aim_adjust(self, free, p, t, front):
        k = "freeaim" if free else "mechaim"
        d = t - p
        s = d[2] / math.sqrt(float(np.dot(d, d)))
        p = p.copy()
        if s < 0:
            p[2] -= s * S[k + "downzadjust"]
            p -= abs(s) * S[k + "downdistadjust"] * front
        else:
            p[2] += s * S[k + "upzadjust"]
            p += s * S[k + "updistadjust"] * front
        return p

    def collision_offset(self, om):
        return -S["walkercollisiondistance"] * om[0] + S["walkercollisionoffset"] * om[1] + S["walkercollisionheight"] * om[2]

    def free_aim(self, t, zoom):
        pm, om = self.newest() if S["firstpersonfreeaim"] else self.oldest()
        L = self.newest()[0].copy()
        if self.mode != 0 or self.walk != 1:
            self.S = t.copy()
        p = pm - S["freeAimDistance"] * om[0] + S["freeaimoffset"] * om[1] + S["freeaimheight"] * om[2]
        p = self.aim_adjust(True, p, t, om[0])
        self.S = t - (t - self.S) * S["freecamspringcoeff"]
        m = look_rule(self.position, self.S)
        L = L + self.collision_offset(om)
        self.mode, self.walk, self.zoom_active = 0, 1, True
        self.zoom_target = S["zoomednearplaneh"] + (NEARPLANE_H - S["zoomednearplaneh"]) * (1 - zoom)
        return p, m, L

    def walker(self, t):
        pm, om = self.oldest()
        pn, _ = self.newest()
        L = pn.copy()
        if self.mode != 0:
            self.S = t.copy()
        r = pm - S["walkerrestdistance"] * om[0] + S["walkerrestoffset"] * om[1] + np.array([0, 0, S["walkerrestheight"]])
        if not self.smoothing:
            self.smoothing = True
            self.S = t.copy()
            return r, om.copy(), L, t
        p = r.copy()
        if p[2] - pn[2] > 1.3 * S["walkerrestheight"]:
            p[2] = pn[2] + 1.3 * S["walkerrestheight"]
        if np.array_equal(p, t):
            t = p + 2 * self.orientation[0]
        p = self.aim_adjust(False, p, t, om[0])
        s = self.S
        s[0] = t[0] - (t[0] - s[0]) * S["mechcamspringcoeff"]
        s[1] = t[1] - (t[1] - s[1]) * S["mechcamspringcoeff"]
        s[2] = t[2] - (t[2] - s[2]) * (1 - S["mechcamelevationspringcoeff"])
        if float(np.dot(s - p, s - p)) < 0.001:
            m = np.eye(3)
        else:
            m = look_rule(p, s)
        self.walk = 2
        L = L + self.collision_offset(om)
        self.zoom_active, self.zoom_target = True, NEARPLANE_H
        return p, m, L, t

    def walk_mode(self, t, aim, zoom):
        if aim:
            if self.walk != 1:
                self.zoom_active = True
                self.zoom_target = S["zoomednearplaneh"] + (NEARPLANE_H - S["zoomednearplaneh"]) * (1 - zoom)
                self.fab = 0.0
            pf, mf, lf = self.free_aim(t, zoom)
            if self.fab >= 1:
                out = (pf, mf, lf)
            else:
                pw, mw, lw, t = self.walker(t)
                b = self.fab
                out = (pw + (pf - pw) * b, slerp(mw, mf, b), lw + (lf - lw) * b)
                self.fab = min(1.0, self.fab + DT * S["freeaimtweenspeedin"])
            self.walk = 1
        else:
            if self.walk != 2:
                self.zoom_active, self.zoom_target = True, NEARPLANE_H
                if self.walk != 1:
                    self.fab = 0.0
            pw, mw, lw, t = self.walker(t)
            if self.fab <= 0:
                out = (pw, mw, lw)
            else:
                pf, mf, lf = self.free_aim(t, zoom)
                b = self.fab
                out = (pw + (pf - pw) * b, slerp(mw, mf, b), lw + (lf - lw) * b)
                self.fab = max(0.0, self.fab - DT * S["freeaimtweenspeedout"])
            self.walk = 2
        self.up = self.orientation[2].copy()
        return out, t

    def start_spin(self):
        # Stands in for the spin: it ends at once.
        self.spin = False
        self.zoom_rate_out = S["freeaimtweenspeedout"]
        return self.rest()

    def place_mode(self, mode, t, aim, zoom, new, reached):
        if new and self.spin or (not new and mode == -2):
            out = self.start_spin()
            if new and reached:
                self.mode = -2
            return out, t
        if mode == 0:
            out, t = self.walk_mode(t, aim, zoom)
            if new and reached:
                self.mode = 0
            return out, t
        if mode == 1:
            if new and self.mode != 1:
                self.zoom_target, self.zoom_active = S["planemodenearplaneh"], True
            out = self.rest()
            if new and reached:
                self.mode, self.walk = 1, 2
            return out, t
        raise ValueError("mode %d is not modelled" % mode)

    def step(self, pos, yaw, move_mode, aim, sphere, probe, zoom, nan_target):
        om = machine_orientation(yaw)
        target = pos + np.array([0.0, 0.0, 60.0])
        if nan_target:
            target = np.array([math.nan, math.nan, math.nan])
        for buf, item, n in ((self.positions, pos, 5), (self.orientations, om, 5), (self.targets, target, 5)):
            buf.append(item.copy())
            del buf[:-n]
        t = self.targets[-1].copy()
        if self.smoothing:
            t = self.prev_target + (t - self.prev_target) * 0.999
        self.prev_target = t.copy()
        if self.blend == 1.0:
            wanted = -2 if self.spin else move_mode
            if wanted != self.mode and self.mode != -1:
                self.blend = 0.0
        if self.blend < 1.0:
            self.blend += DT * MODE_BLEND_RATE
            if self.blend > 1.0:
                self.blend = 1.0
            reached = self.blend >= 1.0
            old_mode = self.mode
            (pa, ma, la), t = self.place_mode(old_mode, t, aim, zoom, False, reached)
            (pb, mb, lb), t = self.place_mode(move_mode, t, aim, zoom, True, reached)
            b = self.blend
            P, L, M = pa + (pb - pa) * b, la + (lb - la) * b, slerp(ma, mb, b)
            self.anchor = self.position.copy()
        else:
            if self.spin:
                (P, M, L), t = self.place_mode(-2, t, aim, zoom, False, False)
                self.mode = -2
            elif move_mode == 0:
                (P, M, L), t = self.walk_mode(t, aim, zoom)
                self.mode = 0
            else:
                P, M, L = self.rest()  # the raised plane placement
                self.mode, self.walk = 1, 2
        P = self.anchor + (P - self.anchor) * 0.9
        f = self.pull
        self.anchor = P.copy()
        collided = bool(sphere)
        occluded = bool(probe) and not collided and f > 0
        if collided:
            self.rate = max(self.rate, 0.0) + DT * S["collisiontweenspeedin"] * 0.2
            self.hold = 150
        elif self.hold > 0:
            self.hold = max(0, self.hold - int(DT))
        elif occluded:
            self.rate *= 0.2
            self.hold = 150
        else:
            self.rate -= DT * S["collisiontweenspeedout"] * 0.2
        self.pull += self.rate
        if self.pull > 1:
            self.pull, self.rate = 1.0, 0.0
        if self.pull < 0:
            self.pull, self.rate = 0.0, 0.0
        self.position = P.copy() if self.pull <= 0 else L + (P - L) * (1 - self.pull)
        for i in range(4):
            v = self.position if i == 0 else self.orientation[i - 1]
            if not np.all(np.isfinite(v)):
                self.reset_after_fault()
        self.orientation = M.copy()
        self.zoom_tween()

    def reset_after_fault(self):
        self.position = self.positions[-1].copy()
        self.orientation = np.eye(3)
        self.up = np.array([0.0, 0.0, 1.0])
        self.S = np.zeros(3)
        self.anchor = self.position.copy()
        self.fab = 0.0
        self.pull = 0.0
        self.blend = 0.0
        self.prev_target = np.zeros(3)

    def zoom_tween(self):
        if abs(self.zoom_target - self.zoom_current) > 1e-6:
            self.zoom_blend, self.zoom_start, self.zoom_active = 0.0, self.near, True
        if not self.zoom_active:
            return
        if self.zoom_blend >= 1:
            self.zoom_blend, self.zoom_active = 1.0, False
            return
        delta = self.zoom_target - self.zoom_start
        rate = self.zoom_rate_out if delta > 0 else S["freeaimtweenspeedin"]
        self.zoom_blend = min(1.0, self.zoom_blend + DT * rate)
        self.zoom_current = self.zoom_target
        self.near = self.zoom_start + delta * self.zoom_blend


def main():
    header = sys.stdin.readline().split()
    count, skip_spin = int(header[1]), int(header[2])
    camera = Camera(skip_spin)
    out = []
    for _ in range(count):
        v = sys.stdin.readline().split()
        pos = np.array([float(v[0]), float(v[1]), float(v[2])])
        camera.step(pos, float(v[3]), int(v[4]), int(v[5]), int(v[6]), int(v[7]), float(v[8]), int(v[9]))
        vals = list(camera.position) + list(camera.orientation.reshape(9)) + [camera.near]
        out.append(" ".join("%.6f" % x for x in vals))
    print("\n".join(out))


if __name__ == "__main__":
    main()
