#!/usr/bin/env python3
"""The release program's own caches, damaged between starts, and written to a full disk.

    derived_files_start.py --program build/test-release/quarnel --game build/test-release
                           [--jobs N] [--only SUBSTRING] [--keep DIR]

The program derives files from the game's data and keeps them: the landscape cache, the AI
height map, texture caches. Each case starts from a copy of a game folder whose caches a
clean start made, damages one of them (cut in half, emptied, removed, a named pipe in its
place) and starts the program twice:

  - the first start reaches the level (no hang), rebuilds the file byte for byte as the
    clean start made it, and says so in at most one stderr line naming it (a removed
    landscape cache is rebuilt as on a first start, without a word);
  - the second start says nothing more. A cache rebuilt byte for byte is what the world
    reads, so both starts play the clean start's world: every world digest the logs share
    with the clean start's (one each five steps) must be the clean start's.

The GL program store of a start that draws (EGL offscreen; skipped where none can): cut,
emptied or removed, the next two starts store it whole again with the clean start's programs,
and the second adds nothing.

The full disk: where a small tmpfs can be mounted (root), a first start on a disk that fills
while the caches are written must end with code 1 and a last stderr line naming the cache
it could not write (or reach the level), and leave no cut cache and no temporary beside
them; with room again, the next start reaches the level with the clean start's caches and
caches. Without the mount the case is said to be skipped.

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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostile_level_start as hostile  # noqa: E402  the runs, the X servers, the game copy

LEVEL = hostile.LEVEL
CACHES = [
    LEVEL + "landscape/high/land.FEZ",  # the landscape cache of the terrain detail played
    LEVEL + "heightmap_hi.dat",         # its AI height map
    LEVEL + "water.xim",                # texture caches: the level's, the HUD's, a model's
    "data/hudii/english/hud1.xim",
    "data/sampleworld/models/sky.xim",
]
# Caches a first start in a fresh copy writes, checked after the full disk.
FIRST_START_CACHES = [LEVEL + "landscape/land.FEZ", LEVEL + "heightmap.dat"] + CACHES
DAMAGES = ["cut", "empty", "removed", "pipe"]
DIGEST = re.compile(rb"world digest ([0-9a-f]{16}) at step (\d+)")
QUIET = re.compile(r"^quarnel: (game folder |Drawing nothing|window and input|sound: )")
ENV = {"QUARNEL_DIGEST_PERIOD": "5"}


def digests(folder, log):
    with open(os.path.join(folder, log), "rb") as f:
        return {int(step): value for value, step in DIGEST.findall(f.read())}


def said(path):
    """The lines a start said beyond the usual start-up lines."""
    with open(path, errors="replace") as f:
        return [l for l in f.read().splitlines() if l.strip() and not QUIET.match(l)]


def names(line, path):
    return hostile.names_file(line, path)


def agreement(clean, other):
    """How many of the world digests both starts logged agree, as "a/b"."""
    common = sorted(set(clean) & set(other))
    return "%d/%d" % (sum(1 for s in common if clean[s] == other[s]), len(common))


def differing(clean, other):
    """The steps at which both starts logged a digest and the digests differ."""
    return sorted(s for s in set(clean) & set(other) if clean[s] != other[s])


def read(path):
    with open(path, "rb") as f:
        return f.read()


def start(program, folder, server, n):
    outcome, code = hostile.run(program, folder, server, os.path.join(folder, "stderr%d.txt" % n), ENV)
    os.replace(os.path.join(folder, "quarnel.log"), os.path.join(folder, "quarnel%d.log" % n))
    return outcome, code


def damage_case(program, base, clean_digests, scratch, index, path, kind, servers):
    folder = os.path.join(scratch, "case%03d" % index)
    shutil.copytree(base, folder, symlinks=True, ignore=hostile.NOT_GAME)
    target = os.path.join(folder, path)
    whole = read(target)
    if kind == "cut":
        open(target, "wb").write(whole[: len(whole) // 2])
    elif kind == "empty":
        open(target, "wb").close()
    else:
        os.remove(target)
        if kind == "pipe":
            os.mkfifo(target)
    server = servers.mine()
    faults = []
    worlds = []
    for n in (1, 2):
        outcome, code = start(program, folder, server, n)
        if outcome != "level" or code != 0:
            faults.append("start %d: %s, code %s: %s" % (n, outcome, code, said(os.path.join(folder, "stderr%d.txt" % n))))
            break
        lines = said(os.path.join(folder, "stderr%d.txt" % n))
        # A removed cache (or a pipe, which is no file) is made as on a first start, where a
        # line is optional; a cache that does not load is said once.
        optional = kind in ("removed", "pipe")
        if n == 2 and lines:
            faults.append("start %d said %s" % (n, lines))
        if n == 1 and (len(lines) > 1 or (not optional and len(lines) != 1) or (lines and not names(lines[0], path))):
            faults.append("start %d: not one line naming the rebuilt file: %s" % (n, lines))
        if not os.path.isfile(target) or read(target) != whole:
            faults.append("start %d left the file other than the clean start made it" % n)
        world = digests(folder, "quarnel%d.log" % n)
        worlds.append(agreement(clean_digests, world))
        if differing(clean_digests, world):
            faults.append("start %d: world digests other than the clean start's at steps %s" % (
                n, differing(clean_digests, world)[:5]))
    return folder, faults, worlds


STORE = "quarnel-programs.gl"  # the GL programs a drawing start keeps (QUARNEL_RENDERER=egl)
DRAWN = dict(ENV, QUARNEL_RENDERER="egl")


def store_keys(path):
    """The keys of a program store's records, or None when the file does not end with a whole record."""
    data = read(path)
    if data[:8] != b"QGLPROG1":
        return None
    at, keys = 8, []
    while at < len(data):
        if len(data) - at < 20:
            return None
        lengths = struct.unpack_from("<5I", data, at)
        end = at + 20 + lengths[0] + lengths[1] + lengths[2] + lengths[4]
        if end > len(data):
            return None
        keys.append(data[at + 20: at + 20 + lengths[0]])
        at = end
    return set(keys)


def store_case(program, drawn_base, clean_keys, scratch, kind, servers):
    """The program store damaged before two drawing starts: stored whole again, never grown."""
    folder = os.path.join(scratch, "store-" + kind)
    shutil.copytree(drawn_base, folder, symlinks=True)
    target = os.path.join(folder, STORE)
    whole = read(target)
    if kind == "cut":
        open(target, "wb").write(whole[: len(whole) // 2])
    elif kind == "empty":
        open(target, "wb").close()
    else:
        os.remove(target)
    faults, sizes = [], []
    for n in (1, 2):
        outcome, code = hostile.run(program, folder, servers.mine(), os.path.join(folder, "stderr%d.txt" % n), DRAWN)
        os.remove(os.path.join(folder, "quarnel.log"))
        if outcome != "level" or code != 0:
            faults.append("start %d: %s, code %s" % (n, outcome, code))
            break
        keys = store_keys(target) if os.path.isfile(target) else None
        if keys is None or keys != clean_keys:
            faults.append("start %d left the store %s" % (n, "cut" if os.path.isfile(target) and keys is None
                                                          else "without the clean start's programs"))
        sizes.append(os.path.getsize(target) if os.path.isfile(target) else 0)
    if len(sizes) == 2 and sizes[1] != sizes[0]:
        faults.append("the store grew from %d to %d bytes on a start with nothing new" % tuple(sizes))
    return folder, faults


def mount_tmpfs(where, size):
    os.makedirs(where, exist_ok=True)
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % size, "tmpfs", where],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return done.returncode == 0


def full_disk_case(program, fresh, base, clean_digests, scratch, room, servers):
    """A fresh copy (no caches) on a tmpfs with room bytes beyond it; then room again."""
    mount = os.path.join(scratch, "full%d" % room)
    size = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(fresh) for f in fs)
    if not mount_tmpfs(mount, size * 3 + (64 << 20)):
        return None, ["skipped: no tmpfs could be mounted (not root?)"]
    try:
        folder = os.path.join(mount, "game")
        shutil.copytree(fresh, folder, symlinks=True, ignore=hostile.NOT_GAME)
        # Then shrunk to what the copy uses (as tmpfs counts it) and room bytes more.
        stat = os.statvfs(mount)
        used = (stat.f_blocks - stat.f_bfree) * stat.f_frsize
        subprocess.run(["mount", "-o", "remount,size=%d" % (used + room), mount], check=True)
        server = servers.mine()
        errors = os.path.join(scratch, "full%d-stderr1.txt" % room)
        outcome, code = hostile.run(program, folder, server, errors, ENV)
        first = "%s %s" % (outcome, code)
        faults = []
        lines = said(errors)
        if outcome == "hang" or (code is not None and code < 0):
            faults.append("the start on a full disk: %s, code %s" % (outcome, code))
        elif outcome == "exit":
            last = lines[-1] if lines else ""
            if code != 1 or "could not be written" not in last or not any(names(last, c) for c in FIRST_START_CACHES):
                faults.append("the start on a full disk ended with code %s and %r, naming no cache" % (code, last))
        for cache in FIRST_START_CACHES:
            kept = os.path.join(folder, cache)
            if os.path.exists(kept) and read(kept) != read(os.path.join(base, cache)):
                faults.append("a cut %s was kept (%d bytes)" % (cache, os.path.getsize(kept)))
        temporaries = [os.path.join(d, f) for d, _, fs in os.walk(folder) for f in fs if f.endswith(".tmp") or f.endswith("~")]
        if temporaries:
            faults.append("temporaries left: %s" % temporaries)
        # Room again: the next start is a clean one.
        subprocess.run(["mount", "-o", "remount,size=%d" % (size * 3 + (64 << 20)), mount], check=True)
        if os.path.exists(os.path.join(folder, "quarnel.log")):
            os.replace(os.path.join(folder, "quarnel.log"), os.path.join(folder, "quarnel1.log"))
        outcome, code = start(program, folder, server, 2)
        if outcome != "level" or code != 0:
            faults.append("the start with room again: %s, code %s: %s" % (outcome, code, said(os.path.join(folder, "stderr2.txt"))))
        else:
            world = digests(folder, "quarnel2.log")
            first += ", world digests as the clean start's with room again: " + agreement(clean_digests, world)
            if differing(clean_digests, world):
                faults.append("the start with room again: world digests other than the clean start's at steps %s" %
                              differing(clean_digests, world)[:5])
            for cache in FIRST_START_CACHES:
                if read(os.path.join(folder, cache)) != read(os.path.join(base, cache)):
                    faults.append("the start with room again left %s other than a clean start" % cache)
        return "%d bytes of room: first start %s, %s" % (room, first, lines[-1:] if lines else []), faults
    finally:
        subprocess.run(["umount", "-l", mount], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--game", required=True, help="the game folder holding data/")
    parser.add_argument("--jobs", type=int, default=min(8, max(4, len(os.sched_getaffinity(0)))))
    parser.add_argument("--only", default="", help="run only the cases whose name holds this")
    parser.add_argument("--keep", help="keep each case's folder under DIR")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    game = os.path.abspath(args.game)
    scratch = args.keep or tempfile.mkdtemp(prefix="derived-files-")
    os.makedirs(scratch, exist_ok=True)
    servers = hostile.Servers(hostile.have_x())
    try:
        # The first start makes the caches; the second is the clean world every case is held to.
        fresh = os.path.join(scratch, "fresh")
        shutil.copytree(game, fresh, symlinks=True, ignore=hostile.NOT_GAME)
        base = os.path.join(scratch, "base")
        shutil.copytree(fresh, base, symlinks=True)
        for n in (1, 2):
            outcome, code = start(program, base, servers.mine(), n)
            if outcome != "level" or code != 0:
                sys.stderr.write("derived_files_start: the clean start %d did not reach the level (%s, %s)\n" % (n, outcome, code))
                return 1
        clean = digests(base, "quarnel2.log")
        for n in (1, 2):
            os.remove(os.path.join(base, "quarnel%d.log" % n))
            os.remove(os.path.join(base, "stderr%d.txt" % n))
        todo = [(p, k) for p in CACHES for k in DAMAGES if args.only in k + " " + p]
        faults = 0
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            futures = {pool.submit(damage_case, program, base, clean, scratch, i, p, k, servers): (p, k)
                       for i, (p, k) in enumerate(todo)}
            for future in concurrent.futures.as_completed(futures):
                path, kind = futures[future]
                folder, found, worlds = future.result()
                print("%-4s %-8s %-44s world digests as the clean start's: %s" % (
                    "ok" if not found else "FAIL", kind, path, " then ".join(worlds)), flush=True)
                for fault in found:
                    sys.stderr.write("derived_files_start: %s %s: %s\n" % (kind, path, fault))
                faults += 1 if found else 0
                if not found and not args.keep:
                    shutil.rmtree(folder, ignore_errors=True)
        # The GL program store of a drawing start (EGL offscreen): cut, emptied, removed.
        if args.only in "program store":
            drawn = os.path.join(scratch, "drawn")
            shutil.copytree(base, drawn, symlinks=True)
            outcome, code = hostile.run(program, drawn, servers.mine(), os.path.join(drawn, "stderr.txt"), DRAWN)
            keys = store_keys(os.path.join(drawn, STORE)) if os.path.isfile(os.path.join(drawn, STORE)) else None
            if outcome != "level" or code != 0 or not keys:
                print("skip program store: no drawing start here (%s, %s)" % (outcome, code))
            else:
                os.remove(os.path.join(drawn, "quarnel.log"))
                for kind in ("cut", "empty", "removed"):
                    folder, found = store_case(program, drawn, keys, scratch, kind, servers)
                    print("%-4s %-8s %s" % ("ok" if not found else "FAIL", kind, STORE), flush=True)
                    for fault in found:
                        sys.stderr.write("derived_files_start: %s %s: %s\n" % (kind, STORE, fault))
                    faults += 1 if found else 0
                    if not found and not args.keep:
                        shutil.rmtree(folder, ignore_errors=True)
        # Room for the height maps but not the landscape cache; room for nearly nothing. (With
        # room for the landscape but not every texture cache the level goes on, each unwritten
        # cache said; but the log cannot grow either, and the run cannot see the level start.)
        if args.only in "full disk":
            for room in (300 << 10, 8 << 10):
                what, found = full_disk_case(program, fresh, base, clean, scratch, room, servers)
                if what is None:
                    print("skip full disk: %s" % found[0])
                    break
                print("%-4s full disk, %s" % ("ok" if not found else "FAIL", what), flush=True)
                for fault in found:
                    sys.stderr.write("derived_files_start: full disk: %s\n" % fault)
                faults += 1 if found else 0
        print("%d faults" % faults)
        return 1 if faults else 0
    finally:
        servers.stop()
        if not args.keep:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
