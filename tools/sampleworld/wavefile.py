"""WAVE files: RIFF chunks around a format chunk and the sample data, and a synthesised
16-bit PCM wind loop for the sample world.
"""
import struct

from binio import Rng


def fmt(tag, channels, rate, bits, extra=b''):
    """A format chunk's body (tag 1 is PCM)."""
    align = channels * bits // 8
    return struct.pack('<HHIIHH', tag, channels, rate, rate * align, align, bits) + extra


def chunk(cid, body, pad=True, length=None):
    """A RIFF chunk; odd bodies get their pad byte unless pad is false; length may lie."""
    size = len(body) if length is None else length
    out = cid + struct.pack('<I', size) + body
    return out + (b'\0' if pad and len(body) % 2 else b'')


def riff(*chunks):
    body = b'WAVE' + b''.join(chunks)
    return b'RIFF' + struct.pack('<I', len(body)) + body


def pcm16_file(samples, rate, channels=1):
    data = struct.pack('<%dh' % len(samples), *samples)
    return riff(chunk(b'fmt ', fmt(1, channels, rate, 16)), chunk(b'data', data))


def wind_loop(rate=22050, seconds=2, seed=0x57494E44):
    """Filtered noise whose loudness swells twice: integer arithmetic only, and the last
    sample leads back into the first, so it loops without a click."""
    rng = Rng(seed)
    n = rate * seconds
    out = []
    low = 0
    band = 0
    for i in range(n):
        noise = (rng.next() >> 8) - 32768  # 16 bits, signed
        low += (noise - low) >> 4  # a gentle low-pass
        band += (low - band) >> 6  # and a second, slower one
        # A triangle swell 0..1024 over each half of the loop.
        half = n // 2
        k = i % half
        swell = 256 + (768 * (k if k < half // 2 else half - k)) // (half // 2)
        out.append(max(-32767, min(32767, ((low - band) * swell) >> 9)))
    # Fade the seam: the first and last 256 samples meet at zero.
    for k in range(256):
        out[k] = out[k] * k // 256
        out[n - 1 - k] = out[n - 1 - k] * k // 256
    return out
