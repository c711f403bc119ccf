#!/usr/bin/env python3
"""The pause menu as a person uses it, on the real program (Xvfb, a fresh copy of the sample
world, keys typed by xdotool), calm and beside two busy processes on the program's core:

- the Escape that opens the menu does not act in it too (no menu input follows it);
- one short tap of Down, then of Up, moves the chosen row once each, whatever the frames;
- Escape in the menu goes back to the game: the menu's Back, then play runs on (the machine's
  poses come again), and the next Escape opens the menu again;
- Restart mission, then Yes, restarts the level: the trace says so and the machine, walked
  away from its start first, stands at its start again. The question's Up and Return are
  pressed a second apart while the program is stopped (SIGSTOP, a pass that comes late): when
  it goes on (SIGCONT) they act in the order they came, Up first.

    menu_presses.py --program build/release/quarnel --game build/release

The level is entered straight (the settings' BypassFrontEnd), as `make run-level` does.
Exit 0 on success, 1 on a fault (said on stderr), 77 when Xvfb or xdotool cannot start.
"""
import shutil
import signal
import tempfile
import time

import playthrough as pt

BACK, UP, DOWN, PRESS = 7, 2, 3, 4  # the engine's inputs, as the trace's "menu input" lines give them
MENU = ("ig_frontend.fe", "MainMenu")
WALK_AWAY = 120.0  # units the machine walks from its start before the restart
BACK_HOME = 30.0   # within this of its start after the restart


def menu_inputs(events):
    """The engine inputs the trace lines give, in order."""
    out = []
    for e in events:
        if isinstance(e, str) and e.startswith("menu input "):
            out.append(int(e.split()[2]))
    return out


def tap_then(game, key, seconds=3.0, answer=20.0):
    """One tap (80 ms), then the trace's new events `seconds` after the first menu input it
    gave (or after `answer` seconds without one: a loaded machine may take that long)."""
    start = len(game.events())
    game.key(key, after=0.0)
    deadline = time.time() + answer
    while not menu_inputs(game.events()[start:]) and time.time() < deadline:
        time.sleep(0.1)
    time.sleep(seconds)
    return game.events()[start:]


def stopped_presses(game, keys, apart=1.0):
    """The keys tapped `apart` seconds from each other while the program is stopped (SIGSTOP),
    then the program let go on (SIGCONT): its next pass reads them all at once. Says what was
    done, for a failure's message."""
    game.proc.send_signal(signal.SIGSTOP)
    try:
        for key in keys:
            game.key(key, after=apart)
    finally:
        game.proc.send_signal(signal.SIGCONT)
    return "%s pressed %.1f s apart while the program was stopped" % (" then ".join(keys), apart)


def open_menu(game):
    """Taps Escape until the pause menu shows (the doors' opening holds it back a while); gives
    the trace's events from the tap that opened it."""
    deadline = time.time() + 60
    while True:
        seen = len(game.screens())
        events = tap_then(game, "Escape", answer=0.0)
        if MENU in game.screens()[seen:]:
            return events
        if time.time() > deadline:
            pt.fail("Escape did not open the pause menu; screens: %s" % game.screens()[-3:])


def run(program, game_folder, busy):
    folder = tempfile.mkdtemp(prefix="quarnel-menu-presses-")
    helpers = []
    server = pt.Xserver()
    game = None
    try:
        game, helpers, start = pt.start_in_level(program, game_folder, folder, server.display, busy)

        # Walk away from the start: S held.
        game.hold("s")
        try:
            pt.wait_moved(game, start, WALK_AWAY, seconds=30)
        finally:
            game.release("s")
        pt.wait_still(game)

        # Escape opens the menu and nothing acts in it.
        events = open_menu(game)
        if menu_inputs(events):
            pt.fail("the Escape that opened the menu acted in it: menu inputs %s" % menu_inputs(events))
        for key, wanted in (("Down", DOWN), ("Up", UP)):
            got = menu_inputs(tap_then(game, key))
            if got != [wanted]:
                pt.fail("one tap of %s gave the menu inputs %s" % (key, got))

        # Escape in the menu resumes: its Back, then the level runs on (poses come again).
        got = menu_inputs(tap_then(game, "Escape", seconds=0.5))
        if got != [BACK]:
            pt.fail("one tap of Escape in the menu gave the menu inputs %s" % got)
        before = len(game.events())
        deadline = time.time() + 30
        while not any(isinstance(e, str) and e.startswith(pt.POSE) for e in game.events()[before:]):
            if time.time() > deadline:
                pt.fail("Escape in the pause menu did not resume play (no pose of the machine in 30 s)")
            if game.proc.poll() is not None:
                pt.fail("the program ended (code %d) on Escape in the menu" % game.proc.returncode)
            time.sleep(0.2)
        time.sleep(1.0)
        open_menu(game)

        # Restart mission (the row below Resume), then Yes (above the question's No): its Up and
        # Return pressed a second apart while the program is stopped, as on a pass that comes
        # late, act in that order when it goes on.
        before = len(game.events())
        seen = len(game.screens())
        game.key("Down", after=1.5)
        game.key("Return", after=0.0)
        game.wait_for_screens(seen + 1, "the question after Restart mission", seconds=30)
        time.sleep(1.0)
        stopped = len(game.events())
        answered = stopped_presses(game, ("Up", "Return"))
        deadline = time.time() + 60
        while not any(e == "level restarted" for e in game.events()[before:]):
            if time.time() > deadline:
                pt.fail("Restart mission, Yes (%s) did not restart the level; the trace: %s"
                        % (answered, [e for e in game.events()[before:] if not str(e).startswith(("unit ", pt.POSE))][-20:]))
            if game.proc.poll() is not None:
                pt.fail("the program ended (code %d) on the restart" % game.proc.returncode)
            time.sleep(0.2)
        got = menu_inputs(game.events()[stopped:])
        if got[:2] != [UP, PRESS]:
            pt.fail("Up then Return pressed while the program was stopped gave the menu inputs %s" % got)
        after = len(game.events())
        deadline = time.time() + 60
        while True:
            poses = [e for e in game.events()[after:] if isinstance(e, str) and e.startswith(pt.POSE)]
            if poses:
                break
            if time.time() > deadline:
                pt.fail("the level did not run on after the restart")
            time.sleep(0.2)
        at = pt.pose(game)
        if pt.distance(at, start) > BACK_HOME:
            pt.fail("after the restart the machine stands at %s, not at its start %s" % (at[:3], start[:3]))
        print("menu_presses: %s: Escape opened the menu without acting in it, one Down and one Up moved one row "
              "each, Escape resumed play, Up then Return pressed while the program was stopped acted in that order, "
              "the restart put the machine back at its start (%.0f units from it)"
              % ("beside two busy processes" if busy else "calm", pt.distance(at, start)))
    finally:
        pt.end_run([game], helpers, server)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    pt.run_calm_and_busy(run)
