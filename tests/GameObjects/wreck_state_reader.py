#!/usr/bin/env python3
"""Independent reader of the wrecks in a saved level state: inflates the file (the saved
state reader's header check and zlib), finds the top-level block "Wrecks" of the block
text and prints its count and each "WreckNNN" entry, in file order:

    NumWrecks N
    WreckNNN position=X,Y,Z orientation=M00,...,M22 flags=F fade=D draw=D model=NAME priority=P

Numbers are printed with %g, so 100.000000 reads 100.

usage: wreck_state_reader.py FILE"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "GameManagement"))
from saved_state_reader import inflate  # noqa: E402


def tree(text):
    """[(name, value or list of children)] of the block text: 'name' then '{' opens a block."""
    lines = [l.strip() for l in text.decode("latin-1").replace("\r\n", "\n").split("\n")]
    lines = [l for l in lines if l]
    root, stack, i = [], [], 0
    current = root
    while i < len(lines):
        line = lines[i]
        nxt = lines[i + 1] if i + 1 < len(lines) else ""
        if line == "{":
            pass
        elif line == "}":
            current = stack.pop()
        elif nxt == "{":
            child = []
            current.append((line, child))
            stack.append(current)
            current = child
            i += 1
        else:
            parts = line.split(None, 1)
            current.append((parts[0], parts[1] if len(parts) > 1 else ""))
        i += 1
    if stack:
        raise ValueError("unbalanced braces")
    return root


def numbers(value):
    return ",".join("%g" % float(v) for v in value.replace(" ", "").split(",") if v)


def main():
    with open(sys.argv[1], "rb") as f:
        blocks = tree(inflate(f.read()))
    wrecks = [children for name, children in blocks if name == "Wrecks"]
    if len(wrecks) != 1:
        sys.exit("%d Wrecks blocks" % len(wrecks))
    items = wrecks[0]
    values = {k: v for k, v in items if isinstance(v, str)}
    print("NumWrecks %d" % int(values["NumWrecks"]))
    for name, entry in items:
        if isinstance(entry, str):
            continue
        e = dict(entry)
        print("%s position=%s orientation=%s flags=%d fade=%g draw=%g model=%s priority=%d" % (
            name, numbers(e["Position"]), numbers(e["Orientation"]), int(e["Flags"]), float(e["FadeDist"]),
            float(e["DrawDist"]), e["Model"].strip('"'), int(e["Priority"])))


if __name__ == "__main__":
    main()
