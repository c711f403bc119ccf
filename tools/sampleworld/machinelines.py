"""The radio speech the game plays as vital messages, one short tone each in the language's
sample folder, data\\coms\\samples\\<language>\\ (their texts are entries of the coms text
table, hud.COMS_TEXTS and playerweapons.TEXTS): the player machine's four tutorial hints, the
auto-aim announcements and the low-health warning; the weapon names and the ammunition line
a pickup announces; the kill warnings (civilians lost, allies lost, the convoy to protect) at
each of their three levels, and their game-over lines. The sound precache list names every
one, so none is read from disk during play."""
import hud
import playerweapons
import wavefile

# The kill warnings' samples: "<kind><level><variant>.wav" (the game plays variant 1) and
# "<kind>GameOver.wav".
WARNING_KINDS = ("civWarning", "allyWarning", "civProtect")
WARNING_LEVELS = ("High", "Low", "Med")

# Sample name -> tone (Hz): each line sounds different, so a listener can tell them apart.
SAMPLES = [("UseReEnergiser.wav", 392), ("UsePickups.wav", 440), ("UseSecondaries.wav", 494),
           ("UseManoeuvre.wav", 523), ("AutoAimOn.wav", 587), ("AutoAimOff.wav", 349),
           ("warn10.wav", 659), ("AmmoIncreased.wav", 698)]
SAMPLES += [("%s.wav" % key, 740 + 20 * i) for i, key in enumerate(sorted(playerweapons.NAMES))]
SAMPLES += [("%s%s1.wav" % (kind, level), 262 + 30 * k + 10 * l)
            for k, kind in enumerate(WARNING_KINDS) for l, level in enumerate(WARNING_LEVELS)]
SAMPLES += [("%sGameOver.wav" % kind, 220 + 15 * k) for k, kind in enumerate(WARNING_KINDS)]
SECONDS = 0.6


def add(out):
    folder = "data/coms/samples/%s/" % hud.LANGUAGE
    for name, freq in SAMPLES:
        samples = hud.tone(freq, SECONDS)
        out.binary(folder + name, wavefile.pcm16_file(samples, hud.RATE), samples=len(samples))
