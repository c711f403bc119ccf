#!/usr/bin/env python3
"""tools/unity_hygiene.py on small libraries written for each case."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "unity_hygiene.py")


def check(files, allow=""):
    """Runs the tool on one library made of files ({name: text}); (exit code, findings)."""
    with tempfile.TemporaryDirectory() as folder:
        sources = []
        for name, text in files.items():
            path = os.path.join(folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(textwrap.dedent(text))
            if name.endswith(".cpp"):
                sources.append(name)
        listing = os.path.join(folder, "lib.txt")
        with open(listing, "w") as f:
            f.write("lib\n%s\n%s\n" % (folder, "\n".join(sources + ["Header.h"])))
        command = [sys.executable, TOOL, "--root", folder, "--include", os.path.join(folder, "inc"), listing]
        if allow:
            allowed = os.path.join(folder, "allow.txt")
            with open(allowed, "w") as f:
                f.write(allow)
            command[2:2] = ["--allow", allowed]
        done = subprocess.run(command, capture_output=True, text=True, check=False)
        lines = [l for l in done.stdout.splitlines() if l.startswith("lib: ")]
        return done.returncode, lines


class FileLocalNames(unittest.TestCase):
    def test_names_two_sources_define_each_for_itself(self):
        # (case, a.cpp, b.cpp, the finding's words or None)
        cases = [
            ("static functions overloading each other",
             "static int clamp(int v) { return v; }\n", "static float clamp(float v) { return v; }\n",
             "file-local function clamp defined in a.cpp, b.cpp"),
            ("a static and an anonymous namespace's function",
             "static int next() { return 1; }\n", "namespace {\nint next() { return 2; }\n}\n",
             "file-local function next defined"),
            ("constants in anonymous namespaces of one named namespace",
             "namespace game { namespace {\nconstexpr int LIMIT = 3;\n} }\n",
             "namespace game {\nnamespace {\nconst int LIMIT = 4;\n}\n}\n",
             "file-local variable game::LIMIT defined"),
            ("const objects at namespace scope",
             "const float SCALE = 2.0f;\n", "const float SCALE = 3.0f;\n", "file-local variable SCALE"),
            ("a static table with a braced initialiser",
             "static const char* const NAMES[] = {\"a\", \"b\"};\n", "static int NAMES[2] = {1, 2};\n",
             "file-local variable NAMES"),
            ("functions behind attributes",
             "[[noreturn]] static void stop(const char* why) { throw why; }\n",
             "namespace {\n__attribute__((unused)) void stop(int code) {}\n}\n", "file-local function stop"),
            ("one name in two named namespaces",
             "namespace a { static int f() { return 1; } }\n", "namespace b { static int f() { return 2; } }\n",
             None),
            ("a member's definition and a class's static member",
             "struct S { static int f(); };\nint S::f() { return 1; }\n",
             "struct T { static int f() { return 2; } };\n", None),
            ("a function's own static and a lambda",
             "int g() { static int f = 0; return f; }\n", "int h() { auto f = [] { return 1; }; return f(); }\n",
             None),
            ("a pointer to const data, which has external linkage",
             "const char* label = \"a\";\n", "extern const char* label;\n", None),
            ("names only in comments and strings",
             "// static int f();\nconst char* text() { return \"static int f();\"; }\n",
             "/* namespace { int f(); } */\nint use() { return 0; }\n", None),
        ]
        for name, a, b, finding in cases:
            with self.subTest(name):
                code, lines = check({"a.cpp": a, "b.cpp": b})
                if finding is None:
                    self.assertEqual((code, lines), (0, []))
                else:
                    self.assertEqual(code, 1)
                    self.assertEqual(len(lines), 1, lines)
                    self.assertIn(finding, lines[0])


class WhatReachesTheNextSource(unittest.TestCase):
    def test_using_directives_at_file_scope(self):
        code, lines = check({
            "a.cpp": "namespace helpers { int f(); }\nusing namespace helpers;\n",
            "b.cpp": "int g() {\n  using namespace std;\n  return 0;\n}\n",
        })
        self.assertEqual(code, 1)
        self.assertEqual(lines, ["lib: file-scope using namespace helpers in a.cpp"])

    def test_macros_left_defined(self):
        # A macro another source or a header it includes spells is found; one #undef'd at
        # the end, or spelt nowhere else, is not.
        code, lines = check({
            "a.cpp": "#define COUNT 4\n#define LOCAL_ONLY 1\n#define DONE(x) x\nint a = DONE(COUNT) + LOCAL_ONLY;\n"
                     "#undef DONE\n",
            "b.cpp": "#include \"shared.h\"\nint b = 1;\n",
            "inc/shared.h": "#pragma once\nstruct Table { int COUNT; };\n",
            "c.cpp": "int DONE(int x) { return x; }\n",
        })
        self.assertEqual(code, 1)
        self.assertEqual(lines, ["lib: #define COUNT left defined at the end of a.cpp, spelt in b.cpp"])

    def test_the_allow_list_passes_its_findings_only(self):
        files = {"a.cpp": "static int f() { return 1; }\nusing namespace x;\n",
                 "b.cpp": "static int f() { return 2; }\n"}
        code, lines = check(files, allow="lib f  # both are the same helper\n")
        self.assertEqual(code, 1)
        self.assertEqual(lines, ["lib: file-scope using namespace x in a.cpp"])
        code, lines = check(files, allow="lib f  # why\nlib x  # why\n")
        self.assertEqual((code, lines), (0, []))


if __name__ == "__main__":
    unittest.main()
