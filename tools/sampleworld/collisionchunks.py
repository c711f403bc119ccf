"""Collision chunks of model files: the shapes a model carries for collisions.

A chunk is an extension chunk of the model (id 1, a shape bounding the whole model) or of
an element (id 2, the shape of that part). Payload, little-endian: u32 kind, f32 centre[3]
in the element's (or the model's) frame, then by kind:

    1 sphere     f32 radius
    2 cylinder   f32 rotation[9] (row-major, row 0 the axis), f32 radius, f32 length
    5 hull       f32 bounding radius, u32 n, n planes {f32 normal[3], f32 d} (n.x + d <= 0 inside)
"""
from binio import f32, u32

MODEL_CHUNK, ELEMENT_CHUNK = 1, 2
SPHERE, CYLINDER, HULL = 1, 2, 5
IDENTITY = (1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0)
# A cylinder standing on the z axis: row 0 of its rotation is the axis.
UPRIGHT = (0.0, 0.0, 1.0, 0.0, 1.0, 0.0, -1.0, 0.0, 0.0)


def _vec(v):
    return b"".join(f32(x) for x in v)


def sphere(centre, radius):
    return u32(SPHERE) + _vec(centre) + f32(radius)


def cylinder(centre, radius, length, rotation=UPRIGHT):
    return u32(CYLINDER) + _vec(centre) + _vec(rotation) + f32(radius) + f32(length)


def hull(centre, radius, planes):
    """planes: [(normal (3 floats), d)]."""
    out = u32(HULL) + _vec(centre) + f32(radius) + u32(len(planes))
    for normal, d in planes:
        out += _vec(normal) + f32(d)
    return out


def box_planes(hx, hy, hz):
    """The six outward planes of a box of half sizes hx, hy, hz around its centre."""
    return [((1.0, 0.0, 0.0), -hx), ((-1.0, 0.0, 0.0), -hx), ((0.0, 1.0, 0.0), -hy),
            ((0.0, -1.0, 0.0), -hy), ((0.0, 0.0, 1.0), -hz), ((0.0, 0.0, -1.0), -hz)]


def box(centre, hx, hy, hz):
    return hull(centre, (hx * hx + hy * hy + hz * hz) ** 0.5, box_planes(hx, hy, hz))
