#!/usr/bin/env python3
"""The whole campaign played as a new player meets it, from the title to its end, for a person
to look at afterwards: a screenshot of every screen and a short log of what happened.

    tools/campaign_play.py --program build/release/quarnel --game build/release --out DIR
                           [--cores 6,7] [--busy-loops 4] [--name VALE] [--tries 2] [--limit 5400]
                           [--debug-wins] [--keep DIR] [--play-on] [--newcomer] [--won-before N]

The program runs on an X server of its own (Xvfb, 1024 x 768 x 24), in a fresh copy of the
whole game folder with the front end on (BypassFrontEnd 0, as `make run` sets it), pinned to
two cores (--cores) beside busy loops pinned to the same cores (taskset), and is driven only
through the X server's test input (tests/playthrough/playthrough.py's helpers). The driver
reacts to the screen the program's trace says is showing:

  title -> Return (a rolling demo that began first plays out); campaign select, save slot ->
  Return; name entry -> the name typed and Return; main menu -> Return; mission list -> Return
  on the row it opens on; armoury -> Return (launch); NewWeapon -> Return for each weapon;
  the autosave -> its own time, then Return; loading screen -> Return once the level is in;
  the level -> played as its briefing asks
  (playthrough.py's play_mission) until won; a lost mission is started again (up to --tries
  plays, then the debug keys end it, said in the log); the mission report -> Return.

With --play-on the game folder is one a campaign was played to its end in (an earlier run's
--keep): the title's Return loads its save, as a returning player does, and the run plays one
mission more (the row the list opens on), then looks at the end as below.

With --newcomer each mission is played with a new player's habits (tools/newcomer_play.py:
shots at the next mast from afar and at its shield, taps before the lock closes, the trigger
held on after each fall). With --won-before N a new campaign starts with N missions won
(gamevars.ini's CreateFinishedGameSave, the weapons those wins open chosen in the armoury): 1
plays the night alone. Each play logs the rounds each weapon spent and what the walker's first
weapon holds.

With --debug-wins each mission is ended by the debug keys as soon as it runs (the front end's
road in minutes; the report then says cheats were used): "=" switches them on at the first
mission they end, and they stay on for the run's later missions, which "E" alone ends.

Once every mission is won it looks at what the campaign's end offers: the mission list's rows
(Left, then Right back to the last), the armoury's launch, the main menu's way back to the
title, the title left idle for 30 s, then Return and Escape there; then Alt+F4.

A screen it does not know is given 10 s to go on by itself (a movie, an ending); that one, or
a known one that does not lead on, is screenshot, then Return and Escape are tried, and it is
logged ("STUCK"). Twelve steps on one screen (going round in circles) or --limit seconds in
all end the run, logged: it never waits on one screen for ever.

Into --out: NN-<what>.png for each screen and moment, campaign.log (the screens in order with
the time since the start, the missions' loading screens and levels, won or lost, game times,
what hurt the machine, the saved games before and after the idle title, anything stuck) and
quarnel.log, the program's own log. The level's
settings (persist2.txt's level block) and the night's darkness (mean brightness) are logged,
so that the row chosen can be held against the level loaded.

Exit 0 when the campaign was played to its end (every mission won), 1 otherwise (the log says
where it stopped), 77 when Xvfb or xdotool cannot start. A tool for people, not a check.
"""
import argparse
import contextlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "playthrough"))
import playthrough as pt  # noqa: E402  the game, the keys, the mission played as its briefing asks
import armoury_check  # noqa: E402  a new campaign that starts with missions won; the settings' weapons
import night_mission  # noqa: E402  a picture's mean brightness
import xconnection  # noqa: E402  screenshots through the X server
import xvfb  # noqa: E402  the X server of the run's own
import newcomer_play  # noqa: E402  the mission played with a newcomer's habits; the rounds a play spent

MISSIONS = 2
FRONT = "DE5frontend.fe"
TITLE = (FRONT, "GameStart")
MAIN_MENU = (FRONT, "MainMenu")
MISSION_LIST = (FRONT, "NewMissionSelect")
ARMOURY = (FRONT, "Armoury")
IN_GAME = "ig_frontend.fe"
GAME_OVER = (IN_GAME, "GameOver")
LEVEL_IN = (IN_GAME, "MainMenu")     # the in-game script is read once the level is in
LEVEL_DOORS = ("doorsgame.fe", "Doors")
# Screens that go on by themselves (movies, doors, the disclaimer's wait): a while before
# they count as stuck.
PASSIVE = {"Disclaimer", "DoorsOpening", "Doors", "Title"}
PASSIVE_SECONDS = 90
# A screen the driver pressed a key on, given this long to give way to another.
STEP_SECONDS = 30
LEVEL_LOAD_SECONDS = 300
IDLE_TITLE_SECONDS = 30
SHOT_EVERY = 45  # seconds of wall time between pictures of the level in play
UNKNOWN_WAIT = 10  # seconds a screen the driver does not know is given to go on by itself
MOST_VISITS = 12   # steps on one screen before the run counts as going round in circles


def loading_screen(screen):
    """A mission's loading screen: frontendNN.fe MissionScreen gives NN."""
    found = re.fullmatch(r"frontend(\d+)\.fe", screen[0]) if screen[1] == "MissionScreen" else None
    return int(found.group(1)) if found else None


class Journal:
    """campaign.log, and the screenshots numbered in the order taken."""

    def __init__(self, out, display):
        self.out, self.display = out, display
        self.started = time.time()
        self.count = 0
        self.file = open(os.path.join(out, "campaign.log"), "w")

    def say(self, text):
        line = "%7.1f s  %s" % (time.time() - self.started, text)
        self.file.write(line + "\n")
        self.file.flush()
        sys.__stdout__.write(line + "\n")
        sys.__stdout__.flush()

    def shot(self, what):
        self.count += 1
        name = "%02d-%s.png" % (self.count, re.sub(r"[^A-Za-z0-9_.-]+", "_", what))
        path = os.path.join(self.out, name)
        try:
            with xconnection.XConnection(self.display) as x:
                x.screenshot(path)
        except xconnection.XError as e:
            self.say("no screenshot %s: %s" % (name, e))
            return None
        self.say("  shot %s" % name)
        return path

    def close(self):
        self.file.close()


class Tee:
    """The helpers' own notes (stdout and stderr) into the log as well."""

    def __init__(self, journal, prefix):
        self.journal, self.prefix, self.part = journal, prefix, ""

    def write(self, text):
        self.part += text
        while "\n" in self.part:
            line, self.part = self.part.split("\n", 1)
            if line.strip():
                self.journal.say(self.prefix + line)

    def flush(self):
        pass


class MissionView:
    """The game as one play of a mission sees it: its log and trace from the play's start on,
    so that the masts, the win and the poses of an earlier mission do not count."""

    def __init__(self, game):
        self._game = game
        game.log()
        self._text_from, self._events_from = len(game.text), len(game.trace)

    def __getattr__(self, name):
        return getattr(self._game, name)

    def log(self):
        return self._game.log()[self._text_from:]

    def events(self):
        return self._game.events()[self._events_from:]


def level_settings(folder):
    """The level block of the settings the launch wrote (persist2.txt), as one line."""
    path = pt.find_entry(os.path.join(folder, "data"), "persist2.txt")
    try:
        with open(path, encoding="latin-1") as f:
            text = f.read()
    except (OSError, TypeError):
        return "no persist2.txt"
    words = []
    for key in ("levelindex", "currentmission", "currentmissionext", "LevelPath", "Mission"):
        found = re.search(r"(?im)^\s*%s\s+([^\r\n]*)" % key, text)
        if found:
            words.append("%s %s" % (key, found.group(1).strip()))
    return ", ".join(words) or "no level block"


class Campaign:
    def __init__(self, game, journal, name, tries, limit):
        self.game, self.journal, self.name, self.tries = game, journal, name, tries
        self.deadline = time.time() + limit
        self.debug_wins = False  # each mission ended by the debug keys, not played
        self.debug_keys_on = False  # switched on by "=" at the first mission they ended
        self.newcomer = False    # each mission played with a newcomer's habits
        self.visits = {}         # steps taken on each screen
        self.seen = 0            # screens of the trace already logged
        self.won = 0             # missions won
        self.launched = False    # the armoury's launch pressed: the next loading screen is a mission's
        self.plays = 0           # plays of the mission under way
        self.stuck = []          # what did not go on
        self.over = False        # every mission won
        self.explored = set()    # the end's screens looked at
        self.finished = False

    # ---- the trace ----
    def current(self):
        screens = self.game.screens()
        for screen in screens[self.seen:]:
            self.journal.say("screen %s %s" % screen)
        self.seen = len(screens)
        return screens[-1] if screens else None

    def wait_new(self, seconds, since=None):
        """Until a screen past `since` (the count now) shows; the new screen, or None."""
        since = self.seen if since is None else since
        deadline = time.time() + seconds
        while time.time() < deadline:
            if len(self.game.screens()) > since:
                time.sleep(0.8)  # a screen that shows for a moment only is passed over
                return self.current()
            self.alive()
            time.sleep(0.1)
        return None

    def alive(self):
        if self.game.proc.poll() is not None:
            raise Ended("the program ended with code %d" % self.game.proc.returncode)

    def press(self, key, wait=STEP_SECONDS):
        count = len(self.game.screens())
        self.journal.say("  key %s" % key)
        self.game.key(key)
        return self.wait_new(wait, count)

    def unknown(self, screen, why):
        """Screenshot, then Return, then Escape, each given a while to lead on; logged."""
        self.journal.say("STUCK? %s on %s %s: trying Return, then Escape" % (why, screen[0], screen[1]))
        self.journal.shot("stuck-%s" % screen[1])
        for key in ("Return", "Escape"):
            if self.press(key, wait=10):
                self.journal.say("  %s led on" % key)
                return
        self.stuck.append("%s %s: %s; neither Return nor Escape led on" % (screen[0], screen[1], why))
        self.journal.say("STUCK: %s" % self.stuck[-1])
        self.journal.shot("stuck-after-%s" % screen[1])

    # ---- the road ----
    def run(self):
        self.game.wait_for_screens(1, "the first screen", seconds=300)
        self.game.find_window()
        last, idle_since = None, time.time()
        while not self.finished:
            self.alive()
            if time.time() > self.deadline:
                self.stuck.append("the run's time limit was reached on %s %s" % self.game.screens()[-1])
                self.journal.say("STUCK: " + self.stuck[-1])
                return self.won
            screen = self.current()
            if screen is None:
                time.sleep(0.2)
                continue
            if screen != last or len(self.game.screens()) != getattr(self, "_count", 0):
                last, self._count, idle_since = screen, len(self.game.screens()), time.time()
                time.sleep(0.6)
                if len(self.game.screens()) != self._count:
                    continue  # gone on already
                self.journal.shot("%s-%s" % (screen[0].split(".")[0], screen[1]))
            if screen[1] in PASSIVE and loading_screen(screen) is None:
                if time.time() - idle_since > PASSIVE_SECONDS:
                    self.unknown(screen, "%d s on a screen that goes on by itself" % PASSIVE_SECONDS)
                    idle_since = time.time()
                time.sleep(0.2)
                continue
            self.act(screen)
        return self.won

    def act(self, screen):
        """One step on the screen showing; a step that leads nowhere is tried as unknown."""
        self.visits[screen] = self.visits.get(screen, 0) + 1
        if self.visits[screen] > MOST_VISITS:
            self.stuck.append("%d steps on %s %s: the road goes round in circles" % (MOST_VISITS, screen[0], screen[1]))
            self.journal.say("STUCK: " + self.stuck[-1])
            self.finished = True
            return
        handler = {
            TITLE: self.on_title,
            (FRONT, "SelectGame"): lambda s: self.press("Return"),
            (FRONT, "LoadScreen"): lambda s: self.press("Return"),
            (FRONT, "IDEntry"): self.on_name,
            MAIN_MENU: self.on_main_menu,
            MISSION_LIST: self.on_mission_list,
            ARMOURY: self.on_armoury,
            (FRONT, "NewWeapon"): self.on_new_weapon,
            (FRONT, "AutoSaveScreen"): self.wait_then_return,  # the autosave goes on by itself
            GAME_OVER: self.on_game_over,
            (IN_GAME, "GameOverRestart"): self.on_restart_question,
            LEVEL_IN: lambda s: self.press("Return"),  # the pause menu: Resume
        }.get(screen)
        if screen == LEVEL_IN and self.loading_before() is not None:
            handler = self.on_loading  # the level is in behind its loading screen
        if handler is None and loading_screen(screen) is not None:
            handler = self.on_loading
        if handler is None:
            if self.wait_new(UNKNOWN_WAIT):
                return  # it went on by itself (a movie, an ending)
            self.unknown(screen, "a screen the driver does not know")
            return
        if handler(screen) is None and self.current() == screen and not self.finished:
            self.unknown(screen, "the step led nowhere")

    def on_title(self, screen):
        if self.over:
            return self.at_the_end()
        mark = [self.seen]
        while not pt.leave_title(self.game, mark):
            self.journal.say("the title's rolling demo played before the press; it came back")
        return self.current()

    def wait_then_return(self, screen):
        """A screen that goes on by itself once its work is done; Return only if it does not."""
        return self.wait_new(UNKNOWN_WAIT) or self.press("Return")

    def on_name(self, screen):
        self.journal.say("  typed %s and Return" % self.name)
        count = len(self.game.screens())
        self.game.type_and_press(self.name, "Return")
        return self.wait_new(90, count)

    def on_main_menu(self, screen):
        if not self.over:
            return self.press("Return")
        if "main menu" in self.explored:
            # Back to the title: Escape asks, Return on its Yes.
            self.journal.say("the end: Escape on the main menu, then Return (Yes)")
            self.game.key("Escape", after=1.0)
            self.journal.shot("main-menu-question")
            return self.press("Return")
        self.explored.add("main menu")
        return self.press("Return")

    def on_mission_list(self, screen):
        if self.over and "mission list" not in self.explored:
            self.explored.add("mission list")
            # Back on the row it opened on (the last) before Return, as a player who only
            # looked would be.
            self.journal.say("the end: the mission list's rows, Left then Right")
            for key in ("Left", "Left", "Left", "Right", "Right", "Right"):
                self.game.key(key, after=1.0)
                self.journal.shot("end-list-%s" % key)
            return self.press("Return")
        if self.over:
            return self.press("Escape")
        self.journal.say("mission list for mission %d of %d: Return on the row it opens on"
                         % (self.won + 1, MISSIONS))
        return self.press("Return")

    def on_new_weapon(self, screen):
        """Each weapon the win opened is presented in turn: Return until the screen gives way."""
        for turn in range(1, 13):
            after = self.press("Return", wait=8)
            if after:
                return after
            self.journal.shot("new-weapon-%d" % turn)
        return None

    def on_armoury(self, screen):
        if self.over:
            if "armoury" not in self.explored:
                self.explored.add("armoury")
                self.journal.say("the end: Return on the armoury (does it launch?)")
                self.launched = True
                count = len(self.game.screens())
                self.journal.say("  key Return")
                self.game.key("Return")
                deadline = time.time() + 20
                while time.time() < deadline:
                    if any(loading_screen(s) is not None for s in self.game.screens()[count:]):
                        return self.current()
                    self.alive()
                    time.sleep(0.2)
                self.current()
                self.journal.say("the end: the armoury launched nothing within 20 s")
                self.journal.shot("end-armoury-after-return")
                self.launched = False
            return self.press("Escape")
        self.launched = True
        return self.press("Return")

    def loading_before(self):
        """The index of the last loading screen in the trace when only the in-game script's
        screen came after it (the level in behind it), else None."""
        screens = self.game.screens()
        for i in range(len(screens) - 1, max(-1, len(screens) - 3), -1):
            if loading_screen(screens[i]) is not None:
                return i if all(s == LEVEL_IN for s in screens[i + 1:]) else None
        return None

    def on_loading(self, screen):
        at = self.loading_before()
        number = loading_screen(self.game.screens()[at])
        if not self.launched:
            return self.watch_rolling_demo(screen)
        self.launched = False
        self.journal.say("loading screen of mission %d; the launch wrote: %s" % (number, level_settings(self.game.folder)))
        deadline = time.time() + LEVEL_LOAD_SECONDS
        while LEVEL_IN not in self.game.screens()[at + 1:]:
            self.alive()
            if time.time() > deadline:
                self.stuck.append("mission %d: the level did not load within %d s" % (number, LEVEL_LOAD_SECONDS))
                self.journal.say("STUCK: " + self.stuck[-1])
                return None
            time.sleep(0.2)
        self.seen = len(self.game.screens())  # the in-game script's screen, read ahead of its showing
        time.sleep(1.0)
        self.journal.shot("loading-mission-%d-ready" % number)
        view = MissionView(self.game)
        count = len(self.game.screens())
        self.game.key("Return")
        if not self.wait_new(60, count):
            self.journal.say("  Return on the loaded loading screen: no doors within 60 s; again")
            self.game.key("Return")
        if self.over:
            self.after_the_end(view, number)
        else:
            self.play(view, number)
        return self.current()

    def after_the_end(self, view, number):
        """A mission launched after the campaign's end: looked at, then quit (pause menu's
        Quit mission, Yes)."""
        self.journal.say("the end: the armoury launched mission %d again; a look, then Quit mission" % number)
        pt.wait_pose(view, seconds=120)
        time.sleep(3.0)
        self.journal.shot("end-launched-mission-%d" % number)
        self.quit_mission()

    def until_screen(self, key, screen, seconds=30, again=4.0):
        """key, pressed again every `again` seconds (the doors hold the menus back a while),
        until screen shows. Each press waits for the screen before the next key: a menu pass
        that comes late has acted a Return before the Up pressed ahead of it."""
        count = len(self.game.screens())
        deadline = time.time() + seconds
        while time.time() < deadline:
            self.journal.say("  key %s" % key)
            self.game.key(key, after=0.0)
            pressed = time.time()
            while time.time() - pressed < again:
                if screen in self.game.screens()[count:]:
                    time.sleep(1.5)
                    self.current()
                    return True
                self.alive()
                time.sleep(0.1)
        self.journal.say("  no %s %s within %d s of %s" % (screen[0], screen[1], seconds, key))
        return False

    def quit_mission(self):
        """The pause menu's Quit mission (the last row, Up from Resume), then Yes (Up from No)."""
        if not self.until_screen("Escape", LEVEL_IN):
            return
        self.game.key("Up", after=1.5)
        if not self.until_screen("Return", (IN_GAME, "Confirm"), seconds=10, again=20):
            return
        self.game.key("Up", after=1.5)
        self.press("Return", wait=120)

    def watch_rolling_demo(self, screen):
        self.journal.say("a loading screen not launched by the driver: the title's rolling demo (or an ending)")
        deadline = time.time() + pt.DEMO_SECONDS
        pictures = 0
        while time.time() < deadline:
            self.alive()
            if self.game.screens()[-1] == TITLE:
                self.current()
                return TITLE
            if pictures < 2 and LEVEL_DOORS in self.game.screens()[self.seen:]:
                time.sleep(4.0)
                self.journal.shot("rolling-demo")
                pictures += 1
                self.seen = len(self.game.screens())
            time.sleep(0.5)
        self.stuck.append("the rolling demo did not return to the title within %d s" % pt.DEMO_SECONDS)
        self.journal.say("STUCK: " + self.stuck[-1] + "; trying Escape")
        return self.press("Escape")

    def play(self, view, number):
        """One play of the mission in the level, as its briefing asks."""
        self.plays += 1
        start = pt.wait_pose(view, seconds=120)
        if self.debug_wins:
            settle = pt.GameTimer(view, 8.0)  # the start camera's flight takes no keys
            while not settle.over():
                time.sleep(0.2)
            self.journal.shot("level-mission-%d-start" % number)
            self.journal.say("mission %d: ended by the debug keys (--debug-wins)" % number)
            self.plays = self.tries
            self.end_by_debug_keys(view, number)
            return
        time.sleep(3.0)
        lit = night_mission.brightness(self.journal.shot("level-mission-%d-play-%d-start" % (number, self.plays)))
        self.journal.say("mission %d, play %d: in the level at %.0f %.0f, mean brightness %.0f of 255 (%s)"
                         % (number, self.plays, start[0], start[1], lit, "night" if lit < 45 else "day"))
        stop = threading.Event()
        beside = threading.Thread(target=self.pictures_beside, args=(number, stop))
        beside.start()
        tee = Tee(self.journal, "  play: ")
        won, why = False, ""
        try:
            with contextlib.redirect_stdout(tee), contextlib.redirect_stderr(tee):
                won = (newcomer_play if self.newcomer else pt).play_mission(view)
        except SystemExit:
            why = "the driver's play stopped"
        finally:
            stop.set()
            beside.join()
        events = view.events()
        harmed = pt.said_harm(events)
        self.log_rounds(number, events)
        if won:
            self.won += 1
            self.plays = 0
            self.over = self.won >= MISSIONS
            self.journal.say("mission %d WON at %.0f s of game time (%s destroyed by %s); hurt by %s"
                             % (number, pt.time_of_win(events) - start[4], pt.TARGET, pt.destroyed_by(events), harmed))
        elif "trace: mission failed" in view.log():
            self.journal.say("mission %d LOST (the machine destroyed); hurt by %s" % (number, harmed))
        else:
            self.journal.say("mission %d not won by play (%s); hurt by %s" % (number, why, harmed))
            if self.plays >= self.tries:
                self.end_by_debug_keys(view, number)
            else:
                self.journal.say("the pause menu's Restart mission")
                if self.until_screen("Escape", LEVEL_IN):
                    self.game.key("Down", after=1.5)
                    if self.until_screen("Return", (IN_GAME, "ConfirmRestart"), seconds=10, again=20):
                        self.game.key("Up", after=1.5)
                        self.restarted(view, number)
                        return
                self.end_by_debug_keys(view, number)
        self.journal.shot("level-mission-%d-end" % number)

    def log_rounds(self, number, events):
        """The rounds the play spent, each weapon's, and what the walker's first weapon holds."""
        fired = newcomer_play.rounds_fired(events)
        first = armoury_check.settings_value(self.game.folder, "MechWeapon1")
        held = newcomer_play.supply(self.game.folder, first) if first else None
        self.journal.say("mission %d, play %d: rounds fired %s; the walker's first weapon %s holds %s"
                         % (number, self.plays, newcomer_play.said(fired), first, held))

    def end_by_debug_keys(self, view, number):
        if not self.debug_wins:
            self.stuck.append("mission %d not won by the driver's play in %d plays: ended by the debug keys"
                              % (number, self.plays))
            self.journal.say("STUCK: " + self.stuck[-1])
        for attempt in range(3):
            try:
                if not pt.won(view):  # the end may come after the helper's wait
                    with contextlib.redirect_stderr(Tee(self.journal, "  debug keys: ")):
                        pt.end_by_debug_keys(view, keys_on=self.debug_keys_on)
                self.debug_keys_on = True
                self.won += 1
                self.plays = 0
                self.over = self.won >= MISSIONS
                return
            except SystemExit:
                self.journal.say("the debug keys did not end mission %d (try %d)" % (number, attempt + 1))
                time.sleep(5.0)

    def pictures_beside(self, number, stop):
        taken = 0
        while not stop.wait(SHOT_EVERY) and taken < 12:
            taken += 1
            self.journal.shot("level-mission-%d-play-%d-%02d" % (number, self.plays, taken))

    def on_game_over(self, screen):
        time.sleep(1.0)
        self.journal.shot("report")
        return self.press("Return", wait=60)

    def on_restart_question(self, screen):
        view = MissionView(self.game)
        self.journal.say("the report's Restart: Up, Return (Yes)")
        self.game.key("Up", after=1.5)
        self.restarted(view, None)
        return self.current()

    def restarted(self, view, number):
        self.game.key("Return", after=1.0)
        deadline = time.time() + 120
        while "trace: level restarted" not in view.log():
            self.alive()
            if time.time() > deadline:
                self.stuck.append("the restart did not restart the level within 120 s")
                self.journal.say("STUCK: " + self.stuck[-1])
                return
            time.sleep(0.2)
        # The restarted play reads the game from the restart on: the masts that fell in the play
        # before stand again.
        view = MissionView(self.game)
        self.current()
        number = number or self.won + 1
        if self.plays >= self.tries:
            pt.wait_pose(view, seconds=120)
            self.end_by_debug_keys(view, number)
            self.journal.shot("level-mission-%d-end" % number)
        else:
            self.play(view, number)

    def log_saves(self, when):
        """The saved games as the independent reader reads them (it needs crcmod: run the
        script with the system's python3)."""
        try:
            with contextlib.redirect_stderr(Tee(self.journal, "  save reader: ")):
                saves = pt.read_saves(self.game.folder)
        except SystemExit:
            self.journal.say("the saves %s: the reader could not read them" % when)
            return
        for number, fields in sorted(saves.items()):
            self.journal.say("the saves %s: slot %d: name %s, %s missions completed, best time of the first %s"
                             % (when, number, fields.get("name"), fields.get("completed"), fields.get("best0")))

    # ---- the end ----
    def at_the_end(self):
        """The title after the campaign: left idle, then Return and Escape."""
        self.log_saves("on the title after the campaign")
        self.journal.say("the end: the title left idle for %d s" % IDLE_TITLE_SECONDS)
        count = len(self.game.screens())
        for i in range(IDLE_TITLE_SECONDS // 10):
            time.sleep(10)
            self.current()
            self.journal.shot("end-title-idle-%02ds" % ((i + 1) * 10))
        later = self.game.screens()[count:]
        self.journal.say("the end: idle on the title led to %s" % (later or "nothing"))
        if later:
            # Whatever the idle title started (the rolling demo, an ending), given its time.
            deadline = time.time() + pt.DEMO_SECONDS
            while self.game.screens()[-1] != TITLE and time.time() < deadline:
                self.alive()
                if self.wait_new(10) is None and self.game.screens()[-1][0] == FRONT:
                    break  # a menu of the main front end that stays: not the title
            self.current()
            if self.game.screens()[-1] != TITLE:
                self.journal.shot("end-idle-no-title")
                self.stuck.append("what the idle title started ended on %s %s, not on the title"
                                  % self.game.screens()[-1])
                self.journal.say("STUCK: " + self.stuck[-1])
        self.log_saves("after the idle title")
        for key in ("Return", "Escape"):
            after = self.press(key, wait=15)
            self.journal.say("the end: %s there led to %s" % (key, after or "nothing"))
            self.journal.shot("end-after-%s" % key)
        self.finished = True
        return TITLE


class Ended(Exception):
    pass


def busy_loops(count, cores):
    """`count` busy loops, each pinned to `cores` with taskset."""
    return [subprocess.Popen(["taskset", "-c", ",".join(map(str, sorted(cores))), "sh", "-c", "while :; do :; done"])
            for _ in range(count)]


def stop_on_signal(number, frame):
    raise KeyboardInterrupt("signal %d" % number)


def main():
    # A run stopped by a signal still ends its program, busy loops and X server (a run started
    # in the background has SIGINT ignored).
    for number in (signal.SIGINT, signal.SIGTERM):
        signal.signal(number, stop_on_signal)
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True, help="the assembled game folder (holds data/)")
    parser.add_argument("--out", required=True, help="the folder for the screenshots and the log")
    parser.add_argument("--cores", default=None, help="the program's two cores, e.g. 6,7 (default: the last two)")
    parser.add_argument("--busy-loops", type=int, default=4)
    parser.add_argument("--name", default=pt.PLAYER_NAME)
    parser.add_argument("--tries", type=int, default=2, help="plays of a mission before the debug keys end it")
    parser.add_argument("--limit", type=float, default=5400, help="seconds the whole run may take")
    parser.add_argument("--debug-wins", action="store_true",
                        help="end each mission by the debug keys at once: the front end's road in minutes")
    parser.add_argument("--keep", help="keep the run's game folder here")
    parser.add_argument("--play-on", action="store_true",
                        help="load the save of the campaign played in --game and win one mission more")
    parser.add_argument("--newcomer", action="store_true",
                        help="play each mission with a newcomer's habits (tools/newcomer_play.py)")
    parser.add_argument("--won-before", type=int, default=0,
                        help="a new campaign starts with this many missions won (the night: 1)")
    args = parser.parse_args()
    cores = set(int(c) for c in args.cores.split(",")) if args.cores else set(sorted(os.sched_getaffinity(0))[-2:])
    os.makedirs(args.out, exist_ok=True)
    if not (shutil.which("Xvfb") and shutil.which("xdotool")):
        print("campaign_play: skipped: no Xvfb or xdotool")
        return pt.SKIP
    server = xvfb.Xvfb(1024, 768)
    if server.display is None:
        print("campaign_play: skipped: Xvfb did not start")
        return pt.SKIP
    folder = tempfile.mkdtemp(prefix="quarnel-campaign-")
    journal = Journal(args.out, server.display)
    game, helpers, campaign = None, [], None
    try:
        pt.fresh_world(args.game, folder, bypass=False)
        if args.won_before:
            armoury_check.missions_won(folder, args.won_before)
        journal.say("a fresh copy of %s in %s, BypassFrontEnd 0; X server %s 1024x768x24; cores %s with %d busy loops"
                    % (os.path.abspath(args.game), folder, server.display, sorted(cores), args.busy_loops))
        game = pt.Game(os.path.abspath(args.program), folder, server.display)
        os.sched_setaffinity(game.proc.pid, cores)
        helpers = busy_loops(args.busy_loops, cores)
        campaign = Campaign(game, journal, args.name, args.tries, args.limit)
        campaign.debug_wins = args.debug_wins
        campaign.newcomer = args.newcomer
        if args.play_on:
            campaign.won = MISSIONS - 1  # the save holds the campaign's wins: one more ends the run
        campaign.won = max(campaign.won, args.won_before)
        try:
            campaign.run()
        except Ended as e:
            journal.say("ENDED: %s" % e)
        except SystemExit:
            journal.say("ENDED: a helper gave up (see above)")
        except KeyboardInterrupt as e:
            journal.say("ENDED: stopped (%s)" % (e or "Ctrl-C"))
        if game.proc.poll() is None:
            journal.say("Alt+F4")
            game.key("alt+F4", after=0.0)
            try:
                journal.say("the program ended with code %d" % game.proc.wait(30))
            except subprocess.TimeoutExpired:
                journal.say("STUCK: Alt+F4 did not end the program within 30 s")
                campaign.stuck.append("Alt+F4 did not end the program")
    finally:
        pt.end_run([game] if game else [], helpers)
        server.stop()
        for name in ("quarnel.log", "out.txt"):
            if os.path.exists(os.path.join(folder, name)):
                shutil.copy(os.path.join(folder, name), os.path.join(args.out, name))
        if args.keep:
            shutil.copytree(folder, args.keep, dirs_exist_ok=True)
        shutil.rmtree(folder, ignore_errors=True)
    won = campaign.won if campaign else 0
    journal.say("missions won %d of %d; %s" % (won, MISSIONS, "; ".join(campaign.stuck) if campaign and campaign.stuck
                                                else "nothing stuck"))
    journal.close()
    return 0 if won >= MISSIONS and campaign.finished else 1


if __name__ == "__main__":
    sys.exit(main())
