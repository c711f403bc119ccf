"""Front-end positions files: named rectangles (left, top, right, bottom in the script's
input space), one "Name, l, t, r, b" line each; ";" starts a comment line."""


def positions(entries, comment=None):
    """entries: (name, (left, top, right, bottom)) pairs."""
    lines = ["; " + comment] if comment else []
    lines += ["%s, %s" % (name, ", ".join("%g" % v for v in box)) for name, box in entries]
    return "\n".join(lines) + "\n"
