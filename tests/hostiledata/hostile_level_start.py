#!/usr/bin/env python3
"""The release program started on damaged copies of the files a level start reads.

    hostile_level_start.py --program build/test-release/quarnel --game build/test-release
                           [--jobs N] [--only SUBSTRING ...] [--keep DIR]

Each case is a fresh copy of the game folder (the sample world) with one file damaged in
one way: missing, empty, cut in half, bytes flipped, every number made huge, a binary
header's version changed, a named pipe in its place (also in the places of the settings
and lock files the start writes). The program runs headless (BypassFrontEnd goes straight into the
sample level) and each case must end one of two ways:

  - the level goes on: Return on the loading screen (xdotool, on an Xvfb of the worker's
    own, whose cases run one at a time) starts it (the doors open over it), and a second
    later SIGTERM ends the program with code 0 (a gamevars.ini without BypassFrontEnd goes
    to the title menu instead, which counts the same);
  - a fatal stop: exit code 1, and the last line on stderr is "quarnel: ..." naming the
    damaged file.

Damaged AI data that the level survives (REPORTED: counts beyond the unit pool, spawner,
static object and timer keys, a unit file cut in a line) must let the level go on, and
quarnel.log must hold a line naming the file and the object, block or key with its value.

Never a signal, a hang, a sanitizer report or an exit without a word. The caches the
program makes itself (the landscape file, the AI height map, texture caches, generated
mip-maps) must always let the level go on: they are rebuilt. A first run on the
undamaged copy must reach the level, or nothing else is meaningful.

Exit 0 when every case behaves, 1 otherwise (each fault said on stderr).
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import xvfb  # noqa: E402  the X server of a run's own
import program_stop  # noqa: E402  SIGTERM, then a kill when it hangs

# Every file kind a start of the sample level reads (the game's own names, under the game
# folder), and whether the program made it itself (a cache it must rebuild).
LEVEL = "data/sampleworld/vale/"
FILES = [
    # (path, derived)
    ("data/init.ini", False),                                  # start-up settings
    ("data/gamevars.ini", False),
    ("data/languages.txt", False),                             # front-end tables
    ("data/renderdefault.txt", False),                         # render settings
    ("data/ControlConfig.txt", False),                         # controls
    ("data/camera_setup.txt", False),                          # game camera
    (LEVEL + "level.scr", False),                              # the level file
    (LEVEL + "instancescript1.txt", False),                    # objects, paths, scripts
    (LEVEL + "SearchPaths_hi.txt", False),                     # model search paths
    (LEVEL + "trees.cgn", False),                              # tree clumps
    (LEVEL + "water.mtl", False),                              # a material
    (LEVEL + "water.tga", False),                              # a texture
    ("data/sampleworld/units/infantry.txt", False),            # a unit definition
    ("data/anims/infantry.txt", False),                        # an animation script
    ("data/models/infantry/walk.txt", False),                  # a flip animation
    ("data/models/infantry/morph.rsm", False),                 # a model
    ("data/models/infantry/morph.vsh", False),                 # a vertex shader
    ("data/particles/smoke.ps_", False),                       # a particle system
    ("data/frontend/ig_frontend/ig_frontend.fe", False),       # a front-end script
    ("data/frontend/ig_frontend/ingame.pos", False),           # its positions
    ("data/hudii/hud.ini", False),                             # the HUD
    ("data/coms/english/text.txt", False),                     # a text table
    ("data/sounds/vadad/jumpstart.wav", False),                # a sound
    (LEVEL + "landscape/high/land.FEZ", True),                 # the landscape cache
    (LEVEL + "heightmap_hi.dat", True),                        # the AI height-map cache
    (LEVEL + "water.xim", True),                               # a texture cache
]
# Added per file by what it is: a version only where a binary header has one. "pipe" puts a
# named pipe in the file's place: it must be refused at once, never waited on.
TEXT_DAMAGES = ["missing", "empty", "cut", "flipped", "huge", "pipe"]
BINARY_DAMAGES = ["missing", "empty", "cut", "flipped", "huge", "version", "pipe"]
PIPE = object()  # a Case's make for a named pipe
# Files a start writes (or locks) rather than reads: a pipe in their place must not hold it.
WRITTEN = [
    ("data/Persist2.txt", True),                      # the settings, written on every start
    ("win32-class-%d-quarnel.lock" % os.getuid(), True),  # the single-instance lock (QUARNEL_LOCK_DIR)
]


def cut_before_frames(data):
    """A flip animation's MODEL_ANIM cut before its frame count: no animation at all."""
    return data[: data.index(b"numframes")]


def malformed_tween(data):
    """A unit's first tween list with an empty entry and a word in it."""
    return re.sub(rb'(tweentime0 = <string> ")[^"]*"', rb'\g<1>150,,abc"', data, count=1)


# Damaged files that are no plain damage kind: (name, path, damage of its bytes).
CRAFTED = [
    ("flip animation cut short", "data/models/infantry/walk.txt", cut_before_frames),
    ("malformed tween list", "data/sampleworld/units/infantry.txt", malformed_tween),
]

SCRIPT = LEVEL + "instancescript1.txt"
TANK = "data/sampleworld/units/tank.txt"


def replace_first(pattern, replacement):
    """A damage that replaces the first match of pattern (bytes) in the file."""
    return lambda data: re.sub(pattern, replacement, data, count=1)


def timer_recipients(count):
    """The level's timer sending its finished event to count recipients (more than an output holds)."""
    def damage(data):
        names = [b"vale count", b"vale pair"] + [b"vale radio"] * (count - 2)
        keys = b"".join(b"\t\tOnFinished%d\t%s\r\n" % (i, n) for i, n in enumerate(names))
        return re.sub(rb"(Timer_Obj\r\n\{.*?OnFinished\r\n\t\{\r\n)\t\tnum_array_items\t\d+\r\n(?:\t\tOnFinished\d+\t[^\r]*\r\n)*",
                      lambda m: m.group(1) + b"\t\tnum_array_items\t%d\r\n" % count + keys, data, count=1, flags=re.S)
    return damage


def cut_in_key(key):
    """The file cut in the middle of a key's line: the key and everything after it are lost."""
    return lambda data: data[: data.index(key) + len(key) // 2]


LONG_NAME = b"x" * 40  # longer than the 31 characters names hold
# Damaged AI data that the level survives: it goes on, and quarnel.log holds the report, one
# line naming the damaged file and every phrase given (the object, the block or key, the value).
# (name, path, damage of its bytes, phrases)
REPORTED = [
    ("level animals beyond the unit pool", LEVEL + "level.scr",
     replace_first(rb"typeproportion0 = <float> [0-9.]+", b"typeproportion0 = <float> 100"),
     ["[ANIMAL_PLACEMENT] proportion0", "[ANIMALS] typeproportion0 100", "1000 animals asked for"]),
    ("a level animal share of 1e30", LEVEL + "level.scr",
     replace_first(rb"typeproportion0 = <float> [0-9.]+", b"typeproportion0 = <float> 1e30"),
     ["[ANIMALS] typeproportion0 1e+30", "animals asked for"]),
    ("a herd route start beyond the route", LEVEL + "level.scr",
     replace_first(rb"routestart0 = <int> \d+", b"routestart0 = <int> 7"),
     ["[ANIMAL_PLACEMENT] routestart0 7", "herd route 0"]),
    ("spawner resource count 9", SCRIPT,
     replace_first(rb"(\tResources\r\n\t\{\r\n\t\tnum_array_items\t)\d+", rb"\g<1>9"),
     ["Spawner vale carrier spawner", "Resources num_array_items 9"]),
    ("spawner route name of 40 characters", SCRIPT,
     replace_first(rb"Route0\tvale_beat", b"Route0\t" + LONG_NAME),
     ["Spawner vale walker spawner", "Route0 " + LONG_NAME.decode()]),
    ("spawner record type 77", SCRIPT, replace_first(rb"\tType\t26\r", b"\tType\t77\r"),
     ["Spawner vale walker spawner", "Resources0 Type 77"]),
    ("spawner record type -1", SCRIPT, replace_first(rb"\tType\t26\r", b"\tType\t-1\r"),
     ["Spawner vale walker spawner", "Resources0 Type -1"]),
    ("spawner route naming a missing path", SCRIPT,
     replace_first(rb"Route0\tvale_beat", b"Route0\tvale_nowhere"),
     ["Spawner vale walker spawner", "Route0 vale_nowhere"]),
    ("turret pitch speed not a number", SCRIPT, replace_first(rb"Pitch_speed\t[0-9.]+", b"Pitch_speed\tfast"),
     ["Generic_Static_Object vale bunker", "Pitch_speed fast"]),
    ("static object's unknown position parent", SCRIPT,
     replace_first(rb"(instancename\tvale bunker\r\n\tPosition_Parent\t)SYS_NONE", rb"\g<1>vale nobody"),
     ["Generic_Static_Object vale bunker", "Position_Parent vale nobody"]),
    ("static object's activation range 70000", SCRIPT,
     replace_first(rb"Activation_Range\t\d+", b"Activation_Range\t70000"),
     ["Generic_Static_Object vale bunker", "Activation_Range 70000"]),
    ("timer with 20 recipients", SCRIPT, timer_recipients(20),
     ["Timer_Obj vale timer", "OnFinished num_array_items 20"]),
    ("timer recipient name of 40 characters", SCRIPT,
     replace_first(rb"OnFinished2\tvale radio", b"OnFinished2\t" + LONG_NAME),
     ["Timer_Obj vale timer", "OnFinished2 " + LONG_NAME.decode()]),
    ("unit file cut in a line", TANK, cut_in_key(b"modelfile"), ["[VEHICLE_PHYSICAL] modelfile"]),
]

def is_text(data):
    if b"\0" in data:
        return False
    printable = sum(1 for b in data if b in (9, 10, 13) or 32 <= b < 127)
    return not data or printable >= 0.95 * len(data)


def damaged(kind, data, text):
    if kind == "empty":
        return b""
    if kind == "cut":
        return data[: len(data) // 2]
    if kind == "flipped":
        out = bytearray(data)
        step = max(1, len(out) // 16)
        for i in range(step // 2, len(out), step):
            out[i] ^= 0xFF
        return bytes(out)
    if kind == "huge":
        if text:
            return re.sub(rb"\d+", b"2147483647", data)
        out = bytearray(data)
        for i in range(0, len(out) - 3, 4):
            value = int.from_bytes(out[i : i + 4], "little")
            if 0 < value <= 4096:
                out[i : i + 4] = (0x7FFFFFFF).to_bytes(4, "little")
        return bytes(out)
    if kind == "version":
        out = bytearray(data)
        value = int.from_bytes(out[0:4], "little")
        out[0:4] = ((value + 1) & 0xFFFFFFFF).to_bytes(4, "little")
        return bytes(out)
    raise ValueError(kind)


def game_name(path):
    """The game's name for a file: backslashes, as its messages say it."""
    return path.replace("/", "\\")


def names_file(line, path):
    lowered = line.lower()
    return game_name(path).lower() in lowered or path.lower() in lowered or os.path.basename(path).lower() in lowered


class Case:
    def __init__(self, name, path, derived, make, reported=None):
        self.name = name
        self.path = path
        self.derived = derived
        self.make = make  # bytes of the damaged file, or None for a missing one
        self.reported = reported  # phrases of the log's report when the level must go on


def cases(game):
    out = []
    for path, derived in FILES:
        full = os.path.join(game, path)
        if not os.path.isfile(full):
            raise SystemExit("hostile_level_start: the sample world has no " + path)
        with open(full, "rb") as f:
            data = f.read()
        text = is_text(data)
        for kind in TEXT_DAMAGES if text else BINARY_DAMAGES:
            make = None if kind == "missing" else PIPE if kind == "pipe" else damaged(kind, data, text)
            out.append(Case(kind + " " + path, path, derived, make))
    for path, derived in WRITTEN:
        out.append(Case("pipe " + path, path, derived, PIPE))
    for name, path, damage in CRAFTED:
        with open(os.path.join(game, path), "rb") as f:
            data = f.read()
        made = damage(data)
        if made == data:
            raise SystemExit("hostile_level_start: %s left %s as it was" % (name, path))
        out.append(Case(name, path, False, made))
    for name, path, damage, phrases in REPORTED:
        with open(os.path.join(game, path), "rb") as f:
            data = f.read()
        made = damage(data)
        if made == data:
            raise SystemExit("hostile_level_start: %s left %s as it was" % (name, path))
        out.append(Case(name, path, False, made, phrases))
    return out


def report_line(log, case):
    """The log's line naming the case's file with every phrase of its report, or None."""
    for line in log.splitlines():
        if names_file(line, case.path) and all(p in line for p in case.reported):
            return line.strip()
    return None


SANITIZER = re.compile(r"(AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|runtime error:)")
LOADING = b"trace: screen data\\frontend\\loading_frontend\\frontend01.fe MissionScreen"  # the loading screen
LOADED = b"trace: screen data\\frontend\\ig_frontend\\ig_frontend.fe "  # the in-game script follows the level
STARTED_DOORS = b"doorsgame.fe Doors"  # shown once before the load and once as the level starts
TITLE = b"DE5frontend.fe GameStart"  # the title menu: gamevars.ini without BypassFrontEnd
RUN_SECONDS = 1.0  # how long the level runs before SIGTERM
START_TIMEOUT = 60.0  # seconds until the level runs or the program has stopped
STOP_TIMEOUT = 20.0  # seconds for SIGTERM to end it


class Xserver(xvfb.Xvfb):
    """An X server of one worker's own, which its cases use one after another (a case's program
    has ended before the next starts, so no case sees another's window): the loading screen
    waits for Return, typed by xdotool. Starting a server costs about as much processor time
    as a sixth of a case (its keyboard map is compiled each time), so each worker starts one."""

    def press_return(self):
        # One xdotool for the search and both key events: each xdotool costs about 0.15 s of
        # processor time. Held long enough that a frame sees it.
        subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ".", "keydown", "--window", "%1", "Return",
                        "sleep", "0.08", "keyup", "--window", "%1", "Return"],
                       env=dict(os.environ, DISPLAY=self.display), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)


class Servers:
    """The X servers of the workers (threads): one each, started at its first case."""

    def __init__(self, use_x):
        self.use_x = use_x
        self.local = threading.local()
        self.started = []
        self.lock = threading.Lock()

    def mine(self):
        if not self.use_x:
            return None
        server = getattr(self.local, "server", None)
        if server is None or server.proc.poll() is not None:
            server = Xserver()
            self.local.server = server
            with self.lock:
                self.started.append(server)
        return server if server.display else None

    def stop(self):
        for server in self.started:
            server.stop()


def have_x():
    return shutil.which("Xvfb") is not None and shutil.which("xdotool") is not None


def run(program, folder, xserver, stderr_path=None, env_extra=None):
    """Runs the program in folder: ("level", code), ("exit", code) or ("hang", None). Without
    an X server the level cannot be started from its loading screen: a loaded level counts.
    stderr goes to folder/stderr.txt unless stderr_path names another file."""
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
        env.pop(name, None)
    env.update({"QUARNEL_RENDERER": "headless", "QUARNEL_AUDIO": "headless", "QUARNEL_TRACE": "1",
                "QUARNEL_LOCK_DIR": folder, "QUARNEL_WINDOW": "headless", "ASAN_OPTIONS": "detect_leaks=0"})
    env.update(env_extra or {})
    if xserver:
        runtime = os.path.join(folder, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env.update({"DISPLAY": xserver.display, "QUARNEL_WINDOW": "sdl", "XDG_RUNTIME_DIR": runtime,
                    "SDL_AUDIODRIVER": "dummy"})
    log = os.path.join(folder, "quarnel.log")
    process = None
    try:
        with open(stderr_path or os.path.join(folder, "stderr.txt"), "wb") as err:
            process = subprocess.Popen([program], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=err)
            deadline = time.monotonic() + START_TIMEOUT
            pressed = None  # when Return was last pressed, or the loading screen first seen
            pressed_loaded = False  # a press made once the level had loaded
            running = None
            while time.monotonic() < deadline:
                code = process.poll()
                if code is not None:
                    return "exit", code
                try:
                    with open(log, "rb") as f:
                        text = f.read()
                except OSError:
                    text = b""
                started = text.count(STARTED_DOORS) >= 2
                if running is None and (started or TITLE in text or (LOADED in text and xserver is None)):
                    running = time.monotonic()
                if running is not None and time.monotonic() - running >= RUN_SECONDS:
                    code = program_stop.stop(process, STOP_TIMEOUT)
                    return ("hang", None) if code is None else ("level", code)
                loaded = LOADED in text
                if xserver and LOADING in text and not started:
                    if pressed is None:
                        pressed = time.monotonic()
                    if time.monotonic() - pressed > 2.0 or (loaded and not pressed_loaded):
                        # At once when the level has loaded (the loading screen takes Return
                        # from then on; a press while it loads goes unseen), and again every
                        # while: a press in a busy frame, or a level whose in-game script does
                        # not say it is up, still goes on.
                        xserver.press_return()
                        pressed = time.monotonic()
                        pressed_loaded = loaded
                time.sleep(0.1)
            process.kill()
            process.wait()
            return "hang", None
    finally:
        # The worker's X server serves its next case: nothing of this one may outlive it.
        if process is not None and process.poll() is None:
            process.kill()
            process.wait()


def judge(case, outcome, code, stderr, log=""):
    """The fault of one run, or None when it behaved."""
    if SANITIZER.search(stderr):
        return "a sanitizer report:\n" + stderr
    if outcome == "hang":
        return "neither reached the level nor stopped (a hang)"
    if code is not None and code < 0:
        return "ended by signal %d" % -code
    if case.reported is not None:
        if outcome != "level":
            lines = [l for l in stderr.splitlines() if l.strip()]
            return "the level did not go on (code %s): %s" % (code, lines[-1] if lines else "")
        if code != 0:
            return "the level went on but SIGTERM ended it with code %d" % code
        if report_line(log, case) is None:
            return "quarnel.log has no line naming %s with %s" % (game_name(case.path), case.reported)
        return None
    if outcome == "level":
        return None if code == 0 else "the level went on but SIGTERM ended it with code %d" % code
    lines = [l for l in stderr.splitlines() if l.strip()]
    if case.derived:
        return "a cache the program makes stopped it (code %d) instead of being rebuilt: %s" % (
            code, lines[-1] if lines else "")
    if code == 0:
        return "a silent exit with code 0 before the level"
    if code != 1:
        return "exit code %d, not 1" % code
    last = lines[-1] if lines else ""
    if not last.startswith("quarnel: "):
        return "the last stderr line is no fatal stop's: " + repr(last)
    if not names_file(last, case.path):
        return "the fatal line does not name %s: %s" % (game_name(case.path), last)
    return None


# What of a build folder is no part of the game folder.
NOT_GAME = shutil.ignore_patterns("CMakeFiles", "src", "tests", "bench", "tools", "Testing", "*.ninja", "CMakeCache.txt",
                                  "cmake_install.cmake", "CTestTestfile.cmake", "compile_commands.json", "quarnel",
                                  "quarnel.log", "stderr.txt", ".ninja_*")


def attempt(program, base, scratch, index, case, servers):
    folder = os.path.join(scratch, "case%03d" % index)
    shutil.copytree(base, folder, symlinks=True, ignore=NOT_GAME)
    if case is not None:
        target = os.path.join(folder, case.path)
        if case.make is None:
            os.remove(target)
        elif case.make is PIPE:
            if os.path.lexists(target):
                os.remove(target)
            os.mkfifo(target)
        else:
            with open(target, "wb") as f:
                f.write(case.make)
    outcome, code = run(program, folder, servers.mine())
    with open(os.path.join(folder, "stderr.txt"), "r", errors="replace") as f:
        stderr = f.read()
    try:
        with open(os.path.join(folder, "quarnel.log"), "r", errors="replace") as f:
            log = f.read()
    except OSError:
        log = ""
    return folder, outcome, code, stderr, log


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True, help="the game folder holding data/")
    # Four at least: a case spends part of its time waiting (the X server, the poll of the
    # log), so two cores take four; more where the process may use more cores.
    parser.add_argument("--jobs", type=int, default=min(8, max(4, len(os.sched_getaffinity(0)))))
    parser.add_argument("--only", action="append", default=[],
                        help="run only the cases whose name holds this (given again: any of them)")
    parser.add_argument("--keep", help="keep each case's folder under DIR")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    game = os.path.abspath(args.game)
    scratch = args.keep or tempfile.mkdtemp(prefix="hostile-level-")
    os.makedirs(scratch, exist_ok=True)
    use_x = have_x()
    servers = Servers(use_x)
    try:
        # The undamaged start, which also makes the caches every case starts from.
        if not use_x:
            print("hostile_level_start: no Xvfb or xdotool: a level that loads counts as going on")
        base, outcome, code, stderr, _ = attempt(program, game, scratch, 0, None, servers)
        if outcome != "level" or code != 0:
            sys.stderr.write("hostile_level_start: the undamaged level did not start (%s, code %s):\n%s" % (
                outcome, code, stderr))
            return 1
        todo = [c for c in cases(base) if not args.only or any(o in c.name for o in args.only)]
        faults = 0
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            futures = {pool.submit(attempt, program, base, scratch, i + 1, c, servers): c for i, c in enumerate(todo)}
            for future in concurrent.futures.as_completed(futures):
                case = futures[future]
                folder, outcome, code, stderr, log = future.result()
                fault = judge(case, outcome, code, stderr, log)
                lines = [l for l in stderr.splitlines() if l.strip()]
                said = lines[-1] if outcome == "exit" and lines else ""
                if case.reported is not None and outcome == "level":
                    said = report_line(log, case) or ""
                print("%-4s %-48s %s %s %s" % ("ok" if fault is None else "FAIL", case.name, outcome,
                                              "" if code is None else code, said), flush=True)
                if fault is not None:
                    faults += 1
                    sys.stderr.write("hostile_level_start: %s: %s\n" % (case.name, fault))
                elif not args.keep:
                    shutil.rmtree(folder, ignore_errors=True)
        print("%d cases, %d faults" % (len(todo), faults))
        return 1 if faults else 0
    finally:
        servers.stop()
        if not args.keep:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
