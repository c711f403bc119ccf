#!/usr/bin/env python3
"""The sample level's first radio message, as a player meets it: the program on an X server
of its own (Xvfb), in a fresh copy of the game folder, started straight into the level
(BypassFrontEnd) with Return typed on the loading screen (xdotool). The level's script sends
the message three seconds after the start; the trace (QUARNEL_TRACE=1) must then show the
main channel putting its text on the message bar and opening its speech.

    coms_in_level.py --program build/release/quarnel --game build/release [--keep DIR]

Exit 0 when the message came with its text and speech, 1 on a fault (said on stderr), 77
when Xvfb or xdotool cannot start.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import gamefolder  # noqa: E402  the fresh copy of the whole game folder
import xvfb  # noqa: E402  the X server of a run's own
import program_stop  # noqa: E402  SIGTERM, then a kill when it hangs

SKIP = 77
LOADING = b"trace: screen data\\frontend\\loading_frontend\\frontend01.fe MissionScreen"
STARTED_DOORS = b"doorsgame.fe Doors"  # shown once before the load and once as the level starts
COMS = re.compile(rb'trace: coms: bar "([^"]*)" speech "([^"]*)" stream (-?\d+)')
START_TIMEOUT = 120.0  # seconds until the level runs (a sanitizer build loads slowly)
# The message is due three seconds of game time in; a slow build's frames are long, so wall
# time is only a bound on a hang.
MESSAGE_TIMEOUT = 60.0


def xdotool(display, *args):
    return subprocess.run(["xdotool"] + list(args), env=dict(os.environ, DISPLAY=display),
                          capture_output=True, text=True, check=False).stdout


def press_return(display):
    windows = xdotool(display, "search", "--onlyvisible", "--name", ".").split()
    if windows:
        xdotool(display, "keydown", "--window", windows[0], "Return")
        time.sleep(0.08)  # held long enough that a frame sees it
        xdotool(display, "keyup", "--window", windows[0], "Return")


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--keep", help="copy the run's log here")
    args = parser.parse_args()
    if shutil.which("Xvfb") is None or shutil.which("xdotool") is None:
        print("coms_in_level: no Xvfb or xdotool", file=sys.stderr)
        return SKIP
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "game")
        gamefolder.copy_game(args.game, folder)
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        server = xvfb.Xvfb(640, 480)
        if server.display is None:
            print("coms_in_level: Xvfb did not start", file=sys.stderr)
            return SKIP
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
            env.pop(name, None)
        env.update({"DISPLAY": server.display, "QUARNEL_WINDOW": "sdl", "QUARNEL_RENDERER": "headless",
                    "QUARNEL_AUDIO": "headless", "SDL_AUDIODRIVER": "dummy", "QUARNEL_TRACE": "1",
                    "QUARNEL_LOCK_DIR": folder, "XDG_RUNTIME_DIR": runtime, "ASAN_OPTIONS": "detect_leaks=0"})
        log = os.path.join(folder, "quarnel.log")
        fault = None
        process = subprocess.Popen([os.path.abspath(args.program)], cwd=folder, env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            deadline, pressed, started = time.monotonic() + START_TIMEOUT, 0.0, None
            found = None
            while time.monotonic() < deadline and process.poll() is None:
                text = read(log)
                if started is None and text.count(STARTED_DOORS) >= 2:
                    started = time.monotonic()
                    deadline = started + MESSAGE_TIMEOUT
                if started is None and LOADING in text and time.monotonic() - pressed > 2.0:
                    press_return(server.display)  # again every while: a press while loading goes unseen
                    pressed = time.monotonic()
                found = COMS.search(text)
                if started is not None and found:
                    break
                time.sleep(0.2)
            if process.poll() is not None:
                fault = "the program ended (code %d) before the message" % process.returncode
            elif started is None:
                fault = "the level did not start"
            elif not found:
                fault = "no radio message reached the message bar within %d s of the level's start" % MESSAGE_TIMEOUT
            else:
                shown, speech, stream = found.group(1), found.group(2), int(found.group(3))
                print("coms_in_level: bar %r, speech %r, stream %d" % (shown.decode(), speech.decode(), stream))
                if not shown:
                    fault = "the message bar showed no text"
                elif not speech or stream < 0:
                    fault = "the message's speech did not start"
        finally:
            program_stop.stop(process, 30)
            stderr = process.stderr.read().decode(errors="replace")
            server.stop()
        if args.keep:
            shutil.copy(log, args.keep)
        if fault is None and process.returncode != 0:
            fault = "the program ended with code %d:\n%s" % (process.returncode, stderr)
        if fault:
            print("coms_in_level: " + fault, file=sys.stderr)
            return 1
        return 0


if __name__ == "__main__":
    sys.exit(main())
