"""Glyph fonts of the front end: a square atlas of glyph cells drawn from the bitmap table
below, and the glyph file that names each cell (the count, then one line per glyph: code, 0,
x, y, width, height, advance, in ascending order of code).

Each glyph is a few columns of a 9-row grid: rows 0 to 6 stand on the baseline (capitals and
ascenders fill them, small letters rows 2 to 6), rows 7 and 8 hold descenders. A cell is one
empty row above that grid and one empty column right of the glyph, every grid pixel a
`scale` x `scale` square; its width is the advance, so text laid out by advances shows the
cells side by side. Code 0 is an empty cell the width of a space.

The cells hold coverage: grey levels (r = g = b = a = coverage), so an opaque material
shows light glyphs on black and a blending one shows them over what lies behind. Every
byte comes from this table, so the atlas is the same on every machine.

    atlas, glyph_file, cells = glyph_font(scale=2, atlas_size=256)
"""

# '#' a lit pixel; rows top to bottom, separated by spaces; seven to nine rows (missing
# descender rows are empty). A glyph's width is its rows' length.
GLYPHS = {
    ' ': "... ... ... ... ... ... ...",
    '!': "# # # # # . #",
    '"': "#.# #.# ... ... ... ... ...",
    '#': ".#.#. ##### .#.#. .#.#. .#.#. ##### .#.#.",
    '$': "..#.. .#### #.#.. .###. ..#.# ####. ..#..",
    '%': "##..# ##..# ...#. ..#.. .#... #..## #..##",
    '&': ".##.. #..#. #.#.. .#... #.#.# #..#. .##.#",
    "'": "# # . . . . .",
    '(': ".# #. #. #. #. #. .#",
    ')': "#. .# .# .# .# .# #.",
    '*': "..... ..#.. #.#.# .###. #.#.# ..#.. .....",
    '+': "..... ..#.. ..#.. ##### ..#.. ..#.. .....",
    ',': ".. .. .. .. .. .# .# #.",
    '-': ".... .... .... #### .... .... ....",
    '.': ". . . . . . #",
    '/': "....# ...#. ...#. ..#.. .#... .#... #....",
    '0': ".###. #...# #..## #.#.# ##..# #...# .###.",
    '1': "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###.",
    '2': ".###. #...# ....# ...#. ..#.. .#... #####",
    '3': "##### ...#. ..#.. ...#. ....# #...# .###.",
    '4': "...#. ..##. .#.#. #..#. ##### ...#. ...#.",
    '5': "##### #.... ####. ....# ....# #...# .###.",
    '6': "..##. .#... #.... ####. #...# #...# .###.",
    '7': "##### ....# ...#. ..#.. .#... .#... .#...",
    '8': ".###. #...# #...# .###. #...# #...# .###.",
    '9': ".###. #...# #...# .#### ....# ...#. .##..",
    ':': ". . # . . . #",
    ';': ".. .. .# .. .. .# .# #.",
    '<': "...# ..#. .#.. #... .#.. ..#. ...#",
    '=': ".... .... #### .... #### .... ....",
    '>': "#... .#.. ..#. ...# ..#. .#.. #...",
    '?': ".###. #...# ....# ...#. ..#.. ..... ..#..",
    '@': ".###. #...# #.### #.#.# #.### #.... .####",
    'A': ".###. #...# #...# ##### #...# #...# #...#",
    'B': "####. #...# #...# ####. #...# #...# ####.",
    'C': ".###. #...# #.... #.... #.... #...# .###.",
    'D': "####. #...# #...# #...# #...# #...# ####.",
    'E': "##### #.... #.... ####. #.... #.... #####",
    'F': "##### #.... #.... ####. #.... #.... #....",
    'G': ".###. #...# #.... #.### #...# #...# .####",
    'H': "#...# #...# #...# ##### #...# #...# #...#",
    'I': "### .#. .#. .#. .#. .#. ###",
    'J': "..### ...#. ...#. ...#. ...#. #..#. .##..",
    'K': "#...# #..#. #.#.. ##... #.#.. #..#. #...#",
    'L': "#... #... #... #... #... #... ####",
    'M': "#...# ##.## #.#.# #.#.# #...# #...# #...#",
    'N': "#...# #...# ##..# #.#.# #..## #...# #...#",
    'O': ".###. #...# #...# #...# #...# #...# .###.",
    'P': "####. #...# #...# ####. #.... #.... #....",
    'Q': ".###. #...# #...# #...# #.#.# #..#. .##.#",
    'R': "####. #...# #...# ####. #.#.. #..#. #...#",
    'S': ".#### #.... #.... .###. ....# ....# ####.",
    'T': "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#..",
    'U': "#...# #...# #...# #...# #...# #...# .###.",
    'V': "#...# #...# #...# #...# #...# .#.#. ..#..",
    'W': "#...# #...# #...# #.#.# #.#.# #.#.# .#.#.",
    'X': "#...# #...# .#.#. ..#.. .#.#. #...# #...#",
    'Y': "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#..",
    'Z': "##### ....# ...#. ..#.. .#... #.... #####",
    '[': "### #.. #.. #.. #.. #.. ###",
    '\\': "#.... .#... .#... ..#.. ...#. ...#. ....#",
    ']': "### ..# ..# ..# ..# ..# ###",
    '^': "..#.. .#.#. #...# ..... ..... ..... .....",
    '_': "..... ..... ..... ..... ..... ..... ..... #####",
    '`': "#. .# .. .. .. .. ..",
    'a': "..... ..... .###. ....# .#### #...# .####",
    'b': "#.... #.... #.##. ##..# #...# #...# ####.",
    'c': ".... .... .### #... #... #... .###",
    'd': "....# ....# .##.# #..## #...# #...# .####",
    'e': "..... ..... .###. #...# ##### #.... .###.",
    'f': "..## .#.. .#.. ###. .#.. .#.. .#..",
    'g': "..... ..... .#### #...# #...# #...# .#### ....# .###.",
    'h': "#.... #.... #.##. ##..# #...# #...# #...#",
    'i': ".#. ... ##. .#. .#. .#. ###",
    'j': "..# ... .## ..# ..# ..# ..# #.# .#.",
    'k': "#... #... #..# #.#. ##.. #.#. #..#",
    'l': "##. .#. .#. .#. .#. .#. ###",
    'm': "..... ..... ##.#. #.#.# #.#.# #.#.# #.#.#",
    'n': "..... ..... #.##. ##..# #...# #...# #...#",
    'o': "..... ..... .###. #...# #...# #...# .###.",
    'p': "..... ..... ####. #...# #...# #...# ####. #.... #....",
    'q': "..... ..... .#### #...# #...# #...# .#### ....# ....#",
    'r': "..... ..... #.##. ##..# #.... #.... #....",
    's': "..... ..... .#### #.... .###. ....# ####.",
    't': ".... .#.. ###. .#.. .#.. .#.. ..##",
    'u': "..... ..... #...# #...# #...# #..## .##.#",
    'v': "..... ..... #...# #...# #...# .#.#. ..#..",
    'w': "..... ..... #...# #...# #.#.# #.#.# .#.#.",
    'x': "..... ..... #...# .#.#. ..#.. .#.#. #...#",
    'y': "..... ..... #...# #...# #...# #...# .#### ....# .###.",
    'z': "..... ..... ##### ...#. ..#.. .#... #####",
    '{': "..# .#. .#. #.. .#. .#. ..#",
    '|': "# # # # # # #",
    '}': "#.. .#. .#. ..# .#. .#. #..",
    '~': "..... ..... .#... #.#.# ...#. ..... .....",
}
GRID_ROWS = 9
CODES = [0] + list(range(32, 127))


def glyph_rows(code):
    """The glyph's nine rows of '#' and '.', all of one width."""
    rows = GLYPHS[' ' if code == 0 else chr(code)].split()
    if not 7 <= len(rows) <= GRID_ROWS or len({len(r) for r in rows}) != 1:
        raise ValueError("glyph %d: seven to nine rows of one width" % code)
    if code == 0:
        rows = ['.' * len(rows[0])] * len(rows)
    return rows + ['.' * len(rows[0])] * (GRID_ROWS - len(rows))


def glyph_font(scale=2, atlas_size=256, codes=CODES):
    """(atlas pixels as (r, g, b, a) tuples top row first, glyph-file text, cells by code),
    cells being (x, y, width, height, advance)."""
    height = (GRID_ROWS + 1) * scale
    coverage = bytearray(atlas_size * atlas_size)
    cells = {}
    x, y = 0, 0
    for code in codes:
        rows = glyph_rows(code)
        advance = (len(rows[0]) + 1) * scale
        if x + advance > atlas_size:
            x, y = 0, y + height + 1
        if y + height > atlas_size:
            raise ValueError("atlas too small for %d glyphs of height %d" % (len(codes), height))
        for gy, row in enumerate(rows):
            for gx, lit in enumerate(row):
                if lit != '#':
                    continue
                top, left = y + (gy + 1) * scale, x + gx * scale
                for py in range(top, top + scale):
                    coverage[py * atlas_size + left:py * atlas_size + left + scale] = b'\xff' * scale
        cells[code] = (x, y, advance, height, advance)
        x += advance + 1  # a gap, so that filtering never takes in the neighbour
    pixels = [(v, v, v, v) for v in coverage]
    lines = ["%d" % len(codes)]
    for code in sorted(cells):
        cx, cy, w, h, adv = cells[code]
        lines.append("%d, 0, %d, %d, %d, %d, %d" % (code, cx, cy, w, h, adv))
    return pixels, "\n".join(lines) + "\n", cells
