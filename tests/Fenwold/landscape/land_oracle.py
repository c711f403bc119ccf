#!/usr/bin/env python3
"""Independent references for the landscape: the height grid in float32, a quadtree built
from the written rules, and a reader of the landscape file that checks it item by item.

  land_oracle.py quantize            heights on stdin, one a line -> "<grid height> <code>"
  land_oracle.py check MESH LISTS FEZ   exit 0 and "OK" when the file and the build lists
                                        agree with the reference, else the differences
"""
import struct
import sys

import numpy as np

F = np.float32


def quantize(z):
    s = int(np.floor(F(F(F(z) * F(0.2044)) - F(511.0)) + F(0.5)))
    if s >= 0:
        rep = F(F(s) / F(511.0))
    else:
        rep = F(F(F(s + 1) / F(511.0)) - F(F(1.0) / F(1022.0)))
    return F(F(rep + F(1.0)) * F(2500.0)), s


# ---------------------------------------------------------------- reference quadtree

def read_mesh(path):
    with open(path) as f:
        lines = f.read().split("\n")
    _, T, tiles = lines[0].split()
    nv = int(lines[1].split()[1])
    xs, ys, floats = [], [], []
    for line in lines[2:2 + nv]:
        x, y, z, u, v = line.split()
        xs.append(int(x))
        ys.append(int(y))
        floats += (float(z), float(u), float(v))
    # The float32 roundings all at once (each the same as one float32 of each value).
    zuv = list(np.array(floats, dtype=np.float64).astype(F))
    verts = list(zip(xs, ys, zuv[0::3], zuv[1::3], zuv[2::3]))
    nf = int(lines[2 + nv].split()[1])
    faces = []
    for line in lines[3 + nv:3 + nv + nf]:
        a, b, c, m = map(int, line.split())
        faces.append(((a, b, c), m))
    return int(T), int(tiles), verts, faces


def trunc_div3(s):
    """Division by 3 rounding toward zero, of each of an array of integers."""
    return np.where(s < 0, -((-s) // 3), s // 3)


class Leaf:
    def __init__(self):
        self.display, self.collision = [], []
        self.children = [0, 0, 0, 0]
        self.parent = 0
        self.x = self.y = self.size = 0
        self.volume_height, self.radius, self.max_z, self.depth = 0, F(0), F(0), 0


def quadrant(q, x, y, h):
    return (x + h if q in (2, 3) else x, y + h if q in (1, 2) else y)


class Tree:
    def __init__(self, T, tiles, verts, faces):
        self.T, self.verts, self.faces = T, verts, faces
        # Per face: its corners' vertex numbers, its centre (the corners' sum divided by 3,
        # truncated) and its bounding box, as arrays so a leaf sorts all its faces at once.
        self.corners = np.array([f[0] for f in faces], dtype=np.int64).reshape(-1, 3)
        self.vx = np.array([v[0] for v in verts], dtype=np.int64)
        self.vy = np.array([v[1] for v in verts], dtype=np.int64)
        self.vz = np.array([v[2] for v in verts], dtype=F)
        xs, ys = self.vx[self.corners], self.vy[self.corners]
        self.centre_x, self.centre_y = trunc_div3(xs.sum(axis=1)), trunc_div3(ys.sum(axis=1))
        self.min_x, self.max_x = xs.min(axis=1), xs.max(axis=1)
        self.min_y, self.max_y = ys.min(axis=1), ys.max(axis=1)
        self.leaves = [Leaf()]
        self.deepest = 0
        self.display_leaves = 0
        root = self.leaves[0]
        root.parent, root.size = 0xFFFF, tiles
        root.display = np.arange(len(faces))
        self.display_split(0, 0, 0, 0, 0)
        self.after_display = len(self.leaves)
        root.collision = np.arange(len(faces))
        self.collision_split(0, 0, 0, 0, 0)
        # The lists as plain lists of numbers, for comparing with the build lists.
        for leaf in self.leaves:
            leaf.display, leaf.collision = np.asarray(leaf.display).tolist(), np.asarray(leaf.collision).tolist()

    def fits(self, f, x, y, s):
        """Which of the faces f have their centre in the square."""
        T = self.T
        return ((x * T <= self.centre_x[f]) & (self.centre_x[f] <= (x + s) * T) &
                (y * T <= self.centre_y[f]) & (self.centre_y[f] <= (y + s) * T))

    def touches(self, f, x, y, s):
        """Which of the faces f have a bounding box within 1 of the square."""
        T = self.T
        return ((self.min_x[f] - 1 <= (x + s) * T) & (x * T <= self.max_x[f] + 1) &
                (self.min_y[f] - 1 <= (y + s) * T) & (y * T <= self.max_y[f] + 1))

    def set_up(self, i, parent, x, y, depth):
        leaf = self.leaves[i]
        if leaf.size == 0 and i != 0:
            leaf.parent, leaf.size = parent, self.leaves[parent].size // 2
            leaf.x, leaf.y, leaf.depth = x, y, depth
        self.deepest = max(self.deepest, leaf.depth)

    def hand_out(self, i, faces, takes, field):
        """Gives each quadrant the faces it takes (in face order), making the quadrants' leaves
        in the order a face first lands in them (quadrant order within one face)."""
        leaf = self.leaves[i]
        firsts = sorted((int(np.argmax(t)), q) for q, t in enumerate(takes) if t.any())
        for _, q in firsts:
            if leaf.children[q] == 0:
                leaf.children[q] = len(self.leaves)
                self.leaves.append(Leaf())
            child = self.leaves[leaf.children[q]]
            setattr(child, field, faces[takes[q]])

    def display_split(self, i, parent, x, y, depth):
        self.set_up(i, parent, x, y, depth)
        leaf = self.leaves[i]
        if len(leaf.display) <= 1000 or leaf.size <= 3:
            self.display_leaves += 1
            return
        h = leaf.size // 2
        faces, leaf.display = leaf.display, []
        # A face goes to the first quadrant its centre lies in (to none if it lies in none).
        taken = np.zeros(len(faces), dtype=bool)
        takes = []
        for q in range(4):
            qx, qy = quadrant(q, leaf.x, leaf.y, h)
            fit = self.fits(faces, qx, qy, h) & ~taken
            taken |= fit
            takes.append(fit)
        self.hand_out(i, faces, takes, "display")
        for q in range(4):
            if leaf.children[q]:
                qx, qy = quadrant(q, leaf.x, leaf.y, h)
                self.display_split(leaf.children[q], i, qx, qy, depth + 1)

    def collision_split(self, i, parent, x, y, depth):
        self.set_up(i, parent, x, y, depth)
        leaf = self.leaves[i]
        self.volume(leaf)
        h = leaf.size // 2
        if leaf.depth >= 7 or not len(leaf.collision) or h < 2:
            return
        faces, leaf.collision = leaf.collision, []
        # A face goes to every quadrant it touches.
        takes = [self.touches(faces, *quadrant(q, leaf.x, leaf.y, h), h) for q in range(4)]
        self.hand_out(i, faces, takes, "collision")
        for q in range(4):
            if leaf.children[q]:
                qx, qy = quadrant(q, leaf.x, leaf.y, h)
                self.collision_split(leaf.children[q], i, qx, qy, depth + 1)

    def volume(self, leaf):
        faces = leaf.display if len(leaf.display) else leaf.collision
        corners = self.corners[np.asarray(faces, dtype=np.int64)].ravel()
        zs = self.vz[corners]
        lo, hi = zs.min(), zs.max()
        rng = F(hi - lo)
        leaf.volume_height = int(rng) + 2
        leaf.max_z = hi
        T = F(self.T)
        cx, cy = F(leaf.x + leaf.size // 2), F(leaf.y + leaf.size // 2)
        cz = F(F(F(rng / F(2)) + lo) / T)
        # Each corner's offset from the centre in tiles, in float32 like the game, and the
        # largest sum of the offsets' squares each truncated to an integer.
        d = [self.vx[corners].astype(F) / T - cx, self.vy[corners].astype(F) / T - cy, zs / T - cz]
        largest = max(0, int(sum(np.trunc(e * e).astype(np.int64) for e in d).max()))
        leaf.radius = F(np.sqrt(F(largest)) * T)


# ---------------------------------------------------------------- landscape file reader

class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, fmt):
        size = struct.calcsize("<" + fmt)
        if self.at + size > len(self.data):
            raise ValueError("file ends inside an item at %d" % self.at)
        values = struct.unpack_from("<" + fmt, self.data, self.at)
        self.at += size
        return values

    def take_all(self, fmt, count):
        """count items in a row, unpacked in one go where the file holds them all."""
        size = struct.calcsize("<" + fmt)
        if self.at + size * count > len(self.data):
            return [self.take(fmt) for _ in range(count)]  # names the item the file ends in
        items = list(struct.iter_unpack("<" + fmt, memoryview(self.data)[self.at:self.at + size * count]))
        self.at += size * count
        return items

    def u32(self):
        return self.take("I")[0]


def read_fez(path):
    with open(path, "rb") as f:
        r = Reader(f.read())
    out = {"version": r.u32(), "defs": r.take("7I"), "valid": r.take("I4i2fI12x")}
    m = r.u32()
    out["materials"] = []
    for _ in range(m):
        name = r.take("256s")[0].split(b"\0")[0].decode()
        count = r.u32()
        textures = [t.split(b"\0")[0].decode() for t in r.take("256s" * 8)[:count]]
        out["materials"].append((name, textures))
    nv = r.u32()
    out["vertices"] = r.take_all("2i12fI", nv)
    nl = r.u32()
    out["leaves"] = r.take_all("16H2f", nl)
    nd = r.u32()
    out["strip_flag"] = r.u32()
    out["display"] = []
    for _ in range(nd):
        leaf, tris = r.u32(), r.u32()
        uoff, voff = r.take("2f")
        mats = []
        for _ in range(r.u32()):
            mat, figure, ni = r.u32(), r.u32(), r.u32()
            idx = list(r.take("%dI" % ni))
            nk = r.u32()
            vmap = r.take_all("2I", nk)
            mats.append((mat, figure, idx, vmap))
        out["display"].append((leaf, tris, uoff, voff, mats))
    if r.at != len(r.data):
        raise ValueError("%d bytes after the last item" % (len(r.data) - r.at))
    return out


def strip_triangles(idx):
    """Triangles of a strip, degenerates dropped, as sorted corner tuples."""
    tris = []
    for i in range(len(idx) - 2):
        a, b, c = idx[i], idx[i + 1], idx[i + 2]
        if a != b and b != c and a != c:
            tris.append(tuple(sorted((a, b, c))))
    return tris


def tiling_offset(lo, hi):
    if lo > 1:
        return float(int(lo))
    if lo < -1:
        return float(int(hi))
    return 0.0


def check(mesh_path, lists_path, fez_path):
    T, tiles, verts, faces = read_mesh(mesh_path)
    tree = Tree(T, tiles, verts, faces)
    errors = []

    def expect(what, got, want):
        if got != want:
            errors.append("%s: got %r, want %r" % (what, got, want))

    # The build lists, leaf by leaf, in list order.
    with open(lists_path) as f:
        rows = [line.split("|") for line in f.read().strip().split("\n")]
    expect("leaf count", len(rows), len(tree.leaves))
    for i, (left, right) in enumerate(rows[:len(tree.leaves)]):
        ids = [int(t) for t in left.split()]
        expect("leaf %d index" % i, ids[0], i)
        expect("leaf %d display list" % i, ids[1:], tree.leaves[i].display)
        expect("leaf %d collision list" % i, [int(t) for t in right.split()], tree.leaves[i].collision)

    fez = read_fez(fez_path)
    expect("version", fez["version"], 104)
    expect("defs", fez["defs"], (len(tree.leaves), 1000, 50, tree.deepest, tree.display_leaves, 0,
                                  tree.after_display))
    expect("map length", fez["valid"][7], tiles * T)
    expect("tile count", fez["valid"][0], tiles)
    expect("vertex count", len(fez["vertices"]), len(verts))
    for i, (v, w) in enumerate(zip(fez["vertices"], verts)):
        if (v[0], v[1], F(v[2]), F(v[7]), F(v[8])) != (w[0], w[1], w[2], w[3], w[4]):
            errors.append("vertex %d: %r against %r" % (i, v, w))
            break
    expect("leaf records", len(fez["leaves"]), len(tree.leaves))
    for i, (rec, ref) in enumerate(zip(fez["leaves"], tree.leaves)):
        want = tuple(ref.children) + (ref.parent, 0, ref.x, ref.y, ref.size, ref.volume_height) + (0,) * 6
        expect("leaf %d record" % i, rec[:16], want)
        expect("leaf %d radius, maxZ" % i, (F(rec[16]), F(rec[17])), (ref.radius, ref.max_z))
    expect("strip flag", fez["strip_flag"], 1)

    display = [i for i in range(tree.after_display) if tree.leaves[i].display]
    expect("display leaves in file", [d[0] for d in fez["display"]], display)
    for (leaf, tris, uoff, voff, mats) in fez["display"]:
        if leaf >= len(tree.leaves):
            continue
        ref = tree.leaves[leaf].display
        expect("leaf %d triangles" % leaf, tris, len(ref))
        us = [verts[i][3] for f in ref for i in faces[f][0]]
        vs = [verts[i][4] for f in ref for i in faces[f][0]]
        expect("leaf %d tiling" % leaf, (uoff, voff), (tiling_offset(min(us), max(us)),
                                                      tiling_offset(min(vs), max(vs))))
        order = []
        for f in ref:
            if faces[f][1] not in order:
                order.append(faces[f][1])
        expect("leaf %d materials" % leaf, [m[0] for m in mats], order)
        for (mat, _, idx, vmap) in mats:
            if any(i >= len(vmap) for i in idx):
                errors.append("leaf %d material %d: index beyond its vertex map" % (leaf, mat))
                continue
            got = sorted(tuple(sorted(vmap[i][0] for i in t)) for t in strip_triangles(idx))
            want = sorted(tuple(sorted(faces[f][0])) for f in ref if faces[f][1] == mat)
            expect("leaf %d material %d triangles" % (leaf, mat), got, want)
    if errors:
        print("\n".join(errors[:40]))
        return 1
    print("OK %d leaves, %d display leaves" % (len(tree.leaves), len(display)))
    return 0


def main():
    if sys.argv[1] == "quantize":
        for line in sys.stdin:
            if line.strip():
                z, s = quantize(float(line))
                print("%.9g %d" % (z, s))
        return 0
    if sys.argv[1] == "check":
        return check(*sys.argv[2:5])
    return 2


if __name__ == "__main__":
    sys.exit(main())
