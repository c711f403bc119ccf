#!/usr/bin/env python3
"""Traces one LoadLevel of the sample level (an auto-pack run's first step, recording a demo)
with strace and checks that the files it opens and removes come in the level load's order:
the level's extras, the removed collision limits, the search paths, the level file and its
terrain, the resource managers' precache, the light effects, the level file again for its
objects, the instantiation script, the sound precache list, the shadows and the demo file.

usage: level_load_order.py GAMEFLOW_TESTS_PROGRAM
Exit 0 when the order holds, 1 when not, 77 when strace is not there (the test is skipped).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

TEST = "LevelLoadTest.AutoPackFirstStepWhileRecordingRemovesTheLimitsFileAndOpensTheDemo"
LEVEL = r"data/sampleworld/vale/"

# (what the step does, system call kind, path pattern), in the level load's order.
ORDER = [
    ("the level's extras", "open", LEVEL + r"extras/setup\.txt$"),
    ("the auto-pack run removes the collision limits", "unlink", LEVEL + r"collision_init_\.txt$"),
    ("the plain search paths (first step: low terrain detail)", "open", LEVEL + r"SearchPaths\.txt$"),
    ("the level file, part 1", "open", LEVEL + r"level\.scr$"),
    ("the terrain", "open", LEVEL + r"landscape/land\.rsm$"),
    ("the effect manager's precache", "open", LEVEL + r"particles/particlesystem_precache\.psp$"),
    ("the light effects", "open", r"^data/lights/lightmaps\.txt$"),
    ("the level file, part 2", "open", LEVEL + r"level\.scr$"),
    ("the instantiation script", "open", LEVEL + r"instancescript1\.txt$"),
    ("the sound precache list", "open", r"^data/coms/samples/audioprecache\.txt$"),
    ("the shadows", "open", r"^data/models/shadow/shadow\.mtl$"),
    ("the demo file", "open", r"^data/demos/"),
]

CALL = re.compile(r'^\d+\s+(openat|unlink|unlinkat)\((?:AT_FDCWD, )?"([^"]*)"')


def trace(program):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "trace.txt")
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")  # LeakSanitizer cannot run under ptrace
        # --seccomp-bpf: the program stops only at the traced calls, not at each of the
        # sanitizers' many others; the sanitised run took twice as long without it.
        run = subprocess.run(["strace", "-f", "--seccomp-bpf", "-e", "trace=openat,unlink,unlinkat", "-o", out,
                              program, "--gtest_filter=" + TEST], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0 or "[  PASSED  ] 1 test" not in run.stdout:
            sys.exit("the traced test failed:\n" + run.stdout)
        calls = []
        with open(out) as f:
            for line in f:
                m = CALL.match(line)
                # Relative paths only: the game's own files (the fixture copies the game folder
                # in by absolute paths).
                if m and not m.group(2).startswith("/"):
                    calls.append(("unlink" if m.group(1).startswith("unlink") else "open", m.group(2)))
        return calls


def check(calls):
    at = 0
    for what, kind, pattern in ORDER:
        rx = re.compile(pattern)
        found = next((i for i in range(at, len(calls)) if calls[i][0] == kind and rx.search(calls[i][1])), None)
        if found is None:
            earlier = [i for i in range(at) if calls[i][0] == kind and rx.search(calls[i][1])]
            where = "only before the step before it (call %d)" % earlier[0] if earlier else "never"
            print("out of order: %s (%s %s) comes %s" % (what, kind, pattern, where))
            return False
        at = found + 1
    return True


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    if not shutil.which("strace"):
        print("strace is not installed: skipped")
        return 77
    calls = trace(sys.argv[1])
    if not check(calls):
        return 1
    print("ok: %d calls traced, the level load's order holds" % len(calls))
    return 0


if __name__ == "__main__":
    sys.exit(main())
