#!/usr/bin/env python3
"""Writes the front-end test scripts into a game folder: a three-screen menu with its
language text, positions file and samples, and one small script per fault the loader and
the command parser report.

    fe_writer.py OUT_DIR
"""
import os
import sys


def block(name, params=(), children=(), depth=0):
    pad = "\t" * depth
    lines = [pad + name, pad + "{"]
    for key, value in params:
        lines.append(pad + "\t" + key + "\t" + value)
    for child in children:
        lines.append(child(depth + 1))
    lines.append(pad + "}")
    return "\n".join(lines)


def node(name, params=(), children=()):
    return lambda depth: block(name, params, children, depth)


def screen(ident, start, elements, extra=()):
    params = ([("ID", ident)] if ident else []) + ([("startelement", start)] if start else []) + list(extra)
    return node("Screen", params, elements)


def element(ident, kind, *params):
    head = ([("ID", ident)] if ident else []) + ([("Type", kind)] if kind else [])
    return node("Element", head + list(params))


MAIN_KEYS = [("inputspacex", "640"), ("inputspacey", "480"), ("nearplane", "1"), ("farplane", "1000"),
             ("zplane", "10"), ("viewportx", "2"), ("viewporty", "1.5"), ("texturesize", "256")]


def main_block(start, screens, extra=(), folder="menu", keys=None):
    params = [("startscreen", start)] if start else []
    params += MAIN_KEYS if keys is None else keys
    params += [("language", folder + ".txt"), ("PosFile", "data\\frontend\\%s\\%s.pos" % (folder, folder))]
    params += list(extra)
    return block("FrontEnd", params, screens) + "\n"


def menu():
    """Three screens that refer to each other (and forwards) by name."""
    title = screen("Title", "play", [
        element("play", "button", ("press", "Sample(click) Wait(1) GotoScreen(Options)")),
        element("quit", "button", ("press", "ExitFrontEnd")),
        element("label", "text", ("Message", "true")),
        element("slow", "button", ("press", "NoSkip Sample(click) Wait(1) GotoScreen(Credits)")),
        element("skipper", "button", ("press", "NoSkip Wait(1) Skip Wait(1) GotoScreen(Credits)")),
    ], [("backgroundrgb", "10.7, 20, 30")])
    options = screen("Options", "volume", [
        element("volume", "text", ("list", "Set(volume, 3) Get(volume)")),
        element("sysbackbutton", "button", ("press", "GotoScreen(Title)")),
        element("tocredits", "button", ("press", "SwitchScreen(Credits)")),
    ], [("BackButtonSwitch", "TRUE"), ("errorsample", "none")])
    credits = screen("Credits", "roll", [
        element("roll", "image"),
        element("route", "indirector", ("screenid0", "Options")),
        element("go", "button", ("press", "GotoScreenIndirect(route)")),
        element("strip", "multiimage"),
    ])
    return main_block("Title", [title, options, credits],
                      [("Sample1", "click, data\\sounds\\click.wav"), ("Sample2", "STREAM theme data\\audio\\theme.wav"),
                       ("Sample4", "lost data\\sounds\\lost.wav"), ("presssample", "click")])


def parse_script():
    """One button per command list of the parser's table."""
    lists = [
        ("p1", [("list", "Set(c, disabled)")]),
        ("p2", [("list", "ForceSet(c, disabled)")]),
        ("p3", [("list", "Set(c, 5); Wait(0.5)")]),
        ("p4", [("list", "Set c 5 Wait 0.5")]),
        ("p5", [("list", "Inc(c)"), ("list1", "Dec(c)"), ("list3", "Change(c)")]),
        ("p6", [("list", "SetFull(Other, x, disable)")]),
        ("p7", [("list", "set(C, 2) GOTO(A)")]),
        ("p8", [("list", "Inc(c);;Dec(c),,(Change c)")]),
        ("p9", [("list", "Inc c " * 40), ("list1", "Inc c " * 25)]),
        ("p10", [("list", "Set c"), ("list1", "1" * 256), ("list2", "Inc c")]),
        ("p11", [("list", "Set c"), ("list1", "1" * 255)]),
        ("p12", [("list", "BackEnable(0) NoSkip Skip NeverSkip ExitFrontEnd Sample(click) StopSample(CLICK) Wait 2.5")]),
        ("p13", [("list", "Get(c) Clone(c) GotoScreen(Other) SwitchScreen(main) GotoScreenIndirect(ind)")]),
        ("p14", [("list", "AppendText(c, a) CloneFull(Other, x) ResetAnimFull(Other, x) Switch(a)")]),
    ]
    elements = [element("a", "button"), element("c", "text"), element("ind", "indirector")]
    elements += [element(name, "button", *keys) for name, keys in lists]
    loops = [element("loop1", "button", ("list", "Goto(loop2)")), element("loop2", "button", ("list", "Goto(loop1)"))]
    return main_block("Main", [screen("Main", "a", elements), screen("Other", "x", [element("x", "text")]),
                               screen("Loop", "loop1", loops)], [("Sample1", "click data\\sounds\\click.wav")],
                      folder="probe")


def buttons_script():
    """Buttons that walk past disabled ones, a cycle of disabled buttons, samples by list."""
    nav = screen("Nav", "b1", [
        element("b1", "button", ("Left", "Goto(b2)"), ("Right", "Goto(b4)"), ("Up", "Inc(counter)"),
                ("Press", "Inc(counter)"), ("Message", "true")),
        element("b2", "button", ("default", "disabled"), ("Left", "Goto(b3)"), ("Select", "Inc(counter)")),
        element("b3", "button", ("Left", "Goto(b1)")),
        element("b4", "button", ("default", "DISABLED"), ("Right", "Goto(b5)")),
        element("b5", "button", ("default", "disabled"), ("Right", "Switch(b4)")),
        element("b6", "button", ("Down", "Goto(b2)"), ("LeftT", "Inc(counter)")),
        element("b7", "button", ("default", "maybe")),
        element("b8", "button", ("upsample", "click")),
        element("counter", "text"),
        element("clonesrc", "text"),
        element("sysbackbutton", "button", ("Press", "GotoScreen(Plain)")),
    ])
    plain = screen("Plain", "p1", [element("p1", "button"), element("sysbackbutton", "button")])
    return main_block("Nav", [nav, plain],
                      [("Sample1", "click data\\click.wav"), ("Sample2", "back data\\back.wav"),
                       ("Sample3", "err data\\err.wav"), ("leftsample", "click"), ("rightsample", "click"),
                       ("upsample", "click"), ("downsample", "click"), ("presssample", "click"),
                       ("backsample", "back"), ("errorsample", "err")], folder="probe")


def probe_script(command_list):
    """One screen of every kind the parser checks against, and a probe holding the list."""
    return main_block("Main", [screen("Main", "a", [
        element("a", "button"),
        element("b", "image"),
        element("ind", "indirector"),
        element("c", "text"),
        element("probe", "button", ("list", command_list)),
    ]), screen("Other", "x", [element("x", "text")])], [("Sample1", "click data\\sounds\\click.wav")], folder="probe")


BROKEN = {
    "twomain": main_block("S", [screen("S", "e", [element("e", "button")])]) + "Second\n{\n}\n",
    "nomain": "// nothing but a comment\n",
    "nokeys": block("FrontEnd", [("startscreen", "S")], [screen("S", "e", [element("e", "button")])]) + "\n",
    "noscreens": main_block("S", []),
    "blocktype": main_block("S", [lambda d: block("Scren", [("ID", "S"), ("startelement", "e")],
                                                  [element("e", "button")], d)]),
    "noscreenid": main_block("S", [screen(None, "e", [element("e", "button")]), screen("S", "e", [element("e", "button")])]),
    "noelements": main_block("S", [screen("S", "e", [])]),
    "nostartelement": main_block("S", [screen("S", None, [element("e", "button")])]),
    "badstartelement": main_block("S", [screen("S", "ghost", [element("e", "button")])]),
    "noelementid": main_block("S", [screen("S", "e", [element("e", "button"), element(None, "button")])]),
    "notype": main_block("S", [screen("S", "e", [element("e", "button"), element("t", None)])]),
    "badtype": main_block("S", [screen("S", "e", [element("e", "button"), element("t", "slider")])]),
    "badflags": main_block("S", [screen("S", "e", [element("e", "button", ("Invisible", "maybe"),
                                                               ("Message", "yes"), ("WideScreenSelect", "1"),
                                                               ("Callback", "on"))])]),
    "badstartscreen": main_block("Nowhere", [screen("S", "e", [element("e", "button")])]),
}

PROBES = [
    "",
    "Jump(a)",
    "Set(c)",
    "Inc(ghost)",
    "Dec(ghost)",
    "ChangeFull(Nowhere, c)",
    "ChangeFull(Main, ghost)",
    "Set(ghost, 1)",
    "Get(ghost)",
    "ForceSet(ghost, 1)",
    "SetFull(Nowhere, c, 1)",
    "SetFull(Main, ghost, 1)",
    "Goto(ghost)",
    "Switch(ghost)",
    "Goto(c)",
    "Switch(b)",
    "GotoScreen(Nowhere)",
    "SwitchScreen(Nowhere)",
    "GotoScreenIndirect(ghost)",
    "GotoScreenIndirect(c)",
    "CloneFull(Nowhere, c)",
    "ResetAnim(ghost)",
    "ResetAnimFull(Nowhere, c)",
    "ResetAnimFull(Main, ghost)",
    "AppendText(ghost, c)",
    "AppendText(c, ghost)",
    "DeleteText(ghost)",
    "AppendSpace(ghost)",
    "ClearText(ghost)",
    "Inc(b)",
    "Dec(b)",
    "Change(b)",
    "Set(b, 1)",
    "ForceSet(b, 1)",
    "Clone(b)",
    "ResetAnim(b)",
    "AppendText(b, c)",
    "DeleteText(b)",
    "AppendSpace(b)",
    "ClearText(b)",
    "Disable(b)",
    "Sample(boom)",
    "StopSample(boom)",
    "Wait(0)",
    "BackEnable(2)",
    "Set(c, -3)",
]


def files():
    out = {}
    out["data/frontend/menu/menu.fe"] = menu()
    out["data/frontend/menu/Languages/English/menu.txt"] = "TITLE\tThe Menu\nPLAY   Play  // a comment\n"
    out["data/frontend/menu/menu.pos"] = "; boxes\nMenuBox, 10, 20, 110, 40\n"
    out["data/frontend/menu/wide.fe"] = main_block("S", [screen("S", "e", [element("e", "button")])],
                                                   [("outputspacex", "1280"), ("outputspacey", "960")])
    out["data/frontend/probe/parse.fe"] = parse_script()
    out["data/frontend/probe/buttons.fe"] = buttons_script()
    for name, text in BROKEN.items():
        out["data/frontend/broken/%s.fe" % name] = text
    for i, command_list in enumerate(PROBES):
        out["data/frontend/probe/probe%02d.fe" % i] = probe_script(command_list)
    out["data/frontend/probe/Languages/English/probe.txt"] = "X x\n"
    out["data/frontend/probe/probe.pos"] = "Box 0 0 1 1\n"
    return out


def main():
    root = sys.argv[1]
    for path, text in files().items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", newline="\n") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
