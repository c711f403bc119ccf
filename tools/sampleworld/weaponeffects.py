"""What the sample weapons show and play in flight: the effect definitions of their launch
flash, rocket trail, impact dust and explosion (data\\particles\\), the light blocks their
weapons files give those effects, and the WAVE samples of a rocket's flight, an impact and an
explosion (data\\sounds\\weapons\\), all 16-bit mono PCM."""
import gameobjects
import wavefile
from binio import Rng

RATE = 22050


def light(diffuse, rng, fade_out, effects="FACTOR"):
    """A ParticleLight block body: a point light of a colour and range that fades out and
    tints the trees near it (the world's one lightmap is the spot lights')."""
    return ("Type POINT\nEffects %s\nDiffuse %s\nAmbient 0.0, 0.0, 0.0\nRange %s\nSizeX %s\nSizeY %s\n"
            "FadeOutDelay %d\n" % (effects, diffuse, rng, rng, rng, fade_out))


MUZZLE_LIGHT = light("1.0, 0.8, 0.4", "80.0", 100)
EXPLOSION_LIGHT = light("1.0, 0.5, 0.1", "200.0", 600)
TRAIL_LIGHT = light("0.9, 0.6, 0.3", "60.0", 0)


def flight(seconds=0.5, seed=0x574F4F53):
    """A rushing loop: noise low-passed by a running average, its ends faded to loop cleanly."""
    rng = Rng(seed)
    n = int(RATE * seconds)
    out, acc = [], 0
    for _ in range(n):
        acc += ((rng.next() >> 8) - 32768 - acc) // 8
        out.append(acc // 3)
    for k in range(256):
        out[k] = out[k] * k // 256
        out[n - 1 - k] = out[n - 1 - k] * k // 256
    return out


def thud(seconds, seed, halving_ms, smooth):
    """Noise under an envelope that halves every halving_ms, low-passed by `smooth`."""
    rng = Rng(seed)
    n = int(RATE * seconds)
    half = RATE * halving_ms // 1000
    out, acc = [], 0
    for i in range(n):
        acc += ((rng.next() >> 8) - 32768 - acc) // smooth
        out.append(acc >> (i // half))
    return out


def effects(out):
    out.text("data/particles/muzzleflash.ps_", gameobjects.sprites(
        "muzzleflash", 8, 4, [("0", "255, 240, 200"), ("1", "255, 160, 60")], [("0", "255"), ("1", "0")],
        [("0", "12"), ("1", "30")], "0, 0, 0", ["power 2", "variation 0.3", "spread 0.2",
                                               "initial_velocity 4, 0, 0"]), elements=1)
    out.text("data/particles/rockettrail.ps_", gameobjects.sprites(
        "rockettrail", 32, 30, [("0", "255, 200, 120"), ("0.2", "160, 150, 140"), ("1", "110, 110, 110")],
        [("0", "200"), ("1", "0")], [("0", "8"), ("1", "60")], "0, 0, 0.01",
        ["power 1", "variation 0.2", "spread 0.1", "initial_velocity -1, 0, 0"]), elements=1)
    out.text("data/particles/impact.ps_", gameobjects.sprites(
        "impact", 14, 20, [("0", "150, 130, 100"), ("1", "110, 100, 90")], [("0", "200"), ("1", "0")],
        [("0", "10"), ("1", "50")], "0, 0, -0.2", ["power 3", "variation 0.5", "spread 0.6",
                                                   "initial_velocity 0, 0, 3"]), elements=1)
    out.text("data/particles/explosion.ps_", gameobjects.sprites(
        "explosion", 40, 36, [("0", "255, 230, 150"), ("0.3", "240, 110, 40"), ("1", "60, 56, 52")],
        [("0", "255"), ("0.5", "180"), ("1", "0")], [("0", "30"), ("1", "260")], "0, 0, 0.02",
        ["power 5", "variation 0.6", "spread 1", "initial_velocity 0, 0, 2"]), elements=1)


def sounds(out):
    for name, samples in (("flight", flight()), ("impact", thud(0.25, 0x494D5041, 25, 4)),
                          ("explosion", thud(1.2, 0x45585030, 160, 12))):
        out.binary("data/sounds/weapons/%s.wav" % name, wavefile.pcm16_file(samples, RATE), samples=len(samples))


def add(out):
    effects(out)
    sounds(out)
