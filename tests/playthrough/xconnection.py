"""A connection of the script's own to the X server (Xlib and its XTest extension through
ctypes): keys and mouse buttons as the server's own input device makes them, and pictures of
the screen.

A tap's press and release go to the server in one write, the release told to wait there for
the hold (XTest's delay): the server times the hold, not the script. Pressed and released by
two requests apart (an xdotool's keydown, its sleep, its keyup), a tap on a loaded machine
can be held past the menus' first repeat (300 ms) when the script is not scheduled in time
between the two, and the game rightly sees two presses.

    x = XConnection(":5")
    x.tap("Return")            # 80 ms, timed by the server
    x.tap("alt+F4")
    x.down("s"); x.up("s")
    x.button_down(1); x.button_up(1)
    x.move_by(40, 0)
    x.screenshot("shot.png")   # the root window, as PNG
    x.close()
"""
import ctypes
import ctypes.util
import struct
import time
import zlib


def _library(name, soname):
    path = ctypes.util.find_library(name) or soname
    return ctypes.CDLL(path)


_x11 = _library("X11", "libX11.so.6")
_xtst = _library("Xtst", "libXtst.so.6")

_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
_x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XGetImage.restype = ctypes.c_void_p
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XDestroyImage.argtypes = [ctypes.c_void_p]
_x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
_xtst.XTestQueryExtension.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_int)] * 4
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
_xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
_xtst.XTestFakeRelativeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]


class _XImage(ctypes.Structure):
    """The head of Xlib's XImage, up to the fields a picture needs."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


Z_PIXMAP = 2
ALL_PLANES = 0xFFFFFFFF
REVERT_TO_PARENT = 2
CURRENT_TIME = 0
TAP_MS = 80  # a person's tap, well short of the menus' first repeat
# SDL's X11 back end reads a key let go and pressed again within 2 ms of the server's clock as
# the server's auto-repeat: the release and the new press both vanish. No hand is that quick,
# but a script tapping the moment the program shows a screen can be: a key is pressed again no
# sooner than this after it was let go.
SAME_KEY_GAP_MS = 20

# Names as xdotool and the scripts write them, where the keysym's own name differs.
KEY_NAMES = {"alt": "Alt_L", "ctrl": "Control_L", "shift": "Shift_L", "super": "Super_L"}


class XError(Exception):
    pass


class XConnection:
    def __init__(self, display):
        self.dpy = _x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise XError("cannot open the X display %s" % display)
        numbers = [ctypes.c_int() for _ in range(4)]
        if not _xtst.XTestQueryExtension(self.dpy, *[ctypes.byref(n) for n in numbers]):
            self.close()
            raise XError("the X server %s has no XTest" % display)
        self._let_go = {}  # keycode: when it was last let go (time.monotonic())

    def close(self):
        if self.dpy:
            _x11.XCloseDisplay(self.dpy)
            self.dpy = None

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def focus(self, window):
        """Gives the window the keyboard's focus (no window manager does on Xvfb): the keys
        typed go to it wherever the pointer is."""
        _x11.XSetInputFocus(self.dpy, int(window), REVERT_TO_PARENT, CURRENT_TIME)
        _x11.XSync(self.dpy, False)

    def keycode(self, name):
        keysym = _x11.XStringToKeysym(KEY_NAMES.get(name.lower(), name).encode())
        code = _x11.XKeysymToKeycode(self.dpy, keysym) if keysym else 0
        if not code:
            raise XError("no key %r on the X server" % name)
        return code

    def _keys(self, chord):
        """The keycodes of "alt+F4": the modifiers first."""
        return [self.keycode(name) for name in chord.split("+")]

    def _wait_to_press_again(self, codes):
        last = max((self._let_go.get(code, 0.0) for code in codes), default=0.0)
        wait = last + SAME_KEY_GAP_MS / 1000.0 - time.monotonic()
        if wait > 0:
            time.sleep(wait)

    def _noted_let_go(self, codes):
        now = time.monotonic()
        for code in codes:
            self._let_go[code] = now

    def down(self, chord):
        codes = self._keys(chord)
        self._wait_to_press_again(codes)
        for code in codes:
            _xtst.XTestFakeKeyEvent(self.dpy, code, True, 0)
        _x11.XFlush(self.dpy)

    def up(self, chord):
        codes = self._keys(chord)
        for code in reversed(codes):
            _xtst.XTestFakeKeyEvent(self.dpy, code, False, 0)
        _x11.XSync(self.dpy, False)
        self._noted_let_go(codes)

    def tap(self, chord, hold_ms=TAP_MS):
        """Presses, and releases `hold_ms` later as the server counts: one write."""
        codes = self._keys(chord)
        self._wait_to_press_again(codes)
        for code in codes:
            _xtst.XTestFakeKeyEvent(self.dpy, code, True, 0)
        for i, code in enumerate(reversed(codes)):
            _xtst.XTestFakeKeyEvent(self.dpy, code, False, hold_ms if i == 0 else 0)
        # Waits for the server to have done both (the hold included): the next key comes after.
        _x11.XSync(self.dpy, False)
        self._noted_let_go(codes)

    def type_at_once(self, names, hold_ms=TAP_MS):
        """Taps of each key in turn, all in one write: the letters pressed and let go at
        once, the last key held `hold_ms` as the server counts. What a fast typist's word and
        its Return look like to a program on a slow frame: all of it read in one pass."""
        codes = [self.keycode(name) for name in names]
        self._wait_to_press_again(codes[:1])
        for i, code in enumerate(codes):
            # A letter typed twice: the server waits out the gap before the second press.
            again = SAME_KEY_GAP_MS if i > 0 and codes[i - 1] == code else 0
            _xtst.XTestFakeKeyEvent(self.dpy, code, True, again)
            _xtst.XTestFakeKeyEvent(self.dpy, code, False, hold_ms if i == len(codes) - 1 else 0)
        _x11.XSync(self.dpy, False)
        self._noted_let_go(codes)

    def button_down(self, button):
        _xtst.XTestFakeButtonEvent(self.dpy, int(button), True, 0)
        _x11.XFlush(self.dpy)

    def button_up(self, button):
        _xtst.XTestFakeButtonEvent(self.dpy, int(button), False, 0)
        _x11.XFlush(self.dpy)

    def click(self, button, hold_ms=300):
        _xtst.XTestFakeButtonEvent(self.dpy, int(button), True, 0)
        _xtst.XTestFakeButtonEvent(self.dpy, int(button), False, hold_ms)
        _x11.XSync(self.dpy, False)

    def move_by(self, dx, dy):
        _xtst.XTestFakeRelativeMotionEvent(self.dpy, int(dx), int(dy), 0)
        _x11.XFlush(self.dpy)

    def sync(self):
        _x11.XSync(self.dpy, False)

    def screenshot(self, path):
        """The root window as an RGB PNG at `path`."""
        screen = _x11.XDefaultScreen(self.dpy)
        width, height = _x11.XDisplayWidth(self.dpy, screen), _x11.XDisplayHeight(self.dpy, screen)
        pointer = _x11.XGetImage(self.dpy, _x11.XDefaultRootWindow(self.dpy), 0, 0, width, height, ALL_PLANES,
                                 Z_PIXMAP)
        if not pointer:
            raise XError("the X server gave no picture of its screen")
        try:
            image = _XImage.from_address(pointer)
            if image.bits_per_pixel != 32:
                raise XError("a screen of %d bits a pixel" % image.bits_per_pixel)
            raw = ctypes.string_at(image.data, image.bytes_per_line * image.height)
            stride, little = image.bytes_per_line, image.byte_order == 0
        finally:
            _x11.XDestroyImage(pointer)
        write_png(path, width, height, raw, stride, little)


def write_png(path, width, height, raw, stride, little_endian=True):
    """32-bit pixels (0x00RRGGBB words) as an 8-bit RGB PNG."""
    rows = []
    for y in range(height):
        row = raw[y * stride:y * stride + width * 4]
        if little_endian:  # B G R X in memory
            rgb = bytearray(width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = row[2::4], row[1::4], row[0::4]
        else:  # X R G B
            rgb = bytearray(width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = row[1::4], row[2::4], row[3::4]
        rows.append(b"\x00" + bytes(rgb))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(b"".join(rows), 6)))
        f.write(chunk(b"IEND", b""))
