#!/usr/bin/env python3
"""Checks the material keyword maps against the Direct3D 8 constants of an independent
header: every state number (maps 1, 2) and every value keyword naming a constant (maps 4
to 21 and 28) must equal the constant of that name.

usage: check_d3d8_constants.py DUMP_PROGRAM FIXTURE_DIR [HEADER]
The header is read only; when it is absent the check is skipped (exit 77)."""
import os
import re
import subprocess
import sys

HEADER = "/usr/share/mingw-w64/include/d3d8types.h"

# Map number -> constant prefix (None: values that are not Direct3D constants).
PREFIX = {1: "D3DRS_", 2: "D3DTSS_", 4: "D3DZB_", 5: "D3DFILL_", 6: "D3DSHADE_", 7: "D3DBLEND_", 8: "D3DCULL_",
          9: "D3DCMP_", 10: "D3DWRAPCOORD_", 11: "D3DFOG_", 12: "D3DSTENCILOP_", 13: "D3DMCS_", 14: "D3DVBF_",
          15: "D3DTOP_", 16: "D3DTA_", 17: "D3DTSS_TCI_", 18: "D3DTADDRESS_", 19: "D3DTEXF_", 20: "D3DTTFF_",
          21: "D3DFVF_", 28: "D3DBLENDOP_"}
# Keywords spelt differently from their constants.
RENAME = {(10, "COORD0"): "0", (10, "COORD1"): "1", (10, "COORD2"): "2", (10, "COORD3"): "3",
          (14, "1WEIGHT"): "1WEIGHTS", (18, "TILE"): "WRAP"}


def number(text):
    text = text.strip().rstrip("uUlL")
    return int(text, 0)


def header_constants(path):
    source = open(path, encoding="latin-1").read()
    source = re.sub(r"/\*.*?\*/", "", source, flags=re.S)
    source = re.sub(r"//[^\n]*", "", source)
    constants = {}
    for name, value in re.findall(r"#define\s+(D3D\w+)\s+\(?\s*(0x[0-9A-Fa-f]+|\d+)[uUlL]*\s*\)?\s*$", source, re.M):
        constants[name] = number(value)
    for body in re.findall(r"enum\s+\w*\s*\{(.*?)\}", source, re.S):
        current = -1
        for item in body.split(","):
            item = item.strip()
            if not item:
                continue
            if "=" in item:
                name, value = (part.strip() for part in item.split("=", 1))
                try:
                    current = number(value)
                except ValueError:
                    continue
            else:
                name = item
                current += 1
            constants[name] = current
    return constants


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    header = sys.argv[3] if len(sys.argv) > 3 else HEADER
    try:
        constants = header_constants(header)
    except OSError:
        print("no " + header + ": check skipped")
        return 77
    dump = subprocess.run([os.path.abspath(sys.argv[1])], cwd=sys.argv[2], check=True, capture_output=True, text=True).stdout
    checked = 0
    failures = []
    for line in dump.splitlines():
        map_number, keyword, value = line.split()
        map_number, value, keyword = int(map_number), int(value), keyword.upper()
        if map_number not in PREFIX:
            continue
        name = PREFIX[map_number] + RENAME.get((map_number, keyword), keyword)
        if name not in constants:
            failures.append(name + " not found in the header")
        elif constants[name] != value:
            failures.append("%s: ours %d, header %d" % (name, value, constants[name]))
        checked += 1
    for f in failures:
        print(f)
    print("%d constants checked, %d mismatches" % (checked, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
