"""The main menu's pictures, drawn by integer arithmetic: the weapons' icons of the armoury
and the new-weapon screen (one atlas), the missions' views of mission select (one atlas) and
the alert panel of the save screens' memory-unit messages. Each function returns the uv
sets (in the scripts' 256-texel space) beside the pixels where a script needs them."""

ICON_CELLS = 8           # the weapons atlas: 8 x 8 cells
ICON_SIZE = 128          # pixels
MISSION_SIZE = 128       # the missions atlas: 2 x 2 cells
# The alert panel: a band across the top of its picture, the rest clear (no message). It is
# stretched over boxes about 540 x 60 of the 640 x 480 screen: a band of 128 x 16 texels keeps
# its one-texel frame about 4 pixels thick each way, clear of the words on it.
ALERT_SIZE = 128
ALERT_BAND = 16          # texel rows of the panel's band
TEXELS = 256             # a whole picture in uv units


def icon_uv(index):
    """The uv set of weapon icon `index` (the last cell of the atlas: no weapon)."""
    step = TEXELS // ICON_CELLS
    x, y = index % ICON_CELLS, index // ICON_CELLS
    return "%d, %d, %d, %d" % (x * step, y * step, (x + 1) * step, (y + 1) * step)


NO_WEAPON_ICON = ICON_CELLS * ICON_CELLS - 1


def weapon_icons(weapons):
    """A cell per weapon: a barrel whose length and colour follow the weapon number on a dark
    plate, the group's weapons sharing a hue; the last cell a crossed-out plate."""
    cell = ICON_SIZE // ICON_CELLS
    px = []
    for y in range(ICON_SIZE):
        for x in range(ICON_SIZE):
            i = (y // cell) * ICON_CELLS + x // cell
            cx, cy = x % cell, y % cell
            edge = cx == 0 or cy == 0 or cx == cell - 1 or cy == cell - 1
            if i == NO_WEAPON_ICON:
                cross = abs(cx - cy) < 2 or abs(cx + cy - (cell - 1)) < 2
                px.append((200, 60, 50, 255) if cross or edge else (30, 30, 36, 220))
            elif i < weapons:
                group, second = i // 2, i % 2
                hue = ((group * 97) % 120 + 135, (group * 53) % 120 + 135, (group * 31) % 120 + 135)
                length = 6 + (group % 5) * 2 + second * 2
                barrel = cell // 2 - 2 <= cy <= cell // 2 + 1 and 2 <= cx <= 2 + length
                grip = cell // 2 + 1 <= cy <= cell - 4 and 3 <= cx <= 5
                if edge:
                    px.append((150, 170, 220, 255))
                elif barrel or grip:
                    px.append(hue + (255,))
                else:
                    px.append((20, 24, 40, 220))
            else:
                px.append((0, 0, 0, 0))
    return px


def mission_uv(index):
    """The uv set of mission view `index` (0 day, 1 night, 2 the whole campaign)."""
    half = TEXELS // 2
    x, y = index % 2, index // 2
    return "%d, %d, %d, %d" % (x * half, y * half, (x + 1) * half, (y + 1) * half)


def mission_views():
    """The vale by day, by night, and for the campaign the two side by side: sky over a
    hill line, with the hut's light by night."""
    cell = MISSION_SIZE // 2
    px = []
    for y in range(MISSION_SIZE):
        for x in range(MISSION_SIZE):
            i = (y // cell) * 2 + x // cell
            cx, cy = x % cell, y % cell
            night = i == 1 or (i == 2 and cx >= cell // 2)
            hill = cell // 2 + ((cx * 7) % 23 - 11) // 3 + (cx - cell // 2) * (cx - cell // 2) // 64
            if cx == 0 or cy == 0 or cx == cell - 1 or cy == cell - 1:
                px.append((150, 170, 220, 255))
            elif i == 3:
                px.append((0, 0, 0, 0))
            elif cy < hill:
                sky = (20, 24, 60) if night else (90 + cy, 140 + cy, 220)
                px.append(sky + (255,))
            else:
                ground = (16, 40, 20) if night else (60, 120 + (cx * 3) % 40, 50)
                lit = night and abs(cx - 40) < 2 and abs(cy - hill - 4) < 2
                px.append(((240, 210, 90) if lit else ground) + (255,))
    return px


ALERT_CLEAR_UV = "0, 128, 256, 256"
ALERT_PANEL_UV = "0, 0, 256, %d" % (ALERT_BAND * TEXELS // ALERT_SIZE)


def alert_panel():
    """The top band a dark red panel with a bright frame one texel wide, the rest clear."""
    px = []
    for y in range(ALERT_SIZE):
        for x in range(ALERT_SIZE):
            if y >= ALERT_BAND:
                px.append((0, 0, 0, 0))
                continue
            border = x < 1 or y < 1 or x >= ALERT_SIZE - 1 or y >= ALERT_BAND - 1
            px.append((230, 120, 90, 255) if border else (90 - 2 * y, 20, 24, 240))
    return px
