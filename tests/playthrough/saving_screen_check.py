#!/usr/bin/env python3
"""The autosave's Saving screen and the way to it after the campaign's ending are drawn whole,
seen as a person sees them: the release program on an X server of its own, in a fresh copy of
the whole game folder with the front end on, held to two cores beside four busy loops on the
same two, driven through the X server's test input; pictures of the X server's screen taken
one after the other from the last mission's report to the mission list.

A campaign with one mission won (gamevars.ini's CreateFinishedGameSave 1, loaded from its slot)
launches the last mission, wins it by the debug keys and takes the report's Return: the ending
plays, then the Saving screen, then the mission list. Around the Saving screen's box (left of
it, and below the window's middle) every picture from its first frame on shows the menus' own
colour, not what was drawn before; and once the ending is over (the trace's "movie over") no
picture before the Saving screen shows the movie's colours: the window is cleared while the
main front end loads.

    saving_screen_check.py --program build/release/quarnel --game build/release [--keep DIR]

Exit 0 on success, 1 on a fault (said on stderr), 77 when Xvfb or xdotool cannot start.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import playthrough as pt  # noqa: E402  the X server, the game and the road's pieces
import armoury_check as road  # noqa: E402  the front end's road
import campaign_check as campaign  # noqa: E402  the launch and the win of the last mission
import xconnection  # noqa: E402  pictures of the screen

FIRST_FRAME = "first frame of "
SAVING = "data\\frontend\\main_frontend\\DE5frontend.fe AutoSaveScreen"
MISSION_LIST = "data\\frontend\\main_frontend\\DE5frontend.fe NewMissionSelect"
MOVIE_OVER = "movie over"
MENU_COLOUR = (8, 12, 24)  # the menus' background in the sample world's scripts
NEAR = 12                  # of the sum of three channels' differences
SHOWN_AFTER = 0.25         # s from the trace line to the picture that shows it surely
# Points around the Saving screen's box (its frame spans 40 to 600 across and 90 to 420 down
# of the scripts' 640 x 480), clear of its texts, as fractions of the window.
POINTS = ((20 / 640, 300 / 480), (620 / 640, 300 / 480), (20 / 640, 470 / 480), (620 / 640, 20 / 480))


def pixels(path):
    """A PNG of xconnection's (8-bit RGB, no interlace) as (width, height, rows of bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunk = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", chunk[:8])
        elif kind == b"IDAT":
            idat += chunk
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 3] if i >= 3 else 0
            up, corner = previous[i], previous[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def colours_at(path, window):
    """The colours at POINTS of the window (x, y, width, height on the screen) in a picture."""
    _, _, rows = pixels(path)
    left, top, width, height = window
    found = []
    for fx, fy in POINTS:
        x, y = left + int(fx * width), top + int(fy * height)
        found.append(tuple(rows[y][3 * x:3 * x + 3]))
    return found


def window_geometry(game):
    shown = subprocess.run(["xdotool", "getwindowgeometry", "--shell", game.window],
                           env=dict(os.environ, DISPLAY=game.display), capture_output=True, text=True).stdout
    values = dict(line.split("=", 1) for line in shown.split() if "=" in line)
    try:
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
    except (KeyError, ValueError):
        pt.fail("no geometry of the program's window: %r" % shown)


def near(colour, wanted):
    return sum(abs(a - b) for a, b in zip(colour, wanted)) <= NEAR


class Pictures(threading.Thread):
    """Pictures of the screen, one after the other, each with the time it was taken."""

    def __init__(self, display, folder):
        super().__init__()
        self.display, self.folder = display, folder
        self.taken, self.stop = [], False

    def run(self):
        with xconnection.XConnection(self.display) as x:
            while not self.stop:
                path = os.path.join(self.folder, "shot%03d.png" % len(self.taken))
                x.screenshot(path)
                self.taken.append((time.time(), path))


def seen_at(game, text, since, seconds=240):
    """When the trace line beginning with `text` past event `since` was first seen."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        if any(isinstance(e, str) and e.startswith(text) for e in game.events()[since:]):
            return time.time()
        if game.proc.poll() is not None:
            pt.fail("the program ended (code %d) before %s" % (game.proc.returncode, text))
        time.sleep(0.02)
    return None


def main():
    args = pt.program_arguments()
    server = pt.Xserver()
    folder = tempfile.mkdtemp(prefix="saving_screen_check.")
    game, helpers, pictures = None, [], None
    try:
        pt.fresh_world(args.game, folder, bypass=False)
        road.missions_won(folder, 1)
        game = pt.Game(os.path.abspath(args.program), folder, server.display)
        helpers = pt.busy_on_two_cores(game)
        way = road.Road(game)
        way.finished_campaign()
        way.step("Return", road.MISSION_LIST)
        way.to_armoury()
        campaign.launch(game, way, campaign.NIGHT_LOADING, "B", "last mission")
        game.wait_for_screens(way.mark[0] + 1, "the level", seconds=300)
        time.sleep(1.0)
        way.step("Return", campaign.LEVEL_DOORS)
        time.sleep(1.0)
        pt.end_by_debug_keys(game)
        campaign.wait_for(game, way, (campaign.REPORT,), 30, "after the mission was won")
        time.sleep(1.0)
        shots = os.path.join(folder, "shots")
        os.makedirs(shots)
        pictures = Pictures(server.display, shots)
        pictures.start()
        since = len(game.events())
        game.key("Return", after=0.0)
        over = seen_at(game, MOVIE_OVER, since)
        saving = seen_at(game, FIRST_FRAME + SAVING, since)
        listed = seen_at(game, FIRST_FRAME + MISSION_LIST, since)
        pictures.stop = True
        pictures.join()
        if saving is None or listed is None:
            pt.fail("no Saving screen and mission list after the ending; screens: %s" % game.screens()[-5:])
        window = window_geometry(game)
        faults = []
        around, blank = 0, 0
        for taken, path in pictures.taken:
            colours = colours_at(path, window)
            if saving + SHOWN_AFTER <= taken < listed:
                around += 1
                if not all(near(c, MENU_COLOUR) for c in colours):
                    faults.append("%s (%.2f s after the Saving screen's first frame): around its box %s, not the "
                                  "menus' colour %s" % (os.path.basename(path), taken - saving, colours, MENU_COLOUR))
            elif over is not None and over + SHOWN_AFTER <= taken < saving:
                blank += 1
                if not all(near(c, (0, 0, 0)) or near(c, MENU_COLOUR) for c in colours):
                    faults.append("%s (%.2f s after the ending was over): the window shows %s, not a cleared "
                                  "window" % (os.path.basename(path), taken - over, colours))
        if over is None:
            faults.append("the trace never said the ending was over (%s)" % MOVIE_OVER)
        if around == 0:
            faults.append("no picture of the Saving screen was taken (it showed %.2f s)" % (listed - saving))
        print("saving_screen_check: %d pictures of the Saving screen, %d of the window between the ending and it"
              % (around, blank))
        for fault in faults:
            print("saving_screen_check: " + fault, file=sys.stderr)
        if faults:
            if args.keep:
                pt.keep_failed(folder, args.keep)
                folder = None
            return 1
        print("saving_screen_check: the Saving screen and the way to it from the ending were drawn whole")
        return 0
    finally:
        if pictures and pictures.is_alive():
            pictures.stop = True
            pictures.join()
        pt.end_run([game], helpers, server)
        if folder:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
