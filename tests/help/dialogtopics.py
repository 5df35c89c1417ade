#!/usr/bin/env python3
"""The help topics the program's dialogs can ask for, read from the program's sources.

  dialogtopics.py SOURCE-ROOT

A dialog's topic is its template number + 10000 (three variants share their base dialog's topic, template 105
has none). The numbers are found where the dialogs are made: the THelpDialog base constructed with a number,
the classes that hand a template number through to that base constructed with one, and direct requests of a
topic (showhelpcontext with a number). Prints one topic a line, ascending, with the source places after it.
"""
import os
import re
import sys

FOLDERS = ("annotations", "chart", "eclipses", "settings", "shell", "sky", "telescope", "tools", "raster", "core")
SHARED = {4011: 14010, 4070: 14069, 5011: 15010}
NOTOPIC = {105}


def topicoftemplate(template):
    if template in NOTOPIC:
        return 0
    return SHARED.get(template, template + 10000)


def sources(root):
    for folder in FOLDERS:
        for base, _dirs, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    path = os.path.join(base, name)
                    with open(path, encoding="utf-8", errors="replace") as f:
                        yield os.path.relpath(path, root), f.read()


def arguments(text, start):
    """The text of the parenthesised argument list opening at text[start] ('(')."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return text[start + 1:i]
    return ""


def templates(expression):
    """The template numbers an argument expression can give: its literals from 100 to 5999, and each one + 1
    when the expression adds a (condition ? 1 : 0) variant."""
    numbers = {int(n) for n in re.findall(r"(?<![\w.])(\d{3,4})(?![\w.])", expression) if 100 <= int(n) <= 5999}
    if re.search(r"\?\s*1\s*:\s*0", expression):
        numbers |= {n + 1 for n in numbers}
    return numbers


def scan(root):
    files = list(sources(root))
    # The classes whose constructors hand a template number through to THelpDialog (or to such a class).
    passing = set()
    handovers = []  # (class, base) of every constructor that takes a template number
    for _path, text in files:
        for m in re.finditer(r"\b(\w+)(?:::\1)?\s*(?=\()", text):
            params = arguments(text, m.end())
            if not re.search(r"\bint\s+resourceid\b", params):
                continue
            after = text[m.end() + len(params) + 2:m.end() + len(params) + 200]
            init = re.match(r"\s*:\s*(\w+)\s*\(", after)
            if init:
                handovers.append((m.group(1), init.group(1)))
    changed = True
    while changed:
        changed = False
        for cls, base in handovers:
            if base in passing | {"THelpDialog"} and cls not in passing:
                passing.add(cls)
                changed = True
    found = {}
    makers = "|".join(sorted(passing | {"THelpDialog"}))
    call = re.compile(r"\b(?:" + makers + r")\b(?:\s*>\s*)?(?:\s+\w+)?\s*(?=\()")
    for path, text in files:
        for m in call.finditer(text):
            args = arguments(text, m.end())
            # Declarations and the constructors' own definitions carry no number.
            for template in templates(args):
                found.setdefault(topicoftemplate(template), set()).add(path)
        for m in re.finditer(r"\bshowhelpcontext\s*(?=\()", text):
            for n in re.findall(r"\b(\d{4,5})\b", arguments(text, m.end())):
                found.setdefault(int(n), set()).add(path)
    found.pop(0, None)
    return found, passing


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    found, _ = scan(sys.argv[1])
    for topic in sorted(found):
        print(topic, " ".join(sorted(found[topic])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
