#!/usr/bin/env python3
"""A tap typed by the play-through scripts stays a tap when the typing process is held up.

On a loaded machine the process that types can lose the processor for a while between a
key's press and its release. Sent apart (an xdotool's keydown, sleep and keyup), the key is
then held for as long as the typist waits, and past the menus' first repeat (300 ms) the game
rightly sees two presses (the play-through's double Return on the title, at load 36).
xconnection.py sends both in one write, the release told to wait in the server.

The check makes it happen on purpose: a window of its own on an X server of its own sees the
key go down, stops the typing process at once (SIGSTOP) for half a second, and measures the
hold by the server's own event times. The hold must stay under the first repeat.

    tap_hold_check.py              # the scripts' taps (xconnection.py)
    tap_hold_check.py --xdotool    # the old way, to see the fault: a hold of 500 ms or more

Exit 0 when every tap held under the limit, 1 otherwise, 77 when Xvfb cannot start."""
import argparse
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import xvfb  # noqa: E402
import xconnection  # noqa: E402

SKIP = 77
TAPS = 5
STOP_SECONDS = 0.5
MENU_FIRST_REPEAT_MS = 300
KEY_PRESS, KEY_RELEASE = 2, 3
KEY_MASKS = 1 | 2  # KeyPressMask | KeyReleaseMask

x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XCreateSimpleWindow.restype = ctypes.c_ulong
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                    ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]


class KeyEvent(ctypes.Structure):
    """Xlib's XKeyEvent, the head of the 192-byte XEvent."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("root", ctypes.c_ulong),
                ("subwindow", ctypes.c_ulong), ("time", ctypes.c_ulong), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("x_root", ctypes.c_int), ("y_root", ctypes.c_int), ("state", ctypes.c_uint),
                ("keycode", ctypes.c_uint), ("same_screen", ctypes.c_int)]


class Event(ctypes.Union):
    _fields_ = [("key", KeyEvent), ("pad", ctypes.c_long * 24)]


def typist(display, old_way):
    """The process that types one tap of Return (80 ms)."""
    if old_way:
        command = ["xdotool", "keydown", "Return", "sleep", "0.08", "keyup", "Return"]
    else:
        command = [sys.executable, "-c", "import sys; sys.path.insert(0, %r); import xconnection; "
                   "xconnection.XConnection(%r).tap('Return')" % (HERE, display)]
    return subprocess.Popen(command, env=dict(os.environ, DISPLAY=display))


def next_key_event(dpy, seconds):
    deadline = time.monotonic() + seconds
    event = Event()
    while time.monotonic() < deadline:
        while x11.XPending(dpy):
            x11.XNextEvent(dpy, ctypes.byref(event))
            if event.key.type in (KEY_PRESS, KEY_RELEASE):
                return event.key.type, event.key.time
        time.sleep(0.001)
    return None, None


def one_tap(dpy, display, old_way):
    """The hold (ms, by the server's clock) of one tap whose typist is stopped for half a second
    as soon as the key is seen down."""
    proc = typist(display, old_way)
    try:
        kind, pressed = next_key_event(dpy, 30)
        if kind != KEY_PRESS:
            raise RuntimeError("no key press came from the typist")
        proc.send_signal(signal.SIGSTOP)
        time.sleep(STOP_SECONDS)
        proc.send_signal(signal.SIGCONT)
        kind, released = next_key_event(dpy, 30)
        if kind != KEY_RELEASE:
            raise RuntimeError("no key release came from the typist")
        return released - pressed
    finally:
        proc.send_signal(signal.SIGCONT)
        proc.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--xdotool", action="store_true", help="type as the scripts did before: an xdotool's "
                                                               "keydown, sleep and keyup")
    args = parser.parse_args()
    if not shutil.which("Xvfb") or (args.xdotool and not shutil.which("xdotool")):
        print("tap_hold_check: skipped: no Xvfb or xdotool")
        return SKIP
    server = xvfb.Xvfb(320, 240)
    if server.display is None:
        print("tap_hold_check: skipped: Xvfb did not start")
        return SKIP
    dpy = None
    try:
        dpy = x11.XOpenDisplay(server.display.encode())
        window = x11.XCreateSimpleWindow(dpy, x11.XDefaultRootWindow(dpy), 0, 0, 320, 240, 0, 0, 0)
        x11.XSelectInput(dpy, window, KEY_MASKS)
        x11.XMapWindow(dpy, window)
        x11.XSync(dpy, False)
        x11.XSetInputFocus(dpy, window, xconnection.REVERT_TO_PARENT, xconnection.CURRENT_TIME)
        x11.XSync(dpy, False)
        holds = [one_tap(dpy, server.display, args.xdotool) for _ in range(TAPS)]
    except RuntimeError as e:
        sys.stderr.write("tap_hold_check: %s\n" % e)
        return 1
    finally:
        if dpy:
            x11.XCloseDisplay(dpy)
        server.stop()
    way = "xdotool's keydown, sleep and keyup" if args.xdotool else "the X connection's tap"
    long_ones = [h for h in holds if h >= MENU_FIRST_REPEAT_MS]
    if long_ones:
        sys.stderr.write("tap_hold_check: %s, its typist stopped for %.1f s after the press: held %s ms (the menus "
                         "repeat a key held %d ms)\n" % (way, STOP_SECONDS, holds, MENU_FIRST_REPEAT_MS))
        return 1
    print("tap_hold_check: %s held %s ms with its typist stopped for %.1f s after the press"
          % (way, holds, STOP_SECONDS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
