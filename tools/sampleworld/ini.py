"""Settings files read by the ini manager: bracketed sections of typed key lines
("key = <int> 1", "<float>", "<string> \"text\"").
"""


def value_text(value):
    if isinstance(value, bool):
        return "<int> %d" % int(value)
    if isinstance(value, int):
        return "<int> %d" % value
    if isinstance(value, float):
        return "<float> %s" % repr(value)
    return '<string> "%s"' % value


def ini(sections, comment=None):
    """sections: (name, [(key, value)]); ints, floats and strings choose their tags."""
    # Text before the first section ends the parse: the comment goes inside the first one.
    out = []
    for i, (name, items) in enumerate(sections):
        out.append("[%s]" % name)
        if i == 0 and comment:
            out += ["; " + c for c in comment.split("\n")]
        out += ["%s = %s" % (k, value_text(v)) for k, v in items]
        out.append("")
    return "\r\n".join(out)
