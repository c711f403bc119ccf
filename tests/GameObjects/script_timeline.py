#!/usr/bin/env python3
"""Timelines of scripted levels: writes instantiation scripts holding every script-object
class (with the sample world's block writer), runs each for a number of logic steps through
script_timeline, parses the category-0x800 lines of its debug file and the world flags, and
checks them against the timelines the level logic promises.

    script_timeline.py <script_timeline program> <work folder> [<part>/<parts>]

With a part, only every parts-th scenario from the part-th (counted from 0) runs: CTest
runs the parts as entries side by side, and together they run every scenario.

Steps are 100 ms, so the 500 ms polls come at steps 6, 12, 18, ... (a poll runs once more
than 500 ms have passed since the previous one, the first counted from time 0). The world
manager's first-step start event goes out in the second step, whose world update runs with
the step counter at 1. Exit status 0 when every check holds; each failed check is printed.
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys
import threading
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "sampleworld"))
from blockscript import block, script  # noqa: E402

STEP_MS = 100
POLLS = list(range(6, 400, 6))
# Each scenario runs on a thread of its own and keeps its own failed checks.
SCENARIO = threading.local()


def check(condition, what):
    if not condition:
        SCENARIO.failures.append(what)


# --- block writer --------------------------------------------------------------------------

def kv(params):
    return [(k, str(v)) for k, v in params]


def output(name, recipients):
    items = [("num_array_items", str(len(recipients)))] + [("%s%d" % (name, i), r) for i, r in enumerate(recipients)]
    return lambda d: block(name, items, depth=d)


def obj(cls, name, params=(), outputs=(), children=()):
    return lambda d: block(cls, [("instancename", name)] + kv(params), list(outputs) + list(children), depth=d)


def unit(name, kind="Unit", position=(0, 0, 0), team=None, sends=(), listens=True, extra=()):
    params = [("Position", "%g, %g, %g" % position)]
    if team is not None:
        params.append(("Team", team))
    if listens:
        params.append(("Input_All", 1))
    params += list(extra)
    outs = [output("Sends", ["%d %s" % s for s in sends])] if sends else []
    return obj(kind, name, params, outs)


def inputs(**values):
    return [("Input_" + k, v) for k, v in values.items()]


# --- running and parsing -------------------------------------------------------------------

class Run:
    """What one run wrote, by step: receipts, trace lines, flags, effects, radio, scans."""

    def __init__(self, lines):
        self.steps = {}
        self.periods = {}
        self.asserts = []
        self.preamble = []
        step = 0
        for line in lines:
            words = line.split()
            if not words:
                continue
            if words[0] == "step":
                step = int(words[1])
                self.steps[step] = []
                continue
            if words[0] == "period":
                self.periods[words[1]] = int(words[2])
                continue
            if words[0] == "assert":
                self.asserts.append((step, line[len("assert "):]))
                continue
            (self.steps[step] if step else self.preamble).append(line)

    def receipts(self, name, event):
        """Steps at which `name` received `event`, one entry per receipt."""
        out = []
        for step, lines in sorted(self.steps.items()):
            for line in lines:
                w = line.split()
                if w[0] == "recv" and w[1] == name and int(w[2]) == event:
                    out.append(step)
        return out

    def receipt_data(self, name, event):
        return [line.split()[3] for lines in self.steps.values() for line in lines
                if line.startswith("recv %s %d " % (name, event))]

    def lines_with(self, text):
        return [(step, line) for step, lines in sorted(self.steps.items()) for line in lines if text in line]

    def flags(self, step):
        for line in self.steps[step]:
            w = line.split()
            if w[0] == "flags":
                return {"over": int(w[2]), "lost": int(w[3]), "bonuses": w[4], "brain": int(w[5]),
                        "damage": int(w[6])}
        raise AssertionError("no flags at step %d" % step)

    def values(self, kind, name):
        """The per-step value of an "effect" or "scans" line of one object."""
        out = {}
        for step, lines in self.steps.items():
            for line in lines:
                w = line.split()
                if w[0] == kind and w[1] == name:
                    out[step] = int(w[2])
        return out

    def radio(self):
        return [(step, int(line.split()[2]), int(line.split()[3])) for step, line in self.lines_with("coms ")
                if line.startswith("coms ")]


class ProgramStop(Exception):
    """A run of script_timeline that failed: what it wrote to stderr, and why it stopped."""

    def __init__(self, stderr, reason):
        super().__init__(reason)
        self.stderr, self.reason = stderr, reason


def run(program, work, name, blocks, schedule, steps):
    folder = os.path.join(work, name)
    os.makedirs(folder, exist_ok=True)
    script_path = os.path.join(folder, "instancescript1.txt")
    with open(script_path, "w", newline="\r\n") as f:
        f.write(script(blocks))
    schedule_path = os.path.join(folder, "schedule.txt")
    with open(schedule_path, "w") as f:
        f.write("".join("%d %s\n" % (s, a) for s, a in schedule))
    debug = os.path.join(folder, "debug.txt")
    result = subprocess.run([program, script_path, schedule_path, debug, str(steps), str(STEP_MS)],
                            capture_output=True, text=True, timeout=240)
    if result.returncode != 0:
        raise ProgramStop(result.stderr, "%s: script_timeline ended with %d" % (name, result.returncode))
    with open(debug, encoding="latin-1") as f:
        return Run(f.read().splitlines())


# --- scenarios -----------------------------------------------------------------------------

def timer(program, work):
    fin = output("OnFinished", ["u"])
    blocks = [
        unit("u"), unit("u2"),
        unit("sw", listens=False, sends=[(2, "t"), (3, "t"), (2, "t2")]),
        obj("Timer_Obj", "t", [("Time", 0)] + inputs(OnOn=1, OnOff=1, OnReset=1), [fin]),
        obj("Timer_Obj", "t2", [("Time", 1000)] + inputs(OnOn=1, OnOff=0, OnReset=0), [output("OnFinished", ["u2"])]),
    ]
    # On at 1 (both), On again at 5 and 14, Off at 15 and On at 16 (t only restarts).
    schedule = [(1, "send sw 2"), (5, "send sw 2"), (14, "send sw 2"), (15, "send sw 3"), (16, "send sw 2")]
    r = run(program, work, "timer", blocks, schedule, 30)
    # Time 0 fires at the first poll; its first poll was true, so the repeat runs until the next poll.
    check(r.receipts("u", 7) == [6, 7, 8, 9, 10, 11, 18], "timer: Finished steps %s" % r.receipts("u", 7))
    # On again does not restart: t2 started at 100 ms fires at the 1200 ms poll (restarted at 500, it would not).
    check(r.receipts("u2", 7) == [12], "timer: second On restarted t2: %s" % r.receipts("u2", 7))
    check([s for s, _ in r.lines_with("CScriptTimer::handleShouldITrigger : t returning true time")] == [6, 18],
          "timer: trace of the firing polls")
    check(len(r.lines_with("CScriptTimer::handleOnOn : turning on at time 16")) == 1, "timer: On trace after Off")
    check(len(r.lines_with("CScriptTimer::handleOnOff : turning off at time 15")) == 1, "timer: Off trace")


def counter(program, work):
    blocks = [
        unit("u"), unit("u0"), unit("u2"),
        unit("feed", listens=False, sends=[(8, "c"), (6, "c")]),
        unit("side", listens=False, sends=[(4, "c2")]),
        obj("Counter_Obj", "c", [("Count", 2)] + inputs(OnOn=1, OnOff=1, OnReset=1, Default=1),
            [output("OnFinished", ["u"])]),
        obj("Counter_Obj", "c0", [("Count", 0)] + inputs(OnOn=0, OnOff=0, OnReset=0, Default=0),
            [output("OnFinished", ["u0"])]),
        # Only a default input: an event it has no handler for counts through it.
        obj("Counter_Obj", "c2", [("Count", 1)] + inputs(OnOn=0, OnOff=0, OnReset=0, Default=1),
            [output("OnFinished", ["u2"])]),
    ]
    schedule = [(1, "send feed 8"), (2, "send feed 8"), (3, "send feed 8"), (8, "send feed 6"),
                (9, "send feed 8"), (13, "send feed 8"), (20, "send side 4")]
    r = run(program, work, "counter", blocks, schedule, 26)
    check(r.receipts("u0", 7) == [6], "counter: Count 0 fires once unfed: %s" % r.receipts("u0", 7))
    # Three events against a count of 2 stay at 2 and fire; Reset counts again from 0.
    check(r.receipts("u", 7) == [6, 18], "counter: Finished steps %s" % r.receipts("u", 7))
    check(r.receipts("u2", 7) == [24], "counter: default fallback %s" % r.receipts("u2", 7))


def start_and(program, work):
    blocks = [
        unit("u"), unit("ua"), unit("u1"),
        obj("Start_Obj", "s", inputs(OnOn=0, OnOff=0), [output("OnFinished", ["u"])]),
        unit("p", listens=False, sends=[(8, "a2")]), unit("q", listens=False, sends=[(8, "a2")]),
        unit("p1", listens=False, sends=[(8, "a1")]),
        obj("And_Obj", "a2", inputs(OnOn=0, OnOff=0, Default=2), [output("Default", ["ua"])]),
        obj("And_Obj", "a1", inputs(OnOn=0, OnOff=0, Default=1), [output("Default", ["u1"])]),
    ]
    schedule = [(3, "send p 8"), (3, "send q 8"), (5, "send p 8"), (6, "send q 8"), (4, "send p1 8"),
                (9, "send p1 8")]
    r = run(program, work, "start_and", blocks, schedule, 14)
    check(r.receipts("u", 7) == [2], "start: sends once at the first step: %s" % r.receipts("u", 7))
    check(r.receipts("ua", 8) == [3], "and: two in one step only: %s" % r.receipts("ua", 8))
    check(r.receipts("u1", 8) == [4, 9], "and: one forwards each: %s" % r.receipts("u1", 8))
    check(len(r.lines_with("CScriptAnd::handleOnDefault : output event ON_DEFAULT time 3")) == 1, "and: trace")


def filters(program, work):
    empty = lambda name: output(name, [])  # noqa: E731
    blocks = [
        unit("ud"), unit("uh"), unit("ul"), unit("ur"), unit("ur0", extra=[("flash_radar", 1)]), unit("uo"),
        unit("ui"),
        unit("go", listens=False, sends=[(8, "fr"), (8, "order"), (8, "limit"), (8, "radar1"), (8, "radar0"),
                                         (8, "inv"), (8, "off"), (3, "off")]),
        # A FlashRadar block holding OnDeath sends death.
        obj("Filter_FlashRadar", "fr", inputs(Default=1, OnOn=0, OnOff=0), [output("OnDeath", ["ud"])]),
        obj("Filter_On", "order", inputs(Default=1, OnOn=0, OnOff=0), [output("OnHidden", ["uh"]), output("OnOn", ["uh"])]),
        obj("Filter_SetBrainLimit", "limit", inputs(Default=1, OnOn=0, OnOff=0) + [("Limit", 12)],
            [output("OnDeath", ["ul"])]),
        obj("Filter_FlashRadar", "radar1", inputs(Default=1, OnOn=0, OnOff=0) + [("Turn_on", 1)],
            [output("OnDefault", ["ur"])]),
        obj("Filter_FlashRadar", "radar0", inputs(Default=1, OnOn=0, OnOff=0) + [("Turn_on", 0)],
            [output("OnDefault", ["ur0"])]),
        obj("Filter_Invulnerable", "inv", inputs(Default=1, OnOn=0, OnOff=0) + [("Is_invulnerable", 1)],
            [output("OnInvulnerable", ["ui"])]),
        obj("Filter_On", "off", inputs(Default=1, OnOn=0, OnOff=1), [output("OnOn", ["uo"]), empty("OnOff")]),
    ]
    schedule = [(2, "send go 8"), (4, "send go 3"), (5, "send go 8")]
    r = run(program, work, "filters", blocks, schedule, 6)
    check(r.receipts("ud", 0) == [2, 5], "filter: FlashRadar with OnDeath sends death: %s" % r.receipts("ud", 0))
    check(r.receipts("uh", 4) == [2, 5] and r.receipts("uh", 2) == [], "filter: search order")
    check(r.receipts("ul", 0) == [] and r.flags(1)["brain"] == 0 and r.flags(2)["brain"] == 12,
          "filter: Limit 12 sets the brain limit only")
    check(r.receipt_data("ur", 8) == ["flash=1", "flash=1"], "filter: Turn_on 1 %s" % r.receipt_data("ur", 8))
    check(r.receipt_data("ur0", 8) == ["flash=0", "flash=0"], "filter: Turn_on 0 %s" % r.receipt_data("ur0", 8))
    check(r.receipt_data("ui", 15) == ["invulnerable=1"] * 2, "filter: invulnerable data")
    # The filter switched off at step 4 ignores the default of step 5.
    check(r.receipts("uo", 2) == [2], "filter: switched off ignores: %s" % r.receipts("uo", 2))


def stopgo(program, work):
    blocks = [
        unit("ug"), unit("us"),
        unit("go", listens=False, sends=[(8, "sg"), (8, "sgs")]),
        obj("StopGo_Obj", "sg", [("Set_to_stop", 2), ("At_next_waypoint", 1), ("Prevent_turning", 1)]
            + inputs(Default=1, OnOn=0, OnOff=0), [output("OnStop", []), output("OnGo", ["ug"])]),
        obj("StopGo_Obj", "sgs", [("Set_to_stop", 1), ("At_next_waypoint", 1), ("Prevent_turning", 0)]
            + inputs(Default=1, OnOn=0, OnOff=0), [output("OnStop", ["us"]), output("OnGo", [])]),
        obj("StopGo_Obj", "both", [("Set_to_stop", 1), ("At_next_waypoint", 0), ("Prevent_turning", 0)]
            + inputs(Default=1, OnOn=0, OnOff=0), [output("OnStop", ["us"]), output("OnGo", ["ug"])]),
        obj("StopGo_Obj", "none", [("Set_to_stop", 1), ("At_next_waypoint", 0), ("Prevent_turning", 0)]
            + inputs(Default=1, OnOn=0, OnOff=0), [output("OnStop", []), output("OnGo", [])]),
    ]
    r = run(program, work, "stopgo", blocks, [(2, "send go 8")], 3)
    check(r.receipts("ug", 12) == [2] and r.receipts("us", 11) == [2], "stopgo: Set_to_stop 2 sends go, 1 stop")
    check(r.receipt_data("us", 11) == ["stop=10"], "stopgo: stop record %s" % r.receipt_data("us", 11))
    texts = [text for _, text in r.asserts]
    check(any("object <bothA stop go object must be either stop OR go, not both" in t for t in texts),
          "stopgo: both recipients reported")
    check(any("object <none> Can't have a stopgo script object with no recipients" in t for t in texts),
          "stopgo: no recipients reported")


def stop_end(program, work):
    def level(name, lost, damage_only):
        blocks = [
            unit("go", listens=False, sends=[(8, "st")]),
            obj("Stop_Obj", "st", [("You_lost", lost), ("Just_stop_all_damage", damage_only),
                                   ("Just_wait_for_no_more_units", 0), ("Reminder_repeat_time", 0),
                                   ("Waiting_reminder_wav_file", "SYS_NONE")] + inputs(OnOn=0, OnOff=0, Default=1),
                [output("OnNoEnemies", [])]),
        ]
        return run(program, work, name, blocks, [(3, "send go 8")], 4)

    for name, lost, damage_only, expect in (("stop_won", 0, 0, (1, 0, 1)), ("stop_lost", 1, 0, (1, 1, 1)),
                                            ("stop_damage", 1, 1, (0, 0, 0))):
        r = level(name, lost, damage_only)
        before, after = r.flags(2), r.flags(3)
        check((before["over"], before["lost"], before["damage"]) == (0, 0, 1), "%s: flags before" % name)
        check((after["over"], after["lost"], after["damage"]) == expect, "%s: flags after %s" % (name, after))


def stop_wait(program, work):
    def stop(name, wav, inputs_on=1, recipients=("u",)):
        return obj("Stop_Obj", name, [("You_lost", 0), ("Just_stop_all_damage", 0),
                                      ("Just_wait_for_no_more_units", 1), ("Reminder_repeat_time", 1000),
                                      ("Waiting_reminder_wav_file", wav)]
                   + inputs(OnOn=0, OnOff=0, Default=inputs_on), [output("OnNoEnemies", list(recipients))])

    blocks = [unit("u"), unit("u2"), unit("u3"), unit("go", listens=False, sends=[(8, "sa"), (8, "sb"), (8, "s0")]),
              stop("sa", "data\\coms\\remind.wav"), stop("sb", "SYS_NONE", recipients=("u2",)),
              stop("s0", "SYS_NONE", inputs_on=0, recipients=("u3",))]
    schedule = [(0, "wavid remind.wav 42"), (0, "enemies 3"), (7, "send go 8"), (40, "enemies 0")]
    r = run(program, work, "stop_wait", blocks, schedule, 50)
    # Waiting from step 7: the first poll schedules the reminder (12), then every 1000 ms past it.
    check([(s, i) for s, i, _ in r.radio()] == [(24, 42), (36, 42)], "stop: reminders %s" % r.radio())
    check(all(interrupt == 0 for _, _, interrupt in r.radio()), "stop: reminder without interrupt")
    check(r.receipts("u", 7) == [42] and r.receipts("u2", 7) == [42], "stop: no enemies reported once")
    check(r.receipts("u3", 7) == [], "stop: inputs 0 never send")

    idle = [unit("u"), stop("idle", "SYS_NONE")]
    r = run(program, work, "stop_idle", idle, [(0, "enemies 0")], 30)
    check(r.receipts("u", 7) == [], "stop: sends nothing before its first default event")


def bonus(program, work):
    blocks = [unit("go", listens=False, sends=[(8, "b%d" % i) for i in range(6)]),
              unit("lose", listens=False, sends=[(8, "l2")])]
    blocks += [obj("Bonus_Obj", "b%d" % i, [("Is_Won", 1), ("Bonus_id", i)] + inputs(OnOn=0, OnOff=0, Default=1))
               for i in range(6)]
    blocks.append(obj("Bonus_Obj", "l2", [("Is_Won", 0), ("Bonus_id", 2)] + inputs(OnOn=0, OnOff=0, Default=1)))
    r = run(program, work, "bonus", blocks, [(2, "send go 8"), (4, "send lose 8")], 5)
    check(r.flags(1)["bonuses"] == "00000" and r.flags(2)["bonuses"] == "11111" and r.flags(4)["bonuses"] == "11011",
          "bonus: flags %s" % [r.flags(s)["bonuses"] for s in (1, 2, 4)])
    check(any("bonusId<MAX_BONUSES" in t for s, t in r.asserts if s == 2), "bonus: id 5 reported")


def message(program, work):
    blocks = [unit("u"), unit("sw", listens=False, sends=[(8, "m"), (2, "m"), (3, "m")]),
              obj("Mssg_Obj", "m", [("Wav_file", "data\\coms\\samples\\Hello.wav"), ("Interrupt&delete_all", 1)]
                  + inputs(OnOn=1, OnOff=1, Default=1), [output("OnFinished", ["u"])])]
    schedule = [(0, "wavid hello.wav 5"), (2, "send sw 8"), (3, "send sw 8"), (4, "coms_end 0"),
                (20, "send sw 2"), (25, "send sw 8"), (44, "send sw 3")]
    r = run(program, work, "message", blocks, schedule, 50)
    check(r.radio() == [(2, 5, 1), (25, 5, 1)], "message: plays once, again after On: %s" % r.radio())
    # Finished and played at the first poll: every step until a poll answers false (24), then every poll.
    check(r.receipts("u", 7) == list(range(6, 24)) + [30, 36, 42], "message: Finished %s" % r.receipts("u", 7))


def containers(program, work):
    def container(name, recipients_contains=(), recipients_empty=(), team=None, fire_once=1, names=(), classes=(),
                  check_time=500, position=(0, 0, 0)):
        params = [("Radius", 10), ("Position", "%g, %g, %g" % position),
                  ("Check_team", 1 if team is not None else 0), ("Team", team or 0), ("Fire_once_only", fire_once)]
        if check_time is not None:
            params.append(("Check_time", check_time))
        inst = lambda d: block("Instances", [("num_array_items", str(len(names)))], [  # noqa: E731
            (lambda i, n: lambda dd: block("Instances%d" % i, [("name", n)], depth=dd))(i, n)
            for i, n in enumerate(names)], depth=d)
        cls = lambda d: block("Class_names", [("num_array_items", str(len(classes)))], [  # noqa: E731
            (lambda i, c: lambda dd: block("Class_names%d" % i, [("Class_name", str(c))], depth=dd))(i, c)
            for i, c in enumerate(classes)], depth=d)
        return obj("Sphere_Container_Obj", name, params + inputs(OnOn=1, OnOff=1),
                   [inst, cls, output("OnEmptyOf", list(recipients_empty)), output("OnContains", list(recipients_contains))])

    blocks = [
        unit("u"), unit("u2"), unit("u3"), unit("u4"),
        unit("v1"), unit("wv", kind="WeaponElement", extra=[]),
        unit("st1", kind="Steg", position=(100, 0, 0)),
        unit("v9", position=(200, 0, 0)), unit("tm", position=(300, 0, 0), team=3),
        unit("sw", listens=False, sends=[(2, "ca"), (3, "ca"), (2, "ce"), (2, "ct"), (2, "cb")]),
        # Contains, fire once: v1 by name, steg by class; a weapon element named v1 never counts.
        container("ca", recipients_contains=["u"], names=["v1", "wv"], classes=[0]),
        container("ce", recipients_empty=["u2"], names=["v9"], position=(200, 0, 0)),
        container("ct", recipients_contains=["u3"], team=3, fire_once=0, position=(300, 0, 0)),
        # Both outputs: reported, and still one scan per step.
        container("cb", recipients_contains=["u4"], recipients_empty=["u4"], names=["v1"], fire_once=0),
    ]
    blocks += [container("r%d" % i, check_time=None) for i in range(300)]
    schedule = [(1, "send sw 2"), (7, "send sw 2"), (8, "move v9 500 0 0"), (20, "move st1 0 0 0"),
                (26, "send sw 3"), (27, "send sw 2"), (28, "move v9 200 0 0")]
    r = run(program, work, "containers", blocks, schedule, 40)
    # On at 1 (ce, ct, cb, ca) and 7; ca off at 26 and on at 27.
    check(r.receipts("u", 9) == [6, 24, 30], "container: fire once %s" % r.receipts("u", 9))
    check(r.receipts("u2", 10) == [12], "container: empty fire once %s" % r.receipts("u2", 10))
    check(r.receipts("u3", 9) == POLLS[:6], "container: team match at every poll %s" % r.receipts("u3", 9))
    check(r.receipts("u4", 9) == POLLS[:6] and r.receipts("u4", 10) == [], "container: both outputs")
    check(any("is set trigger on the presence of some things and the absence of others" in t for _, t in r.asserts),
          "container: both outputs reported")
    scans = r.values("scans", "cb")
    deltas = [scans[s] - scans.get(s - 1, 0) for s in sorted(scans)]
    check(max(deltas) == 1 and sum(deltas) == 6, "container: one scan per step %s" % deltas)
    periods = [p for n, p in r.periods.items() if n.startswith("r")]
    check(len(periods) == 300 and min(periods) >= 450 and max(periods) <= 549, "container: periods within 450-549")
    check(min(periods) < 460 and max(periods) > 539 and len(set(periods)) > 60, "container: periods cover the range")


def emitter(program, work):
    sample = os.path.join(work, "chime.wav")
    if shutil.which("sox"):
        subprocess.run(["sox", "-n", "-r", "22050", "-b", "16", "-c", "1", sample, "synth", "0.2", "sine", "660"],
                       check=True)
    else:
        with wave.open(sample, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(22050)
            w.writeframes(b"\0\0" * 4410)
    def emitter_block(name, loop):
        return obj("Sound_Emitter_Obj", name, [("Wav_filename", sample), ("Loop", loop), ("Mindistance", 10),
                                              ("Volume", 1), ("Position", "1, 2, 3")] + inputs(OnOn=1, OnOff=1))

    blocks = [unit("sw", listens=False, sends=[(2, "e"), (3, "e"), (2, "el")]), emitter_block("e", 0),
              emitter_block("el", 1)]
    # The 0.2 s chime ends within the third step after it started.
    schedule = [(2, "send sw 2"), (3, "send sw 2"), (7, "send sw 2"), (9, "send sw 3")]
    r = run(program, work, "emitter", blocks, schedule, 10)
    e, el = r.values("effect", "e"), r.values("effect", "el")
    check(e[1] == -1 and e[2] != -1 and e[3] == e[2], "emitter: on twice plays one sound %s" % e)
    check(e[7] not in (-1, e[2]) and e[9] == -1, "emitter: plays again after the end, off stops %s" % e)
    check(el[2] != -1 and el[7] == el[2], "emitter: a looping sound is still playing %s" % el)


SCENARIOS = (timer, counter, start_and, filters, stopgo, stop_end, stop_wait, bonus, message, containers, emitter)


def main():
    if len(sys.argv) not in (3, 4):
        raise SystemExit(__doc__)
    program, work = sys.argv[1], sys.argv[2]
    part, parts = (int(n) for n in sys.argv[3].split("/")) if len(sys.argv) == 4 else (0, 1)
    if not 0 <= part < parts:
        raise SystemExit("no part %d of %d" % (part, parts))
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    # The scenarios' programs run side by side (most of the time is theirs); their results
    # are taken in scenario order, so the output is the same as one after the other.
    scenarios = SCENARIOS[part::parts]
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, len(scenarios))) as pool:
        outcomes = [pool.submit(run_scenario, scenario, program, work) for scenario in scenarios]
    failures = []
    for outcome in outcomes:
        try:
            failures += outcome.result()
        except ProgramStop as stop:
            sys.stderr.write(stop.stderr)
            raise SystemExit(stop.reason)
    for failure in failures:
        print("FAILED:", failure)
    print("%d checks failed" % len(failures))
    return 1 if failures else 0


def run_scenario(scenario, program, work):
    """One scenario on the calling thread: its failed checks."""
    SCENARIO.failures = []
    scenario(program, work)
    return SCENARIO.failures


if __name__ == "__main__":
    sys.exit(main())
