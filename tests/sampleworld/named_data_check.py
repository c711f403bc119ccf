#!/usr/bin/env python3
"""Everything the sample world's files name exists: the files (models, sounds, materials,
textures, scripts) and the effects, so that no unit asks at run time for something that was
never made.

    named_data_check.py GENERATOR_DIR DATA_DIR SCRATCH_DIR

Generates the world into SCRATCH_DIR beside a copy of DATA_DIR (the game folder as the
build assembles it) and exits 1 naming every missing thing with the file that names it.

Files: a name with a folder is looked for from the game folder and from the naming file's
folder; a bare name is looked for in the naming file's folder and, failing that, anywhere
(the game finds those through folders it is told of elsewhere: radio samples, language
folders). A `%s` in a name stands for one folder (the language).

Effects: a name is defined when a definition file (`.ps_`) holds `instancename NAME` and the
game can reach it: `data\\particles\\NAME.ps_` (found when first asked for) or a file that an
effect precache list names with NAME among its effects. The wreck manager finds the smoke it
starts over every wreck among the precached effects only.
"""
import os
import re
import shutil
import subprocess
import sys

# Extensions of the files the data names by path.
NAMED = ("rsm", "wav", "mtl", "tga", "ps_", "psp", "vsh", "cgn", "txt", "ini", "def", "fe", "pos", "scr")
PATH_TOKEN = re.compile(rb"[A-Za-z0-9_%\\/.:-]+\.(?:" + b"|".join(e.encode() for e in NAMED) + rb")(?![A-Za-z0-9_])",
                        re.I)
# Texts that name effects: unit definitions (`name0 = <string> "smoke"` in ATTACHED_EFFECTS,
# gibparticle, painparticle), weapons files, precache lists, water and placed effects.
INI_SECTION = re.compile(r"^\[(\w+)\]")
INI_STRING = re.compile(r'^(\w+)\s*=\s*<string>\s*"([^"]*)"')
BLOCK_KEY = re.compile(r"^\s*(EffectName\d*|ps_def\d+|smallEffect|mediumEffect|largeEffect|RippleEffect)\s+(\S+)\s*$")
NO_NAME = {"", "SYS_NONE", "none"}
# Names the program itself starts: (name, must it be precached).
PROGRAM_EFFECTS = [("wrecksmoke", True), ("fadingcorpse", False)]
TEXT_KINDS = (".txt", ".ini", ".scr", ".fe", ".psp", ".ps_", ".def", ".mtl", ".pos")
SKIPPED = {"sampleworld.manifest"}

failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text)


def game_folder(generator, data, scratch):
    shutil.rmtree(scratch, ignore_errors=True)
    shutil.copytree(data, os.path.join(scratch, "data"))
    subprocess.run([sys.executable, os.path.join(generator, "generate.py"), "--out", scratch], check=True,
                   stdout=subprocess.DEVNULL)
    files = {}
    for root, _, names in os.walk(scratch):
        for n in names:
            rel = os.path.relpath(os.path.join(root, n), scratch).replace(os.sep, "/")
            if rel not in SKIPPED:
                files[rel] = os.path.join(root, n)
    return files


class Index:
    def __init__(self, files):
        self.paths = {p.lower() for p in files}
        self.folders = {p.rsplit("/", 1)[0] for p in self.paths if "/" in p}
        self.basenames = {p.rsplit("/", 1)[-1] for p in self.paths}

    def exists(self, name, naming_file):
        name = name.replace("\\", "/").lower()
        here = naming_file.lower().rsplit("/", 1)[0] if "/" in naming_file else ""
        candidates = [name, here + "/" + name if here else name]
        for c in candidates:
            if "%s" in c:
                pattern = re.compile("^" + re.escape(c).replace("%s", "[^/]+") + "$")
                if any(pattern.match(p) for p in self.paths):
                    return True
            elif os.path.normpath(c).replace(os.sep, "/") in self.paths:
                return True
        return "/" not in name and "%s" not in name and name in self.basenames


def check_named_files(files, index):
    for rel, path in sorted(files.items()):
        with open(path, "rb") as f:
            data = f.read()
        if not rel.lower().endswith(TEXT_KINDS + (".rsm",)):
            continue
        for token in sorted(set(PATH_TOKEN.findall(data))):
            name = token.decode("latin-1")
            if not index.exists(name, rel):
                fail("%s names %s, which no file is" % (rel, name))


def effect_references(files):
    """(effect name, naming file) of every effect the texts name."""
    refs = []
    for rel, path in sorted(files.items()):
        if not rel.lower().endswith(TEXT_KINDS):
            continue
        with open(path, "r", encoding="latin-1") as f:
            lines = f.read().splitlines()
        section = None
        in_effect_block = False
        for line in lines:
            m = INI_SECTION.match(line)
            if m:
                section = m.group(1)
                continue
            m = INI_STRING.match(line)
            if m:
                key, value = m.groups()
                if (section == "ATTACHED_EFFECTS" and re.fullmatch(r"name\d+", key)) or \
                        (section == "ON_DEATH" and key in ("gibparticle", "painparticle")):
                    refs.append((value, rel))
                continue
            m = BLOCK_KEY.match(line)
            if m:
                refs.append((m.group(2), rel))
                continue
            # A placed effect object of an instantiation script names its effect by `name`.
            stripped = line.strip()
            if stripped == "Effect":
                in_effect_block = True
            elif in_effect_block and stripped == "}":
                in_effect_block = False
            elif in_effect_block:
                parts = stripped.split(None, 1)
                if len(parts) == 2 and parts[0] == "name":
                    refs.append((parts[1].strip(), rel))
    return [(n, rel) for n, rel in refs if n not in NO_NAME]


def effect_definitions(files):
    """definition file (lower case, game path) -> names it defines."""
    defined = {}
    for rel, path in files.items():
        if rel.lower().endswith(".ps_"):
            with open(path, "r", encoding="latin-1") as f:
                defined[rel.lower()] = set(re.findall(r"^\s*instancename\s+(\S+)", f.read(), re.M))
    return defined


def precached(files, defined):
    """Effect names the precache lists precache from a file that defines them."""
    names = set()
    for rel, path in files.items():
        if not rel.lower().endswith(".psp"):
            continue
        with open(path, "r", encoding="latin-1") as f:
            text = f.read()
        for block in re.findall(r"filename\s+(\S+)(.*?)\}", text, re.S):
            file_name = block[0].replace("\\", "/").lower()
            for name in re.findall(r"ps_def\d+\s+(\S+)", block[1]):
                if name in defined.get(file_name, set()):
                    names.add(name)
                else:
                    fail("%s precaches %s from %s, which does not define it" % (rel, name, block[0]))
    return names


def check_effects(files):
    defined = effect_definitions(files)
    ready = precached(files, defined)
    for name, rel in effect_references(files):
        own_file = "data/particles/%s.ps_" % name.lower()
        if name not in ready and name not in defined.get(own_file, set()):
            fail("%s names the effect %s, which no reachable definition file defines" % (rel, name))
    for name, must_precache in PROGRAM_EFFECTS:
        if must_precache and name not in ready:
            fail("the program starts the effect %s from the precached effects, and no precache list has it" % name)
        elif name not in ready and name not in defined.get("data/particles/%s.ps_" % name, set()):
            fail("the program starts the effect %s, which no definition file defines" % name)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    files = game_folder(*sys.argv[1:4])
    check_named_files(files, Index(files))
    check_effects(files)
    if failures:
        print("%d missing" % len(failures))
        return 1
    print("everything named is defined (%d files)" % len(files))
    return 0


if __name__ == "__main__":
    sys.exit(main())
