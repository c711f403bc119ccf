#!/usr/bin/env python3
"""The README's key table against the game's own default keys.

Reads the "How to play" table of README.md (action, walker key, jet key) and the generated
data/DefaultKeyAssignments.txt (group 0, the keyboard-and-mouse style: 18 walker rows, then
18 jet rows, one hexadecimal input code a line) and checks that every key the table names for
an action is the code on that action's row. Actions the key file does not hold (turning with
the mouse, Escape, Alt+F4) are fixed in the program and listed as such here.

Usage: readme_keys.py README.md <game folder>. Exit 0 when they agree, 1 naming each row
that does not."""
import sys

# Input codes of the keys and buttons a table may name: keyboard scan codes, mouse buttons.
CODES = {"W": 0x11, "S": 0x1F, "A": 0x1E, "D": 0x20, "Q": 0x10, "E": 0x12, "R": 0x13,
         "1": 0x02, "2": 0x03, "3": 0x04, "4": 0x05, "Space": 0x39, "Left Ctrl": 0x1D,
         "Left Shift": 0x2A, "Left Mouse": 285, "Right Mouse": 286}
NONE = 0x137

# Table action -> (walker rows, jet rows), 0-based rows of group 0; None where the program
# binds the action itself rather than through the key file.
ACTIONS = {
    "Move forward, back": ([2, 3], [2, 3]),
    "Strafe, roll": ([0, 1], [0, 1]),
    "Fire primary weapon": ([10], [10]),
    "Fire secondary weapon": ([11], [11]),
    "Change weapon": ([5], [5]),
    "Choose weapon 1 to 4": ([6, 7, 8, 9], [6, 7, 8, 9]),
    "Jump, climb": ([12], [14]),
    "Dive": ([], [13]),
    "Transform (walker, jet)": ([4], [4]),
    "Turn and aim": None,
    "Pause and the in-game menu": None,
    "Quit the program": None,
}
FIXED_KEYS = {"Turn and aim": "mouse", "Pause and the in-game menu": "Escape", "Quit the program": "Alt+F4"}


def key_table(readme):
    """{action: (walker cell, jet cell)} of the first table under "## How to play"."""
    rows, inside = {}, False
    for line in readme.splitlines():
        if line.startswith("## "):
            if inside and rows:
                break
            inside = line.strip() == "## How to play"
            continue
        if inside and line.startswith("|"):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) == 3 and cells[0] not in ("Action", "") and not set(cells[0]) <= set("-"):
                rows[cells[0]] = (cells[1], cells[2])
        elif inside and rows:
            break
    return rows


def keys_of(cell):
    """The key names of a cell: "W, S", "W boost, S brake", "Left Mouse", "" (none)."""
    names = []
    for part in filter(None, (p.strip() for p in cell.split(","))):
        for name in sorted(CODES, key=len, reverse=True):
            if part == name or part.startswith(name + " "):
                names.append(name)
                break
        else:
            names.append(part)
    return names


def default_group0(folder):
    values = []
    with open(folder + "/data/DefaultKeyAssignments.txt", encoding="latin-1") as f:
        for line in f:
            token = line.strip().split()[0] if line.strip() else ""
            if not token or token.startswith(";") or token.startswith("//"):
                continue
            values.append(int(token, 16))
    return values[:18], values[18:36]


def main():
    readme, folder = sys.argv[1], sys.argv[2]
    table = key_table(open(readme, encoding="utf-8").read())
    walker, jet = default_group0(folder)
    faults = []
    if set(table) != set(ACTIONS):
        faults.append("the table's actions %s are not the checked ones %s" % (sorted(table), sorted(ACTIONS)))
    for action, cells in table.items():
        rows = ACTIONS.get(action, "unknown")
        if rows == "unknown":
            continue
        if rows is None:
            for cell in cells:
                if cell != FIXED_KEYS[action]:
                    faults.append("%s: '%s', but the program binds %s" % (action, cell, FIXED_KEYS[action]))
            continue
        for column, cell, row_list in (("walker", cells[0], rows[0]), ("jet", cells[1], rows[1])):
            names = keys_of(cell)
            if len(names) != len(row_list):
                faults.append("%s (%s): %d keys named for %d rows" % (action, column, len(names), len(row_list)))
                continue
            values = walker if column == "walker" else jet
            for name, row in zip(names, row_list):
                if name not in CODES:
                    faults.append("%s (%s): unknown key '%s'" % (action, column, name))
                elif values[row] != CODES[name]:
                    faults.append("%s (%s): the table says %s (%X), the key file's row %d holds %X"
                                  % (action, column, name, CODES[name], row + 1, values[row]))
    for fault in faults:
        print("readme_keys: " + fault, file=sys.stderr)
    if not faults:
        print("readme_keys: %d actions agree with DefaultKeyAssignments.txt" % len(table))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
