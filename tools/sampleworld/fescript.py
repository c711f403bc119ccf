"""Front-end scripts (.fe): one main block of view and resource keys whose sub-blocks are
screens, each a list of element blocks. Command lists are plain values ("Wait(6)
ExitFrontEnd")."""
from blockscript import block, script

VIEW_KEYS = (("inputspacex", "640"), ("inputspacey", "480"), ("nearplane", "1"), ("farplane", "1000"),
             ("zplane", "10"), ("viewportx", "2"), ("viewporty", "1.5"), ("texturesize", "256"))


def element(ident, kind, params=()):
    return lambda depth: block("Element", [("ID", ident), ("Type", kind)] + list(params), (), depth)


def screen(ident, start, elements, params=()):
    return lambda depth: block("Screen", [("ID", ident), ("startelement", start)] + list(params), elements, depth)


def fe_script(start, language, posfile, screens, samples=(), params=()):
    """samples: (id, file) pairs, declared as Sample1, Sample2, ... in order."""
    keys = [("startscreen", start)] + list(VIEW_KEYS) + [("language", language), ("PosFile", posfile)]
    keys += [("Sample%d" % (i + 1), "%s %s" % s) for i, s in enumerate(samples)]
    keys += list(params)
    return script([lambda depth: block("FrontEnd", keys, screens, depth)])
