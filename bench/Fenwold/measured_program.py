"""The program as the measuring scripts beside this one start it: on an X server of the
script's own, in a fresh copy of the game folder, traced (QUARNEL_TRACE=1) into its log, its
sound on the dummy driver; and the share of one core it uses, read from /proc.

    program = MeasuredProgram("menu_wait_cpu", "build/release/quarnel", folder, display, "auto")
    program.wait_level_in()        # the in-game script is read once the level is in
    used = program.share(10.0)     # from the first second under AIM, at most 30 s on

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
