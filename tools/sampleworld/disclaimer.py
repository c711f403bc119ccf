"""The disclaimer front end the game shows first: data\\frontend\\disclaimer\\disclaimer.fe
with its English language text, its positions file and two generated samples (a chime
when the screen comes up, a click for a press). One screen: the notice text and an
invisible button that leaves after six seconds or at a press."""
import math

import frontend
import wavefile
from fescript import element, fe_script, screen
from languagetext import language_text
from positions import positions

FOLDER = "data/frontend/disclaimer/"
RATE = 22050


def tone(freqs, seconds, amplitude=6000):
    """Sine partials under a linear fade, rounded to integers."""
    n = int(RATE * seconds)
    return [int(round(amplitude * sum(math.sin(2 * math.pi * f * i / RATE) for f in freqs) / len(freqs)
                      * (1 - i / n))) for i in range(n)]


def emblem_picture(size):
    """A ring around a diamond, white on transparent, integer arithmetic only."""
    px = []
    c = size // 2
    for y in range(size):
        for x in range(size):
            d2 = (x - c) * (x - c) + (y - c) * (y - c)
            ring = (c - 8) * (c - 8) <= d2 <= (c - 2) * (c - 2)
            diamond = abs(x - c) + abs(y - c) <= c // 2
            px.append((230, 230, 240, 255) if ring or diamond else (0, 0, 0, 0))
    return px


def add(out):
    notice = element("notice", "text", frontend.text_keys([("textid", "DISCLAIMER_TEXT"), ("positionid", "NoticeBox"),
                                                           ("alignment", "centred"), ("wordwrap", "true")]))
    title = element("title", "text", frontend.text_keys([("textid", "DISCLAIMER_TITLE"), ("positionid", "TitleBox"),
                                                         ("alignment", "centred")]))
    emblem = element("emblem", "image", frontend.image_keys("emblem.tga", [("positionid", "EmblemBox"),
                                                                           ("uvset0", "0, 0, 256, 256")]))
    go_on = element("continue", "button", [("Select", "Sample(chime) Wait(6) ExitFrontEnd"),
                                           ("Press", "ExitFrontEnd")])
    page = screen("Disclaimer", "continue", [emblem, title, notice, go_on], [("backgroundrgb", "0, 0, 0")])
    out.text(FOLDER + "disclaimer.fe",
             fe_script("Disclaimer", "disclaimer.txt", "data\\frontend\\disclaimer\\disclaimer.pos", [page],
                       samples=[("chime", "data\\frontend\\disclaimer\\chime.wav"),
                                ("click", "data\\frontend\\disclaimer\\click.wav")],
                       params=[("presssample", "click"), ("errorsample", "NONE")]))
    out.binary(FOLDER + "Languages/English/disclaimer.txt", language_text([
        ("DISCLAIMER_TITLE", "Quarnel sample world"),
        ("DISCLAIMER_TEXT", "Everything you see here is generated: the valley, its models, its sounds and this "
                            "notice.|Press a button to go on."),
    ]))
    out.text(FOLDER + "disclaimer.pos", positions([("TitleBox", (40, 60, 600, 100)),
                                                    ("NoticeBox", (80, 160, 560, 360)),
                                                    ("EmblemBox", (256, 370, 384, 470))],
                                                   comment="disclaimer boxes, 640 x 480 input space"))
    frontend.add_font(out, FOLDER)
    out.text(FOLDER + "picture.mtl", frontend.picture_material("Front-end pictures, blended by their alpha."))
    out.picture(FOLDER + "emblem.tga", 128, emblem_picture(128))
    for name, freqs, seconds in (("chime", (660, 990), 0.6), ("click", (1500,), 0.04)):
        samples = tone(freqs, seconds)
        out.binary(FOLDER + name + ".wav", wavefile.pcm16_file(samples, RATE), samples=len(samples))
