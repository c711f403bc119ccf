#!/usr/bin/env python3
"""An independent model of the HUD's layout and text measures, written from the
description of the HUD module, for the HUD tests to compare against.

  hud_oracle.py layout RECORDS     one line of anchors per record line:
      W H gs fs frameScale X Y Width Height UsedX UsedY UsedWidth UsedHeight Letterbox Windowbox SafeX SafeY
  hud_oracle.py split FONT WIDTH TEXT     the two lines of a text display (one per output line)
  hud_oracle.py pages FONT WIDTH TEXT     the message bar's pages: "line A|line B|milliseconds" each
  hud_oracle.py quads W H CURSOR FONT LINE1 LINE2
                                          the message bar's quads (x0 y0 x1 y1 per line): its
                                          middle, left and right sprites, then each glyph of its
                                          two lines, for a full-screen HUD without margins at scale 1
  hud_oracle.py table PATH NAME           writes a text table of accented texts in the game's
                                          code page (cp1252) and prints each text as UTF-16 code units

Widths come from the font layout file (count, then "code, 0, x, y, w, h, advance" lines); a
character the file does not list takes the first glyph's advance. Floats are 32-bit like the
game's, through numpy.
"""
import sys

import numpy as np

f32 = np.float32


def layout(fields):
    W, H, gs, fs, frame_scale = (f32(v) for v in fields[:5])
    (_x, _y, _w, _h, ux, uy, uw, uh, letterbox, windowbox, safe_x, safe_y) = (f32(v) for v in fields[5:17])
    bv, bh = max(letterbox, safe_y), max(windowbox, safe_x)

    def px(f):
        return f32(ux + uw * f32(f))

    def py(f):
        return f32(uy + uh * f32(f))

    one, c = f32(1), f32(0.02)
    bl_x = safe_x / uw if px(0.01) < safe_x else f32(0.01)
    bl_y = f32(one - f32(90) * gs / uh - c)
    if py(bl_y) + f32(90) > H - bv:
        bl_y = f32((H - bv - f32(90) * gs - f32(4.5) - uy) / uh)
    bc_h = f32(86) * gs
    bc_y = f32(one - bc_h / uh - c)
    if py(bc_y) + bc_h > H - bv:
        bc_y = f32((H - bv - bc_h - f32(4.5) - uy) / uh)
    br_w, br_h = f32(78) * fs, f32(86)
    br_x = f32((W - br_w / f32(2)) / W - c)
    br_y = f32(one - br_h * f32(0.5) * gs / uh - c)
    if px(br_x) + frame_scale * br_w / f32(2) > W - bh:
        br_x = f32((W - bh / fs - frame_scale * br_w / f32(2) - ux) / uw)
    tl_x = f32((bh - ux) / uw) if px(0.01) < bh else f32(0.01)
    if py(br_y) + br_h > H - bv:
        br_y = f32((H - bv - f32(43) * gs - f32(4.5) - uy) / uh)
    tl_y = f32((bv - uy) / uh) if py(0.01) < bv else f32(0.01)
    # The used area's inset within its own viewport (its screen x would leave a right-hand
    # split view's bar no width).
    msg_w = int(W) - 11 - int(f32(2) * max(safe_x, f32(ux - _x)))
    msg_y = f32((H - bv - f32(90) - f32(26) * gs) / H)
    return [bl_x, bl_y, bc_y, bc_h, br_x, br_y, br_w, tl_x, tl_y, msg_y, msg_w]


def font_widths(path):
    with open(path, encoding="latin-1") as f:
        lines = [ln for ln in (x.strip() for x in f) if ln and not ln.startswith(";")]
    count = int(lines[0].split(",")[0])
    widths, first = {}, None
    for ln in lines[1:1 + count]:
        t = [int(v) for v in ln.replace(",", " ").split()]
        widths[t[0]] = t[6]
        if first is None:
            first = t[6]
    return lambda text: int(sum(widths.get(ord(ch), first) for ch in text))


def next_word(text, pos):
    end = text.find(" ", pos)
    return text[pos:] if end < 0 else text[pos:end + 1]


def split(tw, width, text):
    if tw(text[:255]) < width:
        return text[:127], ""
    line1, used, pos = "", 0, 0
    while pos < len(text):
        word = next_word(text, pos)
        used += tw(word)
        if used >= width:
            break
        line1 = (line1 + word[:49])[:127]
        pos += len(word)
    line2 = text[pos:][:127]
    if len(line1) > 1:
        line1 = line1[:-1]
    return line1, line2


def wrap_line(tw, text, pos, width, first):
    e = tw("...") * (2 if pos > 0 else 1)
    if pos >= len(text):
        return False, pos, ""
    out = "..." if pos > 0 and first else ""
    used = 0
    if e < width:
        while True:
            if pos >= len(text):
                return True, pos, out
            word = next_word(text, pos)
            w = tw(word)
            room = 127 - len(out)
            if used + w + e >= width or len(word) > room:
                if used == 0 and room > 0:
                    # A word too wide for any line is broken: the longest shorter prefix that
                    # fits beside the ellipses, one character at least.
                    fit = 0
                    while fit + 1 < len(word) and fit + 1 <= room and tw(word[:fit + 1]) + e < width:
                        fit += 1
                    fit = max(fit, 1)
                    out += word[:fit]
                    pos += fit
                    return True, pos, out if first else (out + "...")[:127]
                break
            out += word
            pos += len(word)
            used += w
            if used + e >= width:
                break
    out = out[:-1] if out else out
    if not first:
        out = (out + "...")[:127]
    return True, pos, out


def pages(tw, width, text):
    result, pos = [], 0

    def page():
        nonlocal pos
        before = pos
        ok, pos, a = wrap_line(tw, text, pos, width, True)
        b = ""
        if ok:
            _, pos, b = wrap_line(tw, text, pos, width, False)
        # A page that moves the text on by nothing ends the paging.
        return ok and pos != before, a, b

    _, a, b = page()
    result.append((a, b))
    while True:
        ok, a, b = page()
        if not ok:
            break
        result.append((a, b))
    return [(a, b, 8000 if b else 4000) for a, b in result]


TABLE_TEXTS = {1: "\u00dcberfall \u00e0 l'est \u20ac5", 2: "Gr\u00fc\u00dfe aus K\u00f6ln", 7: "Ol\u00e9 y\u00ff \u0178"}


def table(path, name):
    import codecs
    with codecs.open(path, "w", "cp1252") as f:
        for number, text in sorted(TABLE_TEXTS.items()):
            f.write('%s_%d "%s"\r\n' % (name, number, text))
    for number, text in sorted(TABLE_TEXTS.items()):
        units = text.encode("utf-16-le")
        print(number, " ".join(str(units[i] | units[i + 1] << 8) for i in range(0, len(units), 2)))


def sprite_sizes(path):
    with open(path, encoding="latin-1") as f:
        lines = [ln for ln in (x.strip() for x in f) if ln and not ln.startswith(";")]
    count = int(lines[0])
    sizes = []
    for ln in lines[1:1 + count]:
        x0, y0, x1, y1 = (int(v) for v in ln.replace(",", " ").split()[:4])
        sizes.append((x1 - x0, y1 - y0))
    return sizes


def glyphs(path):
    with open(path, encoding="latin-1") as f:
        lines = [ln for ln in (x.strip() for x in f) if ln and not ln.startswith(";")]
    count = int(lines[0].split(",")[0])
    out, first = {}, None
    for ln in lines[1:1 + count]:
        t = [int(v) for v in ln.replace(",", " ").split()]
        out[t[0]] = (t[4], t[5], t[6])
        first = first or (t[4], t[5], t[6])
    return lambda ch: out.get(ord(ch), first)


def quads(W, H, cursor, font, line1, line2):
    """The bar at the message anchor of a full-screen HUD: x = W / 2, y = (H - 90 - 26) / H of
    the height; the middle stretched to the message width W - 11, the ends beside it, 6 below
    the anchor; the lines from 2 right of the bar's left end, 15 above and at the anchor."""
    sizes = sprite_sizes(cursor)
    width = W - 11
    x, y = f32(W) * f32(0.5), f32(H) * f32((f32(H) - f32(90) - f32(26)) / f32(H))
    yb = y + f32(6)
    mw, mh = sizes[37]
    k = f32(width) / f32(mw)
    m = f32(mw) * k
    rects = []
    cx, cy = x - f32(mw) * k * f32(0.5), yb - f32(mh) * f32(0.5)
    rects.append((cx, cy, cx + f32(mw) * k, cy + f32(mh)))
    lw, lh = sizes[36]
    rects.append((x - m / 2 - lw, yb - f32(lh) / 2, x - m / 2, yb + f32(lh) / 2))
    rw, rh = sizes[38]
    rects.append((x + m / 2, yb - f32(lh) / 2, x + m / 2 + f32(rw), yb - f32(lh) / 2 + f32(rh)))
    glyph = glyphs(font)
    x1 = x - f32(width // 2) + f32(2)
    for text, ty in ((line1, y - f32(15)), (line2, y)):
        pen = x1
        for ch in text:
            w, h, adv = glyph(ch)
            rects.append((pen, ty, pen + f32(w), ty + f32(h)))
            pen += f32(adv)
    return rects


def main():
    mode = sys.argv[1]
    if mode == "quads":
        for r in quads(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5], sys.argv[6], sys.argv[7]):
            print(" ".join("%.3f" % v for v in r))
        return
    if mode == "table":
        table(sys.argv[2], sys.argv[3])
        return
    if mode == "layout":
        with open(sys.argv[2]) as f:
            for line in f:
                if line.strip():
                    out = layout([float(v) for v in line.split()])
                    print(" ".join("%.9g" % v for v in out))
        return
    tw = font_widths(sys.argv[2])
    width, text = int(sys.argv[3]), sys.argv[4]
    if mode == "split":
        a, b = split(tw, width, text)
        print(a)
        print(b)
    elif mode == "pages":
        for a, b, ms in pages(tw, width, text):
            print("%s|%s|%d" % (a, b, ms))


if __name__ == "__main__":
    main()
