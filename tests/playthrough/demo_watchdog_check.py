#!/usr/bin/env python3
"""A recording is finished under its name when the shut-down cannot be: the window destroyed
by another client (xdotool windowclose) while the program draws with GL in it, and the main
thread held by a debugger inside the recording's finish, so that the program's watchdog stops it
from its own thread. The release program records in a fresh copy of the whole game folder
(`[Demo] recordDemo 1`, the level entered straight), on an X server of its own; afterwards the
demo under its name must read back finished, be this recording, leave no temporary file, and
replay with the recorder's world digest at every step. One more recording is destroyed the same
way without the hold: it must end (code 1, said once) through the whole shut-down, not by the
watchdog's stop (which a GL driver stalled on the gone window used to bring).

Four more recordings play through SDL's audio device (its dummy driver, whose thread calls
the game's mix) and have that sound thread held by the debugger, as a sound device that hangs;
then the player ends the program each way there is: SIGTERM, Alt+F4, the window's close box and
the pause menu's Quit mission. The shut-down waits for the held thread in the device's close,
so the watchdog must end the program within SIGNAL_SECONDS, code 1, said in one line (the
program's last) naming what asked for the end, with the recording kept whole as above and the
settings read back whole.

A last program is sent SIGTERM as its level load begins, and the debugger then holds its main
thread LOAD_HOLD_SECONDS near the load's end, as a slow machine's load would take: the close
waits for the load, and the watch on the shut-down begins only once it is carried out, so the
program must end through the whole shut-down, with no watchdog's stop.

With --busy each program runs pinned to two cores beside four busy loops on the same two.

    demo_watchdog_check.py --program build/release/quarnel --game build/release [--busy]

Exit 0 on success, 1 on a fault, 77 when Xvfb, xdotool or gdb is missing.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import demo_endings as de
import playthrough as pt
import replay_check as rc

SKIP = 77
# Where the main thread is held: inside the recording's finish, the file's lock taken.
HOLD = "CDemoFile::sealRecording"
# The shut-down's last log line: the watchdog's stop ends the program without it.
SHUT_DOWN = "Quarnel shut down"
# Where the sound thread is held: SDL's audio thread calling the game's mix.
SOUND_HOLD = "'platform::dsound::(anonymous namespace)::pull'"
SIGNAL_SECONDS = 15
# The endings taken with the sound thread held, and what the watchdog's line says asked for each.
SOUND_HELD_ENDINGS = {"sigterm": "SIGTERM", "alt-f4": "Alt+F4", "close-box": "the window's close",
                      "menu-quit": "the game's menu"}
STOP_LINE = "the shut-down asked for by %s did not end within 10 s"
BUSY_LOOPS = 4
# How gdb says the program's end.
GDB_CODE_1 = "exited with code 01]"
GDB_CODE_0 = "exited normally]"
# The level load's start, where SIGTERM is sent, and a function near its end, where the main
# thread is held longer than the shut-down's limit.
LOAD_START = "'(anonymous namespace)::levelLoad'"
LOAD_END = "loadIngameFrontend"
LOAD_HOLD_SECONDS = 12


def fail(message):
    sys.stderr.write("demo_watchdog_check: " + message + "\n")
    sys.exit(1)


class DebuggedProgram:
    """The program started by gdb in non-stop mode, so that a breakpoint holds only the thread
    that meets it; the poll and wait of a subprocess, for the program itself."""

    def __init__(self, program, folder, env, out):
        self.out = out.name
        self.gdb = subprocess.Popen(["gdb", "-q", "-nx", "--args", program], cwd=folder, env=env,
                                    stdin=subprocess.PIPE, text=True, stdout=out, stderr=subprocess.STDOUT)
        # A signal sent to the program is the program's, not a stop for the debugger.
        self.command("set non-stop on\nset pagination off\nset confirm off\nhandle SIGTERM nostop noprint pass\n"
                     "run &")
        self.pid = None
        deadline = time.time() + 60
        while self.pid is None and time.time() < deadline:
            found = subprocess.run(["pgrep", "-P", str(self.gdb.pid)], capture_output=True, text=True).stdout.split()
            self.pid = int(found[0]) if found else None
            time.sleep(0.2)
        if self.pid is None:
            fail("gdb did not start the program")
        self.returncode = None

    def command(self, text):
        self.gdb.stdin.write(text + "\n")
        self.gdb.stdin.flush()

    def hold_main_thread_in(self, function):
        self.command("break %s thread 1" % function)

    def hold_any_thread_in(self, function):
        self.command("break %s" % function)

    def poll(self):
        try:
            with open("/proc/%d/stat" % self.pid) as f:
                if f.read().rsplit(")", 1)[1].split()[0] != "Z":
                    return None
        except OSError:
            pass
        if self.returncode is None:
            self.command("info inferiors")
            self.returncode = 1  # gdb says the code; the stop's own line is checked instead
        return self.returncode

    def wait(self, seconds):
        deadline = time.time() + seconds
        while self.poll() is None:
            if time.time() > deadline:
                raise subprocess.TimeoutExpired("quarnel", seconds)
            time.sleep(0.1)
        return self.returncode

    def said_how_it_ended(self):
        with open(self.out, errors="replace") as f:
            return re.search(r"\[Inferior 1 \(process \d+\) exited", f.read()) is not None

    def kill(self):
        if self.poll() is None:
            os.kill(self.pid, 9)
        # gdb says the program's code once it has reaped it, which a busy machine can hold up
        # past the moment the program became a zombie: its line is waited for, not cut off.
        deadline = time.time() + 30
        while time.time() < deadline and not self.said_how_it_ended():
            time.sleep(0.1)
        self.gdb.kill()
        self.gdb.wait()


def pin_beside_busy_loops(pid):
    """The program (every thread it has so far; later ones inherit) held to the last two cores
    this script may use, beside BUSY_LOOPS busy loops on the same two."""
    cores = set(sorted(os.sched_getaffinity(0))[-2:])
    for thread in os.listdir("/proc/%d/task" % pid):
        os.sched_setaffinity(int(thread), cores)
    return pt.busy_loops(BUSY_LOOPS, cores)


def record(program, game, work, display, held, busy):
    """held: None, "main" (in the recording's finish) or "sound-<ending>" (the sound thread,
    then that ending)."""
    ending = held[len("sound-"):] if held and held.startswith("sound-") else None
    name = {None: "unheld", "main": "held"}.get(held, held)
    r = de.Recording(program, game, work, ending or "window-destroyed", False, display, 0)
    r.name = name
    r.every_step = True  # every step's digest, compared with the replay's
    r.folder = os.path.join(work, name)
    rc.fresh_world(game, r.folder, {"Demo": [("recordDemo", 1)]})
    r.env = rc.environment(r.folder, window="sdl", display=display)
    r.env["QUARNEL_DIGEST_PERIOD"] = "1"
    del r.env["QUARNEL_RENDERER"]  # drawn with GL in the window, as a player's is
    if ending:
        r.env["QUARNEL_AUDIO"] = "sdl"
    busy_loops = []
    with open(os.path.join(r.folder, "out.txt"), "w") as out:
        if held:
            r.proc = DebuggedProgram(program, r.folder, r.env, out)
        else:
            r.proc = subprocess.Popen([program], cwd=r.folder, env=r.env, stdout=out, stderr=subprocess.STDOUT)
        try:
            r.window, why = rc.program_window(display, r.folder)
            if not r.window:
                fail("%s: %s" % (r.name, why))
            if busy:
                busy_loops = pin_beside_busy_loops(r.proc.pid)
            r.wait_for_level()
            if held == "main":
                r.proc.hold_main_thread_in(HOLD)
            if ending:
                r.proc.hold_any_thread_in(SOUND_HOLD)
            r.play()
            if ending == "sigterm":
                os.kill(r.proc.pid, signal.SIGTERM)
            elif ending:
                r.end()
            closed = time.time()
            if ending:
                try:
                    r.proc.wait(SIGNAL_SECONDS)
                except subprocess.TimeoutExpired:
                    r.fail("the program did not end within %d s of %s with its sound thread held" %
                           (SIGNAL_SECONDS, SOUND_HELD_ENDINGS[ending]))
            else:
                rc.xdotool(display, "windowclose", r.window)
                try:
                    r.proc.wait(60)
                except subprocess.TimeoutExpired:
                    r.fail("the program did not end within 60 s of its window's destruction")
            took = time.time() - closed
        finally:
            for loop in busy_loops:
                loop.kill()
                loop.wait()
            if isinstance(r.proc, DebuggedProgram):
                r.proc.kill()
            elif r.proc.poll() is None:
                r.proc.kill()
                r.proc.wait()
    if ending:
        if "sound: SDL" not in r.log():
            r.fail("the program did not play through SDL's audio device")
        # The program's own lines (gdb adds its own to the output): the stop said once, last,
        # naming what asked for the end.
        stop = STOP_LINE % SOUND_HELD_ENDINGS[ending]
        with open(os.path.join(r.folder, "out.txt"), errors="replace") as f:
            out = f.read()
        said = [line for line in out.splitlines() if line.startswith("quarnel: ")]
        if [line for line in said if "did not end within" in line] != said[-1:] or stop not in said[-1]:
            r.fail("the watchdog's stop was not said once, as the program's last line, as %r: %s" % (stop, said[-6:]))
        if GDB_CODE_1 not in out:
            r.fail("gdb did not see the program end with code 1")
    if not held:
        if r.proc.returncode != 1:
            r.fail("the program ended with code %d" % r.proc.returncode)
        r.check_fatal_output(de.FATAL_ENDINGS["window-destroyed"])
        if SHUT_DOWN not in r.log():
            r.fail("the shut-down did not finish (%.1f s after the window was destroyed)" % took)
    r.check_settings()
    demo, steps, recorded = r.check_demo(game)
    replayed = de.replay(program, game, work, name, demo, steps, True)
    if len(recorded) < de.MIN_STEPS or recorded != replayed:
        fail("%s: the replay differs from the recording (%d digests recorded, %d replayed)" %
             (name, len(recorded), len(replayed)))
    return name, steps, took, SOUND_HELD_ENDINGS.get(ending, "the window was destroyed")


def sigterm_in_load(program, game, work, busy):
    """SIGTERM as the level load begins, the load then held past the shut-down's limit: the
    program must end through its whole shut-down, without the watchdog's stop."""
    folder = os.path.join(work, "sigterm-in-load")
    rc.fresh_world(game, folder, {})
    env = rc.environment(folder)
    busy_loops = []
    with open(os.path.join(folder, "out.txt"), "w") as out:
        proc = DebuggedProgram(program, folder, env, out)
        try:
            if busy:
                busy_loops = pin_beside_busy_loops(proc.pid)
            proc.command("break %s thread 1\ncommands\nshell kill -TERM %d\ncontinue\nend" % (LOAD_START, proc.pid))
            proc.command("break %s thread 1\ncommands\nshell sleep %d\ncontinue\nend" % (LOAD_END, LOAD_HOLD_SECONDS))
            started = time.time()
            try:
                proc.wait(120)
            except subprocess.TimeoutExpired:
                fail("sigterm-in-load: the program did not end within 120 s of its start")
            took = time.time() - started
        finally:
            for loop in busy_loops:
                loop.kill()
                loop.wait()
            proc.kill()
    log = rc.read_log(folder)
    with open(os.path.join(folder, "out.txt"), errors="replace") as f:
        out = f.read()
    said = [line for line in out.splitlines() if line.startswith("quarnel: ")]
    if GDB_CODE_0 not in out:
        fail("sigterm-in-load: gdb did not see the program end with code 0: %s" % said[-4:])
    if "ig_frontend.fe MainMenu" not in log:
        fail("sigterm-in-load: the level load did not end before the program did: %s" % said[-4:])
    if any("did not end within" in line for line in said) or SHUT_DOWN not in log:
        fail("sigterm-in-load: the shut-down after a load held %d s did not run whole: %s" % (LOAD_HOLD_SECONDS,
                                                                                            said[-4:]))
    return took


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True, help="the assembled game folder (holds data/)")
    parser.add_argument("--busy", action="store_true", help="each program beside four busy loops on its two cores")
    parser.add_argument("--cases", default=None, help="some of: main, unheld, " + ", ".join(
        "sound-" + e for e in SOUND_HELD_ENDINGS) + ", sigterm-in-load")
    args = parser.parse_args()
    if not (shutil.which("Xvfb") and shutil.which("xdotool") and shutil.which("gdb")):
        print("demo_watchdog_check: skipped: no Xvfb, xdotool or gdb")
        sys.exit(SKIP)
    program = os.path.abspath(args.program)
    work = tempfile.mkdtemp(prefix="quarnel-demo-watchdog-")
    started = time.time()
    cases = ["main", None] + ["sound-" + e for e in SOUND_HELD_ENDINGS]
    if args.cases:
        cases = [None if c == "unheld" else c for c in args.cases.split(",") if c != "sigterm-in-load"]
    try:
        def worker(held):
            server = rc.Xserver()
            try:
                if not server.display:
                    fail("an X server did not start")
                return record(program, args.game, work, server.display, held, args.busy)
            finally:
                server.stop()

        # Three at a time: each is a program under a debugger, with a replay after it. Beside
        # busy loops one at a time, each with its own four on its two cores.
        at_once = 1 if args.busy else 3
        for group in range(0, len(cases), at_once):
            for name, steps, took, what in rc.side_by_side(worker, cases[group:group + at_once]):
                print("demo_watchdog_check: %s: ended %.1f s after %s; the demo was kept whole, %d steps, and "
                      "replayed at every step" % (name, took, what, steps))
        if not args.cases or "sigterm-in-load" in args.cases.split(","):
            took = sigterm_in_load(program, args.game, work, args.busy)
            print("demo_watchdog_check: sigterm-in-load: SIGTERM as the level load began, the load held %d s: "
                  "the whole shut-down ran after it, %.1f s from the start" % (LOAD_HOLD_SECONDS, took))
        print("demo_watchdog_check: %.0f s" % (time.time() - started))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
