#!/usr/bin/env python3
"""A key tapped in a screen's first moment acts on that screen, once: the release program on an
X server of its own, in a fresh copy of the whole game folder with the front end on, held to
two cores beside four busy loops on the same two, driven through the X server's test input.

Each tap comes TAP_AFTER (20 ms) after the trace says the screen's first frame was drawn
("first frame of <script> <screen>"). The screens, each tapped TAPS times:
  title         Return: the game's selection, whose Escape brings the title back
  save slots    Escape: the game's selection, whose Return brings the slots back
  main menu     Return: the mission list, whose Escape brings the main menu back
  mission list  Return: the armoury, whose Escape brings the mission list back
  armoury       (the same round: its Escape)
  loading       Return, tapped as the loading screen first shows: the level starts once it is
                in, with no other press; the pause menu's Quit mission and the menus lead back
Every tap of a round is one of these first-moment taps, the way back's included. A tap is lost
when the screen it leads to does not come within ANSWER_SECONDS; doubled when the menus took
more than one input for it (the trace's "menu input" lines) or a screen other than the one it
leads to came.

    first_moment_taps.py --program build/release/quarnel --game build/release [--taps 20]
                         [--only title,slots,menus,loading] [--calm] [--keep DIR]

Exit 0 when no tap was lost or doubled, 1 when one was (said on stderr), 77 when Xvfb or
xdotool cannot start.
"""
import argparse
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import playthrough as pt  # noqa: E402  the X server, the game, the busy loops
from screens import (ARMOURY, LEVEL_IN, LOADING, MAIN_MENU, MISSION_LIST, NAME_ENTRY, PAUSE,  # noqa: E402
                     SAVE_SLOTS, SELECT_GAME, TITLE)

TAP_AFTER = 0.020
ANSWER_SECONDS = 10.0
FIRST_FRAME = "first frame of "
MENU_INPUT = "menu input "
CONFIRM = ("ig_frontend.fe", "Confirm")
LEVEL_DOORS = ("doorsgame.fe", "Doors")


class Taps:
    def __init__(self, game):
        self.game = game
        self.lost, self.doubled, self.done = [], [], {}

    def first_frames(self):
        """The screens whose first frame the trace has shown, in order, as (script, screen)."""
        found = []
        for event in self.game.events():
            if isinstance(event, str) and event.startswith(FIRST_FRAME):
                path, _, screen = event[len(FIRST_FRAME):].rpartition(" ")
                found.append((path.rsplit("\\", 1)[-1], screen))
        return found

    def inputs(self, since):
        return [e for e in self.game.events()[since:] if isinstance(e, str) and e.startswith(MENU_INPUT)]

    def wait_first_frame(self, screen, since, seconds=ANSWER_SECONDS):
        """The index of `screen`'s first frame at or past `since`; None when it did not come."""
        deadline = time.time() + seconds
        while True:
            frames = self.first_frames()
            if screen in frames[since:]:
                return frames.index(screen, since)
            if self.game.proc.poll() is not None:
                pt.fail("the program ended (code %d) waiting for %s" % (self.game.proc.returncode, screen[1]))
            if time.time() > deadline:
                return None
            time.sleep(0.002)

    def tap(self, name, key, on, leads_to, counted=True, inputs=1, seconds=ANSWER_SECONDS):
        """`key` tapped TAP_AFTER after `on`'s latest first frame; true when `leads_to` came and
        the menus took `inputs` inputs for it."""
        frames = self.first_frames()
        if not frames or frames[-1] != on:
            pt.fail("%s: the screen shown is %s, not %s" % (name, frames[-1:] or "none", on))
        at = len(frames)
        events = len(self.game.events())
        time.sleep(TAP_AFTER)
        self.game.key(key, after=0.0)
        reached = self.wait_first_frame(leads_to, at, seconds)
        frames = self.first_frames()
        taken = self.inputs(events)
        if counted:
            self.done[on[1]] = self.done.get(on[1], 0) + 1
        if reached is None:
            what = "%s on %s: no %s within %.0f s; frames since %s; inputs %s" % (
                key, on[1], leads_to[1], seconds, frames[at:], taken)
            self.lost.append(what)
            print("first_moment_taps: LOST " + what, file=sys.stderr)
            return False
        others = [f for f in frames[at:reached] if f != leads_to]
        if len(taken) != inputs or others:
            what = "%s on %s: inputs %s, screens on the way %s" % (key, on[1], taken, others)
            self.doubled.append(what)
            print("first_moment_taps: DOUBLED " + what, file=sys.stderr)
        return True

    def round_trip(self, name, there, key, back_key, here, count):
        """`count` taps of `key` on `here` leading `there`, each answered by `back_key` there."""
        for _ in range(count):
            if not self.tap(name, key, here, there):
                return False
            if not self.tap(name + " (way back)", back_key, there, here):
                return False
        return True


def to_main_menu(taps):
    """The title to the main menu by a new game's road, each tap a first-moment tap."""
    game = taps.game
    taps.tap("road", "Return", TITLE, SELECT_GAME, counted=False)
    taps.tap("road", "Return", SELECT_GAME, SAVE_SLOTS, counted=False)
    taps.tap("road", "Return", SAVE_SLOTS, NAME_ENTRY, counted=False)
    time.sleep(0.5)
    since = len(taps.first_frames())
    game.type_and_press(pt.PLAYER_NAME, "Return")
    if taps.wait_first_frame(MAIN_MENU, since, seconds=60) is None:
        pt.fail("no main menu after the name")


def loading_round(taps):
    """From the armoury: Return to the loading screen, Return in its first moment; the level
    must start once in (the doors open over it) without another press. Then back to the
    armoury by the pause menu's Quit mission."""
    game = taps.game
    frames = len(taps.first_frames())
    game.key("Return", after=0.0)
    at = taps.wait_first_frame(LOADING, frames, seconds=60)
    if at is None:
        pt.fail("no loading screen after the armoury's launch")
    events = len(game.events())
    time.sleep(TAP_AFTER)
    game.key("Return", after=0.0)
    taps.done[LOADING[1]] = taps.done.get(LOADING[1], 0) + 1
    deadline = time.time() + 240
    while not pt.seen_after(game, pt.POSE, events):
        if time.time() > deadline:
            what = "Return on the loading screen's first moment: no play within 240 s; inputs %s" % taps.inputs(events)
            taps.lost.append(what)
            print("first_moment_taps: LOST " + what, file=sys.stderr)
            return False
        if game.proc.poll() is not None:
            pt.fail("the program ended (code %d) loading the level" % game.proc.returncode)
        time.sleep(0.1)
    taken = taps.inputs(events)
    if len(taken) != 1:
        what = "Return on the loading screen's first moment: inputs %s" % taken
        taps.doubled.append(what)
        print("first_moment_taps: DOUBLED " + what, file=sys.stderr)
    # Back: the pause menu (Escape, once the doors have opened), Quit mission and Yes.
    time.sleep(2.0)
    deadline = time.time() + 60
    while True:
        seen = len(game.screens())
        game.key("Escape", after=1.5)
        if PAUSE in game.screens()[seen:]:
            break
        if time.time() > deadline:
            pt.fail("no pause menu")
    game.key("Up", after=0.5)
    pt.advance_to(game, "Return", (CONFIRM,))
    time.sleep(0.5)
    game.key("Up", after=0.5)
    pt.advance_to(game, "Return", (MAIN_MENU,), seconds=120)
    time.sleep(0.5)
    pt.advance_to(game, "Return", (MISSION_LIST,))
    time.sleep(0.5)
    pt.advance_to(game, "Return", (ARMOURY,))
    time.sleep(0.5)
    return True


def title_part(taps, count):
    taps.round_trip("title", SELECT_GAME, "Return", "Escape", TITLE, count)


def slots_part(taps, count):
    taps.tap("road", "Return", TITLE, SELECT_GAME, counted=False)
    taps.tap("road", "Return", SELECT_GAME, SAVE_SLOTS, counted=False)
    if taps.round_trip("save slots", SELECT_GAME, "Escape", "Return", SAVE_SLOTS, count):
        taps.tap("road", "Escape", SAVE_SLOTS, SELECT_GAME, counted=False)
        taps.tap("road", "Escape", SELECT_GAME, TITLE, counted=False)


def menus_part(taps, count):
    to_main_menu(taps)
    if taps.round_trip("main menu", MISSION_LIST, "Return", "Escape", MAIN_MENU, count) and \
            taps.tap("road", "Return", MAIN_MENU, MISSION_LIST, counted=False):
        taps.round_trip("mission list", ARMOURY, "Return", "Escape", MISSION_LIST, count)


def loading_part(taps, count):
    if taps.first_frames()[-1] == TITLE:
        to_main_menu(taps)
    if taps.first_frames()[-1] == MAIN_MENU:
        taps.tap("road", "Return", MAIN_MENU, MISSION_LIST, counted=False)
    if taps.first_frames()[-1] == MISSION_LIST:
        taps.tap("road", "Return", MISSION_LIST, ARMOURY, counted=False)
    for _ in range(count):
        if taps.lost or not loading_round(taps):
            return


PARTS = {"title": title_part, "slots": slots_part, "menus": menus_part, "loading": loading_part}


def run(program, game_folder, count, only, busy, keep):
    folder = tempfile.mkdtemp(prefix="quarnel-first-moment-")
    server = pt.Xserver()
    game, helpers, failed = None, [], True
    try:
        pt.fresh_world(game_folder, folder, bypass=False)
        game = pt.Game(os.path.abspath(program), folder, server.display)
        if busy:
            helpers = pt.busy_on_two_cores(game)
        game.wait_for_screens(1, "the disclaimer", seconds=300)
        game.find_window()
        taps = Taps(game)
        if taps.wait_first_frame(TITLE, 0, seconds=300) is None:
            pt.fail("no title")
        for part in PARTS:
            # A lost tap leaves the road somewhere else: the parts after it are not played.
            if part in only and not taps.lost:
                PARTS[part](taps, count)
        print("first_moment_taps (%s): taps per screen %s; lost %d, doubled %d" % (
            "beside four busy loops on its two cores" if busy else "calm", taps.done, len(taps.lost),
            len(taps.doubled)))
        faults = taps.lost + taps.doubled
        for fault in faults:
            print("first_moment_taps: " + fault, file=sys.stderr)
        failed = bool(faults)
        return 1 if faults else 0
    finally:
        pt.end_run([game], helpers, server)
        if failed and keep:
            pt.keep_failed(folder, keep)
        else:
            shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--taps", type=int, default=20, help="taps per screen")
    parser.add_argument("--only", default="title,slots,menus,loading")
    parser.add_argument("--calm", action="store_true", help="without the busy loops")
    parser.add_argument("--keep", help="a folder to keep a failed run's files in")
    args = parser.parse_args()
    return run(args.program, args.game, args.taps, args.only.split(","), not args.calm, args.keep)


if __name__ == "__main__":
    sys.exit(main())
