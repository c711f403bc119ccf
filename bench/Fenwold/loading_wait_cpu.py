#!/usr/bin/env python3
"""Processor use of the loading screen while it waits for the player: the program on an X
server of its own, in a fresh copy of the game folder, left on the mission's loading screen
once the level has loaded (the trace shows the in-game script), its processor time read from
/proc over a while (10 s by default). Nothing is pressed.

    loading_wait_cpu.py --program build/release/quarnel --game build/release [--seconds 10] [--renderer auto]

Prints the share of one core used while waiting and the machine's load average. Exit 0 when it
is under the aim (5 % of a core), 1 when not, 77 when Xvfb cannot start.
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

AIM = 0.05
LOADED = "ig_frontend.fe MainMenu"  # the in-game script is read once the level is in


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True, help="the game folder, copied whole")
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--renderer", default="auto", help="QUARNEL_RENDERER: auto, window, egl or headless")
    args = parser.parse_args()

    xserver = xvfb.own_or_skip("loading_wait_cpu")
    display = xserver.display
    folder = tempfile.mkdtemp(prefix="loading_wait_cpu.")
    proc = None
    try:
        gamefolder.copy_game(args.game, folder)
        runtime = os.path.join(folder, "runtime")
        os.makedirs(runtime, mode=0o700)
        env = dict(os.environ)
        for name in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        env.update({"DISPLAY": display, "QUARNEL_WINDOW": "sdl", "QUARNEL_RENDERER": args.renderer,
                    "QUARNEL_TRACE": "1", "QUARNEL_LOCK_DIR": folder, "XDG_RUNTIME_DIR": runtime,
                    "SDL_AUDIODRIVER": "dummy", "QUARNEL_AUDIO": "headless"})
        with open(os.path.join(folder, "out.txt"), "w") as out:
            proc = subprocess.Popen([os.path.abspath(args.program)], cwd=folder, env=env, stdout=out,
                                    stderr=subprocess.STDOUT)
        log = os.path.join(folder, "quarnel.log")
        deadline = time.time() + 300
        while True:
            if proc.poll() is not None:
                sys.exit("loading_wait_cpu: the program ended (code %d) before the level was in" % proc.returncode)
            if time.time() > deadline:
                sys.exit("loading_wait_cpu: the level was not in within 300 s")
            try:
                with open(log, "rb") as f:
                    if LOADED.encode() in f.read():
                        break
            except OSError:
                pass
            time.sleep(0.5)
        # The last of the load (the in-game script's textures, the first frames) follows the
        # trace line: measured from the first second the program spends under the aim,
        # which comes sooner on a quiet machine and later on a busy one than a fixed wait.
        settled = time.time() + 60
        while True:
            before, started = cpu_seconds(proc.pid), time.time()
            time.sleep(1.0)
            if (cpu_seconds(proc.pid) - before) / (time.time() - started) < AIM:
                break
            if proc.poll() is not None:
                sys.exit("loading_wait_cpu: the program ended (code %d) on the loading screen" % proc.returncode)
            if time.time() > settled:
                break
        load = os.getloadavg()[0]
        before, started = cpu_seconds(proc.pid), time.time()
        time.sleep(args.seconds)
        used = (cpu_seconds(proc.pid) - before) / (time.time() - started)
        print("loading screen waiting for Return (%s renderer): %.1f %% of one core over %.0f s "
              "(aim under %.0f %%); load average %.1f on %d cores" %
              (args.renderer, 100 * used, args.seconds, 100 * AIM, load, os.cpu_count()))
        return 0 if used < AIM else 1
    finally:
        if proc:
            program_stop.stop(proc, 30)
        xserver.stop()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
