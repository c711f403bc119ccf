#!/usr/bin/env python3
"""Independent reader of a saved level state: checks the 12-byte compression header,
inflates the body with zlib and lists the top-level blocks of the block text.

usage: saved_state_reader.py FILE OUT
OUT receives one line per top-level block, in file order:  NAME<TAB>item names joined by '|'
(the item names of a block are its first-level parameters and sub-block names)."""
import struct
import sys
import zlib

MAGIC = 0xDEF1
STORED = 0x01


def inflate(raw):
    if len(raw) < 12:
        raise ValueError("shorter than the header")
    magic, flags, zero, size, data_size = struct.unpack_from("<HBBII", raw, 0)
    if magic != MAGIC or zero != 0:
        raise ValueError("bad header")
    if 12 + data_size > len(raw):
        raise ValueError("data size past the end")
    body = raw[12:12 + data_size]
    text = body if flags & STORED else zlib.decompress(body)
    if len(text) != size:
        raise ValueError("inflated %d bytes, header says %d" % (len(text), size))
    return text


def blocks(text):
    lines = [l.strip() for l in text.decode("latin-1").replace("\r\n", "\n").split("\n")]
    lines = [l for l in lines if l]
    out, depth, i = [], 0, 0
    while i < len(lines):
        line = lines[i]
        nxt = lines[i + 1] if i + 1 < len(lines) else ""
        if line == "{":
            depth += 1
        elif line == "}":
            depth -= 1
        elif nxt == "{":
            if depth == 0:
                out.append([line, []])
            elif depth == 1:
                out[-1][1].append(line)
        elif depth == 1:
            out[-1][1].append(line.split("\t")[0].split(" ")[0])
        i += 1
    if depth != 0:
        raise ValueError("unbalanced braces")
    return out


def main():
    with open(sys.argv[1], "rb") as f:
        text = inflate(f.read())
    with open(sys.argv[2], "w") as f:
        for name, items in blocks(text):
            f.write("%s\t%s\n" % (name, "|".join(items)))


if __name__ == "__main__":
    main()
