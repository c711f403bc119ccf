#!/usr/bin/env python3
"""Independent reader of data\\gamevars.ini for the settings tests.

Reads the bracketed sections and 'key = <type> value' lines, keeps the defaults of the keys
the file lacks (or gives a value that is not a whole number / too long for its setting),
then derives the codes: no variable update while a demo records or plays, the display type
from MonitorType, the aspect code from AspectRatio (AUTO: 6 unless the ratio is known),
16:9 displays widen codes 0 and 1 to 2, and colour depths other than 16, 24, 32 become 16.

Prints one 'name value' line per derived setting.
"""
import re
import sys

DEFAULTS = {
    ("Game", "variableUpdate"): 1,
    ("Game", "variableUpdateTime"): 33,
    ("Game", "maxFrameTime"): 30,
    ("Demo", "skipFrames"): 1,
    ("Demo", "recordDemo"): 0,
    ("Demo", "playDemo"): 0,
    ("Graphics", "ScreenX"): 640,
    ("Graphics", "ScreenY"): 480,
    ("Graphics", "ScreenDepth"): 16,
    ("Graphics", "MonitorType"): "4:3",
    ("Graphics", "AspectRatio"): "4:3",
}
TEXT_CAPACITY = {"MonitorType": 16, "AspectRatio": 16}

LINE = re.compile(r'^\s*([^\s=:]+)\s*=\s*<(int|string)>\s*("([^"]*)"?|([A-Za-z0-9_+\-.]*))')


def read(path):
    values = dict(DEFAULTS)
    seen = set()
    section = None
    with open(path, "r", encoding="latin-1") as f:
        for line in f:
            stripped = line.strip()
            if stripped.startswith("["):
                section = stripped[1:].split("]")[0].strip()
                continue
            m = LINE.match(line)
            if not m or section is None:
                continue
            key = (section, m.group(1))
            if key not in values or key in seen:
                continue
            seen.add(key)
            tag = m.group(2)
            text = m.group(4) if m.group(4) is not None else (m.group(5) or "")
            if tag == "int" and isinstance(DEFAULTS[key], int):
                if re.fullmatch(r"[+-]?[0-9]+", text) and -2**31 <= int(text) < 2**31:
                    values[key] = int(text)
            elif tag == "string" and isinstance(DEFAULTS[key], str):
                if len(text) < TEXT_CAPACITY[key[1]]:
                    values[key] = text
    return {k[1]: v for k, v in values.items()}


def derive(v):
    if v["recordDemo"] or v["playDemo"]:
        v["variableUpdate"] = 0
    monitor = v["MonitorType"]
    display = 1 if monitor in ("16:9", "1.77:1") else 0
    code = 6 if monitor.upper() == "AUTO" else 0
    ratios = {"4:3": 0, "1.33:1": 0, "1.66:1": 1, "16:9": 2, "1.77:1": 2, "1.85:1": 3, "2.00:1": 4, "2.35:1": 5}
    if v["AspectRatio"] in ratios:
        code = ratios[v["AspectRatio"]]
    if display == 1 and code in (0, 1):
        code = 2
    if v["ScreenDepth"] not in (16, 24, 32):
        v["ScreenDepth"] = 16
    v["displayType"] = display
    v["aspectCode"] = code
    return v


def main():
    v = derive(read(sys.argv[1]))
    for name in ("variableUpdate", "variableUpdateTime", "maxFrameTime", "skipFrames", "ScreenX", "ScreenY",
                 "ScreenDepth", "aspectCode", "displayType"):
        print(name, v[name])


if __name__ == "__main__":
    main()
