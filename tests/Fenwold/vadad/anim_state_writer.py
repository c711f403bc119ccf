"""Writes the anim-state scripts of the animation scheduler tests in the block-file layout (a
name line, then "{", "key<TAB>value" lines and nested blocks, then "}"), from plain lists of
keys: python3 anim_state_writer.py <folder>."""
import os
import sys


def block(name, params, depth=0):
    pad = "\t" * depth
    lines = [pad + name, pad + "{"]
    for k, v in params:
        if isinstance(v, list):
            lines.append(block(k, v, depth + 1))
        else:
            lines.append("%s\t%s\t%s" % (pad, k, v))
    lines.append(pad + "}")
    return "\n".join(lines)


def write(folder, name, blocks):
    with open(os.path.join(folder, name), "w", newline="\r\n") as out:
        out.write("// anim-state script\n" + "\n\n".join(blocks) + "\n")


def main(folder):
    # Program call 3 while animation 0 plays: start at once, end when animation 9 has finished.
    write(folder, "call3.txt", [block("State1", [
        ("StateName", "Kick"), ("AnimId", 9), ("AnimPlaySpeed", 1.25), ("ProgramCall", 3), ("NextAnimId", -1),
        ("StartCondition1", [("MonitorAnimId", 0), ("Type", 3), ("CallbackEvent", 12)]),
        ("EndCondition1", [("Type", 0), ("CallbackEvent", 13)]),
    ])])
    # A looping state: half way through each cycle it raises 21 and follows itself; while
    # watched its speed is held at 0.8 at least.
    write(folder, "loop.txt", [block("State1", [
        ("StateName", "Step"), ("AnimId", 1), ("AnimPlaySpeed", 0.5), ("ProgramCall", 5), ("NextAnimId", 1),
        ("AnimPlaySpeedFromWalk", 1),
        ("StartCondition1", [("MonitorAnimId", 1), ("Type", 3)]),
        ("EndCondition1", [("Type", 2), ("AnimTime", 0.5), ("CallbackEvent", 21), ("MinMonitorAnimSpeed", 0.8)]),
    ])])
    # Waits for its start condition: only once animation 4 has passed 0.6 does call 6 start.
    write(folder, "wait.txt", [block("State1", [
        ("StateName", "Wait"), ("AnimId", 9), ("ProgramCall", 6),
        ("StartCondition1", [("MonitorAnimId", 4), ("Type", 2), ("AnimTime", 0.6), ("CallbackEvent", 30)]),
        ("EndCondition1", [("Type", 0)]),
    ])])
    # No states at all, and a state without conditions.
    write(folder, "empty.txt", [])
    write(folder, "bare.txt", [block("State1", [("StateName", "Bare"), ("AnimId", 3), ("ProgramCall", 2)])])
    # A state naming an animation the channel lacks, one without AnimId and ProgramCall, a good
    # one; conditions numbered 1, 2 and 4 (the third is missing: reading stops there).
    write(folder, "unknown.txt", [
        block("State1", [("StateName", "Missing"), ("AnimId", 77), ("ProgramCall", 7),
                         ("StartCondition1", [("Type", 3)]), ("EndCondition1", [("Type", 0)])]),
        block("State2", [("StateName", "Nameless"),
                         ("StartCondition1", [("Type", 3)]), ("EndCondition1", [("Type", 0)])]),
        block("State3", [("StateName", "Good"), ("AnimId", 5), ("ProgramCall", 8), ("NextAnimId", 77),
                         ("StartCondition1", [("Type", 3)]), ("StartCondition2", [("Type", 3)]),
                         ("StartCondition4", [("Type", 3)]), ("EndCondition1", [("Type", 0)])]),
    ])
    # The control's scripts: one state per channel on program calls 3 and 4.
    for name in ("legs.txt", "torso.txt"):
        write(folder, name, [
            block("State1", [("StateName", "Scripted"), ("AnimId", 10), ("ProgramCall", 3),
                             ("StartCondition1", [("Type", 3)]), ("EndCondition1", [("Type", 0), ("CallbackEvent", 7)])]),
            block("State2", [("StateName", "LegsOnly"), ("AnimId", 12), ("ProgramCall", 4),
                             ("StartCondition1", [("Type", 3)]), ("EndCondition1", [("Type", 0)])]),
        ])


if __name__ == "__main__":
    main(sys.argv[1])
