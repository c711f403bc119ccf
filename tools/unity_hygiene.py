#!/usr/bin/env python3
"""Checks that the sources of a unity-batched library can share a translation unit safely.

    unity_hygiene.py [--allow FILE] LIST...

Each LIST names one library's sources: its first line is the library's name, its second
the folder relative source paths start from, then one source a line (the build writes
these under <build>/unity-libraries/). A clean compile of a batch does not prove that
nothing changed: in one translation unit

  - two sources' file-local functions of one name (static, or in an anonymous namespace)
    with different parameters become overloads, and a call may pick the other file's;
  - two sources' file-local variables of one name are one redefinition away from a
    silent shadowing once either moves into a function or namespace;
  - a `using namespace` at file scope reaches every source after it;
  - a `#define` still defined at a source's end reaches the sources after it, and the
    project headers they include.

So for each library it reports every file-local name defined by more than one source (in
the same named namespace), every file-scope `using namespace`, and every macro a source
leaves defined whose name another source of the library, or a project header it includes,
spells. Findings on the allow
list (lines `library name  # why`) pass. Exit 1 when anything else is found.

No compiler is run: the sources are read by a small scanner that knows comments, strings,
preprocessor lines, braces and namespaces; it errs on the side of reporting.
"""
import argparse
import os
import re
import sys

IDENT = re.compile(r"[A-Za-z_]\w*")
TOKEN = re.compile(r"""
    (?P<ident>[A-Za-z_]\w*)
  | (?P<number>\d[\w.']*)
  | (?P<punct>::|->|<<=|>>=|[{}()\[\];,=<>*&~!+\-/%^|?:.#@$\\])
""", re.VERBOSE)
# Keywords and type words that are never the declared name.
NOT_NAMES = {
    "const", "constexpr", "static", "inline", "volatile", "unsigned", "signed", "int", "char", "bool", "float",
    "double", "long", "short", "void", "auto", "struct", "class", "enum", "union", "typename", "template",
    "extern", "thread_local", "noexcept", "override", "final", "decltype", "operator", "return", "mutable",
    "consteval", "constinit", "register",
}


def strip(text):
    """The source without comments and with string and character literals made empty
    ("" and ''); preprocessor lines are kept, joined across backslash-newlines."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "/" and i + 1 < n and text[i + 1] == "/":
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif c == "/" and i + 1 < n and text[i + 1] == "*":
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            out.append(" ")
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            if end < 0:
                out.append(c)
                i += 1
            else:
                out.append('""')
                i = end + len(m.group(1)) + 2
        elif c in "\"'":
            # A digit separator (1'000'000) is no character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        elif c == "\\" and i + 1 < n and text[i + 1] == "\n":
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


class Source:
    """What one source brings into a shared translation unit."""

    def __init__(self, path, include_dirs=()):
        self.path = path
        self.includes = []  # project headers named by #include "..."
        self.include_dirs = [os.path.dirname(path)] + list(include_dirs)
        self.locals = {}  # (namespace, name) -> kind ("function" or "variable")
        self.using = []  # namespaces named by file-scope using-directives
        self.defined = set()  # macros still defined at the end
        self.words = set()  # every identifier the source spells
        with open(path, encoding="utf-8", errors="replace") as f:
            raw = f.read()
        for m in re.finditer(r'^\s*#\s*include\s*"([^"]+)"', raw, re.M):
            self.preprocessor('include "%s"' % m.group(1))
        text = strip(raw)
        code = []
        for line in text.split("\n"):
            stripped = line.strip()
            if stripped.startswith("#"):
                self.preprocessor(stripped[1:].strip())
                self.words.update(IDENT.findall(stripped))
                code.append("")
            else:
                code.append(line)
        tokens = [m.group(0) for m in TOKEN.finditer("\n".join(code))]
        self.words.update(t for t in tokens if IDENT.fullmatch(t))
        self.scan(tokens)

    def preprocessor(self, line):
        included = re.match(r'include\s*"([^"]+)"', line)
        if included:
            for folder in self.include_dirs:
                candidate = os.path.normpath(os.path.join(folder, included.group(1)))
                if os.path.isfile(candidate):
                    self.includes.append(candidate)
                    break
        m = re.match(r"(define|undef)\s+([A-Za-z_]\w*)", line)
        if not m:
            return
        if m.group(1) == "define":
            self.defined.add(m.group(2))
        else:
            self.defined.discard(m.group(2))

    def scan(self, tokens):
        # Scopes: ("ns", name), ("anon", None), ("extern", None) are namespace level; anything
        # else (a class, a function body, an initializer) is "block".
        scopes = []
        statement = []
        i = 0
        while i < len(tokens):
            t = tokens[i]
            at_namespace_level = all(kind != "block" for kind, _ in scopes)
            if not at_namespace_level:
                if t == "{":
                    scopes.append(("block", None))
                elif t == "}":
                    scopes.pop()
                i += 1
                continue
            if t == ";":
                self.declaration(statement, scopes, None)
                statement = []
            elif t == "{":
                if statement[:1] == ["namespace"]:
                    names = [w for w in statement[1:] if IDENT.fullmatch(w) and w != "inline"]
                    if names:
                        for name in names:  # namespace a::b {
                            scopes.append(("ns", name))
                        scopes.append(("count", len(names)))
                    else:
                        scopes.append(("anon", None))
                    statement = []
                elif statement[:2] == ["extern", '""']:
                    scopes.append(("extern", None))
                    statement = []
                elif self.is_initializer(statement):
                    # A braced initializer belongs to the statement: skip to its end.
                    depth = 0
                    while i < len(tokens):
                        depth += tokens[i] == "{"
                        depth -= tokens[i] == "}"
                        if depth == 0:
                            break
                        i += 1
                    statement.append("{}")
                else:
                    self.declaration(statement, scopes, "{")
                    statement = []
                    scopes.append(("block", None))
            elif t == "}":
                statement = []
                if scopes and scopes[-1][0] == "count":
                    for _ in range(scopes.pop()[1]):
                        scopes.pop()
                elif scopes:
                    scopes.pop()
            else:
                statement.append(t)
            i += 1

    @staticmethod
    def is_initializer(statement):
        if not statement:
            return False
        depth = 0
        for t in statement:
            depth += t in "(<"
            depth -= t in ")>"
            if t == "=" and depth == 0:
                return True
        # T name{...}: an identifier right before the brace and no parameter list.
        return IDENT.fullmatch(statement[-1]) is not None and statement[-1] not in NOT_NAMES and "(" not in statement \
            and statement[0] not in ("struct", "class", "enum", "union", "template") and len(statement) >= 2

    def declaration(self, statement, scopes, ending):
        if not statement:
            return
        if statement[:2] == ["using", "namespace"]:
            self.using.append("".join(statement[2:]))
            return
        words = self.without_attributes(statement)
        while words[:1] == ["template"]:  # template <...>
            depth, j = 0, 1
            while j < len(words):
                depth += words[j] == "<"
                depth -= words[j] == ">"
                j += 1
                if depth == 0:
                    break
            words = words[j:]
        if not words or words[0] in ("using", "typedef", "friend", "static_assert", "namespace", "extern"):
            return
        if words[0] in ("struct", "class", "enum", "union") and "(" not in words:
            return
        anonymous = any(kind == "anon" for kind, _ in scopes)
        static = "static" in words[: words.index("(")] if "(" in words else "static" in words
        name, kind = self.declared(words)
        if name is None:
            return
        constant = kind == "variable" and ("constexpr" in words or self.const_object(words, name))
        if not (anonymous or static or constant):
            return
        namespace = "::".join(n for k, n in scopes if k == "ns")
        self.locals[(namespace, name)] = kind

    @staticmethod
    def without_attributes(statement):
        """The statement without [[...]] and __attribute__((...))."""
        words, j = [], 0
        while j < len(statement):
            if statement[j : j + 2] == ["[", "["] or (statement[j] in ("__attribute__", "alignas", "__declspec")
                                                      and statement[j + 1 : j + 2] == ["("]):
                close = "]" if statement[j] == "[" else ")"
                opening = statement[j + 1]
                depth = 0
                j += 1
                while j < len(statement):
                    depth += statement[j] == opening
                    depth -= statement[j] == close
                    j += 1
                    if depth == 0:
                        break
                if close == "]":
                    j += 1  # the outer ]
                continue
            words.append(statement[j])
            j += 1
        return words

    @staticmethod
    def declared(words):
        """(name, "function"/"variable") of a namespace-level declaration, or (None, None)."""
        depth = 0
        for j, t in enumerate(words):
            if t == "<":
                depth += 1
            elif t == ">":
                depth -= 1
            elif depth == 0 and t in ("(", "=", "[", "{}", ";"):
                if j == 0:
                    return None, None
                name = words[j - 1]
                if not IDENT.fullmatch(name) or name in NOT_NAMES:
                    return None, None
                if j >= 2 and words[j - 2] in ("::", "operator", "."):
                    return None, None  # a member's or an operator's definition
                if t == "(":
                    # `T (*name)(...)`: a pointer to a function is a variable.
                    return name, "function"
                return name, "variable"
        if depth == 0 and IDENT.fullmatch(words[-1]) and words[-1] not in NOT_NAMES and len(words) >= 2 \
                and words[-2] != "::":
            return words[-1], "variable"
        return None, None

    @staticmethod
    def const_object(words, name):
        """True for a namespace-level const object (internal linkage): const applies to the
        object itself, not to what a pointer points at."""
        before = words[: words.index(name)]
        if "const" not in before:
            return False
        last_const = len(before) - 1 - before[::-1].index("const")
        return "*" not in before[last_const:] and ("*" not in before or before[-1] == "const")


def read_list(path):
    with open(path, encoding="utf-8") as f:
        lines = [l.strip() for l in f if l.strip()]
    library, folder, sources = lines[0], lines[1], lines[2:]
    paths = []
    for s in sources:
        full = s if os.path.isabs(s) else os.path.join(folder, s)
        if full.endswith((".cpp", ".cc", ".c")):
            paths.append(os.path.normpath(full))
    return library, sorted(set(paths))


def read_allow(path):
    allowed = set()
    if not path:
        return allowed
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                library, name = line.split()
                allowed.add((library, name))
    return allowed


def header_words(path, cache, include_dirs):
    """Every identifier a project header spells, with the project headers it includes."""
    if path in cache:
        return cache[path]
    cache[path] = set()  # a header including itself through others ends here
    header = Source(path, include_dirs)
    words = set(header.words)
    for included in header.includes:
        words |= header_words(included, cache, include_dirs)
    cache[path] = words
    return words


def findings(library, paths, root, include_dirs=(), cache=None):
    sources = [Source(p, include_dirs) for p in paths]
    cache = {} if cache is None else cache
    reached = {}  # source -> identifiers of the source and every project header it includes
    for s in sources:
        words = set(s.words)
        for included in s.includes:
            words |= header_words(included, cache, include_dirs)
        reached[s] = words
    out = []

    def rel(p):
        return os.path.relpath(p, root) if root else p

    owners = {}
    for s in sources:
        for key, kind in s.locals.items():
            owners.setdefault(key, []).append((s, kind))
    for (namespace, name), owned in sorted(owners.items()):
        if len(owned) > 1:
            shown = (namespace + "::" if namespace else "") + name
            out.append((name, "file-local %s %s defined in %s" % (
                owned[0][1], shown, ", ".join(rel(s.path) for s, _ in owned))))
    for s in sources:
        for namespace in s.using:
            out.append((namespace, "file-scope using namespace %s in %s" % (namespace, rel(s.path))))
        for macro in sorted(s.defined):
            others = [o for o in sources if o is not s and macro in reached[o]]
            if others:
                out.append((macro, "#define %s left defined at the end of %s, spelt in %s" % (
                    macro, rel(s.path), ", ".join(rel(o.path) for o in others))))
    return [(name, "%s: %s" % (library, text)) for name, text in out]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--allow", help="allow list: `library name  # why` a line")
    parser.add_argument("--root", help="show paths relative to this folder")
    parser.add_argument("--include", action="append", default=[],
                        help="a folder #include \"...\" names are found in (besides the source's own)")
    parser.add_argument("lists", nargs="+")
    args = parser.parse_args()
    allowed = read_allow(args.allow)
    used = set()
    faults = 0
    checked = 0
    headers = {}  # header -> identifiers, shared by the libraries
    for path in args.lists:
        library, paths = read_list(path)
        checked += 1
        for name, text in findings(library, paths, args.root, args.include, headers):
            if (library, name) in allowed:
                used.add((library, name))
                continue
            print(text)
            faults += 1
    for library, name in sorted(allowed - used):
        print("note: allow-list entry %s %s matched nothing" % (library, name))
    print("%d libraries checked, %d findings" % (checked, faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
