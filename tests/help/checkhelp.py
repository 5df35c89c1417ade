#!/usr/bin/env python3
"""Checks the built help folder.

  checkhelp.py SOURCE-ROOT HELP-FOLDER

- every .html file parses with Python's own HTML parser into a balanced tree (every element that is opened is
  closed in order, no stray end tag), has one <title> and one <h1>, and declares UTF-8;
- every link and picture between pages resolves: the file exists and, for page#anchor, the page has that id;
- every topic the dialogs can ask for (dialogtopics.py, read from the sources) has its N.html page, and the topic
  map (topics.txt) names only places that exist;
- the contents and index pages exist and link to every written page.
Exit status 0 when every check passes; each fault is printed.
"""
import html.parser
import os
import re
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dialogtopics  # noqa: E402

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}
faults = []


class Page(html.parser.HTMLParser):
    def __init__(self, name):
        super().__init__(convert_charrefs=True)
        self.name = name
        self.stack = []
        self.ids = set()
        self.links = []
        self.counts = {}
        self.charset = False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.counts[tag] = self.counts.get(tag, 0) + 1
        if tag not in VOID:
            self.stack.append((tag, self.getpos()))
        if "id" in attrs:
            if attrs["id"] in self.ids:
                faults.append(f"{self.name}: id {attrs['id']} twice")
            self.ids.add(attrs["id"])
        if tag == "a" and "href" in attrs:
            self.links.append(attrs["href"])
        if tag in ("img", "link") and ("src" in attrs or "href" in attrs):
            self.links.append(attrs.get("src") or attrs.get("href"))
        if tag == "meta" and (attrs.get("charset", "").lower() == "utf-8"):
            self.charset = True
        if tag == "meta" and attrs.get("http-equiv") == "refresh":
            self.links.append(attrs.get("content", "").partition("url=")[2])

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in VOID:
            self.stack.pop()

    def handle_endtag(self, tag):
        if tag in VOID:
            faults.append(f"{self.name}:{self.getpos()[0]}: end tag of the void element {tag}")
            return
        if not self.stack or self.stack[-1][0] != tag:
            opened = self.stack[-1] if self.stack else None
            faults.append(f"{self.name}:{self.getpos()[0]}: </{tag}> closes {opened}")
            return
        self.stack.pop()


def parse(folder, name):
    page = Page(name)
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        text = f.read()
    if not text.lstrip().lower().startswith("<!doctype html>"):
        faults.append(f"{name}: no <!DOCTYPE html>")
    page.feed(text)
    page.close()
    if page.stack:
        faults.append(f"{name}: elements left open: {page.stack}")
    if page.counts.get("title") != 1 or page.counts.get("h1") != 1 or page.counts.get("html") != 1:
        faults.append(f"{name}: needs one html, one title and one h1 ({page.counts})")
    if not page.charset:
        faults.append(f"{name}: no UTF-8 charset")
    return page


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    root, folder = sys.argv[1], sys.argv[2]
    names = sorted(n for n in os.listdir(folder) if n.endswith(".html"))
    pages = {n: parse(folder, n) for n in names}
    for name, page in pages.items():
        for link in page.links:
            url = urllib.parse.urlsplit(link)
            if url.scheme or url.netloc or link.startswith("/"):
                faults.append(f"{name}: link out of the help folder: {link}")
                continue
            target = urllib.parse.unquote(url.path) or name
            if not os.path.isfile(os.path.join(folder, target)):
                faults.append(f"{name}: dead link {link}")
            elif url.fragment and (target not in pages or url.fragment not in pages[target].ids):
                faults.append(f"{name}: dead anchor {link}")
    # The topic map.
    mapped = {}
    with open(os.path.join(folder, "topics.txt"), encoding="utf-8") as f:
        for line in f:
            topic, href = line.split()
            mapped[int(topic)] = href
            page, _, anchor = href.partition("#")
            if page not in pages or (anchor and anchor not in pages[page].ids):
                faults.append(f"topics.txt: topic {topic} goes to a missing place {href}")
            if f"{topic}.html" not in pages:
                faults.append(f"topic {topic} has no page {topic}.html")
    found, makers = dialogtopics.scan(root)
    if len(found) < 60 or "THelpDialog" in makers:
        faults.append(f"the dialog scan found only {len(found)} topics: the scan no longer reads the sources")
    for topic, places in sorted(found.items()):
        if topic not in mapped:
            faults.append(f"dialog topic {topic} ({', '.join(sorted(places))}) has no help page")
    # Contents and index reach every written page.
    written = {n for n in names if not re.fullmatch(r"\d+\.html", n)} - {"contents.html", "index.html"}
    for special in ("contents.html", "index.html"):
        if special not in pages:
            faults.append(f"no {special}")
            continue
        reached = {urllib.parse.urlsplit(link).path for link in pages[special].links}
        for n in sorted(written - reached):
            faults.append(f"{special} does not link to {n}")
    for topic in (666,):
        if topic not in mapped:
            faults.append(f"topic {topic} has no page")
    for fault in faults:
        print("checkhelp:", fault)
    print(f"checkhelp: {len(pages)} pages, {len(mapped)} topics, {len(found)} dialog topics;",
          "ok" if not faults else f"{len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
