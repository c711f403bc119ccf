#!/usr/bin/env python3
"""A model of the front end's 8-bit word wrap, written from its rules: the font of the
tests (space 5 wide, letters advance 14 and width 12, every other character the code-0
glyph of advance 9 and width 8), scale 1, no gap. Reads "width<TAB>
text" lines (\\n and \\t escaped) and prints each wrapped text, the paragraph end as "~"."""
import sys

SPACE = 5


def glyph(c):
    """(advance, width)"""
    if "a" <= c <= "z":
        return 14, 12
    if c == " ":
        return 5, 5
    return 9, 8


def measure(word):
    w = 0
    for c in word:
        w = glyph(c)[0] + w
    if not word:
        return w, None
    advance, width = glyph(word[-1])
    return w, advance - width


def wrap(text, width):
    if text == " ":
        return " "
    out, line, L, pending = "", "", 0, 0
    last_tail = SPACE - 5  # the space glyph: advance 5, width 5

    def finish():
        nonlocal out, pending
        if not out:
            out = line
        else:
            if pending > 0:
                out += "~"
                pending -= 1
            out += "|" + line

    words = []
    for token in text.replace("\t", " ").replace("\n", " ").replace("\r", " ").split(" "):
        if not token:
            continue
        if "|" in token:
            i = token.index("|")
            words.append((token[:i], False))
            words.append((token[i + 1:], True))
        else:
            words.append((token, False))
    for word, follows in words:
        w, t = measure(word)
        if t is None:
            t = last_tail
        else:
            last_tail = t
        if not line:
            line, L = word, w
        elif not follows and (w - t) + SPACE + L <= width:
            line += " " + word
            L += w + SPACE
        else:
            finish()
            line, L = word, w
            if follows:
                pending += 1
    if line:
        finish()
    return out


for raw in open(sys.argv[1]).read().split("\n"):
    if not raw:
        continue
    width, text = raw.split("\t", 1)
    print(wrap(text.replace("\\n", "\n").replace("\\t", "\t"), int(width)))
