#!/usr/bin/env python3
"""Writes instantiation scripts for the instance-script tests into a folder.

A script is a block file (the sample world's block writer): each top-level block is a
name on its own line and a brace-enclosed body of "key<tab>value" lines and nested
blocks. The block name is the class (definition) name; its keys are the object's
parameters.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "sampleworld"))
from blockscript import block, script  # noqa: E402


def main(folder):
    level = script([
        lambda d: block("class_super_path", [("name", "route1"), ("instancename", "pathobject")], depth=d),
        # The first object names one that comes later in the script.
        lambda d: block("Plain", [("instancename", "first"), ("partner", "second")], depth=d),
        lambda d: block("class_player_spawn_point", [("position", "1.0, 2.0, 3.0")], depth=d),
        "{\n\tinstancename\tanonymous\n}",
        lambda d: block("Timer", [("instancename", "clock"), ("partner", "first")],
                        [lambda dd: block("Extra", [("colour", "red")], depth=dd)], depth=d),
        lambda d: block("Plain", [("instancename", "second"), ("partner", "clock")], depth=d),
    ])
    with open(os.path.join(folder, "level.txt"), "w", newline="\r\n") as f:
        f.write(level)

    # Creation order: three objects, the first two sharing one instance name; each names
    # its place in the file in its "partner" key.
    order = script([
        lambda d: block("Plain", [("instancename", "twin"), ("partner", "one")], depth=d),
        lambda d: block("Plain", [("instancename", "twin"), ("partner", "two")], depth=d),
        lambda d: block("Plain", [("instancename", "single"), ("partner", "three")], depth=d),
    ])
    with open(os.path.join(folder, "order.txt"), "w", newline="\r\n") as f:
        f.write(order)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
