#!/usr/bin/env python3
"""The sample level read from a level pack the release program built itself, whole and damaged.

    level_pack_start.py --program build/test-release/quarnel --game build/test-release
                        [--jobs N] [--only SUBSTRING] [--keep DIR]

The game folder's data\\init.ini chooses the level pack: [PackFile] Level = 2 builds
data\\Level_<campaign>_<mission>.pck from every file the level's load reads, Level = 1 reads
the load's files from it. In copies of the game folder:

  - a start with Level = 2 builds the pack, and the independent reader
    (tests/Fenwold/flow/level_pack_reader.py) finds in it every file the build log lists,
    byte for byte as on the disk;
  - the level's demo played from loose files and played from the pack (Level = 1) logs the
    same world digest at every fifth step to the mission's end, and its log reports no file
    that failed to open or load beyond what the loose start's reports. The loose files stay: the
    pack serves only the load, and files read again in play (a spawn's machine data) come
    from the disk; that the load reads the pack shows in the damaged cases below;
  - the pack damaged one way per case (a byte flipped in the table's count, in an entry's
    CRC, offset or size, or in an entry's data; the pack cut; a named pipe in its place),
    loose files beside it: a start must reach the level, or end with code 1 and one stderr
    line naming the pack (and, for damaged data that stops the load, the entry), never a
    signal, a hang or a sanitizer report; no loose file is changed (a good loose cache is
    never blamed and rebuilt for the pack's fault).

Exit 0 when every case behaves, 1 otherwise (each fault said on stderr).
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import hostile_level_start as hostile  # noqa: E402  the runs, the X servers, the game copy

PACK = "data/Level_0_0.pck"  # the sample level is campaign 0, mission 0
PACK_LOG = "data/Level_0_0.txt"
READER = os.path.join(HERE, "..", "Fenwold", "flow", "level_pack_reader.py")
DIGEST = re.compile(r"world digest ([0-9a-f]{16}) at step (\d+)")
MISSION_END = "trace: mission won"
FAILED = re.compile(r"^Failed to |^Can't open|could not be")  # a log's reports of files not read
QUIET = re.compile(r"^quarnel: (game folder |Drawing nothing|window and input|sound: )")
DEMO_SECONDS = 180
# Entries whose data a flipped byte damages: the landscape's material, a material, the level
# file, its objects, a model, a unit definition, a particle system, a front-end text table,
# the HUD's settings and the landscape cache. (Not the loading screen's scripts: the run
# watches their screens to see the level start.)
DATA_ENTRIES = [
    "data\\sampleworld\\vale\\landscape\\high\\grass.mtl",
    "data\\sampleworld\\vale\\water.mtl",
    "data\\sampleworld\\vale\\level.scr",
    "data\\sampleworld\\vale\\instancescript1.txt",
    "data\\models\\infantry\\morph.rsm",
    "data\\sampleworld\\units\\infantry.txt",
    "data\\particles\\smoke.ps_",
    "data\\frontend\\loading_frontend\\languages\\english\\loading.txt",
    "data\\hudii\\hud.ini",
    "data\\sampleworld\\vale\\landscape\\land.fez",
]


def set_pack_mode(folder, level):
    path = os.path.join(folder, "data", "init.ini")
    with open(path, encoding="latin-1") as f:
        text = f.read()
    text, found = re.subn(r"^Level = <int> \d+$", "Level = <int> %d" % level, text, flags=re.M)
    if found != 1:
        raise SystemExit("level_pack_start: no [PackFile] Level in the sample world's init.ini")
    with open(path, "w", encoding="latin-1") as f:
        f.write(text)


def packed_names(folder):
    """The names the build log lists, in add order."""
    names = []
    with open(os.path.join(folder, PACK_LOG), encoding="latin-1") as f:
        for line in f:
            m = re.match(r"\s*\d+: [0-9A-F]{8} (.*\S)\s*$", line)
            if m:
                names.append(m.group(1))
    return names


def host(folder, name):
    """The disk file of a game name: the game's names ignore case, the disk's do not."""
    path = folder
    for part in name.split("\\"):
        try:
            entries = os.listdir(path)
        except OSError:
            entries = []
        match = [e for e in entries if e.lower() == part.lower()]
        path = os.path.join(path, match[0] if match else part)
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


def table(pack):
    (count,) = struct.unpack_from("<I", pack, 0)
    return [struct.unpack_from("<III", pack, 4 + 12 * i) for i in range(count)]


def name_crc(name):
    crc = 0x8217891C
    for byte in name.lower().encode("latin-1"):
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else (crc << 1)
            crc &= 0xFFFFFFFF
    return crc


def said(path):
    with open(path, errors="replace") as f:
        return [l for l in f.read().splitlines() if l.strip() and not QUIET.match(l)]


def demo_digests(program, folder, name):
    """The level's demo played in folder until the mission is won; its digests by step."""
    with open(os.path.join(folder, "data", "gamevars.ini"), "a", encoding="latin-1") as f:
        f.write("\n[Demo]\nplayDemo = <int> 1\n")
    env = dict(os.environ)
    for key in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
        env.pop(key, None)
    env.update({"QUARNEL_WINDOW": "headless", "QUARNEL_RENDERER": "headless", "QUARNEL_AUDIO": "headless",
                "QUARNEL_TRACE": "1", "QUARNEL_DIGEST_PERIOD": "5", "QUARNEL_LOCK_DIR": folder,
                "ASAN_OPTIONS": "detect_leaks=0"})
    log = os.path.join(folder, "quarnel.log")
    with open(os.path.join(folder, "demo-stderr.txt"), "wb") as err:
        proc = subprocess.Popen([program], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=err)
        deadline = time.monotonic() + DEMO_SECONDS
        text = ""
        try:
            while proc.poll() is None and time.monotonic() < deadline:
                try:
                    text = read(log).decode("latin-1")
                except OSError:
                    text = ""
                if MISSION_END in text:
                    break
                time.sleep(0.2)
        finally:
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(30)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
    text = read(log).decode("latin-1") if os.path.exists(log) else ""
    if MISSION_END not in text:
        raise SystemExit("level_pack_start: the demo %s did not win the mission (code %s): %s" % (
            name, proc.returncode, said(os.path.join(folder, "demo-stderr.txt"))))
    failures = set(l.strip() for l in text.splitlines() if FAILED.search(l))
    return {int(step): value for value, step in DIGEST.findall(text)}, failures


def flip(data, at):
    out = bytearray(data)
    out[at] ^= 0xFF
    return bytes(out)


def damages(pack, names):
    """(name, bytes of the damaged pack or None for a pipe, entry named or None)."""
    entries = table(pack)
    table_end = 4 + 12 * len(entries)
    by_crc = {crc: (offset, size) for crc, offset, size in entries}
    out = [("count flipped", flip(pack, 0), None)]
    for slot in (0, len(entries) // 2, len(entries) - 1):
        for field, what in ((0, "CRC"), (4, "offset"), (8, "size")):
            # The field's low byte, and for the CRC its top one (the order the table is sorted in).
            at = 4 + 12 * slot + field + (3 if field == 0 else 0)
            out.append(("table entry %d %s flipped" % (slot, what), flip(pack, at), None))
    out += [("cut in half", pack[: len(pack) // 2], None), ("cut in the table", pack[: table_end // 2], None),
            ("one byte short", pack[:-1], None), ("pipe in its place", None, None)]
    for name in DATA_ENTRIES:
        if name.lower() not in (n.lower() for n in names):
            raise SystemExit("level_pack_start: the pack holds no " + name)
        offset, size = by_crc[name_crc(name)]
        for where, at in (("first", offset), ("middle", offset + size // 2)):
            out.append(("%s byte of %s flipped" % (where, name), flip(pack, at), name))
    return out


def judge(outcome, code, lines, entry):
    if outcome == "hang":
        return "neither reached the level nor stopped (a hang)"
    if code is not None and code < 0:
        return "ended by signal %d" % -code
    if outcome == "level":
        if code != 0:
            return "the level went on but SIGTERM ended it with code %d" % code
        return None if entry is not None else "a damaged table or a cut pack was played"
    if code != 1:
        return "exit code %s, not 1" % code
    if len(lines) != 1:
        return "not one stderr line: %s" % lines
    line = lines[0].lower()
    if PACK.replace("/", "\\").lower() not in line:
        return "the fatal line does not name the pack: " + lines[0]
    if entry is not None and entry.lower() not in line:
        return "the fatal line does not name the entry %s: %s" % (entry, lines[0])
    return None


def case(program, ready, loose, scratch, index, damage, servers):
    name, data, entry = damage
    folder = os.path.join(scratch, "case%03d" % index)
    shutil.copytree(ready, folder, symlinks=True)
    target = os.path.join(folder, PACK)
    os.remove(target)
    if data is None:
        os.mkfifo(target)
    else:
        with open(target, "wb") as f:
            f.write(data)
    errors = os.path.join(folder, "stderr.txt")
    outcome, code = hostile.run(program, folder, servers.mine(), errors)
    with open(errors, errors="replace") as f:
        sanitizer = hostile.SANITIZER.search(f.read())
    lines = said(errors)
    fault = "a sanitizer report" if sanitizer else judge(outcome, code, lines, entry)
    changed = [path for path, whole in loose.items() if not os.path.isfile(os.path.join(folder, path))
               or read(os.path.join(folder, path)) != whole]
    if fault is None and changed:
        fault = "loose files changed: %s" % changed[:5]
    return name, outcome, code, lines, fault, folder


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True, help="the game folder holding data/")
    parser.add_argument("--jobs", type=int, default=min(8, max(4, len(os.sched_getaffinity(0)))))
    parser.add_argument("--only", default="", help="run only the damage cases whose name holds this")
    parser.add_argument("--keep", help="keep each case's folder under DIR")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    game = os.path.abspath(args.game)
    scratch = args.keep or tempfile.mkdtemp(prefix="level-pack-")
    os.makedirs(scratch, exist_ok=True)
    servers = hostile.Servers(hostile.have_x())
    faults = 0

    def fault(text):
        nonlocal faults
        faults += 1
        sys.stderr.write("level_pack_start: %s\n" % text)

    try:
        # A clean start makes the caches; the next, with Level = 2, builds the pack from them.
        ready = os.path.join(scratch, "ready")
        shutil.copytree(game, ready, symlinks=True, ignore=hostile.NOT_GAME)
        for n, level in ((1, 0), (2, 2)):
            set_pack_mode(ready, level)
            outcome, code = hostile.run(program, ready, servers.mine(), os.path.join(ready, "stderr%d.txt" % n))
            if outcome != "level" or code != 0:
                fault("start %d (Level = %d) did not reach the level (%s, %s): %s" % (
                    n, level, outcome, code, said(os.path.join(ready, "stderr%d.txt" % n))))
                return 1
            os.remove(os.path.join(ready, "stderr%d.txt" % n))
            os.remove(os.path.join(ready, "quarnel.log"))
        if not os.path.isfile(os.path.join(ready, PACK)):
            fault("the build start left no %s" % PACK)
            return 1
        names = packed_names(ready)
        check = subprocess.run([sys.executable, READER, os.path.join(ready, PACK)] +
                               ["%s=%s" % (n, host(ready, n)) for n in names],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        print("%-4s the built pack of %d files read independently: %s" % (
            "ok" if check.returncode == 0 else "FAIL", len(names), check.stdout.strip()), flush=True)
        if check.returncode != 0:
            fault("the independent reader refuses the built pack: " + check.stdout.strip())
        set_pack_mode(ready, 1)
        # The loose copies of the packed files and every cache: none is the pack's fault.
        loose = {}
        for d, _, files in os.walk(os.path.join(ready, "data")):
            for f in files:
                if f.lower().endswith((".xim", ".fez", ".dat")):
                    path = os.path.relpath(os.path.join(d, f), ready)
                    loose[path] = read(os.path.join(d, f))
        for name in names:
            if os.path.isfile(host(ready, name)):
                loose[os.path.relpath(host(ready, name), ready)] = read(host(ready, name))

        # The demo from loose files and from the pack alone.
        from_loose = os.path.join(scratch, "demo-loose")
        from_pack = os.path.join(scratch, "demo-pack")
        shutil.copytree(ready, from_loose, symlinks=True)
        set_pack_mode(from_loose, 0)
        shutil.copytree(ready, from_pack, symlinks=True)
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            loose_run = pool.submit(demo_digests, program, from_loose, "from loose files")
            pack_run = pool.submit(demo_digests, program, from_pack, "from the pack")
            (clean, loose_failures), (packed, pack_failures) = loose_run.result(), pack_run.result()
        differing = sorted(s for s in set(clean) | set(packed) if clean.get(s) != packed.get(s))
        print("%-4s the demo from the pack: %d digests, %d as from loose files%s" % (
            "ok" if not differing else "FAIL", len(packed), len(packed) - len(differing),
            "" if not differing else ", first differing at step %d" % differing[0]), flush=True)
        if differing or not clean:
            fault("the demo from the pack differs from loose files at steps %s" % differing[:10])
        missed = sorted(pack_failures - loose_failures)
        print("%-4s the demo from the pack: %d files not read that loose files read%s" % (
            "ok" if not missed else "FAIL", len(missed), "" if not missed else ", as " + missed[0]), flush=True)
        if missed:
            fault("the demo from the pack did not read %s" % missed[:5])

        todo = [d for d in damages(read(os.path.join(ready, PACK)), names) if args.only in d[0]]
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            futures = [pool.submit(case, program, ready, loose, scratch, i, d, servers) for i, d in enumerate(todo)]
            for future in concurrent.futures.as_completed(futures):
                name, outcome, code, lines, found, folder = future.result()
                print("%-4s %-70s %s %s %s" % ("ok" if found is None else "FAIL", name, outcome,
                                              "" if code is None else code, lines[-1] if lines else ""), flush=True)
                if found is not None:
                    fault("%s: %s" % (name, found))
                elif not args.keep:
                    shutil.rmtree(folder, ignore_errors=True)
        print("%d faults" % faults)
        return 1 if faults else 0
    finally:
        servers.stop()
        if not args.keep:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
