"""The weapons' sounds: a charging hum that rises and loops (ChargingSFX), the locked-on
double beep (LockedOnSFX) and a firing crack of decaying noise (a launch effect's SFX), all
16-bit mono PCM under data\\sounds\\weapons\\."""
import math

import wavefile
from binio import Rng

RATE = 22050


def charging(seconds=1.0, amplitude=7000):
    """A tone sweeping from 220 to 660 Hz; its ends fade to zero so it loops without a click."""
    n = int(RATE * seconds)
    out = []
    phase = 0.0
    for i in range(n):
        freq = 220 + 440 * i / n
        phase += 2 * math.pi * freq / RATE
        out.append(int(round(amplitude * math.sin(phase))))
    for k in range(256):
        out[k] = out[k] * k // 256
        out[n - 1 - k] = out[n - 1 - k] * k // 256
    return out


def locked_on(amplitude=9000):
    """Two 80 ms beeps at 1760 Hz with 60 ms between them."""
    beep = [int(round(amplitude * math.sin(2 * math.pi * 1760 * i / RATE))) for i in range(RATE * 80 // 1000)]
    return beep + [0] * (RATE * 60 // 1000) + beep


def fire(seconds=0.2, seed=0x46495245):
    """White noise under an envelope that halves every 30 ms: integer arithmetic only."""
    rng = Rng(seed)
    n = int(RATE * seconds)
    half = RATE * 30 // 1000
    out = []
    for i in range(n):
        noise = (rng.next() >> 8) - 32768
        out.append((noise * 3 // 4) >> (i // half))
    return out


def add(out):
    for name, samples in (("charging", charging()), ("lockedon", locked_on()), ("fire", fire())):
        out.binary("data/sounds/weapons/%s.wav" % name, wavefile.pcm16_file(samples, RATE), samples=len(samples))
