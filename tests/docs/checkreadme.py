#!/usr/bin/env python3
"""The README against the program's sources.

  checkreadme.py SOURCE_DIR keys|commandline|census [README]

keys: the table "Keys and mouse". Every key it names is bound by a row of the command table (the menus' parts
shell/menu*.cpp, joined in the order shell/menucommands.h declares them) to the work the table says: each row of the
README is one case below, the commands its keys must run in the order the cell names them. Every row of the command
table with a key that does something is named by the README.
commandline: the command-line section names the options of the usage text (core/base/uistrings.txt), the help
options the program answers with the usage (shell/commandline.cpp), and lists the exit codes of shell/commandline.h
that the usage text gives.
census: the contributors' section gives the number of function slots and, header by header, the slots of the
wiring census as tests/shell/endtoend/censusgen.py writes its checks, and how many of them it checks.
Prints what is wrong; exit status 0 when nothing is.
"""
import os
import re
import subprocess
import sys
import tempfile

# ---- keys ------------------------------------------------------------------------------------------------------

# The README's rows ("Does" cell) and the commands their keys run, in the order the key cell names the keys (a
# group's keys, then the same keys with Ctrl when the group ends in "(Ctrl: ...)"). A command is a row's id
# (Tcommand), or its menu text when it has none. None: a key that is not a row (F1 is every window's help key).
KEYROWS = {
    "zoom in, out by ten steps": ["keyz", "keyshiftz", "keyctrlz", "keyctrlshiftz"],
    "turn the view": ["keyup", "keydown", "keyleft", "keyright"] * 2 + ["keyctrlup", "keyctrldown", "keyctrlleft",
                                                                          "keyctrlright"] * 2,
    "roll the view": ["keyinsert", "keydelete", "keyctrlinsert", "keyctrldelete"],
    "quick pointing: centre on what you type": ["quickpointing", "quickpointing"],
    "find an object": ["findobject"],
    "lock the view on the next object clicked": ["lockobject"],
    "close a pending": ["keyescape"],
    "star names, constellation figures, boundaries, names": ["keyn", "keyc", "keyshiftc", "keym"],
    "equatorial grid, alt-azimuth grid, ecliptic, ecliptic grid, horizon": [
        "equatorialgrid", "altazimuthgrid", "showecliptic", "eclipticgrid", "showhorizon"],
    "deep-sky pictures": ["showdeepskyimages"],
    "star limit half a magnitude fainter, brighter": ["keys", "keyshifts", "keyctrls", "keyctrlshifts"],
    "deep-sky limit half a magnitude fainter, brighter": ["keyo", "keyshifto", "keyctrlo", "keyctrlshifto"],
    "night vision (red)": ["keyv"],
    "date and time; the animation's step": ["settime", "animationsettings"],
    "start or stop the animation; reverse it": ["animation", "animationreverse"],
    "one time step forward, back; one animation step forward, back": [
        "keyt", "keyshiftt", "keyctrlt", "keyctrlshiftt", "animationstepforward", "animationstepback"],
    "one hour forward, back; one day forward, back": ["keypadplus", "keypadminus", "keypadmultiply", "keypaddivide"],
    "a faster, a slower animation": ["animationfaster", "animationslower"],
    "darkness graph, lunar calendar of the month": ["darknessgraph", "lunarcalendar"],
    "undo, redo (100 steps)": ["undo", "redo"],
    "load, save a quick situation": ["loadquicksituation0+%d" % n for n in range(10)] +
                                    ["savequicksituation0+%d" % n for n in range(10)],
    "load, save a situation; load the default situation": ["loadsituation", "savesituation", "loaddefaultsituation"],
    "print; save the window as a TGA picture": ["print", "quicktga"],
    "cycle the full-screen modes; hide the mouse pointer": ["fullscreen", "hidepointer"],
    "restart the current slide, go to the next slide of a running script": ["keypageup", "keypagedown"],
    "with debugging on, reload the star and deep-sky correction overlays": ["reloadcorrections"],
    "the manual's page of what has the keyboard": [None],
    "quit": ["Esci"],
}

# The README's names of keys, in Qt's (Qt::Key_...).
KEYNAMES = {"Enter": "Return", "PageUp": "PageUp", "PageDown": "PageDown", "+": "Plus", "−": "Minus", "-": "Minus",
            "*": "Asterisk", "/": "Slash"}


def commandrows(root):
    """The rows of the command table with a key: (frozenset of modifiers, Qt key name) -> (command, does something)."""
    shell = os.path.join(root, "shell")
    read = lambda name: open(os.path.join(shell, name), encoding="utf-8").read()  # noqa: E731
    # The parts of the table in its order, each the rows of one file.
    parts = re.findall(r"std::span<const Tcommandrow> (\w+)\(\);", read("menucommands.h"))
    files = {}
    for name in sorted(os.listdir(shell)):
        if name.startswith("menu") and name.endswith(".cpp"):
            for part in re.findall(r"std::span<const Tcommandrow> (\w+)\(\) \{", read(name)):
                files[part] = name
    body = ""
    for part in parts:
        text = read(files[part])
        text = text[text.index("constexpr Tcommandrow rows[] = {"):]
        body += text[:text.index("\n};\n")]
    src = read("dispatcher.cpp")
    row = re.compile(r'\b(item|hidden)\(\s*(?:C::(\w+)|nextcommand\(C::(\w+),\s*(\d+)\))\s*,\s*'
                     r'(?:M::\w+\s*,\s*"((?:[^"\\]|\\.)*)"\s*,\s*)?([^,]+?)\s*,\s*(\[\]\s*\{\s*\})?')
    rows = {}
    for m in row.finditer(body):
        kind, cid, base, n, text, key, empty = m.groups()
        if key.strip() == "0":
            continue
        command = cid if cid else "%s+%s" % (base, n)
        if command == "none":
            command = (text or "").replace("&", "")
        parts = [p.strip() for p in key.split("|")]
        name = [p[len("Qt::Key_"):] for p in parts if p.startswith("Qt::Key_")]
        if len(name) != 1:
            raise SystemExit("checkreadme.py: cannot read the key %r of %s" % (key, command))
        combo = (frozenset(p for p in parts if not p.startswith("Qt::")), name[0])
        rows[combo] = (command, empty is None)
    # The keypad's keys that fall back on the main keyboard's rows (keycommand: Enter as Return, the caret keys).
    fn = src[src.index("Tcommand keycommand("):]
    fn = fn[:fn.index("\n}\n")]
    fallback = {}
    for cases, target in re.findall(r"((?:\s*case Qt::Key_\w+:)+)\s*return rowofkey\(modifiers \| ([^)]+)\)", fn):
        for k in re.findall(r"Qt::Key_(\w+)", cases):
            fallback[k] = k if target.strip().startswith("event.key") else target.strip()[len("Qt::Key_"):]
    return rows, fallback


def readmekeys(cell):
    """The keys a key cell names, in order: (frozenset of modifiers, Qt key name), with "keypad" a modifier."""
    keys = []
    for group in cell.split(";"):
        group = group.strip()
        withctrl = False
        m = re.search(r"\(Ctrl: [^)]*\)$", group)
        if m:
            withctrl = True
            group = group[:m.start()].strip()
        names = []
        for token in group.split(","):
            token = token.strip()
            mods = set()
            for again in range(4):
                for prefix, mod in (("Shift+", "shift"), ("Ctrl+", "ctrl"), ("Alt+", "alt"), ("keypad ", "keypad")):
                    if token.startswith(prefix):
                        mods.add(mod)
                        token = token[len(prefix):]
            last = token
            if last == "arrows":
                expanded = ["Up", "Down", "Left", "Right"]
            elif re.fullmatch(r"0\.\.9", last):
                expanded = [str(n) for n in range(10)]
            elif re.fullmatch(r"[A-Z0-9]|F\d+|Backspace|Insert|Delete|Esc|PageUp|PageDown|Enter|[+−*/-]", last):
                # The keypad's Enter is a key of its own (Qt::Key_Enter); the main keyboard's is Return.
                expanded = ["Escape" if last == "Esc" else "Enter" if last == "Enter" and "keypad" in mods
                            else KEYNAMES.get(last, last)]
            else:
                raise ValueError("unknown key %r in %r" % (last, cell))
            names += [(frozenset(mods), k) for k in expanded]
        keys += names
        if withctrl:
            keys += [(frozenset(mods | {"ctrl"}), k) for mods, k in names]
    return keys


def keytable(readme):
    text = readme[readme.index("| Over the chart | Does |"):]
    rows = []
    for line in text.splitlines()[2:]:
        if not line.startswith("|"):
            break
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        rows.append((cells[0], cells[1]))
    return rows


def checkkeys(root, readme, problems):
    rows, fallback = commandrows(root)
    named = set()
    table = keytable(readme)
    seen = set()
    for keycell, does in table:
        if "button" in keycell or keycell == "wheel":
            continue  # the mouse
        case = [k for k in KEYROWS if does.startswith(k)]
        if len(case) != 1:
            problems.append("keys: the row \"%s | %s\" is no case of this test" % (keycell, does))
            continue
        seen.add(case[0])
        try:
            keys = readmekeys(keycell)
        except ValueError as e:
            problems.append("keys: %s" % e)
            continue
        expected = KEYROWS[case[0]]
        if len(keys) != len(expected):
            problems.append("keys: \"%s\" names %d keys, the case %d" % (keycell, len(keys), len(expected)))
            continue
        for (mods, key), command in zip(keys, expected):
            if command is None:
                continue
            combo = (mods, key)
            if combo not in rows and "keypad" in mods and key in fallback:
                combo = (mods - {"keypad"}, fallback[key])
            shown = "+".join(sorted(mods) + [key])
            if combo not in rows:
                problems.append("keys: %s (\"%s\") is bound by no row of the command table" % (shown, does))
                continue
            named.add(combo)
            if rows[combo][0] != command:
                problems.append("keys: %s runs %s, the README says \"%s\" (%s)" % (shown, rows[combo][0], does,
                                                                                    command))
    for case in sorted(set(KEYROWS) - seen):
        problems.append("keys: the README has no row \"%s\"" % case)
    for combo, (command, works) in sorted(rows.items(), key=lambda r: r[1][0]):
        if works and combo not in named:
            problems.append("keys: %s (%s) is not in the README's table" % ("+".join(sorted(combo[0]) + [combo[1]]),
                                                                          command))


# ---- commandline ---------------------------------------------------------------------------------------------

def usagetext(root):
    text = open(os.path.join(root, "core", "base", "uistrings.txt"), encoding="utf-8").read()
    m = re.search(r"#: commandlineusage\n\d+\t([^\n]*)", text)
    return m.group(1).replace("\\n", "\n")


def checkcommandline(root, readme, problems):
    start = readme.index("Command line:")
    section = readme[start:readme.index("\n## ", start)]
    usage = usagetext(root)
    options = re.findall(r"^\s+(--[\w]+(?:=\w+)?)", usage, re.M)
    if len(options) < 8:
        problems.append("commandline: only %d options read from the usage" % len(options))
    for option in options:
        name = option.split("=")[0]
        value = option.split("=")[1] if "=" in option else None
        if name not in section or (value and value not in section):
            problems.append("commandline: the README does not name %s" % option)
    for option in re.findall(r'"(-[-\w]+)"', open(os.path.join(root, "shell", "commandline.cpp")).read()):
        if "`%s`" % option not in section:
            problems.append("commandline: the README does not say that %s writes the usage" % option)
    header = open(os.path.join(root, "shell", "commandline.h"), encoding="utf-8").read()
    codes = {int(n) for n in re.findall(r"inline constexpr int commandline_\w+ = (\d+);", header)} - {0}
    listed = {int(n) for n in re.findall(r"^- (\d+): ", section, re.M)}
    inusage = {int(n) for n in re.findall(r"codice(?: di uscita)? (\d+)", usage)}
    if codes != listed:
        problems.append("commandline: the README lists the exit codes %s, the program has %s" %
                        (sorted(listed), sorted(codes)))
    if inusage != codes:
        problems.append("commandline: the usage gives the exit codes %s, the program has %s" %
                        (sorted(inusage), sorted(codes)))
    # The help options end like a wrong command line.
    bad = re.search(r"^- (\d+): ([^\n]*)", section[section.find("- %d: " % 4):], re.M) if 4 in listed else None
    if bad and ("--help" not in bad.group(2) or "-h" not in bad.group(2)):
        problems.append("commandline: the README does not give --help and -h the exit code 4")


# ---- census ------------------------------------------------------------------------------------------------------

def censusslots(root):
    """The slots of the census's checks by header: header -> {"check": n, "empty": n, "notchecked": n}."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "census.cpp")
        subprocess.run([sys.executable, os.path.join(root, "tests", "shell", "endtoend", "censusgen.py"), root, out],
                       check=True, stdout=subprocess.DEVNULL)
        text = open(out).read()
    slots = {}
    for kind, header in re.findall(r"^\s*(check|checkempty|notchecked)\(.*?\(([\w/]+\.h):\d+\)\"", text, re.M):
        kind = {"check": "check", "checkempty": "empty", "notchecked": "notchecked"}[kind]
        slots.setdefault(header, {"check": 0, "empty": 0, "notchecked": 0})[kind] += 1
    return slots


def checkcensus(root, readme, problems):
    slots = censusslots(root)
    total = sum(sum(s.values()) for s in slots.values())
    if total < 10:
        problems.append("census: only %d slots read from the census" % total)
    m = re.search(r"There are (\d+) function slots in the program", readme)
    if not m or int(m.group(1)) != total:
        problems.append("census: the README gives %s function slots, the census %d" % (m and m.group(1), total))
    # The list: "- ... (`header`, n): ..."
    listed = {h: int(n) for h, n in re.findall(r"^- [^\n]*?\(`([\w/]+\.h)`, (\d+)\)", readme, re.M)}
    for header, counts in sorted(slots.items()):
        n = sum(counts.values())
        if listed.get(header) != n:
            problems.append("census: %s holds %d slots, the README's list says %s" % (header, n, listed.get(header)))
    for header in sorted(set(listed) - set(slots)):
        problems.append("census: the README lists %s, which holds no slot of the census" % header)
    if sum(listed.values()) != total:
        problems.append("census: the README's list counts %d slots, the census %d" % (sum(listed.values()), total))
    m = re.search(r"The wiring census checks that (\d+) of them are filled after the start-up and (\d+) (?:is|are) "
                  r"empty[^\n]*\n?[^\n]*?lists the (\d+) ", readme)
    counts = [sum(s[k] for s in slots.values()) for k in ("check", "empty", "notchecked")]
    if not m or [int(g) for g in m.groups()] != counts:
        problems.append("census: the README says the census checks %s (filled, empty, not reached); it checks %s" %
                        (m and list(m.groups()), counts))


def main():
    if len(sys.argv) not in (3, 4) or sys.argv[2] not in ("keys", "commandline", "census"):
        print(__doc__)
        return 2
    root, what = sys.argv[1], sys.argv[2]
    readme = open(sys.argv[3] if len(sys.argv) == 4 else os.path.join(root, "README.md"), encoding="utf-8").read()
    problems = []
    {"keys": checkkeys, "commandline": checkcommandline, "census": checkcensus}[what](root, readme, problems)
    for p in problems:
        print(p)
    print("%s: %d problems" % (what, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
