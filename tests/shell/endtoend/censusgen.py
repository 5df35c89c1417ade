#!/usr/bin/env python3
"""Writes the checks of the wiring census (census.cpp) from the program's own sources.

  censusgen.py SOURCE_DIR OUT.cpp

Every run-time function slot of the program (a std::function, or a type named for one with `using`, and every
function pointer that is a variable or a member, the rule of the slot count) is found in the headers, outside
tests/, bench/ and datagen/. A slot the program can reach by name after its start-up gets a check that it is
filled: a free variable declared `extern` in a header, a public static member of a class, or a member of a
record (at any depth of records) of which a header declares a variable. Constant tables are left out: what
they hold is fixed when the program is built. A slot no name reaches (a member of a record that only objects
made at run time hold, such as a row of a table or a window's callback) is listed as not checked. The checks
are written as one function, censuschecks(), which calls check(filled, what) and notchecked(what, why) of
census.cpp.

A free slot that its definition fills with a function (`bool (*name)(int) = function;` in a source file) is
listed as filled when the program is built, not checked: a check could not fail.

A few slots are known to stay empty after the start-up (EMPTY below, each with why): they are checked to be
empty, so that a slot the program comes to fill leaves the list; a listed slot the headers no longer declare is
named when the checks are written.
"""
import os
import re
import sys

SKIPPED = {"tests", "bench", "datagen", ".git"}

# Slots the program leaves empty after its start-up, and why.
EMPTY = {
    "stageprobe": "the tests' probe of the painter's stages",
}
FUNCTIONTYPE = re.compile(r"\bstd::function\s*<")
POINTER = re.compile(r"\(\s*\*\s*(?:const\s+)?(\w+)\s*\)\s*\(")


def blank(text):
    """The text with comments, preprocessor lines, string and character literals turned into spaces (line
    breaks kept)."""
    text = re.sub(r"(?m)^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == '"' and text[max(0, i - 1)] == "R" and text.startswith('"(', i):
            j = text.find(')"', i)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else " " * (j - i))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


class Record:
    def __init__(self, name, header, line):
        self.name, self.header, self.line = name, header, line
        self.slots = []    # (member, kind, public, static, line)
        self.members = []  # (member, type, public, line)


class Scanner:
    """Scopes and declarations of one file, as far as the census needs them."""

    def __init__(self):
        self.records = {}    # name -> Record
        self.variables = []  # (qualified name, type, header, line, const, array)
        self.freeslots = []  # (qualified name, kind, header, line)
        self.aliases = set()  # type names that stand for a std::function

    def scan(self, path, relative):
        text = blank(open(path, encoding="utf-8", errors="replace").read())
        # Each scope: [kind, name, public]; kinds: file, namespace, record, function, other, init.
        stack = [["file", "", True]]
        statement, start = "", 0
        line = 1
        for c in text:
            if c == "\n":
                line += 1
            if c == "{":
                header = " ".join(statement.split())
                stack.append(self.open(header, stack, relative, line))
                if stack[-1][0] == "init":
                    stack[-1].append(statement)
                statement = ""
            elif c == "}":
                scope = stack.pop() if len(stack) > 1 else stack[0]
                statement = scope[3] + " {}" if scope[0] == "init" else ""
            elif c == ";":
                self.statement(" ".join(statement.split()), stack, relative, line)
                statement = ""
            elif c == ":" and stack[-1][0] == "record" and re.search(r"\b(public|private|protected)\s*$", statement) \
                    and not statement.rstrip().endswith(":"):
                stack[-1][2] = statement.rstrip().endswith("public")
                statement = ""
            else:
                statement += c

    def open(self, header, stack, relative, line):
        if re.match(r"^namespace\b", header) or header.startswith('extern "C"'):
            name = header.split()[1] if len(header.split()) > 1 and header.startswith("namespace") else ""
            return ["namespace", name, True]
        m = re.match(r"^(?:template\s*<.*>\s*)?(struct|class|union)\s+(?:\[\[\w+\]\]\s*)?(\w+)(\s+final)?\s*(:.*)?$", header)
        if m and "(" not in header and "=" not in header:
            name = m.group(2)
            if stack[-1][0] in ("file", "namespace", "record"):
                self.records.setdefault(name, Record(name, relative, line))
                return ["record", name, m.group(1) != "class"]
            return ["function", "", True]  # a record local to a function body
        if re.match(r"^(enum)\b", header):
            return ["other", "", True]
        if stack[-1][0] in ("file", "namespace", "record") and header and not header.endswith(")") and \
                not re.search(r"\)\s*(const|override|final|noexcept|mutable|->.*)?\s*$", header) and \
                not header.endswith("]") and "operator" not in header and not re.search(r"\b(if|for|while|switch|do|else|try)\b", header):
            return ["init", "", True]
        return ["function", "", True]

    def statement(self, s, stack, relative, line):
        scope = stack[-1]
        if scope[0] not in ("file", "namespace", "record") or not s:
            return
        s = re.sub(r"^\[\[\w+\]\]\s*", "", s)
        if s.startswith("using "):
            m = re.match(r"^using\s+(\w+)\s*=\s*std::function\s*<", s)
            if m:
                self.aliases.add(m.group(1))
            return
        if re.match(r"^(typedef|friend|return|template|static_assert)\b", s) or s.startswith("#"):
            return
        words = s.split()
        extern = "extern" in words[:3]
        static = "static" in words[:3]
        const = bool(re.match(r"^((extern|static|inline|constexpr)\s+)*const(expr)?\b", s)) or " constexpr " in " " + s
        namespaces = [x[1] for x in stack if x[0] == "namespace" and x[1]]
        qualify = lambda name: "::".join(namespaces + [name])  # noqa: E731
        kind = None
        name = None
        m = POINTER.search(s)
        if m and re.match(r"^((extern|static|inline|const)\s+)*[\w:<>\*& ]+\(\s*\*", s):
            kind, name = "pointer", m.group(1)
        elif FUNCTIONTYPE.search(s) and re.match(r"^((extern|static|inline)\s+)*std::function\s*<", s):
            m = re.match(r"^.*>\s*([\w, ]+?)\s*(=.*|\{\s*\})?$", s)
            if m and "(" not in m.group(1):
                kind, name = "function", m.group(1)
        else:
            m = re.match(r"^((?:extern|static|inline|mutable)\s+)*(?:const\s+)?([\w:]+)\s+([\w, ]+?)\s*(\[[^\]]*\])?\s*(=.*|\{.*\})?$", s)
            if m and m.group(2) in self.aliases:
                kind, name = "function", m.group(3)
            elif m and scope[0] == "record":
                for member in m.group(3).split(","):
                    self.records[scope[1]].members.append((member.strip(), m.group(2), scope[2], line))
                return
            elif m and scope[0] in ("file", "namespace") and relative.endswith(".h") and (extern or "inline" in words[:2]):
                for variable in m.group(3).split(","):
                    self.variables.append((qualify(variable.strip()), m.group(2), relative, line, const, bool(m.group(4))))
                return
        if not kind:
            return
        for one in [x.strip() for x in name.split(",")]:
            if scope[0] == "record":
                record = self.records.setdefault(scope[1], Record(scope[1], relative, line))
                record.slots.append((one, kind, scope[2], static, line))
            elif relative.endswith(".h") and extern:
                self.freeslots.append((qualify(one), kind, relative, line))


def sources(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED and not d.startswith("build") and not d.startswith("."))
        for f in sorted(files):
            if f.endswith(".h"):
                path = os.path.join(folder, f)
                yield path, os.path.relpath(path, root)


def builtfilled(root):
    """The free slots that their definition fills (`void (*name)() = function;` at file scope of a source file):
    a check that they are filled after the start-up could not fail."""
    names = set()
    definition = re.compile(r"(?m)^(?!\s)[^;{}()=]*?(?:\(\s*\*\s*(\w+)\s*\)\s*\([^)]*\)|std::function\s*<.*>\s+(\w+))"
                            r"\s*=\s*&?(?!nullptr\b|NULL\b)[A-Za-z_][\w:]*\s*;")
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED and not d.startswith("build") and not d.startswith("."))
        for f in sorted(files):
            if f.endswith(".cpp"):
                text = blank(open(os.path.join(folder, f), encoding="utf-8", errors="replace").read())
                for m in definition.finditer(text):
                    names.add(m.group(1) or m.group(2))
    return names


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    root, out = sys.argv[1], sys.argv[2]
    scanner = Scanner()
    files = list(sources(root))
    # Two passes: the function types named with `using` are known before the members that use them.
    for path, relative in files:
        scanner.scan(path, relative)
    aliases = set(scanner.aliases)
    scanner = Scanner()
    scanner.aliases = aliases
    for path, relative in files:
        scanner.scan(path, relative)

    includes = set()
    checks = []
    reached = set()
    # Records reached from the variables the headers declare, depth first through their record members; the
    # headers of a variable and of its records are included when a slot is reached through it.
    def visit(expression, typename, needed, depth=0):
        record = scanner.records.get(typename.split("::")[-1])
        if record is None or depth > 6:
            return
        needed = needed + [record.header]
        for member, kind, public, static, line in record.slots:
            if static:
                continue
            reached.add((record.name, member))
            if public:
                includes.update(needed)
                checks.append(("check", "%s.%s" % (expression, member), "%s:%d" % (record.header, line)))
        for member, membertype, public, line in record.members:
            if public:
                visit("%s.%s" % (expression, member), membertype, needed, depth + 1)

    for name, typename, header, line, const, array in sorted(scanner.variables):
        if const or array:
            continue
        visit(name, typename, [header])
    built = builtfilled(root)
    for name, kind, header, line in sorted(scanner.freeslots):
        if name in built:
            checks.append(("built", name, "%s:%d" % (header, line)))
            continue
        includes.add(header)
        checks.append(("check", name, "%s:%d" % (header, line)))
    for record in sorted(scanner.records.values(), key=lambda r: (r.header, r.line)):
        for member, kind, public, static, line in record.slots:
            where = "%s:%d" % (record.header, line)
            if static and public:
                includes.add(record.header)
                checks.append(("check", "%s::%s" % (record.name, member), where))
            elif (record.name, member) not in reached:
                checks.append(("notchecked", "%s::%s" % (record.name, member), where))

    seen = set()
    lines = ["// The checks of the wiring census, written by tests/shell/endtoend/censusgen.py from the program's",
             "// headers at every build: do not edit."]
    lines += ["#include <string>", ""]
    # The libraries without Qt first: Qt's keyword macros (slots, signals) must not meet their names.
    noqt = ("platform/", "core/", "sky/", "raster/", "chart/")
    lines += ['#include "%s"' % h for h in sorted(includes, key=lambda h: (not h.startswith(noqt), h))]
    lines += ["",
              "void check(bool good, const std::string& what);",
              "void notchecked(const std::string& what, const std::string& why);",
              "void checkempty(bool filled, const std::string& what, const std::string& why);",
              "",
              "namespace {",
              "",
              "// Whether a slot holds a function.",
              "template <typename T>",
              "bool filled(const T& slot) {",
              "  return static_cast<bool>(slot);",
              "}",
              "",
              "}  // namespace",
              "",
              "void censuschecks() {"]
    for what, expression, where in checks:
        if (what, expression) in seen:
            continue
        seen.add((what, expression))
        if what == "check" and expression in EMPTY:
            lines.append('  checkempty(filled(%s), "%s (%s)", "%s");' % (expression, expression, where, EMPTY[expression]))
        elif what == "check":
            lines.append('  check(filled(%s), "%s (%s)");' % (expression, expression, where))
        elif what == "built":
            lines.append('  notchecked("%s (%s)", "filled when the program is built");' % (expression, where))
        else:
            lines.append('  notchecked("%s (%s)", "no name reaches it");' % (expression, where))
    lines.append("}")
    for gone in sorted(set(EMPTY) - {e for w, e, _ in checks if w == "check"}):
        print("censusgen.py: %s is listed as empty but no header declares it: take it off the list" % gone)
    text = "\n".join(lines) + "\n"
    if not os.path.exists(out) or open(out).read() != text:
        with open(out, "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
