"""The player machine's radio speech: the four tutorial hints, the auto-aim announcements and the
low-health warning, one short tone each in the language's sample folder, data\\coms\\samples\\<language>\\ (their
texts are entries of the coms text table, hud.COMS_TEXTS)."""
import hud
import wavefile

# Sample name -> tone (Hz): each line sounds different, so a listener can tell them apart.
SAMPLES = [("UseReEnergiser.wav", 392), ("UsePickups.wav", 440), ("UseSecondaries.wav", 494),
           ("UseManoeuvre.wav", 523), ("AutoAimOn.wav", 587), ("AutoAimOff.wav", 349),
           ("warn10.wav", 659)]
SECONDS = 0.6


def add(out):
    folder = "data/coms/samples/%s/" % hud.LANGUAGE
    for name, freq in SAMPLES:
        samples = hud.tone(freq, SECONDS)
        out.binary(folder + name, wavefile.pcm16_file(samples, hud.RATE), samples=len(samples))
