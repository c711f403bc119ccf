"""The vale's level extras data\\sampleworld\\vale\\extras\\setup.txt, read at every level load:
the lens-flare, sun-glare and cloud-shadow switches and three sun-glare values, one decimal
value a line under ";" comments. Flare and glare stay off until their drawing exists."""

LEVEL = "data/sampleworld/vale/"

SETUP = """; level extras of the vale
; lens flare, sun glare, cloud shadows (0 off)
0
0
1
; sun glare: outer angle, inner angle (degrees), maximum
40
12
180
"""


def add(out):
    out.text(LEVEL + "extras/setup.txt", SETUP.replace("\n", "\r\n"))
