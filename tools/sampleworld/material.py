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
        # The vertex colours are the surface's colour under the light.
        lines += ["diffusereflection vertex", "ambientreflection vertex"]
    lines.append("fvf " + fvf)
    for t in range(textures):
        lines.append("textureformat %d 8888 565" % t)
    lines += [x for x in extra.split("\n") if x]
    for k, body in enumerate(passes):
        stages = max([int(x.split()[1]) + 1 for x in body if x.startswith("settexture ")] + [1])
        if k == 0:
            body = first_pass_states(body, stages)
        lines += ["[pass]", "stages %d" % stages] + body + ["[end]"]
    lines.append("[end]")
    return "\n".join(lines) + "\n"


def first_pass_states(body, stages):
    """The states every first pass sets (the render defaults add the missing ones with a
    warning): depth test on, no culling (the shapes are not all wound one way), and each
    stage's colour and alpha operations."""
    body = list(body)
    words = [x.lower().split() for x in body]

    def has(*prefix):
        return any(w[:len(prefix)] == list(prefix) for w in words)
    if not has("setrenderstate", "zenable"):
        body.append("setrenderstate zenable true")
    if not has("setrenderstate", "cullmode"):
        body.append("setrenderstate cullmode none")
    for stage in range(stages):
        st = str(stage)
        if not has("settexturestagestate", st, "colorop"):
            body.append("settexturestagestate %d colorop selectarg1" % stage)
        if not has("settexturestagestate", st, "alphaop"):
            body.append("settexturestagestate %d alphaop selectarg1" % stage)
            body.append("settexturestagestate %d alphaarg1 %s" % (stage, "texture" if stage == 0 else "current"))
    return body


def textured_lit(comment):
    """A lit model material: its one texture modulated by the light."""
    return material("xyz|normal|diffuse|tex1", [[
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
