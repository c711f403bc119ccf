"""The sound precache list "data\\coms\\samples\\audioprecache.txt" (the samples folder of the
coms data folder [Game] ComsDataPath names) and the short WAVE files it
names: a 3D effect, a GUI click and a voice line in the coms folder of the language (the
"%s" the game puts the folder in place of), and every radio line of that folder (machinelines.py)."""
import math

import machinelines
import wavefile

RATE = 22050


def tone(freq, seconds, amplitude=8000):
    n = int(RATE * seconds)
    return [int(round(amplitude * math.sin(2 * math.pi * freq * i / RATE) * (1 - i / n))) for i in range(n)]


def add(out):
    for path, freq, seconds in (("data/sounds/thud.wav", 90, 0.3), ("data/sounds/gui/click.wav", 1200, 0.05),
                                ("data/coms/samples/english/ready.wav", 440, 0.4)):
        samples = tone(freq, seconds)
        out.binary(path, wavefile.pcm16_file(samples, RATE), samples=len(samples))
    # The radio lines (hints, auto-aim, the low-health warning, pickups, kill warnings) play as
    # vital messages' effects, loaded as samples of category 1 ("speech" is no category name of
    # its own): precached the same way, none is read from disk during play.
    speech = "".join("\tspeech %%s\\%s\n" % name for name, _ in machinelines.SAMPLES)
    out.text("data/coms/samples/audioprecache.txt",
             "precache3d\n{\n\teffect data\\sounds\\thud.wav\n}\n"
             "precache2d\n{\n\tgui data\\sounds\\gui\\click.wav\n\tvoice %s\\ready.wav\n" + speech + "}\n")
