#!/usr/bin/env python3
"""Independent reader of a collision limits file: the first brace block of a block file
(CR LF lines, key and value parted by tabs or spaces). Prints each integer parameter of
that block as "key value", in file order; exits 1 on anything else."""
import sys


def first_block(text):
    lines = [line.strip() for line in text.replace("\r\n", "\n").split("\n")]
    start = lines.index("{")
    params = []
    for line in lines[start + 1:]:
        if line == "}":
            return params
        key, value = line.split(None, 1)
        params.append((key, int(value.strip())))
    raise ValueError("unterminated block")


def main():
    with open(sys.argv[1], "rb") as f:
        raw = f.read()
    for key, value in first_block(raw.decode("ascii")):
        print(f"{key} {value}")


if __name__ == "__main__":
    try:
        main()
    except (ValueError, IndexError, OSError) as error:
        print(error, file=sys.stderr)
        sys.exit(1)
