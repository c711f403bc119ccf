#!/usr/bin/env python3
"""Files a start of the sample level opens, counted with strace: the program on an X server of
its own (headless renderer), in a fresh copy of the game folder, started twice; the second
start is the warm one (the .xim caches and generated levels made by the first). Each start runs
until the level is in (the trace shows the in-game script) and is then ended. Counted: the
openat calls that opened a file (folders and failed opens left out, the log too) from the
program's start to the level being in.

    level_load_opens.py --program build/release/quarnel --game build/release [--top 15] [--check]

Prints, per start, the opens and the distinct files, and the files of the warm start opened
more than once. Exit 0 (a measure), 77 without Xvfb or strace. With --check (the test suite's
level_load_opens) exit 1 when the warm start opens a file more than once, save the files of
REOPENED below, which are opened again on purpose.
"""
import argparse
import collections
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import xvfb  # noqa: E402  the X server of a run's own
import program_stop  # noqa: E402  SIGTERM, then a kill when it hangs
import gamefolder  # noqa: E402  the fresh copy of the whole game folder
from measured_program import MeasuredProgram  # noqa: E402  the program started as the measures start it

# Files a level start opens more than once on purpose, with how often: none today (a level
# load and a front-end screen read each file once, FileMemory.h).
REOPENED = {}
OPEN = re.compile(r'openat\([^"]*"([^"]*)", ([^)]*)\) = (-?\d+)')


def one_start(program, folder, display, run):
    log = os.path.join(folder, "quarnel.log")
    if os.path.exists(log):
        os.remove(log)
    trace = os.path.join(folder, "strace%d.txt" % run)
    started = MeasuredProgram("level_load_opens", program, folder, display, "headless")
    tracer = subprocess.Popen(["strace", "-f", "-e", "trace=openat", "-o", trace, "-p", str(started.proc.pid)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        started.wait_level_in(poll=0.2)
    finally:
        tracer.send_signal(signal.SIGINT)
        tracer.wait(30)
        program_stop.stop(started.proc, 30)
    opened = []
    with open(trace, errors="replace") as f:
        for line in f:
            m = OPEN.search(line)
            if not m or int(m.group(3)) < 0 or "O_DIRECTORY" in m.group(2):
                continue
            name = m.group(1)
            if name.startswith("/") or name in ("quarnel.log", "temp.tmp"):
                continue
            opened.append(name)
    return opened


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True, help="the game folder, copied whole")
    parser.add_argument("--top", type=int, default=15)
    parser.add_argument("--check", action="store_true", help="fail on a file the warm start opens again")
    args = parser.parse_args()
    failed = False
    xserver = xvfb.own_or_skip("level_load_opens", ("Xvfb", "strace"))
    display = xserver.display
    folder = tempfile.mkdtemp(prefix="level_load_opens.")
    try:
        gamefolder.copy_game(args.game, folder)
        for run, what in ((1, "first start"), (2, "warm start")):
            opened = one_start(os.path.abspath(args.program), folder, display, run)
            print("%s: %d opens of %d files" % (what, len(opened), len(set(opened))))
        repeated = [(n, f) for f, n in collections.Counter(opened).most_common() if n > 1]
        print("files the warm start opened more than once: %d" % len(repeated))
        for n, f in repeated[:args.top]:
            print("  %4d  %s" % (n, f))
        unexpected = [(n, f) for n, f in repeated if n > REOPENED.get(f, 1)]
        if args.check and unexpected:
            failed = True
            print("level_load_opens: %d files opened more often than once (or than named): %s" %
                  (len(unexpected), ", ".join("%s %d times" % (f, n) for n, f in unexpected)))
    finally:
        xserver.stop()
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
