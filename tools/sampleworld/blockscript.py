"""Block files: each top-level block is a name on its own line and a brace-enclosed body of
"key<tab>value" lines and nested blocks (instantiation scripts, effect definitions).
"""


def block(name, params=(), children=(), depth=0):
    """children are callables taking the depth, so that nesting indents."""
    pad = "\t" * depth
    lines = [pad + name, pad + "{"]
    for key, value in params:
        lines.append(pad + "\t" + key + "\t" + value)
    for child in children:
        lines.append(child(depth + 1))
    lines.append(pad + "}")
    return "\n".join(lines)


def script(blocks):
    """Top-level blocks (texts or callables taking the depth) one after another."""
    return "\n\n".join(b if isinstance(b, str) else b(0) for b in blocks) + "\n"
