"""Key-assignment files written independently of the program, for its reader and writer.

  key_file_writer.py values N OUT   N values (group, column, row order) with comments
  key_file_writer.py layout OUT     the 117-line file the program writes for three styles

Value i (0-based, in file order) is code(i) below; the program's tables hold code(i) at
their i-th entry. A file is text: one hexadecimal value a line as its first token, ";" and
"//" lines and blank lines skipped."""
import os
import sys


def code(i):
    group, rest = divmod(i, 36)
    column, row = divmod(rest, 18)
    return (group * 37 + column * 19 + row * 7) % 318


def values_file(count):
    lines = ["; written by key_file_writer.py", ""]
    for i in range(count):
        if i % 18 == 0:
            lines.append("// group %d column %d" % (i // 36, (i // 18) % 2))
        # Upper and lower case, leading blanks and tabs, words after the value.
        text = "%X" % code(i) if i % 2 else "%x" % code(i)
        lines.append(("\t" if i % 3 == 0 else "  ") + text + ("   ; row %d" % (i % 18 + 1) if i % 5 == 0 else ""))
    lines.append("; the end")
    return "\r\n".join(lines) + "\r\n"


def layout_file():
    out = []
    for style in range(3):
        for column in range(2):
            out += ["%X" % code(style * 36 + column * 18 + row) for row in range(18)]
            out.append("")
        out.append("")
    return "".join(line + "\r\n" for line in out)


def main():
    if sys.argv[1] == "values":
        text = values_file(int(sys.argv[2]))
        path = sys.argv[3]
    else:
        text = layout_file()
        path = sys.argv[2]
    if os.path.dirname(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(text.encode("ascii"))


if __name__ == "__main__":
    main()
