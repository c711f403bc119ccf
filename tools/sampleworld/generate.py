#!/usr/bin/env python3
"""Writes the sample world into a game folder.

    generate.py --out DIR             writes (or refreshes) the world under DIR
    generate.py --out DIR --write-sums   also rewrites expected.sha256 beside this script

A file whose bytes are already there is left untouched (its time stays, so caches made
from it stay valid); files the previous run's manifest listed and this run no longer makes
are removed. DIR/sampleworld.manifest lists every file: path, size, SHA-256 and counts.
"""
import argparse
import hashlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import paths  # noqa: E402
import gameobjects  # noqa: E402
import factoryobjects  # noqa: E402
import morph  # noqa: E402
import pickups  # noqa: E402
import playerweapons  # noqa: E402
import tga  # noqa: E402
import units  # noqa: E402
import landvehicles  # noqa: E402
import airvehicles  # noqa: E402
import unitanims  # noqa: E402
import animals  # noqa: E402
import disclaimer  # noqa: E402
import frontend  # noqa: E402
import precache  # noqa: E402
import vale  # noqa: E402
import water  # noqa: E402
import weaponeffects  # noqa: E402
import weaponfiles  # noqa: E402
import weaponsounds  # noqa: E402
import wrecks  # noqa: E402
import world  # noqa: E402
import vadaddata  # noqa: E402
import vadadanims  # noqa: E402
import vadadmodels  # noqa: E402
import vadadweapons  # noqa: E402
import levelextras  # noqa: E402
import demo  # noqa: E402
import levelmusic  # noqa: E402
import startup  # noqa: E402
import controls  # noqa: E402
import campaigntables  # noqa: E402
import gameside  # noqa: E402
import cameras  # noqa: E402
import components  # noqa: E402
import hud  # noqa: E402
import hudshield  # noqa: E402
import hudtargets  # noqa: E402
import machinelines  # noqa: E402
import missions  # noqa: E402

MANIFEST = "sampleworld.manifest"
SUMS = os.path.join(HERE, "expected.sha256")
COUNT_KEYS = ("vertices", "materials", "elements", "clumps", "samples")


class Collector:
    """The files of the world in the order they are made: game-folder path -> bytes, counts."""

    def __init__(self):
        self.files = {}

    def binary(self, path, data, **counts):
        assert path not in self.files, path
        assert all(k in COUNT_KEYS for k in counts), counts
        self.files[path] = (bytes(data), counts)

    def text(self, path, text, **counts):
        self.binary(path, text.encode("latin-1"), **counts)

    def picture(self, path, size, pixels):
        w, h = size if isinstance(size, tuple) else (size, size)
        self.binary(path, tga.tga_bytes(w, h, pixels))


def collect():
    out = Collector()
    world.add(out)
    vale.add(out)
    precache.add(out)
    paths.add(out)
    disclaimer.add(out)
    frontend.add(out)
    gameobjects.add(out)
    factoryobjects.add(out)
    morph.add(out)
    weaponsounds.add(out)
    weaponeffects.add(out)
    weaponfiles.add(out)
    wrecks.add(out)
    components.add(out)
    water.add(out)
    pickups.add(out)
    playerweapons.add(out)
    units.add(out)
    landvehicles.add(out)
    airvehicles.add(out)
    unitanims.add(out)
    animals.add(out)
    vadaddata.add(out)
    vadadmodels.add(out)
    vadadanims.add(out)
    vadadweapons.add(out)
    levelextras.add(out)
    demo.add(out)
    startup.add(out)
    controls.add(out)
    levelmusic.add(out)
    campaigntables.add(out)
    gameside.add(out)
    cameras.add(out)
    hud.add(out)
    hudshield.add(out)
    hudtargets.add(out)
    machinelines.add(out)
    missions.add(out)  # copies the level's files under the missions' letters: last
    return out.files


def manifest_text(files):
    lines = ["# path size sha256 " + " ".join(COUNT_KEYS)]
    for path in sorted(files):
        data, counts = files[path]
        lines.append("%s %d %s %s" % (path.replace(" ", "%20"), len(data), hashlib.sha256(data).hexdigest(),
                                      " ".join(str(counts.get(k, 0)) for k in COUNT_KEYS)))
    return "\n".join(lines) + "\n"


def previous_paths(out_dir):
    try:
        with open(os.path.join(out_dir, MANIFEST)) as f:
            return [line.split()[0].replace("%20", " ") for line in f if line.strip() and not line.startswith("#")]
    except OSError:
        return []


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return False
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return True


def write(out_dir):
    files = collect()
    written = 0
    for path, (data, _) in files.items():
        written += write_if_changed(os.path.join(out_dir, path), data)
    for path in previous_paths(out_dir):
        if path not in files:
            try:
                os.remove(os.path.join(out_dir, path))
            except FileNotFoundError:
                pass
    write_if_changed(os.path.join(out_dir, MANIFEST), manifest_text(files).encode())
    return files, written


def sums_text(files):
    return "".join("%s  %s\n" % (hashlib.sha256(files[p][0]).hexdigest(), p) for p in sorted(files))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", required=True, help="the game folder")
    parser.add_argument("--write-sums", action="store_true", help="rewrite expected.sha256")
    args = parser.parse_args()
    files, written = write(args.out)
    if args.write_sums:
        with open(SUMS, "w") as f:
            f.write(sums_text(files))
    print("sampleworld: %d files, %d written" % (len(files), written))
    return 0


if __name__ == "__main__":
    sys.exit(main())
