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
         planemodenearplaneh=28.4, planecamerabanking=1, planecameramaxroll=0.17453294,
         planecollisiondistance=40.0, planecollisionoffset=0.0, planecollisionheight=0.0,
         planerestdistance=200.0, planerestheight=100.0, planecameradampening=0.9,
         planespringcoeff=0.8, spinspeed=0.06981317, startspinangle=3.1415927,
         startspindist=150.0, endspindist=150.0)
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


def machine_orientation(yaw, roll=0.0):
    c, s = math.cos(yaw), math.sin(yaw)
    level = rows([c, s, 0.0], [-s, c, 0.0], [0.0, 0.0, 1.0])
    if roll == 0.0:
        return level
    # Banked about the front: the side row dips by the roll.
    cr, sr = math.cos(roll), math.sin(roll)
    return rows(level[0], cr * level[1] + sr * level[2], -sr * level[1] + cr * level[2])


def degrees(value):
    return value * 3.1415927 * 0.0055555557


def axis_rotation(a, phi):
    # Rotation by phi about the unit axis a, for row vectors (v' = v R).
    return Rotation.from_rotvec(np.asarray(a) * phi).as_matrix().T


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
        self.spin_angle = degrees(S["startspinangle"])
        self.plane_positions = []
        self.velocity = np.zeros(3)
        self.holds_control = True
        self.sub = 9
        self.actuation = 0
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
        pm, _ = self.oldest()
        _, on = self.newest()
        a = self.spin_angle
        w = math.cos(a) * on[0] - math.sin(a) * on[1]
        r = S["startspindist"] + (S["endspindist"] - S["startspindist"]) * (1 - a / degrees(S["startspinangle"]))
        if self.spin:
            self.spin_angle -= DT * degrees(S["spinspeed"])
        up = np.array([0.0, 0.0, 1.0])
        L = pm + S["walkercollisiondistance"] * w + up * S["walkercollisionheight"]
        P = pm - r * w + up * S["walkerrestheight"]
        f = unit(w)
        M = rows(f, np.cross(up, f), up)
        if self.spin_angle < 0:
            self.spin = False
            self.holds_control = False
            self.zoom_rate_out = S["freeaimtweenspeedout"]
        return P, M, L

    def spring(self, raised, anchor, front):
        rest = anchor - S["planerestdistance"] * front + np.array([0.0, 0.0, S["planerestheight"]])
        if raised:
            rest[2] += 50.0
        d = rest - self.anchor
        if float(np.dot(d, d)) <= 1e-6:
            return rest
        self.velocity = self.velocity * S["planecameradampening"] + d * S["planespringcoeff"]
        return self.anchor + self.velocity

    def plane_tail(self, p, t, o, w):
        f = unit(t - p)
        side = unit(np.cross(w, f))
        up = unit(np.cross(f, side))
        L = p - S["planecollisiondistance"] * o[0] + S["planecollisionoffset"] * o[1] + S["planecollisionheight"] * o[2]
        return p, rows(f, side, up), L

    def plane(self, t, raised, actuation):
        if self.mode != 3:
            self.zoom_target, self.zoom_active = S["planemodenearplaneh"], True
            self.velocity = np.zeros(3)
            self.up = np.array([0.0, 0.0, 1.0])
        _, on = self.newest()
        _, oo = self.oldest()
        oldest_plane, newest_plane = self.plane_positions[0], self.plane_positions[-1]
        if actuation in (10, 11):
            self.sub = 10
            return self.plane_tail(self.spring(False, oldest_plane, on[0]), t, on, self.up)
        if actuation == 12:
            self.sub = 12
            p = self.spring(False, newest_plane, on[0])
            self.up = unit(self.up + 0.5 * on[2])
            return self.plane_tail(p, t, on, self.up)
        if actuation == 13:
            self.sub = 13
            p = self.spring(False, oldest_plane, oo[0])
            self.up = unit(self.up + 0.5 * oo[2])
            return self.plane_tail(p, t, oo, self.up)
        if actuation == 14:
            self.sub = 14
            p = self.spring(False, oldest_plane, on[0])
            self.up = on[2].copy()
            return self.plane_tail(p, t, on, self.up)
        self.sub = 9
        pn, _ = self.newest()
        p = self.spring(raised, pn, oo[0])
        x = np.array([0.0, 0.0, 1.0])
        if S["planecamerabanking"]:
            if float(np.dot(on[2], self.up)) < 0:
                self.up = -self.up
            side_z = oo[1][2] if oo[2][2] > 0 else -oo[1][2]
            bank = math.acos(max(-1.0, min(1.0, side_z))) - math.pi / 2
            roll = -bank * (2 / math.pi) * S["planecameramaxroll"]
            n = oo @ axis_rotation(oo[0], bank) @ axis_rotation(oo[0], roll)
            x = unit(n[2])
            if abs(self.up[2] - x[2]) > 0.8:
                x[2] = -x[2]
        self.up = unit(self.up + 0.5 * x)
        return self.plane_tail(p, t, oo, self.up)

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
        if mode in (1, 3):
            if new and mode == 1 and self.mode != 1:
                self.zoom_target, self.zoom_active = S["planemodenearplaneh"], True
            if not new and mode == 3:
                out = self.plane(t, True, self.sub)
            else:
                out = self.plane(t, mode == 1, self.actuation)
            if new and reached:
                self.mode, self.walk = mode, 2
            return out, t
        raise ValueError("mode %d is not modelled" % mode)

    def step(self, pos, yaw, move_mode, aim, sphere, probe, zoom, nan_target, actuation=0, roll=0.0):
        self.actuation = actuation
        om = machine_orientation(yaw, roll)
        target = pos + np.array([0.0, 0.0, 60.0])
        if nan_target:
            target = np.array([math.nan, math.nan, math.nan])
        for buf, item, n in ((self.positions, pos, 5), (self.orientations, om, 5), (self.targets, target, 5),
                             (self.plane_positions, pos, 3)):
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
                P, M, L = self.plane(t, move_mode == 1, actuation)
                self.mode, self.walk = move_mode, 2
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
        self.spin_angle = 0.0
        self.velocity = np.zeros(3)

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
        actuation = int(v[10]) if len(v) > 10 else 0
        roll = float(v[11]) if len(v) > 11 else 0.0
        camera.step(pos, float(v[3]), int(v[4]), int(v[5]), int(v[6]), int(v[7]), float(v[8]), int(v[9]),
                    actuation, roll)
        vals = list(camera.position) + list(camera.orientation.reshape(9)) + [camera.near]
        out.append(" ".join("%.6f" % x for x in vals))
    print("\n".join(out))


if __name__ == "__main__":
    main()
