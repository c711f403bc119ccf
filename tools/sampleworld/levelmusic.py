"""The vale's in-game music data\\sampleworld\\vale\\music.wav (named by the audio block of
data\\gameconfig.txt, streamed while the level plays), and its override search-path files
data\\sampleworld\\vale\\SearchPaths.txt and SearchPaths_hi.txt (read at every level load:
the level's own folder is searched first for the textures its files name)."""
import math

import wavefile
from binio import grid

LEVEL = "data/sampleworld/vale/"
LEVEL_PATH = "data\\sampleworld\\vale\\"
MUSIC = LEVEL + "music.wav"
MUSIC_PATH = LEVEL_PATH + "music.wav"
RATE = 22050
# A slow four-chord round (A minor, F, C, G), one chord a second; each chord a root and a fifth.
CHORDS = [(220.0, 329.63), (174.61, 261.63), (261.63, 392.0), (196.0, 293.66)]


def music(rate=RATE):
    """Each chord swells in and out over its second, so the loop's seams fall on silence."""
    n = rate
    out = []
    for root, fifth in CHORDS:
        for i in range(n):
            t = i / rate
            swell = math.sin(math.pi * i / n)
            v = swell * (0.5 * math.sin(2 * math.pi * root * t) + 0.3 * math.sin(2 * math.pi * fifth * t))
            out.append(int(round(grid(v) * 12000)))
    return out


SEARCH_PATHS = """; Override search paths of the vale, one folder a line: searched first for every texture
; the level's files name.
{level}
"""


def add(out):
    samples = music()
    out.binary(MUSIC, wavefile.pcm16_file(samples, RATE), samples=len(samples))
    text = SEARCH_PATHS.format(level=LEVEL_PATH).replace("\n", "\r\n")
    out.text(LEVEL + "SearchPaths.txt", text)
    out.text(LEVEL + "SearchPaths_hi.txt", text)
