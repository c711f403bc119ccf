"""Uncompressed 32-bit TGA pictures (first row at the top), and the procedural patterns the
sample world paints them with: integer arithmetic only, so every machine paints the same.
"""
import struct


def tga_bytes(width, height, pixels):
    """pixels: width * height (r, g, b, a) tuples, top row first."""
    out = bytearray(struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28))
    for r, g, b, a in pixels:
        out += bytes((b, g, r, a))
    return bytes(out)


def clamp(v):
    return 0 if v < 0 else 255 if v > 255 else v


def hash2(x, y, seed):
    """A well-mixed 32-bit value of a lattice point."""
    h = (x * 374761393 + y * 668265263 + seed * 2246822519) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return h ^ (h >> 16)


def value_noise(x, y, cell, seed, period=None):
    """Smooth noise 0..255 at pixel (x, y) over a lattice of `cell` pixels (bilinear, integer
    weights); with a period (in cells) the pattern tiles."""
    cx, cy = x // cell, y // cell
    fx, fy = x % cell, y % cell

    def corner(i, j):
        if period:
            i, j = i % period, j % period
        return hash2(i, j, seed) & 255
    top = corner(cx, cy) * (cell - fx) + corner(cx + 1, cy) * fx
    bottom = corner(cx, cy + 1) * (cell - fx) + corner(cx + 1, cy + 1) * fx
    return (top * (cell - fy) + bottom * fy) // (cell * cell)


def fractal(x, y, size, seed, octaves=3):
    """Tiling noise 0..255 of a size x size picture, octaves of halving cells."""
    total, weight = 0, 0
    cell, w = size // 4, 4
    for o in range(octaves):
        total += value_noise(x, y, cell, seed + o, size // cell) * w
        weight += w
        cell, w = max(1, cell // 2), max(1, w // 2)
    return total // weight


def textured(size, base, spread, seed, alpha=255):
    """A tiling picture: base colour varied by noise (spread per channel)."""
    out = []
    for y in range(size):
        for x in range(size):
            n = fractal(x, y, size, seed) - 128
            out.append(tuple(clamp(c + n * s // 128) for c, s in zip(base, spread)) + (alpha,))
    return out


def radial(size, colour, soft=False):
    """A round spot: colour with alpha falling from 255 at the centre to 0 at the rim
    (1 - d^2, or its square when soft). Exact arithmetic only."""
    out = []
    half = size / 2.0
    for y in range(size):
        for x in range(size):
            dx, dy = (x + 0.5 - half) / half, (y + 0.5 - half) / half
            f = max(0.0, 1.0 - (dx * dx + dy * dy))
            if soft:
                f = f * f
            out.append(tuple(colour) + (int(255 * f + 0.5),))
    return out


def lattice(size, cells, line, fill):
    """A tiling grid: cells x cells squares whose one-pixel borders are painted line and
    whose insides fill (both (r, g, b, a))."""
    step = size // cells
    return [line if x % step == 0 or y % step == 0 else fill for y in range(size) for x in range(size)]
