#!/usr/bin/env python3
"""Pass times of the sample demo's replay on the OpenGL renderer (EGL offscreen), as a player
meets them: the program on an X server of its own, in a fresh copy of the game folder set to
play the level's recorded demo, Return pressed on the loading screen, then the passes of the
level until the demo ends the mission (about 300 passes) or the time is up (60 s). Each
pass's start comes from the trace (QUARNEL_TRACE=1, "trace: pass N at T cpu C"); a pass's time is
the time from its start to the next one's, its processor time the growth of C (the program's,
drawing threads included) over it. The GL programs linked at a draw (traced too) are counted
per pass, so a long pass shows whether a link made it long, and those linked before the first
pass (the load's warm-up draws).

    pass_times.py --program build/release/quarnel --game build/release [--seconds 60] [--runs 2] [--keep]

The runs share one game folder: the first finds no program kept and an empty driver shader
cache (a first start), the later ones find what the runs before kept (every later start).
Prints, per run, p50/p95/p99/max of all passes and of those after the level's first second,
the number of passes over 250 ms after it, and the machine's load average before and after
(other work on the machine stretches passes too: read the figures beside it). Exit 0 when the
aim holds in every run, the first start's too (its load links every program play draws with):
p99 under 2 x p50, no pass over 250 ms after the first second; 1 when it does not, 77 when Xvfb
or xdotool cannot start.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import xvfb  # noqa: E402  the X server of a run's own
import program_stop  # noqa: E402  SIGTERM, then a kill when it hangs
import gamefolder  # noqa: E402  the fresh copy of the whole game folder

PASS = "trace: pass "
LINKED = "trace: GL program linked at a draw in "
AIM_RATIO = 2.0
AIM_LONGEST_MS = 250
SETTLE_MS = 1000


def set_demo(folder):
    """The copy's settings play demo 0 of the level instead of taking input."""
    path = os.path.join(folder, "data", "gamevars.ini")
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    text = text.rstrip("\r\n") + "\n\n[Demo]\nplayDemo = <int> 1\nrecordDemo = <int> 0\n"
    with open(path, "wb") as f:
        f.write(text.encode("latin-1"))


def pass_starts(folder):
    try:
        with open(os.path.join(folder, "quarnel.log"), "rb") as f:
            lines = f.read().decode("latin-1").splitlines()
    except OSError:
        return []
    starts = []
    for line in lines:
        if line.startswith(PASS):
            words = line[len(PASS):].split()
            if len(words) == 5 and words[1] == "at" and words[3] == "cpu":
                starts.append([int(words[2]), int(words[4]), 0, 0])
        elif line.startswith(LINKED) and starts:
            # A program linked in the middle of the pass that began last.
            words = line[len(LINKED):].split()
            starts[-1][2] += 1
            starts[-1][3] += int(words[0]) if words and words[0].isdigit() else 0
    return starts


def load_links(folder):
    """Programs linked at draws before the level's first pass: the load's warm-up draws."""
    try:
        with open(os.path.join(folder, "quarnel.log"), "rb") as f:
            lines = f.read().decode("latin-1").splitlines()
    except OSError:
        return 0
    count = 0
    for line in lines:
        if line.startswith(PASS):
            break
        count += line.startswith(LINKED)
    return count


def percentile(values, share):
    ordered = sorted(values)
    if not ordered:
        return 0
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def make_folder(game):
    """A fresh game folder set to replay the demo, with a driver shader cache of its own, so
    that the first run finds nothing cached."""
    folder = tempfile.mkdtemp(prefix="pass_times.")
    gamefolder.copy_game(game, folder)
    set_demo(folder)
    os.makedirs(os.path.join(folder, "runtime"), mode=0o700)
    return folder


def one_run(program, folder, seconds, display):
    """The level's pass starts of one run in `folder`, from a fresh log."""
    log = os.path.join(folder, "quarnel.log")
    if os.path.exists(log):
        os.remove(log)
    env = dict(os.environ)
    for name in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    env.update({"DISPLAY": display, "QUARNEL_WINDOW": "sdl", "QUARNEL_RENDERER": "egl", "QUARNEL_TRACE": "1",
                "QUARNEL_LOCK_DIR": folder, "XDG_RUNTIME_DIR": os.path.join(folder, "runtime"),
                "SDL_AUDIODRIVER": "dummy", "QUARNEL_AUDIO": "headless",
                "MESA_SHADER_CACHE_DIR": os.path.join(folder, "mesa-cache")})
    out = open(os.path.join(folder, "out.txt"), "w")
    proc = subprocess.Popen([program], cwd=folder, env=env, stdout=out, stderr=subprocess.STDOUT)
    xenv = dict(os.environ, DISPLAY=display)
    try:
        # Return on the loading screen until the level's passes begin.
        deadline = time.time() + 300
        while not pass_starts(folder):
            if proc.poll() is not None:
                sys.exit("pass_times: the program ended (code %d) before the level" % proc.returncode)
            if time.time() > deadline:
                sys.exit("pass_times: no pass of the level within 300 s")
            subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ".", "key", "--window", "%1", "Return"],
                           env=xenv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.5)
        # Until the time is up or the level is over (the demo ends the mission).
        first = time.time()
        count = -1
        while time.time() - first < seconds and proc.poll() is None:
            time.sleep(2.0)
            now = len(pass_starts(folder))
            if now == count:
                break
            count = now
    finally:
        program_stop.stop(proc, 30)
        out.close()
    return pass_starts(folder)


def summary(times):
    return "p50 %4d  p95 %4d  p99 %4d  max %5d ms  (%d passes)" % (
        percentile(times, 0.50), percentile(times, 0.95), percentile(times, 0.99), max(times, default=0), len(times))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True, help="the game folder, copied whole")
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--runs", type=int, default=2, help="the first with nothing cached, the rest with what it kept")
    parser.add_argument("--keep", action="store_true", help="keep the runs' game folder and say where")
    args = parser.parse_args()
    program = os.path.abspath(args.program)

    xserver = xvfb.own_or_skip("pass_times", ("Xvfb", "xdotool"))
    display = xserver.display
    folder = make_folder(os.path.abspath(args.game))
    met = True
    try:
        for run in range(args.runs):
            load_before = os.getloadavg()
            starts = one_run(program, folder, args.seconds, display)
            load_after = os.getloadavg()
            if len(starts) < 2:
                sys.exit("pass_times: fewer than two passes")
            times = [b[0] - a[0] for a, b in zip(starts, starts[1:])]
            settled = [b[0] - a[0] for a, b in zip(starts, starts[1:]) if a[0] - starts[0][0] >= SETTLE_MS]
            # The processor time of the passes over the aim: near their length, the program
            # worked (a stall of its own); far below it, it waited for a core.
            long_ones = ["%d ms (cpu %d, %d programs linked in %d ms)" % (b[0] - a[0], b[1] - a[1], a[2], a[3])
                         for a, b in zip(starts, starts[1:])
                         if a[0] - starts[0][0] >= SETTLE_MS and b[0] - a[0] > AIM_LONGEST_MS]
            over = len(long_ones)
            p50, p99 = percentile(settled, 0.50), percentile(settled, 0.99)
            ok = p99 < AIM_RATIO * p50 and over == 0
            met = met and ok
            print("run %d (%s)  load average %.1f -> %.1f on %d cores" %
                  (run + 1, "nothing cached" if run == 0 else "programs of the runs before kept", load_before[0],
                   load_after[0], os.cpu_count()))
            print("  all passes:           " + summary(times))
            print("  after the 1st second: " + summary(settled))
            print("  over %d ms after the 1st second: %d%s;  p99/p50 %.2f (aim < %.1f): %s" %
                  (AIM_LONGEST_MS, over, (" (" + ", ".join(long_ones) + ")") if long_ones else "",
                   p99 / max(p50, 1), AIM_RATIO, "met" if ok else "NOT met"))
            print("  processor time: %d ms over %d ms of passes" % (starts[-1][1] - starts[0][1],
                                                                   starts[-1][0] - starts[0][0]))
            longest = sorted(zip(starts, starts[1:]), key=lambda p: p[0][0] - p[1][0])[:5]
            print("  longest passes: " + ", ".join("%d ms (cpu %d, %d linked in %d ms)" %
                                                   (b[0] - a[0], b[1] - a[1], a[2], a[3]) for a, b in longest))
            print("  programs linked at draws in play: %d in %d ms (after the 1st second: %d); while loading: %d" %
                  (sum(a[2] for a in starts), sum(a[3] for a in starts),
                   sum(a[2] for a in starts if a[0] - starts[0][0] >= SETTLE_MS), load_links(folder)))
    finally:
        xserver.stop()
        if args.keep:
            print("kept " + folder)
        else:
            shutil.rmtree(folder, ignore_errors=True)
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
