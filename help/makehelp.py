#!/usr/bin/env python3
"""Builds the program's help folder from the page sources.

  makehelp.py PAGES-FOLDER OUT-FOLDER [PICTURES-FOLDER]

Each page source (NAME.txt) becomes NAME.html. A source starts with header lines ("title:", "topics:",
"group:", "keywords:"), then a blank line and the text:

  ## Heading            a section heading; "## [N] Heading" also makes topic N open the page at it
  - item               a list item; "- [N] item" also makes topic N open the page at the item
  ![caption](file.png) a picture of the pictures folder
  other lines          paragraphs (blank lines separate them)

Inside text: **bold**, [[page]] or [[page|words]] or [[page#anchor|words]] for links between pages, `keys`.
On a dialog's page (one with a dialog topic) **bold** is kept for the texts the dialog shows (its title, labels,
buttons, choices), exactly as it shows them; tests/help/pagewindows.cpp holds the pages to that, to the menus and to
the buttons.

Besides the pages it writes: contents.html (the pages by group), index.html (the keywords and the items,
alphabetical), one small page per topic (N.html, which the program opens and which sends the browser to the
topic's place) and topics.txt, the topic map ("N page.html#anchor" a line). Pages that declare a topic
already made fail the build.
"""
import html
import os
import re
import shutil
import sys
import unicodedata

GROUPS = [
    ("guida", "Primi passi"),
    ("menu", "I menu"),
    ("finestre", "Finestre di dialogo"),
    ("riferimento", "Riferimento"),
]
STYLE = """body { font-family: sans-serif; max-width: 52em; margin: 1em auto; padding: 0 1em; color: #222;
  line-height: 1.45; }
nav { font-size: 90%; border-bottom: 1px solid #bbb; padding-bottom: .4em; margin-bottom: 1em; }
nav a { margin-right: 1em; }
h1 { color: #102a5c; } h2 { color: #1d3f7a; border-bottom: 1px solid #ddd; }
code { background: #eef; padding: 0 .2em; }
figure { margin: 1em 0; } figure img { max-width: 100%; border: 1px solid #888; }
figcaption { font-size: 90%; color: #555; }
.esempio { background: #f3f7ee; border-left: 4px solid #7a5; padding: .4em .8em; }
li:target, h2:target { background: #ffd; }
"""


class Page:
    def __init__(self, name, path):
        self.name = name
        self.title = ""
        self.topics = []
        self.group = "riferimento"
        self.keywords = []
        self.items = []  # (anchor, label) of every anchored heading or item
        self.body = []
        self.anchored = []  # (topic, anchor)
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        i = 0
        while i < len(lines) and lines[i].strip():
            key, _, value = lines[i].partition(":")
            value = value.strip()
            if key == "title":
                self.title = value
            elif key == "topics":
                self.topics = [int(t) for t in value.split()]
            elif key == "group":
                self.group = value
            elif key == "keywords":
                self.keywords = [k.strip() for k in value.split(",") if k.strip()]
            else:
                sys.exit(f"{path}: unknown header line {lines[i]!r}")
            i += 1
        if not self.title:
            sys.exit(f"{path}: no title")
        if self.group not in dict(GROUPS):
            sys.exit(f"{path}: unknown group {self.group}")
        self.text = lines[i + 1:]


def inline(text):
    out = html.escape(text, quote=False)
    out = re.sub("\x00(t\\d+)\x01", r'<span id="\1"></span>', out)
    out = re.sub(r"\*\*(.+?)\*\*", r"<strong>\1</strong>", out)
    out = re.sub(r"`(.+?)`", r"<code>\1</code>", out)

    def link(m):
        target, _, words = m.group(1).partition("|")
        page, _, anchor = target.partition("#")
        href = page + ".html" + ("#" + anchor if anchor else "")
        return f'<a href="{html.escape(href)}">{words or PAGETITLES.get(page, page)}</a>'
    return re.sub(r"\[\[(.+?)\]\]", link, out)


def plain(text):
    text = re.sub(r"\[\[(?:[^|\]]*\|)?([^\]]*)\]\]", r"\1", text)
    return re.sub(r"[*`]", "", text)


PAGETITLES = {}


def render(page, pictures):
    out = []
    inlist = False
    para = []

    def flush():
        nonlocal para
        if para:
            text = " ".join(para)
            if text.startswith("Esempio:"):
                out.append(f'<p class="esempio"><strong>Esempio:</strong>{inline(text[8:])}</p>')
            else:
                out.append(f"<p>{inline(text)}</p>")
            para = []

    def endlist():
        nonlocal inlist
        if inlist:
            out.append("</ul>")
            inlist = False

    def marks(text):
        """Topic marks inside a line: "[N] **words**" anchors topic N at the words."""
        def mark(m):
            topics = [int(t) for t in m.group(1).split()]
            name = f"t{topics[0]}"
            for t in topics:
                page.anchored.append((t, name))
            words = re.match(r"\s*\*\*(.+?)\*\*", text[m.end():])
            page.items.append((name, plain(words.group(1)) if words else page.title))
            return f"\x00{name}\x01"
        return re.sub(r"(?<!\[)\[(\d+(?:\s+\d+)*)\](?!\])", mark, text)

    def anchor(text):
        m = re.match(r"\[(\d+(?:\s+\d+)*)\]\s*(.*)", text)
        if not m:
            return "", text
        topics = [int(t) for t in m.group(1).split()]
        name = f"t{topics[0]}"
        for t in topics:
            page.anchored.append((t, name))
        page.items.append((name, plain(m.group(2)).split(":")[0].strip()))
        return f' id="{name}"', m.group(2)

    for line in page.text:
        s = line.strip()
        if not s:
            flush()
            endlist()
            continue
        if s.startswith("## "):
            flush()
            endlist()
            attr, text = anchor(s[3:])
            out.append(f"<h2{attr}>{inline(marks(text))}</h2>")
        elif s.startswith("- "):
            flush()
            if not inlist:
                out.append("<ul>")
                inlist = True
            attr, text = anchor(s[2:])
            out.append(f"<li{attr}>{inline(marks(text))}</li>")
        elif s.startswith("!["):
            flush()
            endlist()
            m = re.match(r"!\[(.*)\]\((.+)\)$", s)
            if not m:
                sys.exit(f"{page.name}: bad picture line {s!r}")
            if pictures is None or not os.path.exists(os.path.join(pictures, m.group(2))):
                continue  # a build without pictures: the page without them
            out.append(f'<figure><img src="img/{html.escape(m.group(2))}" alt="{html.escape(m.group(1))}">'
                       f"<figcaption>{inline(m.group(1))}</figcaption></figure>")
        else:
            if inlist and line.startswith("  "):
                out[-1] = out[-1][:-5] + " " + inline(marks(s)) + "</li>"
                continue
            endlist()
            para.append(marks(s))
    flush()
    endlist()
    return document(page.title, "\n".join(out))


def document(title, body, refresh=None):
    head = f'<meta http-equiv="refresh" content="0; url={html.escape(refresh)}">\n' if refresh else ""
    return f"""<!DOCTYPE html>
<html lang="it">
<head>
<meta charset="utf-8">
{head}<title>{html.escape(title)} - Guida di Quilmar</title>
<link rel="stylesheet" href="stile.css">
</head>
<body>
<nav><a href="contents.html">Sommario</a><a href="index.html">Indice analitico</a></nav>
<h1>{html.escape(title)}</h1>
{body}
</body>
</html>
"""


def sortkey(text):
    text = unicodedata.normalize("NFD", text.lower())
    return "".join(c for c in text if not unicodedata.combining(c) and (c.isalnum() or c == " "))


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        return 2
    source, out = sys.argv[1], sys.argv[2]
    pictures = sys.argv[3] if len(sys.argv) == 4 else None
    pages = [Page(n[:-4], os.path.join(source, n)) for n in sorted(os.listdir(source)) if n.endswith(".txt")]
    for p in pages:
        PAGETITLES[p.name] = html.escape(p.title)
    if os.path.isdir(out):
        shutil.rmtree(out)
    os.makedirs(out)
    topics = {}
    for p in pages:
        text = render(p, pictures)
        with open(os.path.join(out, p.name + ".html"), "w", encoding="utf-8") as f:
            f.write(text)
        for t in p.topics:
            if t in topics:
                sys.exit(f"topic {t} on both {topics[t][0]} and {p.name}")
            topics[t] = (p.name, "", p.title)
        for t, a in p.anchored:
            if t in topics:
                sys.exit(f"topic {t} on both {topics[t][0]} and {p.name}")
            label = dict(p.items).get(a, p.title)
            topics[t] = (p.name, a, f"{p.title}: {label}")
    # Contents.
    body = []
    for group, heading in GROUPS:
        members = sorted((p for p in pages if p.group == group), key=lambda p: sortkey(p.title))
        if group == "guida":
            members = [p for p in pages if p.group == group]
        if not members:
            continue
        body.append(f"<h2>{heading}</h2>\n<ul>")
        body += [f'<li><a href="{p.name}.html">{html.escape(p.title)}</a></li>' for p in members]
        body.append("</ul>")
    with open(os.path.join(out, "contents.html"), "w", encoding="utf-8") as f:
        f.write(document("Sommario", "\n".join(body)))
    # Index: the pages' keywords and titles and their anchored items.
    entries = []
    for p in pages:
        entries.append((p.title, p.name + ".html"))
        entries += [(k, p.name + ".html") for k in p.keywords]
        entries += [(label, f"{p.name}.html#{a}") for a, label in p.items if label]
    entries = sorted(set(entries), key=lambda e: (sortkey(e[0]), e[1]))
    body, letter = [], None
    for words, href in entries:
        first = (sortkey(words)[:1] or "#").upper()
        if first != letter:
            if letter is not None:
                body.append("</ul>")
            body.append(f"<h2>{html.escape(first)}</h2>\n<ul>")
            letter = first
        body.append(f'<li><a href="{html.escape(href)}">{html.escape(words)}</a></li>')
    if letter is not None:
        body.append("</ul>")
    with open(os.path.join(out, "index.html"), "w", encoding="utf-8") as f:
        f.write(document("Indice analitico", "\n".join(body)))
    # The topics.
    with open(os.path.join(out, "topics.txt"), "w", encoding="utf-8") as f:
        for t in sorted(topics):
            page, a, title = topics[t]
            href = page + ".html" + ("#" + a if a else "")
            f.write(f"{t} {href}\n")
            with open(os.path.join(out, f"{t}.html"), "w", encoding="utf-8") as g:
                g.write(document(title, f'<p><a href="{html.escape(href)}">{html.escape(title)}</a></p>', href))
    with open(os.path.join(out, "stile.css"), "w", encoding="utf-8") as f:
        f.write(STYLE)
    if pictures and os.path.isdir(pictures):
        shutil.copytree(pictures, os.path.join(out, "img"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
