"""The program as the measuring scripts beside this one start it: on an X server of the
script's own, in a fresh copy of the game folder, traced (QUARNEL_TRACE=1) into its log, its
sound on the dummy driver; and the share of one core it uses, read from /proc.

    program = MeasuredProgram("menu_wait_cpu", "build/release/quarnel", folder, display, "auto")
    program.wait_level_in()        # the in-game script is read once the level is in
    used = program.share(10.0)     # from the first second under AIM, at most 30 s on
    pause = program.pause_menu_share(10.0)  # into play, Escape, the pause menu measured
    found = faults([("loading screen", used), ("pause menu", pause)])  # [] when none spins

A fault ends the script (exit 1) with the script's name and what happened, on stderr.
With MEASURED_PROGRAM_PRELOAD set, the program (and only the program) is started with that
shared object preloaded: how the checks' own test gives it a thread that spins a core.
"""
import os
import subprocess
import sys
import time
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from game_log import read_log  # noqa: E402  the program's log in its folder

AIM = 0.05  # of one core: what a screen waiting for the player may use, on a quiet machine
LOADED = "ig_frontend.fe MainMenu"  # the in-game script is read once the level is in
PAUSE = LOADED                      # the pause menu is the in-game script's main screen
PLAYING = "trace: machine at"       # the running level writes the machine's pose
# What a screen that waits may use on any machine: a quarter of a core. A waiting screen
# reads 1 to 5 % of one core, on a quiet machine as beside four busy loops on its two cores;
# a screen (or the pause menu) that does not wait spins a core. But a machine loaded far past
# its cores leaves a spinning thread little of one (10 % at load 54 on 8 cores, less at 68),
# so a thread that never slept through a measure and wanted a core (on it or waiting for one)
# for half of it or more spins too, whatever it got (the kernel's account of a thread's time
# lags by up to its current turn on a core or in the queue: 87 % of 2 s read for a spinning
# thread at load 54). The finer figures, the aim and each screen's share beside the pause
# menu's, are the benchmark's (--aim).
CEILING = 0.25
THROUGH = 0.5  # of a measure: a thread on a core or waiting for one that long, never asleep, spins


class Share(float):
    """A share of one core over a measure, with how many of the program's threads never slept
    through it and wanted a core for THROUGH of it or more: `never_slept`."""

    def __new__(cls, share, never_slept=0):
        made = super().__new__(cls, share)
        made.never_slept = never_slept
        return made


def faults(results, aim=False):
    """What the measured shares fail, one line each: [] when no screen measured (name, Share),
    the pause menu among them, spins: each under CEILING and no thread that never slept
    through it (Share.never_slept; and, with `aim`, each under the aim). A fixed bound, not the pause menu's share times a
    factor: a pause menu that spins would carry every screen that spins with it."""
    found = []
    over = [name for name, used in results if used >= CEILING or getattr(used, "never_slept", 0)]
    if over:
        found.append("a quarter of a core (%.0f %%) or more, or a thread that never slept: a screen that spins: %s"
                     % (100 * CEILING, ", ".join(over)))
    above_aim = [name for name, used in results if used >= AIM] if aim else []
    if above_aim:
        found.append("over the aim: %s" % ", ".join(above_aim))
    return found


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def threads(pid):
    """Each thread of `pid`: the seconds it has spent on a core or waiting for one, and how
    often it has slept (given up the processor of its own accord)."""
    found = {}
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                on_core, waiting = (int(n) for n in f.read().split()[:2])
            with open("/proc/%d/task/%s/status" % (pid, task)) as f:
                slept = next(int(line.split()[1]) for line in f if line.startswith("voluntary_ctxt_switches"))
            found[task] = ((on_core + waiting) / 1e9, slept)
        except (OSError, StopIteration):
            pass  # a thread that ended meanwhile
    return found


def never_slept(before, after, seconds):
    """The threads that, between two readings of threads() `seconds` apart, wanted a core for
    THROUGH of that time or more and never slept."""
    return sum(1 for task, (wanted, slept) in after.items()
               if task in before and wanted - before[task][0] >= THROUGH * seconds and slept == before[task][1])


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
    env.pop("MEASURED_PROGRAM_PRELOAD", None)
    preload = os.environ.get("MEASURED_PROGRAM_PRELOAD")
    if preload:
        env["LD_PRELOAD"] = os.path.abspath(preload)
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
        """The share of one core the program used over `seconds` (a Share, with its threads that
        never slept), once it has settled: measured from its first second under the aim (a
        screen's first frames load its pictures, and a busy machine takes longer over them than
        a quiet one), or after `settle` seconds."""
        settled = time.time() + settle
        while time.time() < settled:
            before, started = cpu_seconds(self.proc.pid), time.time()
            time.sleep(1.0)
            if (cpu_seconds(self.proc.pid) - before) / (time.time() - started) < AIM:
                break
            self.alive("on the screen measured")
        before, tasks, started = cpu_seconds(self.proc.pid), threads(self.proc.pid), time.time()
        time.sleep(seconds)
        self.alive("on the screen measured")
        elapsed = time.time() - started
        return Share((cpu_seconds(self.proc.pid) - before) / elapsed, never_slept(tasks, threads(self.proc.pid), elapsed))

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
