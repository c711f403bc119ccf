"""The program as the measuring scripts beside this one start it: on an X server of the
script's own, in a fresh copy of the game folder, traced (QUARNEL_TRACE=1) into its log, its
sound on the dummy driver; and the share of one core it uses, read from /proc.

    program = MeasuredProgram("menu_wait_cpu", "build/release/quarnel", folder, display, "auto")
    program.wait_level_in()        # the in-game script is read once the level is in
    used = program.share(10.0)     # from the first second under AIM, at most 30 s on
    anchor = program.pause_menu_share(10.0)  # into play, Escape, the pause menu measured
    found = faults([("loading screen", used)], anchor)   # [] when within RATIO of the anchor

A fault ends the script (exit 1) with the script's name and what happened, on stderr.
"""
import os
import subprocess
import sys
import time
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from game_log import read_log  # noqa: E402  the program's log in its folder

AIM = 0.05  # of one core: what a screen waiting for the player may use
LOADED = "ig_frontend.fe MainMenu"  # the in-game script is read once the level is in
PAUSE = LOADED                      # the pause menu is the in-game script's main screen
PLAYING = "trace: machine at"       # the running level writes the machine's pose
# A screen's share over the anchor's (the in-game pause menu of the same run, which waits out
# a 25 ms frame between passes). Paced as the anchor, a screen reads 0.9 to 1.1 times it on a
# quiet machine; the title, read first (seconds after its pictures load) and a minute before
# the anchor while a busy machine's load swings, 1.6 times at load 54 on 8 cores. A screen
# that does not wait spins a core: 30 times the anchor.
RATIO = 2.5


def faults(results, anchor, aim=False):
    """What the measured shares fail, one line each: [] when every screen (name, share of one
    core) is within RATIO times the anchor's share (and, with `aim`, under the aim). A share of
    a core measures the machine as much as the screen: a busy machine makes every pass
    dearer, the anchor's as much as the screen's."""
    if anchor <= 0:
        return ["the pause menu used no processor time at all: no anchor to hold the screens to"]
    found = []
    over = [name for name, used in results if used > RATIO * anchor]
    if over:
        found.append("over %.1f times the pause menu's share: %s" % (RATIO, ", ".join(over)))
    above_aim = [name for name, used in results if used >= AIM] if aim else []
    if above_aim:
        found.append("over the aim: %s" % ", ".join(above_aim))
    return found


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def environment(folder, display, renderer):
    """The program's environment: the SDL window on `display`, no Wayland, the lock and the
    runtime folder inside `folder`, so that runs side by side share nothing."""
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = dict(os.environ)
    for name in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    env.update({"DISPLAY": display, "QUARNEL_WINDOW": "sdl", "QUARNEL_RENDERER": renderer,
                "QUARNEL_TRACE": "1", "QUARNEL_LOCK_DIR": folder, "XDG_RUNTIME_DIR": runtime,
                "SDL_AUDIODRIVER": "dummy", "QUARNEL_AUDIO": "headless"})
    return env


class MeasuredProgram:
    def __init__(self, script, program, folder, display, renderer):
        self.script, self.folder, self.display = script, folder, display
        self.window = None
        with open(os.path.join(folder, "out.txt"), "w") as out:
            self.proc = subprocess.Popen([os.path.abspath(program)], cwd=folder,
                                         env=environment(folder, display, renderer), stdout=out,
                                         stderr=subprocess.STDOUT)

    def fail(self, message):
        sys.exit("%s: %s" % (self.script, message))

    def log(self):
        return read_log(self.folder)

    def alive(self, what):
        if self.proc.poll() is not None:
            self.fail("the program ended (code %d) %s" % (self.proc.returncode, what))

    def wait_level_in(self, seconds=300, poll=0.5):
        deadline = time.time() + seconds
        while LOADED not in self.log():
            self.alive("before the level was in")
            if time.time() > deadline:
                self.fail("the level was not in within %d s" % seconds)
            time.sleep(poll)

    def share(self, seconds, settle=30.0):
        """The share of one core the program used over `seconds`, once it has settled: measured
        from its first second under the aim (a screen's first frames load its pictures, and a
        busy machine takes longer over them than a quiet one), or after `settle` seconds."""
        settled = time.time() + settle
        while time.time() < settled:
            before, started = cpu_seconds(self.proc.pid), time.time()
            time.sleep(1.0)
            if (cpu_seconds(self.proc.pid) - before) / (time.time() - started) < AIM:
                break
            self.alive("on the screen measured")
        before, started = cpu_seconds(self.proc.pid), time.time()
        time.sleep(seconds)
        self.alive("on the screen measured")
        return (cpu_seconds(self.proc.pid) - before) / (time.time() - started)

    def times_shown(self, name):
        """How often the trace has shown the screen (script file and screen id)."""
        return sum(1 for line in self.log().splitlines() if line.startswith("trace: screen ") and line.endswith(name))

    def key(self, name):
        if self.window is None:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                                   env=dict(os.environ, DISPLAY=self.display), capture_output=True, text=True)
            ids = found.stdout.split()
            if not ids:
                return
            self.window = ids[0]
        subprocess.run(["xdotool", "keydown", "--window", self.window, name, "sleep", "0.1", "keyup", "--window",
                        self.window, name], env=dict(os.environ, DISPLAY=self.display), check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def press_until(self, key, done, what, again=1.5, seconds=120):
        """Taps `key` every `again` seconds until done() holds."""
        deadline, pressed = time.time() + seconds, 0.0
        while not done():
            self.alive("before " + what)
            if time.time() > deadline:
                self.fail("no %s within %d s" % (what, seconds))
            if time.time() - pressed >= again:
                self.key(key)
                pressed = time.time()
            time.sleep(0.1)

    def pause_menu_share(self, seconds):
        """Into play (Return on the loading screen), the pause menu (Escape, once the doors
        have opened over the level) and its share of one core: the anchor."""
        self.press_until("Return", lambda: PLAYING in self.log(), "play after Return on the loading screen")
        loaded_menus = self.times_shown(PAUSE)
        self.press_until("Escape", lambda: self.times_shown(PAUSE) > loaded_menus, "pause menu", again=3.0)
        return self.share(seconds)
