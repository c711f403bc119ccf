#!/usr/bin/env python3
"""The game played as a person plays it: the program on an X server of its own (Xvfb), in a
fresh copy of the whole game folder, driven only through the X server's own test input (XTest,
as xdotool drives it; xconnection.py): keys, and the mouse's moves and button.

    playthrough.py --program build/release/quarnel --game build/release [--keep DIR]

The road: the disclaimer and the movies, the title, a new game with a typed name, the first
mission, the armoury's launch, the loading screen, the level and its in-game menu (Escape)
and back. There the machine walks (backwards, across its start pad), jumps, turns into the
jet and flies, rolls, and turns back into the walker, which comes down near the pad (the
keyboard and mouse style's keys S, space, E, A, held down and let go). Then the mission as
its briefing asks: the machine walks down the valley to the nearer of the two enemy masts,
to a firing spot within the reach that breaks its shield, turns to it and holds the trigger
(the left mouse button) until the trace says it was destroyed, and on for a few seconds as
the mast falls; then up or down the valley to the other, where it first fights the gun that
guards the north mast, until the mission is won. It never wins in under two minutes of game
time, and none of its rounds goes into its own side (the trace's shot hits by team). The walker turns by the mouse cursor,
steered from the machine's pose that the trace gives every few steps. Then the GameOver
screen with its time, back to the main menu, and Alt+F4, which ends the program with code 0.
What hurt the machine before the end comes from the trace and is printed; the level's
enemies must be among it.
The screens, the machine's states (walking in move mode 0, then modes 1, 3, 2 and 0 again),
its shots and the mission's end come from the trace (QUARNEL_TRACE=1) in quarnel.log and must
follow in this order; screenshots of the root window (ImageMagick's import) at the title, the
armoury, in the level, walking, flying and in the menu (the root window as the X server holds
it) must not be blank, and those of the
menus must match the pictures in references/ within a fuzz. The won mission's autosave must
pass the independent save reader (tests/FEGameLink/save_files.py) with the typed name and one
mission done, and persist2.txt and KeyAssignments.txt must be whole. A second run of the road
(without the legs, firing from the start, which does not win: the mission is then ended by
the debug keys) in a fresh world is killed (SIGKILL) while the autosave is written: the save left must be whole, the new game's or the autosave's.

The title starts its rolling demo after ten idle seconds: when it has begun before the press
(a loaded machine), the demo plays out and Return is pressed on the title again.
--busy runs the program beside two busy loops on its core, --busy-loops N beside N loops on
no core in particular. The pieces other scripts share: Xserver, Game, fresh_world,
start_in_level, busy_loops, busy_beside, busy_on_two_cores, run_calm_and_busy and end_run.

Exit 0 on success, 1 on a fault (said on stderr), 77 when Xvfb or xdotool cannot start.
"""
import argparse
import math
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import xvfb  # noqa: E402  the X server of a run's own
import gamefolder  # noqa: E402  the fresh copy of the whole game folder
import xconnection  # noqa: E402  keys, buttons and pictures through the X server itself

SKIP = 77
PLAYER_NAME = "VALE"
TRACE = "trace: screen "

# The screens in the order the road passes them: (script file, screen id).
ROAD = [
    ("disclaimer.fe", "Disclaimer"),
    ("doorsmain.fe", "DoorsOpening"),
    ("DE5frontend.fe", "GameStart"),
    ("DE5frontend.fe", "SelectGame"),
    ("DE5frontend.fe", "LoadScreen"),
    ("DE5frontend.fe", "IDEntry"),
    ("DE5frontend.fe", "MainMenu"),
    ("DE5frontend.fe", "NewMissionSelect"),
    ("DE5frontend.fe", "Armoury"),
    ("doorsgame.fe", "Doors"),
    ("frontend01.fe", "MissionScreen"),
    ("ig_frontend.fe", "MainMenu"),     # the in-game script is ready once the level is in
    ("doorsgame.fe", "Doors"),          # the doors open over the level
    ("ig_frontend.fe", "MainMenu"),     # Escape, then resume
    "LEGS",                             # the machine's legs in the level (LEGS below)
    "WIN",                              # fire at the target, the mission won (WIN below)
    ("ig_frontend.fe", "GameOver"),     # the mission won
    ("doorsmain.fe", "Doors"),          # back to the main front end
]


def fail(message):
    sys.stderr.write("playthrough: " + message + "\n")
    sys.exit(1)


def skip(message):
    print("playthrough: skipped: " + message)
    sys.exit(SKIP)


class Xserver:
    def __init__(self):
        if not shutil.which("Xvfb"):
            skip("no Xvfb")
        if not shutil.which("xdotool"):
            skip("no xdotool")
        self.server = xvfb.Xvfb()
        if self.server.display is None:
            skip("Xvfb did not start")
        self.display = self.server.display

    def stop(self):
        self.server.stop()


class Game:
    def __init__(self, program, folder, display):
        self.folder = folder
        self.display = display
        runtime = os.path.join(folder, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        with open(os.path.join(folder, "lsan.supp"), "w") as f:
            f.write("leak:libdbus-1.so\nleak:swrast_dri.so\nleak:libgallium\nleak:libLLVM\nleak:libX11\n")
        env = dict(os.environ)
        for name in ("SDL_VIDEODRIVER", "QUARNEL_RENDERER", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        env.update({"DISPLAY": display, "QUARNEL_WINDOW": "sdl", "QUARNEL_TRACE": "1",
                    "QUARNEL_LOCK_DIR": folder, "XDG_RUNTIME_DIR": runtime,
                    "LSAN_OPTIONS": "suppressions=" + os.path.join(folder, "lsan.supp"),
                    # A sanitised build's leak report at exit names no frame of ours (the X and GL
                    # drivers' unloaded code): the leak tests run in-process, not here.
                    "ASAN_OPTIONS": "detect_leaks=0",
                    "SDL_AUDIODRIVER": "dummy"})
        self.out = open(os.path.join(folder, "out.txt"), "w")
        self.proc = subprocess.Popen([program], cwd=folder, env=env, stdout=self.out, stderr=subprocess.STDOUT)
        self.x = xconnection.XConnection(display)
        self.window = None
        self.cursor = 0  # the game's mouse cursor, in pixels right of the window's middle
        self.read_to, self.text, self.trace = 0, "", []  # the log as far as it has been read

    def log(self):
        """The log so far, whole lines only. Read on from where the last read ended: the driver
        polls it every tenth of a second, and the trace of a long run is megabytes that a busy
        machine reads slowly, holding back the keys that follow."""
        try:
            with open(os.path.join(self.folder, "quarnel.log"), "rb") as f:
                f.seek(self.read_to)
                more = f.read()
        except OSError:
            return self.text
        whole = more.rfind(b"\n") + 1
        if whole:
            self.read_to += whole
            lines = more[:whole].decode("latin-1")
            self.text += lines
            for line in lines.splitlines():
                if line.startswith(TRACE):
                    path, _, screen = line[len(TRACE):].rpartition(" ")
                    self.trace.append((path.rsplit("\\", 1)[-1], screen))
                elif line.startswith("trace: "):
                    self.trace.append(line[len("trace: "):].rstrip())
        return self.text

    def events(self):
        """The trace in order: a screen as (script file, screen id), any other line as its text
        after "trace: "."""
        self.log()
        return list(self.trace)

    def screens(self):
        return [e for e in self.events() if isinstance(e, tuple)]

    def wait_for_screens(self, count, what, seconds=60):
        """Until the trace has shown `count` screens."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            if len(self.screens()) >= count:
                return
            if self.proc.poll() is not None:
                fail("the program ended (code %d) before %s" % (self.proc.returncode, what))
            time.sleep(0.1)
        fail("no %s within %d s; screens so far: %s" % (what, seconds, self.screens()))

    def find_window(self):
        deadline = time.time() + 60
        while time.time() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                                   env=dict(os.environ, DISPLAY=self.display), capture_output=True, text=True)
            ids = found.stdout.split()
            if ids:
                self.window = ids[0]
                self.x.focus(self.window)
                return
            time.sleep(0.2)
        fail("the program's window did not appear")

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + list(args), env=dict(os.environ, DISPLAY=self.display), check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def key(self, name, hold=0.08, after=0.6):
        """A tap as a person makes it (80 ms, shorter than a slow frame: the game keeps the
        press until it has read it), and a pause before the next key. The press and the
        release go to the X server in one write, the server timing the hold: sent apart (an
        xdotool's keydown, sleep and keyup), a loaded machine once held a Return past the
        menus' first repeat (300 ms), and the title saw two presses."""
        self.x.tap(name, int(hold * 1000))
        time.sleep(after)

    def hold(self, name):
        self.x.down(name)

    def release(self, name):
        self.x.up(name)

    def hold_key(self, name):
        """A key, or a mouse button named "button <n>", held down."""
        if name.startswith("button "):
            self.x.button_down(name.split()[1])
        else:
            self.hold(name)

    def release_key(self, name):
        if name.startswith("button "):
            self.x.button_up(name.split()[1])
        else:
            self.release(name)

    def click(self, button, hold=0.3):
        self.x.click(button, int(hold * 1000))

    def steer(self, offset):
        """Puts the game's mouse cursor `offset` pixels right of the middle (left when negative).
        The keyboard-and-mouse style turns the walker by the cursor's place, not by its motion:
        past a dead zone (26 of 320) the walker turns, faster towards the edge, and stops
        when the cursor is back in the middle. The game adds up the mouse's relative moves, so
        only relative moves, counted here, steer it."""
        move = int(round(offset)) - self.cursor
        if move:
            self.x.move_by(move, 0)
            self.cursor += move

    def type_and_press(self, text, key):
        """The text's letters and then key typed at once (one write to the X server): on the
        name entry, a word and its Return read in one pass must still act in that order."""
        letters = [c.lower() if c.isalpha() else c for c in text]
        self.x.type_at_once(letters + [key])
        # Each letter let go once more: a key-up lost on a loaded server would leave the key
        # down into the level, where E transforms the machine.
        for c in set(letters):
            self.release(c)

    def screenshot(self, name):
        """The screen as the X server holds it, through a connection of its own (a shot may be
        taken beside the play, from another thread). Read from the server in one request:
        an ImageMagick run to start on a loaded machine took seconds."""
        path = os.path.join(self.folder, name + ".png")
        try:
            with xconnection.XConnection(self.display) as x:
                x.screenshot(path)
        except xconnection.XError as e:
            fail("no %s screenshot: %s" % (name, e))
        return path

    def close_by_alt_f4(self, taps=3, seconds=30):
        """Alt+F4 until the program ends, a tap every `seconds` at most (a tap in a busy frame
        can be lost); the level unloads on the way, so a recording finishes."""
        for _ in range(taps):
            self.key("alt+F4", after=0.0)
            try:
                self.proc.wait(seconds)
                return
            except subprocess.TimeoutExpired:
                pass

    def end(self):
        """Kills the program if it still runs and lets go of the X connection."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()
        self.x.close()
        self.out.close()


# The menu screenshots against the references (made once from a run and looked over): pixels
# further apart than the fuzz may differ on at most this share of the picture (the mission
# time on the GameOver screen, a text caret).
REFERENCE_FUZZ = "15%"
REFERENCE_SHARE = 0.01


def differing_pixels(path, reference):
    """ImageMagick's count of pixels apart by more than the fuzz; None when it cannot compare."""
    found = subprocess.run(["compare", "-metric", "AE", "-fuzz", REFERENCE_FUZZ, path, reference, "null:"],
                           capture_output=True, text=True)
    try:
        return int(float(found.stderr.split()[0]))
    except (ValueError, IndexError):
        return None


def check_references(shots):
    for name, path in shots.items():
        reference = os.path.join(HERE, "references", name + ".png")
        if not os.path.exists(reference):
            continue
        found = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True)
        w, h = (int(v) for v in found.stdout.split())
        differ = differing_pixels(path, reference)
        if differ is None or differ > REFERENCE_SHARE * w * h:
            fail("the %s screenshot %s differs from %s in %s pixels" % (name, path, reference, differ))


BLANK_COLOURS = 8  # a screenshot with fewer distinct colours shows nothing


def colours(path):
    """Distinct colours of the picture (ImageMagick's count: no Python imaging needed)."""
    found = subprocess.run(["identify", "-format", "%k", path], capture_output=True, text=True)
    try:
        return int(found.stdout.strip())
    except ValueError:
        return 0


def program_arguments():
    """The arguments every check on the program takes: --program, --game and --keep (a folder
    to keep the runs' folders in)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--keep")
    return parser.parse_args()


def fresh_world(game_folder, folder, bypass=False):
    """A fresh copy of the whole game folder. The sample world bypasses the front end for the
    level's own tests: a player's run has it (`bypass` False); True goes straight into the
    level, as `make run-level` does."""
    try:
        gamefolder.copy_game(game_folder, folder, bypass=bypass)
    except gamefolder.GameFolderError as e:
        fail(str(e))


HERE = os.path.dirname(os.path.abspath(__file__))
SAVE_READER = os.path.join(HERE, "..", "FEGameLink", "save_files.py")
KEY_LINES = 117  # three styles of two 18-key columns, each column and style closed by an empty line


def find_entry(parent, name, folder=False):
    """The file or folder of that name in any letter case (the game spells some names two ways)."""
    try:
        for entry in os.listdir(parent):
            path = os.path.join(parent, entry)
            if entry.lower() == name.lower() and os.path.isdir(path) == folder:
                return path
    except OSError:
        pass
    return None


def find_folder(parent, name):
    return find_entry(parent, name, folder=True)


def read_saves(folder):
    """Each save file of the game folder through the independent reader: {number: fields}."""
    saves = {}
    where = find_folder(os.path.join(folder, "data"), "savedgames")
    if not where:
        return saves
    for entry in sorted(os.listdir(where)):
        if not entry.isdigit():
            continue
        found = subprocess.run([sys.executable, SAVE_READER, "read", os.path.join(where, entry)], capture_output=True,
                               text=True)
        if found.returncode != 0:
            fail("the save reader could not read save %s: %s" % (entry, found.stderr.strip()))
        fields = {}
        for line in found.stdout.splitlines():
            key, _, value = line.partition(" ")
            fields[key] = value
        saves[int(entry)] = fields
    return saves


def check_settings_whole(folder):
    """persist2.txt is one whole block file, KeyAssignments.txt (when written) every line of its table."""
    persist = find_entry(os.path.join(folder, "data"), "persist2.txt")
    if not persist:
        fail("no persist2.txt")
    with open(persist, encoding="latin-1") as f:
        text = f.read()
    words = text.split()
    if not words or words[0] != "gameconfig" or text.count("{") != text.count("}") or words[-1] != "}":
        fail("persist2.txt is not a whole block file: %r" % text[-200:])
    keys = find_entry(os.path.join(folder, "data"), "KeyAssignments.txt")
    if keys:
        with open(keys, "rb") as f:
            data = f.read()
        lines = data.split(b"\r\n")
        if len(lines) != KEY_LINES + 1 or lines[-1] != b"":
            fail("KeyAssignments.txt holds %d lines, not %d" % (len(lines) - 1, KEY_LINES))
        values = [line for line in lines if line]
        if len(values) != 108 or any(int(v, 16) > 0x13D for v in values):
            fail("KeyAssignments.txt holds codes out of the table: %r" % values)


def collapse(text):
    """The text with each run of one letter written once."""
    return "".join(c for i, c in enumerate(text) if i == 0 or c != text[i - 1])


def check_save(saves, name, completed):
    """Exactly one save, passing the reader, with the player's name and one of the mission counts."""
    if len(saves) != 1:
        fail("expected one save, found %s" % sorted(saves))
    (number, fields), = saves.items()
    if fields.get("problems") != "none":
        fail("save %d: %s" % (number, fields.get("problems")))
    done = fields.get("completed")
    # The name entry takes the typed letters in lower case, and a loaded machine may see a
    # letter's key held long enough to repeat: the same letters, each at least once.
    if collapse(fields.get("name", "").lower()) != collapse(name.lower()) or done not in [str(c) for c in completed] or fields.get("next") != done:
        fail("save %d holds %s, not %s with %s missions done" % (number, fields, name, completed))
    return int(done)


def save_snapshot(folder):
    """The save folder's files and their inodes (a save is replaced by a rename, so a new
    inode): (folder, {name: inode})."""
    where = find_folder(os.path.join(folder, "data"), "savedgames")
    return where, ({e: os.stat(os.path.join(where, e)).st_ino for e in os.listdir(where)} if where else {})


def kill_during_save(game, snapshot, seconds=60):
    """SIGKILL as soon as the save worker's temporary file shows (or, too late for that, once the
    save has been replaced since `snapshot`). True when the kill came while the temporary was
    there."""
    where, saved = snapshot
    where = where or find_folder(os.path.join(game.folder, "data"), "savedgames")
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            entries = os.listdir(where) if where else []
            mid = any(not e.isdigit() for e in entries)
            replaced = any(os.stat(os.path.join(where, e)).st_ino != saved.get(e) for e in entries if e.isdigit())
        except OSError:
            mid, replaced = False, True  # the rename under way
        if mid or replaced:
            game.proc.send_signal(signal.SIGKILL)
            game.proc.wait()
            return mid
        if game.proc.poll() is not None:
            fail("the program ended (code %d) before the autosave" % game.proc.returncode)
        time.sleep(0.0005)
    fail("no autosave began within %d s" % seconds)


def in_order(seen, road):
    """Whether road is a subsequence of seen; the first step missing otherwise. A screen
    matches its (script file, screen id), any other step the trace line starting with it."""
    i = 0
    for event in seen:
        if i >= len(road):
            break
        step = road[i]
        if event == step or (isinstance(step, str) and isinstance(event, str) and event.startswith(step)):
            i += 1
    return i == len(road), (road[i] if i < len(road) else None)


FALLS = "(no source: falls and landings)"


def harm(events):
    """What hurt the machine before the mission's end, as the trace names it ("hurt by", then a
    damage line; a damage line alone is a fall or a landing): {name: [hits, damage]}."""
    ends = [i for i, e in enumerate(events) if e in ("mission won", "mission failed")]
    end = ends[0] if ends else len(events)
    found = {}
    for i, event in enumerate(events[:end]):
        if not (isinstance(event, str) and event.startswith("damage ")):
            continue
        before = events[i - 1] if i else None
        if isinstance(before, str) and (before == "hurt by" or before.startswith("hurt by ")):
            name = before[len("hurt by "):] or "(gone)"  # the line's trailing space is cut
        else:
            name = FALLS
        entry = found.setdefault(name, [0, 0.0])
        entry[0] += 1
        entry[1] += float(event.split()[1])
    return found


def hurt_by(events):
    """What hurt the machine before the mission's end: {name: hits}."""
    return {name: hits for name, (hits, _) in harm(events).items() if name != FALLS}


SHOT_HIT = re.compile(r"hit (.+) team (-?\d+) by (.+) team (-?\d+)$")
# The player's side: the level's allies (team 1) and the players' machines (3 to 6).
OWN_SIDE_TEAMS = (1, 3, 4, 5, 6)


def shot_hits(events):
    """The hits of fired shots the trace names ("hit <victim> team <t> by <shooter> team <u>"):
    [(victim, its team, shooter, its team)]."""
    found = []
    for event in events:
        m = SHOT_HIT.match(event) if isinstance(event, str) else None
        if m:
            found.append((m.group(1), int(m.group(2)), m.group(3), int(m.group(4))))
    return found


def hits_on_own_side(events):
    """The player's shots' hits on its own side: {victim: hits}."""
    found = {}
    for victim, team, _, shooter_team in shot_hits(events):
        if shooter_team in OWN_SIDE_TEAMS[1:] and team in OWN_SIDE_TEAMS:
            found[victim] = found.get(victim, 0) + 1
    return found


def not_by_enemies(events):
    """The sources of the machine's damage that are none of the level's enemies (an ally's shot
    or ram, the target, a shot whose shooter has gone): {name: [hits, damage]}."""
    return {name: entry for name, entry in harm(events).items()
            if name != FALLS and name not in LEVEL_ENEMIES and not name.startswith(SPAWNED_ENEMIES)}


def time_of_win(events):
    """The game time (seconds) of the last pose before the mission was won."""
    at = 0.0
    for event in events:
        if event == "mission won":
            break
        if isinstance(event, str) and event.startswith(POSE):
            at = float(event.split()[-1]) / 1000.0
    return at


def said_harm(events):
    return ", ".join("%s %d hits %.0f" % (name, hits, damage) for name, (hits, damage) in sorted(harm(events).items()))


def destroyed_by(events):
    """Who the trace says destroyed the target, or None."""
    for event in events:
        if isinstance(event, str) and event.startswith(DESTROYED):
            return event[len(DESTROYED):].strip()
    return None


def full_road():
    road = []
    for step in ROAD:
        road += LEGS if step == "LEGS" else WIN if step == "WIN" else [step]
    return road


# What the machine does in the level, in the trace's words, in order: it walks, jumps, turns
# into the jet (move modes 1 then 3) and flies, rolls and turns back into the walker (2 then
# 0); its fire at the target follows (WIN).
LEGS = ["state walk", "state jump", "move mode 1", "move mode 3", "state flying", "state roll left",
        "move mode 2", "move mode 0"]


# The mission's targets, as the level's script places them: two masts, each shielded until a
# machine comes within 600 of it, with the spot the machine fires from (within that reach, on
# open ground before it). The north one is guarded by the enemy gun, fought from the same spot.
TARGET = "vale beacon"  # the north mast, far from every ally: the machine's own kill
MASTS = [("vale south beacon", (4300.0, 1000.0), (4000.0, 1000.0)),
         (TARGET, (2000.0, 5350.0), (2150.0, 5000.0))]
ENEMY_GUN = "vale gun"  # the mission's enemy gun, beside the north mast
ENEMY_GUN_AT = (1750.0, 5000.0)
MISSION_SECONDS = 480  # the walk down and up the valley and the fights, of the mission's ten minutes
HOLD_FIRE_SECONDS = 5  # the run killed in the autosave fires from its start, which never wins
# A player holds the trigger on while a mast falls: the lancer's rounds must then go at what it
# may hit, not into the player's own side (the re-energiser's hut stood beyond the south mast).
HOLD_ON_SECONDS = 8.0
LEAST_WIN_SECONDS = 120.0  # the mission takes a player minutes
# The machine fires, its shots bring the target down, and the mission is won.
# The trace names the killer after "by": the player's machine as "player 1's machine", the
# level's own objects by their names.
DESTROYED = "destroyed " + TARGET + " by"
WIN = ["weapon firePrimary", DESTROYED, "mission won"]
# The level's own objects: an ally's shot may bring a target down too, which is no win by play.
LEVEL_NAMES = "vale "
# What may hurt the machine: the level's enemies (the two guns, the enemy soldier and land
# vehicle of its script) and the enemy units spawned in play (the computer's walker among them).
LEVEL_ENEMIES = ("vale gun", "vale bunker", "vale raider", "vale hunter")
SPAWNED_ENEMIES = "sp-ef "


def advance_to(game, key, screens, seconds=60, typed=None):
    """One tap of key (after the text typed, in one write), then the wait for one of screens
    (each a script file and screen id) to show; gives the count of screens up to it."""
    count = len(game.screens())
    if typed:
        game.type_and_press(typed, key)
    else:
        game.key(key)
    deadline = time.time() + seconds
    while time.time() < deadline:
        later = game.screens()[count:]
        for one in screens:
            if one in later:
                return count + later.index(one) + 1
        if game.proc.poll() is not None:
            fail("the program ended (code %d) on the way to %s" % (game.proc.returncode, " or ".join(map(str, screens))))
        time.sleep(0.1)
    fail("no %s after %s; screens: %s" % (" or ".join(map(str, screens)), key, game.screens()[count - 2:]))


def seen_after(game, text, start):
    """Whether a trace line past the first `start` events begins with text."""
    return any(isinstance(e, str) and e.startswith(text) for e in game.events()[start:])


def leg(game, text, press, seconds=20):
    """One press(), after which the trace shows text within `seconds` of game time. Gives the
    trace's length before the press."""
    start = len(game.events())
    press()
    wait_trace(game, text, start, seconds)
    return start


def wait_trace(game, text, start, seconds=20):
    timer = GameTimer(game, seconds)
    while not timer.over():
        if seen_after(game, text, start):
            return
        if game.proc.poll() is not None:
            fail("the program ended (code %d) waiting for \"trace: %s\"" % (game.proc.returncode, text))
        time.sleep(0.1)
    if seen_after(game, text, start):
        return
    fail("no \"trace: %s\" within %d s of game time; the trace: %s" % (text, seconds, game.events()[start:][-30:]))


POSE = "machine at "


def pose(game):
    """The machine's last pose in the trace: (x, y, z, heading in degrees, game time in
    seconds), or None."""
    for event in reversed(game.events()):
        if isinstance(event, str) and event.startswith(POSE):
            words = event[len(POSE):].split()
            return float(words[0]), float(words[1]), float(words[2]), float(words[4]), float(words[6]) / 1000.0
    return None


def wait_pose(game, seconds=60):
    """The machine's first pose once the level runs."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        at = pose(game)
        if at is not None:
            return at
        if game.proc.poll() is not None:
            fail("the program ended (code %d) before the level ran" % game.proc.returncode)
        time.sleep(0.2)
    fail("no pose of the machine within %d s" % seconds)


LEVEL_SCRIPT = os.path.join("data", "sampleworld", "vale", "instancescript1.txt")


def placed_at(folder, name):
    """(x, y) of the level object `name` as the game folder's level script places it."""
    with open(os.path.join(folder, LEVEL_SCRIPT), "rb") as f:
        text = f.read().decode("latin-1")
    found = re.search(r"\tinstancename\t" + re.escape(name) + r"\r?\n(?:\t[^\r\n]*\r?\n)*?\tPosition\t([^,]+),([^,]+),",
                      text)
    if not found:
        fail("no %s in the level script" % name)
    return float(found.group(1)), float(found.group(2))


SPAWN_POINT = re.compile(r"(\tPosition\t)[^\r\n]*(\s+\tOrientation\t)[^\r\n]*")


def place_machine(folder, at, heading):
    """Every spawn point of the copied level made one: the machine starts at `at` (x, y; on
    the ground) facing `heading` (degrees from +x towards +y) whichever point the level draws."""
    path = os.path.join(folder, LEVEL_SCRIPT)
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    head, sep, rest = text.partition("class_player_spawn_point")
    end = rest.find("\nclass_")
    end = len(rest) if end < 0 else end
    place = "%g, %g, 0" % at, "0, 0, %.6f" % -math.radians(heading)
    block, count = SPAWN_POINT.subn(lambda m: m.group(1) + place[0] + m.group(2) + place[1], rest[:end])
    if not sep or not count:
        fail("no spawn points in " + path)
    with open(path, "wb") as f:
        f.write((head + sep + block + rest[end:]).encode("latin-1"))


def start_in_level(program, game_folder, folder, display, busy, prepare=None):
    """The program started in a fresh copy of the game folder in `folder` that goes straight
    into the level (as `make run-level` does), beside two busy loops on its core when `busy`
    is True (or the loops `busy(game)` starts, when it is a function), and played until the
    machine's first pose: (the game, the busy loops, the pose). A start that fails ends the
    program and the loops before it stops the script."""
    fresh_world(game_folder, folder, bypass=True)
    if prepare:
        prepare(folder)
    game = Game(os.path.abspath(program), folder, display)
    helpers = []
    try:
        if callable(busy):
            helpers = busy(game)
        elif busy:
            # Two busy loops on the program's core leave it a third of that core: slow frames.
            helpers = busy_beside(game)
        game.wait_for_screens(1, "the loading screen", seconds=120)
        game.find_window()
        # The in-game script is loaded once the level is in; then Return starts it.
        game.wait_for_screens(3, "the level", seconds=240)
        time.sleep(1.0)
        game.key("Return", after=1.0)
        return game, helpers, wait_pose(game)
    except BaseException:
        end_run([game], helpers)
        raise


# Play is measured on the game's own clock (the game time of the pose lines), not the wall
# clock: on a busy machine a pass takes longer than the logic step, the game drops the time
# owed beyond three steps a pass and runs slower than real time, the same game in more
# seconds. A game whose clock stands still this long while it plays has hung.
STALL_SECONDS = 60


class GameTimer:
    """`seconds` of the game's time from now."""

    def __init__(self, game, seconds):
        self.game = game
        self.seconds = seconds
        at = pose(game)
        self.start = self.last = at[4] if at else 0.0
        self.moved = time.time()

    def elapsed(self):
        at = pose(self.game)
        now = at[4] if at else self.last
        if now != self.last:
            self.last, self.moved = now, time.time()
        elif time.time() - self.moved > STALL_SECONDS and not won(self.game):
            if "trace: mission failed" in self.game.log():
                fail("the machine was destroyed; hurt by %s" % said_harm(self.game.events()))
            fail("the game's clock stood still for %d s at %.1f s of game time" % (STALL_SECONDS, now))
        return now - self.start

    def over(self):
        return self.elapsed() >= self.seconds

    def left(self):
        return max(0.0, self.seconds - self.elapsed())


def bearing(at, point):
    """Degrees from +x towards +y, from at to point."""
    return math.degrees(math.atan2(point[1] - at[1], point[0] - at[0]))


def off_by(heading, wanted):
    """The turn from heading to wanted, in degrees within (-180, 180]: positive turns left."""
    return (wanted - heading + 180.0) % 360.0 - 180.0


# The steering cursor's dead zone ends at DEAD_ZONE pixels from the middle of the 640-wide
# window (8 % of its width across) and its band at FULL_TURN, the game's own clamp at the
# window's half width. The turn goes with the square of the cursor's share of the band: at
# full the sample machine's fastest mouse turn (its mech data's MouseYawTurnMaxSpeed, 3.0
# radians a second).
DEAD_ZONE = 26
FULL_TURN = 320
MOUSE_TURN = 172.0  # degrees a second
# Degrees still to turn from which the cursor goes to the band's end. The pose comes every
# few steps and the cursor's move a little later, so that the heading runs on about a third
# of a second past the pose the cursor was set by. Nearer, the share goes as the square root
# of what is left to turn: the speed is 1.5 times what is left a second, so that in that
# third of a second the heading closes half the gap and does not overshoot.
FULL_TURN_FROM = MOUSE_TURN / 1.5
# No less than this share, which still turns (3 degrees a second: a third of a second runs on
# by less than the tolerance).
LEAST_SHARE = 0.13
# Degrees: the mast, 45 across its foot, spans 3 at 900 away, and the lancer's shots home on
# what lies within its detection cone (0.35 radians across) ahead.
TURN_TOLERANCE = 1.0


def steer_towards(game, at, wanted):
    """Sets the cursor for one poll of the turn from the pose `at` towards `wanted` (degrees):
    further past the dead zone the further there is to turn, in the middle within the
    tolerance. Gives the turn left (degrees, positive to the left)."""
    turn = off_by(at[3], wanted)
    if abs(turn) <= TURN_TOLERANCE:
        game.steer(0)
    else:
        share = max(LEAST_SHARE, min(1.0, math.sqrt(abs(turn) / FULL_TURN_FROM)))
        push = DEAD_ZONE + (FULL_TURN - DEAD_ZONE) * share
        game.steer(-push if turn > 0 else push)  # the cursor right of the middle turns right
    return turn


def turn_to(game, wanted, seconds=40):
    """Turns the walker until it heads for `wanted` (degrees), from the pose the trace gives,
    and the heading stays there. Gives the pose; after `seconds` of game time without getting
    there, says so and gives it all the same."""
    timer = GameTimer(game, seconds)
    settled = 0
    try:
        while not timer.over():
            if won(game):  # the fire on the way round brought the target down: no more poses come
                return pose(game)
            at = pose(game)
            if at is None:
                fail("no pose of the machine in the trace (\"trace: %s...\")" % POSE)
            if abs(steer_towards(game, at, wanted)) <= TURN_TOLERANCE:
                settled += 1
                if settled >= 3:  # the turn may run on a little after the cursor comes back
                    return at
            else:
                settled = 0
            if game.proc.poll() is not None:
                fail("the program ended (code %d) while the machine turned" % game.proc.returncode)
            time.sleep(0.1)
    finally:
        game.steer(0)
    # Hits shove and spin the machine about: the caller goes on from where it is.
    print("playthrough: note: the machine did not turn to %.1f degrees within %d s of game time; its pose: %s"
          % (wanted, seconds, pose(game)), file=sys.stderr)
    return pose(game)


def wait_moved(game, since, far, seconds=20):
    """Until the machine stands `far` units or more (across the ground) from `since`, within
    `seconds` of game time."""
    timer = GameTimer(game, seconds)
    while True:
        at = pose(game)
        if at and distance(at, since) >= far:
            return at
        if timer.over():
            break
        if game.proc.poll() is not None:
            fail("the program ended (code %d) while the machine moved" % game.proc.returncode)
        time.sleep(0.1)
    fail("the machine moved less than %.0f from %s within %d s of game time; it is at %s"
         % (far, since[:3], seconds, pose(game)))


def wait_still(game, seconds=20):
    """Until the pose stays the same (within a few units) for a second: the machine has come
    down and stopped. Said on stderr when it goes on moving (shoved about by hits). Both
    times are the game's."""
    timer = GameTimer(game, seconds)
    last = None
    while not timer.over():
        at = pose(game)
        if last is None or distance(at, last) > 3.0 or abs(at[2] - last[2]) > 3.0:
            last = at
        elif at[4] - last[4] >= 1.0:
            return at
        time.sleep(0.1)
    print("playthrough: note: the machine did not come to rest within %d s of game time; it is at %s"
          % (seconds, pose(game)), file=sys.stderr)
    return pose(game)


BACK_UP = 250.0  # how far the machine backs from its start before it jumps, up the slope behind the pad


def play_level(game, shoot):
    """The machine's legs with the keyboard-and-mouse style's keys: S walks backwards (and
    brakes the jet), space jumps, E transforms, A rolls left as a jet. The machine starts on
    a level pad facing the mast; the hillside falls away steeply east of the pad, and the
    level's units go their rounds south-east of it and their patrol north-east. So it backs
    up the slope behind the pad, and the jet, braked and rolling from its first steps and
    turned back into the walker as soon as it rolls, flies forward over the pad: the walker
    comes down on it or on the slope north-west of it, which leads back down onto it."""
    def tap(name):
        return lambda: game.key(name, after=0.0)

    if any(isinstance(e, str) and e.startswith("state transform to plane") for e in game.events()):
        fail("the machine turned into the jet before a key of the level was pressed")
    at = pose(game)
    if at is None:
        fail("no pose of the machine in the trace")
    start = len(game.events())
    game.hold("s")
    try:
        wait_moved(game, at, BACK_UP / 2)
        shoot("walking")
        wait_moved(game, at, BACK_UP)
    finally:
        game.release("s")
    wait_trace(game, "state walk", start)
    wait_still(game)
    leg(game, "state jump", tap("space"))
    crouch = GameTimer(game, 1.0)  # the crouch before the leap holds the pose a moment
    while not crouch.over():
        time.sleep(0.1)
    wait_still(game)
    start = leg(game, "move mode 1", tap("e"))
    wait_trace(game, "move mode 3", start)
    # Held from the jet's first steps, the roll (A) comes at once, and the turn back into the
    # walker as soon as it has begun; the brake (S) halves the jet's speed. The jet goes a few
    # hundred units. The screenshot waits until A is let go (held on, the machine rolls again
    # and again, and flies on sideways), and is taken beside the play: waited for, it held
    # back E and the walk that follows for as long as the picture takes (seconds on a busy
    # machine), the jet flying on away from the firing spot, the level's enemies closing in.
    # A let go and E tapped at once when the roll shows: the jet flies on (a second is 300
    # units), and the X connection's writes take no process to start.
    game.hold("a")
    game.hold("s")
    try:
        wait_trace(game, "state flying", start, seconds=10)
        wait_trace(game, "state roll left", start, seconds=10)
        start = len(game.events())
        game.release("a")
        game.key("e", after=0.0)
        shoot("flying", beside=True)
        wait_trace(game, "move mode 2", start)
    finally:
        game.release("a")
        game.release("s")
    # The walk to the firing spot starts from the landing: the level's enemies close in.
    wait_trace(game, "move mode 0", start)


def resume(game, seconds=30.0):
    """Return on the in-game menu's Resume: the level runs on. The running level writes the
    machine's pose every few steps; a paused one writes none."""
    before = game.log().count("trace: " + POSE)
    game.key("Return")
    deadline = time.time() + seconds
    while time.time() < deadline:
        if game.log().count("trace: " + POSE) > before:
            return
        if game.proc.poll() is not None:
            fail("the program ended (code %d) on the way out of the in-game menu" % game.proc.returncode)
        time.sleep(0.2)
    fail("the level stayed paused %d s after Resume was pressed" % seconds)


def won(game):
    return "trace: mission won" in game.log()


def distance(at, point):
    return math.hypot(point[0] - at[0], point[1] - at[1])


FIRE = "button 1"  # the primary trigger, the left mouse button


def destroyed(game, name):
    """Whether the trace says the object of that name was destroyed."""
    line = "destroyed %s by" % name
    return any(isinstance(e, str) and e.startswith(line) for e in game.events())


def check_alive(game, doing):
    if game.proc.poll() is not None:
        fail("the program ended (code %d) while the machine %s" % (game.proc.returncode, doing))
    if "trace: mission failed" in game.log():
        fail("the mission failed while the machine %s; hurt by %s" % (doing, said_harm(game.events())))


# Seconds of game time without getting 10 units nearer after which the walk steps aside (a
# tree, a wreck or a unit in the way), and for how long.
STUCK_SECONDS = 6
SIDESTEP_SECONDS = 1.5


def walk_to(game, spot, within=60.0, seconds=240):
    """Walks the machine to `spot` as a player on a long way does: it turns to the spot (the
    mouse) and walks ahead (W) while it faces it within 30 degrees. When it gets no nearer for
    a few seconds it strafes aside (A or D, by turns) and goes on. False, said on stderr,
    after `seconds` of game time."""
    timer = GameTimer(game, seconds)
    best, since, side = None, None, "a"
    held = set()
    try:
        while not timer.over():
            at = pose(game)
            if at is None:
                fail("no pose of the machine in the trace")
            gap = distance(at, spot)
            if gap <= within:
                return True
            check_alive(game, "walked")
            if best is None or gap < best - 10.0:
                best, since = gap, GameTimer(game, STUCK_SECONDS)
            elif since.over():
                keys = {side}
                for key in held - keys:
                    game.release_key(key)
                for key in keys - held:
                    game.hold_key(key)
                held = keys
                aside = GameTimer(game, SIDESTEP_SECONDS)
                while not aside.over():
                    time.sleep(0.1)
                side = "d" if side == "a" else "a"
                best, since = None, None
                continue
            turn = steer_towards(game, at, bearing(at, spot))
            keys = {"w"} if abs(turn) < 30.0 else set()
            for key in held - keys:
                game.release_key(key)
            for key in keys - held:
                game.hold_key(key)
            held = keys
            time.sleep(0.1)
    finally:
        for key in held:
            game.release_key(key)
        game.steer(0)
    print("playthrough: note: the machine did not reach %s within %d s of game time; it is at %s"
          % (spot, seconds, pose(game)), file=sys.stderr)
    return False


def fire_until_destroyed(game, name, point, seconds=60, hold_after=0.0):
    """Turns the machine to `point` and holds the primary trigger (the weapon fires again and
    again, its shells homing on what it locks ahead) until the trace says `name` was destroyed,
    or `seconds` of game time pass, and then on for `hold_after` seconds of game time, as a
    player holds it on while the target falls. A hit may swing the machine round: it turns
    back. Tells whether it was destroyed."""
    timer = GameTimer(game, seconds)
    while not timer.over() and not destroyed(game, name):
        turn_to(game, bearing(pose(game), point), seconds=max(1.0, timer.left()))
        game.hold_key(FIRE)
        try:
            while not destroyed(game, name) and not timer.over():
                check_alive(game, "fired at " + name)
                at = pose(game)
                if abs(off_by(at[3], bearing(at, point))) > 2 * TURN_TOLERANCE:
                    break
                time.sleep(0.2)
            if destroyed(game, name) and hold_after > 0.0:
                after = GameTimer(game, hold_after)
                while not after.over() and not won(game):
                    check_alive(game, "held the trigger on after " + name + " fell")
                    time.sleep(0.2)
        finally:
            game.release_key(FIRE)
    return destroyed(game, name)


def play_mission(game, seconds=MISSION_SECONDS):
    """The mission as the briefing asks it: to each mast, nearer first, walking to its firing
    spot (which breaks its shield) and firing at it until it falls; at the north mast the gun
    that guards it first. Then the mission's win, which the level's script sends within a
    second. Tells whether it was won; the seconds are the game's."""
    timer = GameTimer(game, seconds)
    at = pose(game)
    started = at[4]
    for name, mast, spot in sorted(MASTS, key=lambda m: distance(at, m[2])):
        if destroyed(game, name):  # an ally's fire may have brought it down
            continue
        walk_to(game, spot, seconds=max(1.0, timer.left()))
        there = pose(game)
        print("playthrough: the machine reached the firing spot of %s %.0f %.0f at %.1f s of game time"
              % (name, spot[0], spot[1], there[4] - started))
        if distance(spot, ENEMY_GUN_AT) < 1000.0 and not destroyed(game, ENEMY_GUN):
            if not fire_until_destroyed(game, ENEMY_GUN, ENEMY_GUN_AT, seconds=max(1.0, timer.left())):
                print("playthrough: note: %s still stands; the machine fires at %s" % (ENEMY_GUN, name),
                      file=sys.stderr)
        if not fire_until_destroyed(game, name, mast, seconds=max(1.0, timer.left()), hold_after=HOLD_ON_SECONDS):
            fail("%s still stands after %d s of game time of the mission; the machine is at %s; hurt by %s"
                 % (name, seconds, pose(game), said_harm(game.events())))
        print("playthrough: %s destroyed at %.1f s of game time" % (name, pose(game)[4] - started))
    end = GameTimer(game, 10)
    while not won(game) and not end.over():
        check_alive(game, "waited for the mission's end")
        time.sleep(0.1)
    return won(game)


def hold_fire_from_start(game, seconds=HOLD_FIRE_SECONDS):
    """Holds the primary trigger where the machine starts, facing the nearer mast: a player who
    fires without moving does not win."""
    game.hold_key(FIRE)
    try:
        timer = GameTimer(game, seconds)
        while not timer.over():
            check_alive(game, "fired from its start")
            time.sleep(0.2)
    finally:
        game.release_key(FIRE)
    if won(game):
        fail("the mission was won by fire from the start, without a step")


def end_by_debug_keys(game, seconds=10, keys_on=False):
    """The debug keys (AllowConfig): "=" switches them on, "E" ends the mission as won, within
    `seconds` of game time. They stay on for the rest of the run, levels after included (a
    second "=" switches them off): keys_on for a mission after the first they ended."""
    if "trace: mission failed" in game.log():
        fail("the machine was destroyed before the mission's end; hurt by %s" % said_harm(game.events()))
    if not keys_on:
        game.key("equal")
    game.key("e")
    timer = GameTimer(game, seconds)
    while not won(game):
        if timer.over():
            fail("the mission was not won within %d s of game time after the debug keys" % seconds)
        if game.proc.poll() is not None:
            fail("the program ended (code %d) after the debug keys" % game.proc.returncode)
        time.sleep(0.1)


TITLE = ("DE5frontend.fe", "GameStart")
SELECT_GAME = ("DE5frontend.fe", "SelectGame")
ROLLING_DEMO = ("frontend01.fe", "MissionScreen")  # the mission's loading screen, reached from the title only by the demo
# The demo plays the campaign's next mission: by night once the first is won.
ROLLING_DEMOS = (ROLLING_DEMO, ("frontend02.fe", "MissionScreen"))
DEMO_SECONDS = 300  # the demo's load and its ten seconds of play, on a loaded machine


def leave_title(game, mark):
    """One tap of Return on the title leads to the game's selection, and no further. Left
    ten seconds on the title the game starts its rolling demo, and on a loaded machine the
    press can come later than that (the trace read late, a slow picture): the demo then
    plays to its end, which brings the title back, and False says to press there again."""
    def demo_began(since):
        return any(demo in game.screens()[since:] for demo in ROLLING_DEMOS)

    count = len(game.screens())
    began = demo_began(mark[0]) or game.screens()[-1] != TITLE
    if not began:
        game.key("Return")
        deadline = time.time() + 30
        while time.time() < deadline:
            later = game.screens()[count:]
            if SELECT_GAME in later:
                mark[0] = count + later.index(SELECT_GAME) + 1
                time.sleep(0.8)
                after = game.screens()[mark[0]:]
                if after:
                    fail("one Return went on past %s to %s" % (SELECT_GAME, after))
                return True
            if demo_began(mark[0]):
                began = True
                break
            if game.proc.poll() is not None:
                fail("the program ended (code %d) on the title" % game.proc.returncode)
            time.sleep(0.1)
        if not began:
            fail("no %s after Return on the title; screens: %s" % (SELECT_GAME, game.screens()[count - 2:]))
    print("playthrough: note: the title's rolling demo began before the press; pressed again once it has ended",
          file=sys.stderr)
    deadline = time.time() + DEMO_SECONDS

    def back_on_title():
        seen = game.screens()[mark[0]:]
        began = [i for i, screen in enumerate(seen) if screen in ROLLING_DEMOS]
        return bool(began) and TITLE in seen[began[0] + 1:]

    while not back_on_title():
        if time.time() > deadline or game.proc.poll() is not None:
            fail("the title did not come back after its rolling demo; screens: %s" % game.screens()[mark[0]:])
        time.sleep(0.2)
    mark[0] = len(game.screens())
    return False


def play(game, kill_in_autosave=False, legs=True):
    shots = {}
    # A sanitizer build's start-up on a third of a core (--busy) takes minutes, not seconds.
    game.wait_for_screens(1, "the disclaimer", seconds=300)
    game.find_window()
    # The disclaimer, the logo and the two intros run on their own.
    deadline = time.time() + 90
    while ("DE5frontend.fe", "GameStart") not in game.screens():
        if time.time() > deadline or game.proc.poll() is not None:
            fail("no title; screens: %s" % game.screens())
        time.sleep(0.2)
    pictures = []  # the shots taken beside play, awaited at the road's end

    def shoot(name, screen=None, beside=False):
        if beside:
            pictures.append(threading.Thread(target=shoot, args=(name, screen)))
            pictures[-1].start()
            return
        shots[name] = game.screenshot(name)
        if screen and game.screens()[-1] != screen:
            fail("the %s shot was taken on %s, not on %s" % (name, game.screens()[-1], screen))

    time.sleep(1.0)
    shoot("title", TITLE)

    mark = [len(game.screens())]  # just past the screen the last step reached

    def step(key, screen, seconds=30, again=None, stays=True, typed=""):
        """One tap of key (as a person taps, well under a tenth of a second) leads to screen,
        and, where the road waits there for the player (`stays`), no further: a press acts
        once. Only where the game rightly ignores a press for a while (the doors' opening
        holds the in-game menu back) is it pressed again, every `again` seconds. `typed`
        goes before the key in the same write."""
        seen = game.screens()
        if screen in seen[mark[0]:]:
            fail("%s showed before its key %s was pressed; screens: %s" % (screen, key, seen[mark[0] - 1:]))
        count = len(seen)
        if typed:
            game.type_and_press(typed, key)
            time.sleep(0.6)
        else:
            game.key(key)
        pressed = time.time()
        deadline = pressed + seconds
        while time.time() < deadline:
            later = game.screens()[count:]
            if screen in later:
                mark[0] = count + later.index(screen) + 1
                if stays:
                    time.sleep(0.8)
                    after = game.screens()[mark[0]:]
                    if after:
                        fail("one %s went on past %s to %s" % (key, screen, after))
                return
            if again and time.time() - pressed > again:
                game.key(key)
                pressed = time.time()
            if game.proc.poll() is not None:
                fail("the program ended (code %d) on the way to %s" % (game.proc.returncode, screen))
            time.sleep(0.1)
        fail("no %s after %s; screens: %s" % (screen, key, game.screens()[count - 2:]))

    def reached(screen, what, seconds):
        """Waits until the trace shows `screen` past the last step's mark, and marks it."""
        deadline = time.time() + seconds
        while screen not in game.screens()[mark[0]:]:
            if time.time() > deadline:
                fail("no %s %s; screens: %s" % (screen, what, game.screens()[-4:]))
            if game.proc.poll() is not None:
                fail("the program ended (code %d) on the way to %s" % (game.proc.returncode, screen))
            time.sleep(0.1)
        mark[0] = len(game.screens())

    while not leave_title(game, mark):
        time.sleep(1.0)
        shoot("title", TITLE)
    step("Return", ("DE5frontend.fe", "LoadScreen"))
    step("Return", ("DE5frontend.fe", "IDEntry"))
    # The name and its Return typed at once: read in one pass, the letters select OK first.
    step("Return", ("DE5frontend.fe", "MainMenu"), seconds=60, typed=PLAYER_NAME)  # the save worker first
    step("Return", ("DE5frontend.fe", "NewMissionSelect"))
    step("Return", ("DE5frontend.fe", "Armoury"))
    time.sleep(0.5)
    shoot("armoury", ("DE5frontend.fe", "Armoury"))
    step("Return", ("frontend01.fe", "MissionScreen"), stays=False)  # the level loads behind it
    # The level loads behind the loading screen; the in-game script is loaded after it. Counted
    # from the mission screen's mark: a level that loads within step's own poll has its screen
    # in the trace already.
    game.wait_for_screens(mark[0] + 1, "the level", seconds=120)
    time.sleep(1.0)
    # The loading screen's start, taken once the level is in.
    step("Return", ("doorsgame.fe", "Doors"), seconds=30, stays=False)
    time.sleep(3.0)
    shoot("level")
    step("Escape", ("ig_frontend.fe", "MainMenu"), seconds=60, again=3.0)
    time.sleep(0.5)
    shoot("menu", ("ig_frontend.fe", "MainMenu"))
    resume(game)
    if legs and not kill_in_autosave:
        play_level(game, shoot)
    over = ("ig_frontend.fe", "GameOver")
    if kill_in_autosave:
        # That run needs the mission's end only: fire from the start does not win it, and the
        # debug keys end it.
        hold_fire_from_start(game)
        end_by_debug_keys(game)
    elif not play_mission(game):
        fail("the mission was not won within %d s of game time; the machine is at %s; hurt by %s"
             % (MISSION_SECONDS, pose(game), said_harm(game.events())))
    reached(over, "after the mission was won", 30.0)  # the won mission's screen follows at once
    if not won(game):
        fail("the mission end is not in the trace (hurt by %s)" % said_harm(game.events()))
    time.sleep(0.5)
    shoot("gameover", ("ig_frontend.fe", "GameOver"))
    # The save folder as it was before the press that leads to the autosave: taken after it,
    # a quick autosave was done before the snapshot and no change of it ever showed.
    saved = save_snapshot(game.folder)
    if kill_in_autosave:
        # Watched from the press on: waiting for the doors' screen in the trace first (read
        # late on a loaded machine), the save was mostly over before the watch began.
        game.key("Return", after=0.0)
        return kill_during_save(game, saved)
    # The won mission's entry leads on to the next mission.
    step("Return", ("doorsmain.fe", "Doors"), seconds=60, stays=False)  # the end movie, then the main doors
    # The window is cleared while the main front end loads behind the movie (seconds on a slow
    # build): the picture is taken on the mission list the autosave leads to.
    listed = ("DE5frontend.fe", "NewMissionSelect")
    reached(listed, "after the end movie", 60.0)
    time.sleep(0.5)
    shoot("back", listed)
    # Back at the main menu the won mission is saved by itself into the player's save.
    deadline = time.time() + 60
    while not any(f.get("completed") == "1" for f in read_saves(game.folder).values()):
        if time.time() > deadline:
            fail("no autosave with the won mission within 60 s: %s" % read_saves(game.folder))
        time.sleep(0.5)
    for picture in pictures:
        picture.join()
    return shots


def busy_loops(count, core=None):
    """`count` shell busy loops (`while :; do :; done`), all on `core` (one core or a set of
    them) when one is given."""
    helpers = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(count)]
    if core is not None:
        cores = set(core) if isinstance(core, (set, frozenset, list, tuple)) else {core}
        for helper in helpers:
            os.sched_setaffinity(helper.pid, cores)
    return helpers


def busy_on_two_cores(game, count=4):
    """The program held to the last two cores this script may use, beside `count` busy loops on
    the same two (CI's machine: two cores, and more work than cores)."""
    cores = set(sorted(os.sched_getaffinity(0))[-2:])
    # Every thread it has started so far; those it starts later inherit the cores.
    for thread in os.listdir("/proc/%d/task" % game.proc.pid):
        os.sched_setaffinity(int(thread), cores)
    return busy_loops(count, cores)


def busy_beside(game, core=None):
    """Two busy loops on one core with the program (the last core this script may use, unless
    `core` is given): it gets a third of that core."""
    if core is None:
        core = max(os.sched_getaffinity(0))
    os.sched_setaffinity(game.proc.pid, {core})
    return busy_loops(2, core)


class KilledRoad(threading.Thread):
    """The road a second time, in a fresh world of its own on an X server of its own, killed
    while the autosave replaces the new game's save; played beside the first road, whose run
    it shares nothing with. Its busy loops go on the first core this script may use, the
    first road's on the last: each program gets a third of a core, as one after the other."""

    def __init__(self, program, game_folder, folder, busy):
        super().__init__()
        self.program, self.game_folder, self.folder, self.busy = program, game_folder, folder, busy
        self.game, self.server, self.helpers = None, None, []
        self.fault = None       # what ended the road early (a failure's SystemExit included)
        self.result = None      # (whether the kill came during the save, missions done in the save left)

    def run(self):
        try:
            self.server = Xserver()
            os.makedirs(self.folder)
            fresh_world(self.game_folder, self.folder)
            self.game = Game(os.path.abspath(self.program), self.folder, self.server.display)
            if self.busy:
                self.helpers += busy_beside(self.game, min(os.sched_getaffinity(0)))
            mid = play(self.game, kill_in_autosave=True)
            done = check_save(read_saves(self.folder), PLAYER_NAME, [0, 1])
            check_settings_whole(self.folder)
            self.result = (mid, done)
        except BaseException as e:  # noqa: B036  a failure (SystemExit) is handed to the main thread
            self.fault = e
        finally:
            end_run([self.game], self.helpers, self.server)

    def stop(self):
        """Ends the road's program at once (the first road failed): its waits then end it."""
        if self.game and self.game.proc.poll() is None:
            self.game.proc.kill()

    def outcome(self):
        """(during, missions done) once the road is over; its failure raised again here."""
        self.join()
        if self.fault is not None:
            raise self.fault
        return self.result


def run_calm_and_busy(run):
    """The main of a script that checks the program calm and beside busy loops: --program and
    --game read, and run(program, game, busy) called for each run --busy asks for ("no",
    "yes" or "both"; busy True is the run beside the loops)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--busy", choices=["no", "yes", "both"], default="both")
    args = parser.parse_args()
    for busy in {"no": [False], "yes": [True], "both": [False, True]}[args.busy]:
        run(args.program, args.game, busy)


def end_run(games=(), helpers=(), server=None):
    """The end of a run, however it went: the programs still running killed, the busy loops
    stopped, the X server stopped."""
    for game in games:
        if game:
            game.end()
    for helper in helpers:
        helper.kill()
        helper.wait()
    if server:
        server.stop()


def keep_failed(folder, where):
    """Moves a failed run's folder (its log with the trace, its output and screenshots) into
    `where` under the time of the run, and says where: a failure is looked into, not rerun."""
    os.makedirs(where, exist_ok=True)
    kept = os.path.join(where, time.strftime("%Y%m%d-%H%M%S-") + str(os.getpid()))
    try:
        shutil.move(folder, kept)
        sys.stderr.write("playthrough: the failed run's files are kept in %s\n" % kept)
    except OSError as e:
        sys.stderr.write("playthrough: could not keep the failed run's files: %s\n" % e)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True, help="the assembled game folder (holds data/)")
    parser.add_argument("--keep", help="a folder for the run's files, kept afterwards")
    parser.add_argument("--keep-failed", help="a folder where a failed run's files (log, trace, screenshots) are "
                                              "moved, one sub-folder a run")
    parser.add_argument("--busy", action="store_true",
                        help="the program beside two busy processes on its core: a third of the core, slow frames")
    parser.add_argument("--busy-loops", type=int, default=0, metavar="N",
                        help="N busy loops beside the run, on no core in particular (a loaded machine)")
    args = parser.parse_args()
    if not os.path.isdir(os.path.join(args.game, "data")):
        fail("no game folder at " + args.game)
    folder = args.keep or tempfile.mkdtemp(prefix="quarnel-playthrough-")
    if args.keep:
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    started = time.time()
    server = Xserver()
    passed = False
    helpers = busy_loops(args.busy_loops)
    games = []
    # The same road in a fresh world, killed while the autosave replaces the new game's save
    # (the save left is whole, the old one or the new), beside the road played to the end.
    killed = KilledRoad(args.program, args.game, os.path.join(folder, "killed"), args.busy)
    try:
        fresh_world(args.game, folder)
        killed.start()
        game = Game(os.path.abspath(args.program), folder, server.display)
        games.append(game)
        if args.busy:
            helpers += busy_beside(game)
        shots = play(game)
        game.key("alt+F4", after=0.0)
        try:
            code = game.proc.wait(30)
        except subprocess.TimeoutExpired:
            fail("Alt+F4 did not end the program")
        if code != 0:
            fail("the program ended with code %d" % code)
        ok, missing = in_order(game.events(), full_road())
        if not ok:
            fail("the trace is out of order at %s: %s" % (missing, [e for e in game.events()
                                                                   if not str(e).startswith(("unit ", POSE))]))
        destroyer = destroyed_by(game.events())
        if destroyer is None or destroyer.startswith(LEVEL_NAMES):
            fail("%s was destroyed by %r, not by the player's machine" % (TARGET, destroyer))
        hurt = hurt_by(game.events())
        if not any(name in LEVEL_ENEMIES or name.startswith(SPAWNED_ENEMIES) for name in hurt):
            fail("no enemy of the level hurt the machine before the mission's end; hurt by %s" % hurt)
        # An ally's fire or ram that hurt the machine without ending it is said, not failed: the
        # level's allies fire at its enemies near the machine. A death fails the run wherever
        # it came from (the trace's damage lines are printed with it).
        strays = not_by_enemies(game.events())
        if strays:
            print("playthrough: note: the machine was hurt by what is none of the level's enemies: %s"
                  % ", ".join("%s %d hits %.0f" % (n, h, d) for n, (h, d) in sorted(strays.items())), file=sys.stderr)
        own = hits_on_own_side(game.events())
        if own:
            fail("the machine's rounds went into its own side: %s" % own)
        harmed = said_harm(game.events())
        won_at = time_of_win(game.events())
        if won_at < LEAST_WIN_SECONDS:
            fail("the mission was won at %.1f s of game time, in under %.0f s" % (won_at, LEAST_WIN_SECONDS))
        for name, path in shots.items():
            if colours(path) < BLANK_COLOURS:
                fail("the %s screenshot %s is blank" % (name, path))
        check_references(shots)
        check_save(read_saves(folder), PLAYER_NAME, [1])
        check_settings_whole(folder)
        screens = len(game.screens())
        mid, done = killed.outcome()
        print("playthrough: %d screens and %d legs in the level in order, %d screenshots; the mission won by play (%s "
              "destroyed by %s at %.1f s of game time); hurt by %s; killed %s the autosave, the save whole with %d "
              "missions done; %.0f s"
              % (screens, len(LEGS), len(shots), TARGET, destroyer or "the player's machine", won_at, harmed,
                 "during" if mid else "after", done, time.time() - started))
        passed = True
    finally:
        if killed.is_alive():
            killed.stop()
            killed.join()
        end_run(games, helpers, server)
        if not args.keep:
            if not passed and args.keep_failed:
                keep_failed(folder, args.keep_failed)
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
