"""Material files (.mtl): one shader of one or two passes, written from the keyword lists
the material compiler reads; and multi-material files naming their choices.
"""


def material(fvf, passes, lighting=False, textures=0, comment=None, extra="", material_id=None):
    """passes: lists of pass lines (stages counted from the settexture lines); material_id
    names the material's state block for look-ups by name."""
    lines = []
    if comment:
        lines += ["; " + c for c in comment.split("\n")]
    lines.append("shaders 1")
    if material_id:
        lines.append("materialid " + material_id)
    lines += ["[shader]", "passes %d" % len(passes), "simultaneoustextures 1",
              "lighting %s" % ("true" if lighting else "false")]
    if lighting:
        lines += ["diffusereflection model", "ambientreflection model"]
    lines.append("fvf " + fvf)
    for t in range(textures):
        lines.append("textureformat %d 8888 565" % t)
    lines += [x for x in extra.split("\n") if x]
    for body in passes:
        stages = max([int(x.split()[1]) + 1 for x in body if x.startswith("settexture ")] + [1])
        lines += ["[pass]", "stages %d" % stages] + body + ["[end]"]
    lines.append("[end]")
    return "\n".join(lines) + "\n"


def textured_lit(comment):
    """A lit model material: its one texture modulated by the light."""
    return material("xyz|normal|tex1", [[
        "settexture 0 0",
        "setrenderstate alphablendenable false",
        "settexturestagestate 0 colorop modulate",
        "settexturestagestate 0 colorarg1 texture",
        "settexturestagestate 0 colorarg2 diffuse",
    ]], lighting=True, textures=1, comment=comment)


def multimaterial(names, comment=None):
    lines = ["; " + c for c in comment.split("\n")] if comment else []
    lines += ["[multimaterial]", "materials %d" % len(names)] + ["material " + n for n in names] + ["[end]"]
    return "\n".join(lines) + "\n"
