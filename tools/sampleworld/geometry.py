"""Shapes for the sample world's models: vertex lists of (position, normal, (u, v)) and
triangle lists, every computed real rounded to a fixed grid (`binio.grid`) so that the
bytes do not depend on the last bits of a C library's sin and cos.
"""
import math

from binio import grid

POS, NRM, UV = 1.0 / 64, 1.0 / 1024, 1.0 / 1024


def vertex(p, n, uv, pos=POS):
    return (tuple(grid(c, pos) for c in p), tuple(grid(c, NRM) for c in n), tuple(grid(c, UV) for c in uv))


class Mesh:
    """pos: the grid of the positions; unit shapes, scaled up when drawn, need a finer one."""

    def __init__(self, pos=POS):
        self.verts, self.tris = [], []
        self.pos = pos

    def add(self, p, n, uv):
        self.verts.append(vertex(p, n, uv, self.pos))
        return len(self.verts) - 1

    def quad(self, a, b, c, d):
        """Counter-clockwise seen from the front: a b c d."""
        self.tris += [(a, b, c), (a, c, d)]

    def merge(self, other):
        base = len(self.verts)
        self.verts += other.verts
        self.tris += [(a + base, b + base, c + base) for a, b, c in other.tris]
        return self

    def bounds(self):
        """Centre of the box around the vertices and the radius about it that holds them."""
        lo = [min(v[0][k] for v in self.verts) for k in range(3)]
        hi = [max(v[0][k] for v in self.verts) for k in range(3)]
        centre = tuple(grid((a + b) / 2, self.pos) for a, b in zip(lo, hi))
        r2 = max(sum((v[0][k] - centre[k]) ** 2 for k in range(3)) for v in self.verts)
        # The margin covers the rounding of the radius; a unit shape's is as fine as its grid.
        return centre, grid(math.sqrt(r2), self.pos) + 4 * self.pos


def cs(angle):
    return math.cos(angle), math.sin(angle)


def sphere(radius, rings, segments, centre=(0.0, 0.0, 0.0), bump=None, inward=False, cap=math.pi, pos=POS):
    """A sphere (or, with cap pi/2, the upper half) around z; bump(i, j) scales the radius.
    Inward spheres face their centre (the sky dome)."""
    m = Mesh(pos)
    for i in range(rings + 1):
        theta = cap * i / rings  # from the top
        ct, st = cs(theta)
        for j in range(segments + 1):
            cp, sp = cs(2 * math.pi * j / segments)
            n = (st * cp, st * sp, ct)
            k = bump(i, j % segments) if bump and 0 < i < rings else 1.0
            p = tuple(c + radius * k * a for c, a in zip(centre, n))
            m.add(p, tuple(-a for a in n) if inward else n, (j / segments, i / rings))
    row = segments + 1
    for i in range(rings):
        for j in range(segments):
            a, b = i * row + j, i * row + j + 1
            c, d = b + row, a + row
            if inward:
                m.quad(a, b, c, d)
            else:
                m.quad(a, d, c, b)
    return m


def box(lo, hi, uv_scale=1.0):
    """An axis-aligned box, each face with its own vertices and outward normal."""
    m = Mesh()
    x0, y0, z0 = lo
    x1, y1, z1 = hi
    faces = [((1, 0, 0), [(x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)]),
             ((-1, 0, 0), [(x0, y1, z0), (x0, y0, z0), (x0, y0, z1), (x0, y1, z1)]),
             ((0, 1, 0), [(x1, y1, z0), (x0, y1, z0), (x0, y1, z1), (x1, y1, z1)]),
             ((0, -1, 0), [(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)]),
             ((0, 0, 1), [(x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)]),
             ((0, 0, -1), [(x0, y1, z0), (x1, y1, z0), (x1, y0, z0), (x0, y0, z0)])]
    for n, corners in faces:
        uvs = [(0, uv_scale), (uv_scale, uv_scale), (uv_scale, 0), (0, 0)]
        m.quad(*[m.add(p, n, uv) for p, uv in zip(corners, uvs)])
    return m


def pyramid(half, base_z, top_z):
    """A four-sided roof over a square of side 2 half."""
    m = Mesh()
    apex = (0.0, 0.0, top_z)
    corners = [(half, -half), (half, half), (-half, half), (-half, -half)]
    for k in range(4):
        (ax, ay), (bx, by) = corners[k], corners[(k + 1) % 4]
        mx, my = (ax + bx) / 2, (ay + by) / 2
        length = math.sqrt(mx * mx + my * my + 0.0)
        rise = top_z - base_z
        nz = length / math.sqrt(length * length + rise * rise)
        nxy = rise / math.sqrt(length * length + rise * rise)
        n = (mx / length * nxy, my / length * nxy, nz)
        a = m.add((ax, ay, base_z), n, (0.0, 1.0))
        b = m.add((bx, by, base_z), n, (1.0, 1.0))
        c = m.add(apex, n, (0.5, 0.0))
        m.tris.append((a, b, c))
    return m


def cone(radius, base_z, top_z, segments, top_radius=0.0, v0=0.0, v1=1.0):
    """A cone or, with a top radius, a closed-sided cylinder piece around z."""
    m = Mesh()
    rise = top_z - base_z
    slope = radius - top_radius
    norm = math.sqrt(rise * rise + slope * slope)
    for j in range(segments + 1):
        c, s = cs(2 * math.pi * j / segments)
        n = (c * rise / norm, s * rise / norm, slope / norm)
        m.add((radius * c, radius * s, base_z), n, (j / segments, v1))
        m.add((top_radius * c, top_radius * s, top_z), n, (j / segments, v0))
    for j in range(segments):
        a, b = 2 * j, 2 * j + 2
        m.quad(a, b, b + 1, a + 1)
    return m


def cylinder_x(radius, length, segments, pos=POS):
    """A closed cylinder along x from 0 to length: its side and the two end discs."""
    m = Mesh(pos)
    rim = [cs(2 * math.pi * j / segments) for j in range(segments + 1)]
    side = []
    for j, (c, s) in enumerate(rim):
        n = (0.0, c, s)
        side.append((m.add((0.0, radius * c, radius * s), n, (0.0, j / segments)),
                     m.add((length, radius * c, radius * s), n, (1.0, j / segments))))
    for j in range(segments):
        (a, d), (b, c) = side[j], side[j + 1]
        m.quad(a, b, c, d)
    for x, nx in ((0.0, -1.0), (length, 1.0)):
        centre = m.add((x, 0.0, 0.0), (nx, 0.0, 0.0), (0.5, 0.5))
        ring = [m.add((x, radius * c, radius * s), (nx, 0.0, 0.0), (0.5 + 0.5 * c, 0.5 + 0.5 * s))
                for c, s in rim[:segments]]
        for j in range(segments):
            a, b = ring[j], ring[(j + 1) % segments]
            # Counter-clockwise seen from outside the end.
            m.tris.append((centre, a, b) if nx > 0 else (centre, b, a))
    return m


def blades(count, length, width, x=0.0):
    """Flat blades in the y-z plane around the x axis, seen from both sides."""
    m = Mesh()
    for k in range(count):
        c, s = cs(2 * math.pi * k / count)
        # Along the blade (c, s) in (y, z), across it (-s, c).
        for side in (1, -1):
            pts = [(0.1 * length, -width / 2), (length, -width / 2), (length, width / 2), (0.1 * length, width / 2)]
            ids = []
            for (a, b), uv in zip(pts, [(0, 1), (1, 1), (1, 0), (0, 0)]):
                p = (x + side * 1.0, a * c - b * s, a * s + b * c)
                ids.append(m.add(p, (float(side), 0.0, 0.0), uv))
            if side == 1:
                m.quad(*ids)
            else:
                m.quad(ids[3], ids[2], ids[1], ids[0])
    return m


def translated(m, d):
    out = Mesh()
    out.verts = [(tuple(grid(a + b, POS) for a, b in zip(p, d)), n, uv) for p, n, uv in m.verts]
    out.tris = list(m.tris)
    return out
