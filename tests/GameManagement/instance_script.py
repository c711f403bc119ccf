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


def fmt(v):
    return ", ".join("%.6f" % x for x in v)


WAYPOINT_SWITCHES = ("Can_fire", "Slave_all_guns", "Follow_only", "Can_Spawn_air", "Can_Spawn_ground",
                     "Stop_to_spawn")


def waypoint_block(j, wp):
    """wp: {"position", "orientation" (optional), "radius", "speed" (0..2) and any of the switch
    names set to 1, "Always_wreck" only when given}."""
    params = [("Position", fmt(wp["position"])), ("Orientation", fmt(wp.get("orientation", (0, 0, 0)))),
              ("Radius", "%.6f" % wp["radius"])]
    params += [(key, str(wp.get(key, 0))) for key in WAYPOINT_SWITCHES]
    params.append(("Speed", str(wp.get("speed", 0))))
    if "Always_wreck" in wp:
        params.append(("Always_wreck", str(wp["Always_wreck"])))
    return lambda d: block("Waypoints%d" % j, params, depth=d)


def path_block(paths):
    """The level's "class_super_path" block: one sub-block per path, each a dict with "name",
    "parent" ("SYS_NONE" for none), "position", "orientation", "ground_relative",
    "positive_steps", "path_params", "stop_moving", "stop_turning", "full_death" and
    "waypoints" (see waypoint_block)."""
    def one(path):
        params = [("instancename", path["name"]), ("Position_Parent", path.get("parent", "SYS_NONE")),
                  ("Position", fmt(path.get("position", (0, 0, 0)))),
                  ("Orientation", fmt(path.get("orientation", (0, 0, 0)))),
                  ("Ground_Relative_Waypoints", str(path.get("ground_relative", 0))),
                  ("Positive_steps", str(path.get("positive_steps", 1))),
                  ("Path_params", str(path.get("path_params", 0))),
                  ("Stop_moving", str(path.get("stop_moving", 0))),
                  ("Stop_turning", str(path.get("stop_turning", 0))),
                  ("Full_death", str(path.get("full_death", 0)))]
        points = path["waypoints"]
        waypoints = lambda d: block("Waypoints", [("num_array_items", str(len(points)))],
                                    [waypoint_block(j, wp) for j, wp in enumerate(points)], depth=d)
        return lambda d: block(path["name"], params, [waypoints], depth=d)
    return lambda d: block("class_super_path", [], [one(p) for p in paths], depth=d)


def write_paths(file_name, paths):
    with open(file_name, "w", newline="\r\n") as f:
        f.write(script([path_block(paths)]))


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
