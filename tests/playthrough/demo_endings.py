#!/usr/bin/env python3
"""A demo recording is kept whole under its own name however the recorded play ends, and it
replays the play that was recorded. Each recording is the release program in a fresh copy of
the whole game folder, on an X server of its own, with `[Demo] recordDemo 1` (and
flushDemoFileAfterFrame left off: the recording goes to a temporary file that takes the
demo's name when it is finished); the level is entered straight (BypassFrontEnd, as `make
run-level` does), Return starts it, and xdotool plays a few seconds (W walks, the mouse turns,
its left button fires, space jumps). Then the play ends one of these ways:

  sigterm       SIGTERM to the program
  sigint        SIGINT (Ctrl-C)
  alt-f4        Alt+F4 on the window
  close-box     the window manager's close (WM_DELETE_WINDOW sent to the window)
  menu-quit     the pause menu: Escape, Quit mission, Yes
  mission-end   the mission won (the debug keys "=" and "E"), then Return on its GameOver screen
  restart       the pause menu's Restart mission, Yes; the level plays on, then SIGTERM
  display-lost  the X server drops the program's connection (xdotool windowkill): a fatal stop
  window-destroyed  another client destroys the program's window (xdotool windowclose): a
                fatal stop too, said in one line, with no X error report and no crash
  sigkill       SIGKILL in play: the recording never finishes
  double-ctrl-c SIGINT, and a second one 5 ms later, which ends the program the default way

After the last two the recording is left in its temporary file; the program is started once
more in the same folder (the front end on, so no level loads) and stopped again once it has
started: that start must keep the recording's whole steps as a demo beside the stored demo
(the shipped one, which stays as it was), under the next free index (demo001_HI.dmo), and say
so in one line on stderr. (The second Ctrl-C can come too late to cut anything short: a calm
program has finished the recording within those 5 ms, and the shut-down's last line may still
be unwritten. The demo is then under its own name, as after one Ctrl-C, no journal is left, and
the next start keeps nothing.)

Each way is taken calm and beside two busy processes on the program's core. Afterwards the
demo under its name must read back closed (the independent reader tests/Fenwold/flow/
demo_file.py), be this recording (not the shipped demo), no temporary file may be left anywhere
in the folder, the settings the program saved must read back whole, and a headless replay of
it must log the recorder's world digests (every 10th step; every step after a fatal stop,
whose recording is finished in the middle of a pass) up to the demo's last step: the same
play. A fatal stop must also be said once, as the program's last line.

    demo_endings.py --program build/release/quarnel --game build/release [--endings a,b] [--ways calm,busy]

Exit 0 on success, 1 on a fault (said on stderr), 77 when Xvfb or xdotool cannot start.
"""
import argparse
import ctypes
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import replay_check as rc
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import gamefolder  # noqa: E402  the game folder's front-end switch

SKIP = 77
ENDINGS = ["sigterm", "sigint", "alt-f4", "close-box", "menu-quit", "mission-end", "restart", "display-lost",
           "window-destroyed", "sigkill", "double-ctrl-c"]
# The endings that are fatal stops: code 1 and one line on stderr saying why.
FATAL_ENDINGS = {"display-lost": "the X display's connection was lost",
                 "window-destroyed": "the X server refused a request"}
# The endings that kill the program before its recording finishes, with the code it ends with.
KILLED_ENDINGS = {"sigkill": -signal.SIGKILL, "double-ctrl-c": -signal.SIGINT}
KEPT_DEMO = "demo001_HI.dmo"  # beside the stored demo000_HI.dmo
STARTED = "Quarnel started"
MENU = "ig_frontend.fe MainMenu"
GAME_OVER = "ig_frontend.fe GameOver"
RESTARTED = "trace: level restarted"
VALE = os.path.join("data", "sampleworld", "vale")
JOURNAL = os.path.join("data", "DemoRecording.txt")  # names a recording not yet finished
SAVED_SETTINGS = "Persist2.txt"  # the player's settings, saved at the start and by the menus
WORKERS = 3  # recordings side by side, each on an X server of its own
MIN_STEPS = 60
RENDERER = "headless"  # --renderer  # a few seconds of play at one step a frame


def fail(message):
    sys.stderr.write("demo_endings: " + message + "\n")
    sys.exit(1)


class XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def close_box(display, window):
    """What a window manager sends when its close box is clicked (Xvfb runs none)."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        fail("cannot open the X display " + display)
    event = XClientMessage()
    event.type = 33  # ClientMessage
    event.window = int(window)
    event.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    event.format = 32
    event.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(dpy, int(window), 0, 0, ctypes.byref(event))
    x11.XFlush(dpy)
    x11.XCloseDisplay(dpy)


def signal_pending(pid, number):
    """Whether a signal sent to the process has not reached it yet."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("ShdPnd:"):
                    return bool(int(line.split()[1], 16) >> (number - 1) & 1)
    except OSError:
        pass
    return False


class Recording:
    def __init__(self, program, game, work, ending, busy, display, core):
        self.ending, self.busy, self.display, self.core = ending, busy, display, core
        self.name = "%s-%s" % (ending, "busy" if busy else "calm")
        self.folder = os.path.join(work, self.name)
        rc.fresh_world(game, self.folder, {"Demo": [("recordDemo", 1)]})
        self.env = rc.environment(self.folder, window="sdl", renderer=RENDERER, display=display)
        self.every_step = ending in FATAL_ENDINGS
        if self.every_step:
            self.env["QUARNEL_DIGEST_PERIOD"] = "1"
        if RENDERER == "default":
            del self.env["QUARNEL_RENDERER"]  # what the program picks for a player's window
        self.program = program
        self.recording_log = ""
        self.journal_left = False
        self.helpers = []
        self.window = None

    def fail(self, message):
        fail("%s: %s; the log ends: %s" % (self.name, message, rc.read_log(self.folder)[-1500:]))

    def log(self):
        return rc.read_log(self.folder)

    def key(self, name, hold=0.08, after=0.6):
        rc.xdotool(self.display, "keydown", "--window", self.window, name, "sleep", "%g" % hold, "keyup",
                   "--window", self.window, name)
        time.sleep(after)

    def wait_for(self, text, seconds, since=0, again=None):
        """Until text is in the log after its first `since` characters; `again` is pressed every
        two seconds meanwhile (a press in a busy frame can be lost)."""
        deadline = time.time() + seconds
        pressed = time.time()
        while text not in self.log()[since:]:
            if time.time() > deadline:
                self.fail("no %r within %d s" % (text, seconds))
            if self.proc.poll() is not None:
                self.fail("the program ended (code %d) before %r" % (self.proc.returncode, text))
            if again and time.time() - pressed > 2.0:
                self.key(again)
                pressed = time.time()
            time.sleep(0.2)

    def wait_for_level(self):
        """Return on the loading screen until the level logs its first steps."""
        presser = rc.ReturnPresser(self.display)
        deadline = time.time() + 180
        while not rc.digests(self.folder):
            if time.time() > deadline or self.proc.poll() is not None:
                self.fail("the level did not begin")
            presser.poll(self.log())
            time.sleep(0.2)

    def play(self):
        """A few seconds of the keyboard-and-mouse style: walk, turn, fire, jump."""
        w = self.window
        rc.xdotool(self.display, "windowfocus", w)
        rc.xdotool(self.display, "keydown", "--window", w, "w")
        time.sleep(1.5)
        rc.xdotool(self.display, "mousemove_relative", "--", "300", "0")
        time.sleep(1.0)
        rc.xdotool(self.display, "mousemove_relative", "--", "-300", "0")
        rc.xdotool(self.display, "mousedown", "--window", w, "1", "sleep", "0.3", "mouseup", "--window", w, "1")
        rc.xdotool(self.display, "keydown", "--window", w, "space", "sleep", "0.3", "keyup", "--window", w, "space")
        time.sleep(1.0)
        rc.xdotool(self.display, "keyup", "--window", w, "w")
        time.sleep(0.5)
        # The seconds above are the machine's: a starved program plays fewer steps in them.
        deadline = time.time() + 120
        while max((step for step, _ in rc.digests(self.folder)), default=0) < MIN_STEPS + rc.DIGEST_PERIOD:
            if time.time() > deadline or self.proc.poll() is not None:
                self.fail("the level did not play %d steps" % (MIN_STEPS + rc.DIGEST_PERIOD))
            time.sleep(0.2)

    def open_menu(self):
        since = len(self.log())
        self.key("Escape", after=0.5)
        self.wait_for(MENU, 60, since, again="Escape")

    def end(self):
        e = self.ending
        if e == "sigterm":
            self.proc.send_signal(signal.SIGTERM)
        elif e == "sigint":
            self.proc.send_signal(signal.SIGINT)
        elif e == "alt-f4":
            self.key("alt+F4", after=0)
        elif e == "close-box":
            close_box(self.display, self.window)
        elif e == "menu-quit":
            self.open_menu()
            for key in ("Up", "Return", "Up", "Return"):  # Quit mission (above Resume), then Yes
                self.key(key, after=1.0)
        elif e == "mission-end":
            since = len(self.log())
            self.key("equal")
            self.key("e")
            self.wait_for(GAME_OVER, 60, since)
            time.sleep(1.0)
            self.key("Return")
        elif e == "restart":
            self.open_menu()
            since = len(self.log())
            for key in ("Down", "Return", "Up", "Return"):  # Restart mission, then Yes
                self.key(key, after=1.0)
            self.wait_for(RESTARTED, 60, since)
            # The restarted level runs on (and would record on, were the recording still open).
            rc.xdotool(self.display, "keydown", "--window", self.window, "w", "sleep", "1.5", "keyup", "--window",
                       self.window, "w")
            time.sleep(1.0)
            self.proc.send_signal(signal.SIGTERM)
        elif e == "display-lost":
            rc.xdotool(self.display, "windowkill", self.window)
        elif e == "window-destroyed":
            rc.xdotool(self.display, "windowclose", self.window)
        elif e == "sigkill":
            self.proc.send_signal(signal.SIGKILL)
        elif e == "double-ctrl-c":
            self.proc.send_signal(signal.SIGINT)
            # Two signals of a kind pending at once are one: the second comes once the first
            # has reached the program.
            deadline = time.time() + 5.0
            while signal_pending(self.proc.pid, signal.SIGINT) and time.time() < deadline:
                time.sleep(0.0005)
            time.sleep(0.005)
            self.proc.send_signal(signal.SIGINT)

    def run(self):
        with open(os.path.join(self.folder, "out.txt"), "w") as out:
            self.proc = subprocess.Popen([self.program], cwd=self.folder, env=self.env, stdout=out,
                                         stderr=subprocess.STDOUT)
            try:
                if self.busy:
                    # Two busy processes on the program's one core: a third of a core, slow frames.
                    os.sched_setaffinity(self.proc.pid, {self.core})
                    self.helpers = rc.busy_processes(2, self.core)
                self.window, why = rc.program_window(self.display, self.folder)
                if not self.window:
                    fail("%s: %s" % (self.name, why))
                self.wait_for_level()
                self.play()
                self.end()
                # A second Alt+F4 only where the first came in a frame that missed it.
                for _ in range(3 if self.ending == "alt-f4" else 1):
                    try:
                        code = self.proc.wait(30)
                        break
                    except subprocess.TimeoutExpired:
                        if self.ending != "alt-f4":
                            self.fail("the program did not end within 30 s")
                        self.key("alt+F4", after=0)
                else:
                    self.fail("Alt+F4 did not end the program")
            finally:
                for h in self.helpers:
                    h.kill()
                    h.wait()
                if self.proc.poll() is None:
                    self.proc.kill()
                    self.proc.wait()
        reason = FATAL_ENDINGS.get(self.ending)
        if code != (1 if reason else KILLED_ENDINGS.get(self.ending, 0)):
            self.fail("the program ended with code %d" % code)
        if reason:
            self.check_fatal_output(reason)
        if self.ending in KILLED_ENDINGS:
            self.note_what_the_kill_left()
            self.start_again()
        return code

    def note_what_the_kill_left(self):
        """Whether the kill cut the recording short, from what it left on disk: the journal
        names a recording whose steps are still in their temporary. The shut-down's last line
        cannot tell: the recording is finished early in the shut-down, and a second Ctrl-C may
        land after that and before the line."""
        self.journal_left = os.path.exists(os.path.join(self.folder, JOURNAL))
        left = glob.glob(os.path.join(self.folder, VALE, "~*.tmp"))
        if left and not self.journal_left:
            self.fail("the kill left the steps in %s with no journal to keep them by"
                      % ", ".join(os.path.basename(p) for p in left))
        if self.ending == "sigkill" and not (left and self.journal_left):
            self.fail("a kill in play left no recording cut short (journal %s, temporaries %s)"
                      % (self.journal_left, left))

    def start_again(self):
        """The next start after a kill, with the front end on (no level loads, nothing records),
        stopped once it has started: it keeps what the killed recording left, said in one line."""
        gamefolder.set_bypass(self.folder, False)
        self.recording_log = self.log()
        since = len(self.recording_log)
        with open(os.path.join(self.folder, "again.txt"), "w") as out:
            self.proc = subprocess.Popen([self.program], cwd=self.folder, env=self.env, stdout=out,
                                         stderr=subprocess.STDOUT)
            try:
                self.wait_for(STARTED, 120, since)
                self.proc.send_signal(signal.SIGTERM)
                self.proc.wait(60)
            finally:
                if self.proc.poll() is None:
                    self.proc.kill()
                    self.proc.wait()
        with open(os.path.join(self.folder, "again.txt"), errors="replace") as f:
            said = [line.strip() for line in f if "cut short" in line]
        if not self.cut_short():
            if said:
                self.fail("a finished recording was kept again: %s" % said)
            return
        expected = "kept as %s\\%s" % (VALE.replace(os.sep, "\\"), KEPT_DEMO)
        if len(said) != 1 or expected not in said[0] or "beside the stored demo" not in said[0]:
            self.fail("the next start did not say once that the recording was kept as %s beside the stored "
                      "demo: %s" % (KEPT_DEMO, said))

    def check_fatal_output(self, reason):
        """The stop said once, as the program's last line, by the program itself: not Xlib's
        report of a failed request, not a crash."""
        with open(os.path.join(self.folder, "out.txt"), errors="replace") as f:
            lines = [line.rstrip("\n") for line in f if line.strip()]
        if any("X Error" in line or "failed request" in line for line in lines):
            self.fail("Xlib reported the error itself: %s" % lines[-8:])
        said = [line for line in lines if reason in line]
        if len(said) != 1 or not lines or lines[-1] != said[0] or not said[0].startswith("quarnel: "):
            self.fail("the stop was not said once, last, as a quarnel line naming the %s: %s" % (reason, lines[-8:]))

    def check_settings(self):
        """The settings the program saved read back whole: it writes them through a temporary
        that takes the file's name once complete, so no ending may leave a temporary or a cut
        file (its blocks closed, the last at the file's end)."""
        left = glob.glob(os.path.join(self.folder, "**", "~*.tmp"), recursive=True)
        if left:
            self.fail("a file was left in its temporary: %s" % ", ".join(os.path.relpath(p, self.folder) for p in left))
        path = os.path.join(self.folder, "data", SAVED_SETTINGS)
        if not os.path.exists(path):
            self.fail("the program saved no %s" % SAVED_SETTINGS)
        with open(path, "rb") as f:
            text = f.read().decode("latin-1")
        depth = 0
        for c in text:
            depth += {"{": 1, "}": -1}.get(c, 0)
            if depth < 0:
                break
        if depth != 0 or not text.rstrip().endswith("}"):
            self.fail("the saved %s does not read back whole (%d bytes)" % (SAVED_SETTINGS, len(text)))

    def cut_short(self):
        """Whether the kill came before the recording finished."""
        return self.journal_left

    def check_demo(self, game):
        demo = os.path.join(self.folder, VALE, "demo000_HI.dmo")
        with open(demo, "rb") as f, open(os.path.join(game, VALE, "demo000_HI.dmo"), "rb") as g:
            stored = f.read() == g.read()
        if self.ending in KILLED_ENDINGS and self.cut_short():
            # Kept beside the stored demo, which a killed recording never replaces.
            if not stored:
                self.fail("the stored demo was replaced")
            demo = os.path.join(self.folder, VALE, KEPT_DEMO)
            if not os.path.exists(demo):
                self.fail("the killed recording was not kept as %s" % KEPT_DEMO)
        elif stored:
            self.fail("the shipped demo is still under the demo's name: the recording was lost")
        lines = rc.demo_lines(demo)
        if lines is None:
            self.fail("the demo does not read back")
        if lines[-1] != "end":
            self.fail("the demo has no end record: it was not finished (%s)" % lines[-1])
        steps = sum(1 for line in lines if line.startswith("step "))
        if steps < MIN_STEPS:
            self.fail("the demo holds %d steps only" % steps)
        text = self.log()
        if self.ending == "restart":
            text = text[:text.index(RESTARTED)]  # the level's steps before the restart
        recorded = logged_steps([d for d in rc.digests_of_text(text) if d[0] <= steps], self.every_step)
        return demo, steps, recorded


def logged_steps(found, every_step):
    """The first digest logged for each step (every_step) or for each period's step."""
    if not every_step:
        return rc.periodic(found)
    seen = {}
    for step, digest in found:
        seen.setdefault(step, digest)
    return sorted(seen.items())


def replay(program, game, work, name, demo, steps, every_step):
    folder = os.path.join(work, name + "-replay")
    rc.fresh_world(game, folder, {"Demo": [("playDemo", 1)]})
    shutil.copy2(demo, os.path.join(folder, VALE, "demo000_HI.dmo"))
    env = rc.environment(folder)
    if every_step:
        env["QUARNEL_DIGEST_PERIOD"] = "1"
    code = rc.run(program, folder, env)
    if code != 0:
        fail("%s: the replay ended with code %d" % (name, code))
    return logged_steps([d for d in rc.digests(folder) if d[0] <= steps], every_step)


def one_ending(program, game, work, ending, busy, display, core):
    recording = Recording(program, game, work, ending, busy, display, core)
    recording.run()
    recording.check_settings()
    demo, steps, recorded = recording.check_demo(game)
    replayed = replay(program, game, work, recording.name, demo, steps, recording.every_step)
    if len(recorded) < MIN_STEPS // (1 if recording.every_step else rc.DIGEST_PERIOD):
        fail("%s: the recorder logged %d digest lines for %d steps" % (recording.name, len(recorded), steps))
    for (step_a, a), (step_b, b) in zip(recorded, replayed):
        if (step_a, a) != (step_b, b):
            fail("%s: the replay differs from the recording at step %d (%s against %s)" % (recording.name, step_b,
                                                                                        b, a))
    if len(replayed) != len(recorded):
        fail("%s: the replay logged %d digest lines to step %d, the recording %d" % (recording.name, len(replayed),
                                                                                    steps, len(recorded)))
    name = recording.name
    if ending in KILLED_ENDINGS:
        name += " (killed before the recording finished: kept beside the stored demo)" if recording.cut_short() else \
            " (the recording finished before the second signal)"
    return name, steps, len(recorded)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True, help="the assembled game folder (holds data/)")
    parser.add_argument("--endings", default=",".join(ENDINGS))
    parser.add_argument("--ways", default="calm,busy", help="calm, beside busy processes, or both")
    parser.add_argument("--keep", help="a folder for the runs' files, kept afterwards")
    parser.add_argument("--renderer", default="headless",
                        help="of the recordings: headless (no picture, cheap), egl, or default (the player's)")
    args = parser.parse_args()
    global RENDERER
    RENDERER = args.renderer
    if not (shutil.which("Xvfb") and shutil.which("xdotool")):
        print("demo_endings: skipped: no Xvfb or xdotool")
        sys.exit(SKIP)
    program = os.path.abspath(args.program)
    endings = args.endings.split(",")
    for e in endings:
        if e not in ENDINGS:
            fail("no ending %r (the endings: %s)" % (e, ", ".join(ENDINGS)))
    ways = args.ways.split(",")
    cases = [(e, busy) for busy in (False, True) if ("busy" if busy else "calm") in ways for e in endings]
    work = args.keep or tempfile.mkdtemp(prefix="quarnel-demo-endings-")
    if args.keep:
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
    started = time.time()
    try:
        cores = sorted(os.sched_getaffinity(0))

        def worker(part):
            index, mine = part
            # Each worker's busy runs on a core of its own: they would share one otherwise.
            core = cores[-1 - index % len(cores)]
            server = rc.Xserver()
            try:
                if not server.display:
                    fail("an X server did not start")
                out = []
                for ending, busy in mine:
                    out.append(one_ending(program, args.game, work, ending, busy, server.display, core))
                return out
            finally:
                server.stop()

        workers = min(WORKERS, len(cases))
        results = [r for part in rc.side_by_side(worker, [(i, cases[i::workers]) for i in range(workers)]) for r in part]
        for name, steps, lines in results:
            print("demo_endings: %s: the demo was kept whole, %d steps, and replayed with the recording's %d digest "
                  "lines" % (name, steps, lines))
        print("demo_endings: %d recordings, %.0f s" % (len(results), time.time() - started))
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
