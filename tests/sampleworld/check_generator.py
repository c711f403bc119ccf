#!/usr/bin/env python3
"""Checks the sample-world generator from the outside, through its command line:

    check_generator.py GENERATOR_DIR DATA_DIR SCRATCH_DIR

Exits 1 naming every failed check (and the files concerned).
"""
import hashlib
import os
import shutil
import subprocess
import sys

# The whole game now ships its HUD, every radio line it asks for and front-end movies: the
# world stays small, under 8 MiB.
LIMIT = 8 * 1024 * 1024
failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text)


def run(generator, out):
    subprocess.run([sys.executable, os.path.join(generator, "generate.py"), "--out", out], check=True,
                   stdout=subprocess.DEVNULL)


def tree(folder):
    """relative path -> bytes of every file under folder."""
    files = {}
    for root, _, names in os.walk(folder):
        for n in names:
            path = os.path.join(root, n)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder).replace(os.sep, "/")] = f.read()
    return files


def manifest_paths(folder):
    with open(os.path.join(folder, "sampleworld.manifest")) as f:
        return [line.split()[0].replace("%20", " ") for line in f if line.strip() and not line.startswith("#")]


def main():
    generator, data, scratch = sys.argv[1:4]
    shutil.rmtree(scratch, ignore_errors=True)
    a, b = os.path.join(scratch, "a"), os.path.join(scratch, "b")
    run(generator, a)
    run(generator, b)
    first, second = tree(a), tree(b)

    # Two runs, the same bytes.
    for path in sorted(set(first) | set(second)):
        if first.get(path) != second.get(path):
            fail("two runs differ in " + path)

    # The committed sums: every file, and nothing else.
    expected = {}
    with open(os.path.join(generator, "expected.sha256")) as f:
        for line in f:
            digest, path = line.rstrip("\n").split("  ", 1)
            expected[path] = digest
    made = {p: hashlib.sha256(d).hexdigest() for p, d in first.items() if p != "sampleworld.manifest"}
    for path in sorted(set(made) | set(expected)):
        if made.get(path) != expected.get(path):
            what = "not made" if path not in made else "not in the sums" if path not in expected else "changed"
            fail("%s: %s (generate.py --write-sums updates the sums)" % (path, what))

    total = sum(len(d) for d in first.values())
    if total >= LIMIT:
        fail("the world takes %d bytes, the limit is %d" % (total, LIMIT))

    # The manifest lists exactly the files made, with their sizes and sums.
    listed = manifest_paths(a)
    if sorted(listed) != sorted(made):
        fail("the manifest does not list the files made")
    with open(os.path.join(a, "sampleworld.manifest")) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            path, size, digest = line.split()[:3]
            path = path.replace("%20", " ")
            if path in first and (int(size) != len(first[path]) or digest != made.get(path)):
                fail("the manifest's size or sum of %s is wrong" % path)

    # A rerun leaves unchanged files alone, rewrites a changed one, removes what the last
    # manifest listed and this run does not make, and keeps files it never made.
    old = 1000000000
    for path in made:
        os.utime(os.path.join(a, path), (old, old))
    damaged = "data/init.ini"
    with open(os.path.join(a, damaged), "ab") as f:
        f.write(b"x")
    os.utime(os.path.join(a, damaged), (old, old))
    stale = "data/sampleworld/vale/retired.tga"
    with open(os.path.join(a, stale), "wb") as f:
        f.write(b"old")
    with open(os.path.join(a, "sampleworld.manifest"), "a") as f:
        f.write("%s 3 0 0 0 0 0 0\n" % stale)
    foreign = "data/sampleworld/vale/heightmap.dat"
    os.makedirs(os.path.dirname(os.path.join(a, foreign)), exist_ok=True)
    with open(os.path.join(a, foreign), "wb") as f:
        f.write(b"made by the program")
    run(generator, a)
    touched = [p for p in made if p != damaged and os.stat(os.path.join(a, p)).st_mtime != old]
    if touched:
        fail("a rerun rewrote unchanged files: " + ", ".join(sorted(touched)[:5]))
    if tree(a).get(damaged) != first[damaged]:
        fail("a rerun did not restore " + damaged)
    if os.path.exists(os.path.join(a, stale)):
        fail("a rerun kept " + stale + ", which its manifest no longer lists")
    if not os.path.exists(os.path.join(a, foreign)):
        fail("a rerun removed " + foreign + ", a file it never made")

    # Nothing generated lies over a file of data/ (the disk is matched without case).
    shipped = {("data/" + p).lower() for p in tree(data)}
    over = sorted(p for p in made if p.lower() in shipped)
    if over:
        fail("generated files shadow files of data/: " + ", ".join(over))

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("sampleworld: %d files, %d bytes, all checks passed" % (len(made), total))
    return 0


if __name__ == "__main__":
    sys.exit(main())
