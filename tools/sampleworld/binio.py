"""Little-endian packing shared by the binary writers, the grid that every computed real
is rounded to before it is packed, and the generator's own random numbers.

The sample world must come out byte for byte the same on every machine: reals from `math`
are rounded with `grid` first (the last bits of sin and cos may differ between C
libraries), and randomness comes from `Rng`, never from the clock or Python's `random`.
"""
import struct


def u16(v):
    return struct.pack("<H", v & 0xFFFF)


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def f32(v):
    return struct.pack("<f", v)


def as_f32(v):
    """The value a 32-bit float holds for v."""
    return struct.unpack("<f", struct.pack("<f", v))[0]


def grid(v, step=1.0 / 1024):
    """v rounded to a multiple of step (a power of two, so the result is exact in a float)."""
    return round(v / step) * step


class Rng:
    """A 32-bit linear congruential generator: the same numbers on every platform."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state >> 8  # 24 bits

    def below(self, n):
        return self.next() % n

    def uniform(self, low, high):
        """A real in [low, high) on the 1/1024 grid of the span."""
        return low + grid((high - low) * self.next() / float(1 << 24))
