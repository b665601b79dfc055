#!/usr/bin/env python3
"""Checks that the fonts a package depends on hold every character the programs can show.

    check_glyphs.py <source folder> <package.deb>

The characters are read from the programs' code: every character outside ASCII in a string or
character literal (written as itself or as a \\u or \\U escape) and every QChar(0x...). Characters
that draw nothing (controls, format marks such as the zero-width space, spaces) are left out. The
fonts are the font files of the packages named in the package's Depends (fonts-* packages, and the
fonts-* packages they depend on in turn), as installed on this machine; each font's character set
comes from fc-query. A character that none of them holds would show as an empty box on a machine
that has only those fonts. Exits 1 with one line per such character.
"""

import re
import subprocess
import sys
import unicodedata
from pathlib import Path

PROGRAM_FOLDERS = ("kit", "brenholt", "vondrel", "pelcora", "istrane")
FONT_SUFFIXES = (".ttf", ".otf", ".ttc", ".pfb", ".pfa", ".t1")
INVISIBLE = {"Cc", "Cf", "Cs", "Co", "Cn", "Zs", "Zl", "Zp"}

QCHAR = re.compile(r"QChar\(\s*0x([0-9A-Fa-f]+)\s*\)")
NUMBER_BEFORE = re.compile(r"(?<![A-Za-z0-9_'.])[0-9][0-9A-Za-z_'.]*$")
RAW_OPEN = re.compile(r'(?<![A-Za-z0-9_])(?:u8|u|U|L)?R"([^()\\\s]{0,16})\(')


def literal_chars(body):
    """The characters a C++ literal's body stands for (\\x and octal escapes are bytes: skipped)."""
    out = []
    i = 0
    while i < len(body):
        ch = body[i]
        if ch != "\\":
            out.append(ch)
            i += 1
            continue
        kind = body[i + 1] if i + 1 < len(body) else ""
        if kind == "u":
            out.append(chr(int(body[i + 2:i + 6], 16)))
            i += 6
        elif kind == "U":
            out.append(chr(int(body[i + 2:i + 10], 16)))
            i += 10
        elif kind == "x":
            i += 2
            while i < len(body) and body[i] in "0123456789abcdefABCDEF":
                i += 1
        else:
            i += 2
    return out


def code_characters(text):
    """(character, line) for each character the code's literals and QChar(0x...) calls name."""
    found = []
    i, n = 0, len(text)
    line_of = lambda pos: text.count("\n", 0, pos) + 1
    while i < n:
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            continue
        raw = RAW_OPEN.match(text, i)
        if raw:
            close = ")" + raw.group(1) + '"'
            end = text.find(close, raw.end())
            end = n if end < 0 else end
            found += [(c, line_of(i)) for c in text[raw.end():end]]
            i = end + len(close)
            continue
        ch = text[i]
        if ch == "'" and NUMBER_BEFORE.search(text, 0, i):
            i += 1  # a digit separator: 1'000
            continue
        if ch in "\"'":
            j = i + 1
            while j < n and text[j] != ch and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            found += [(c, line_of(i)) for c in literal_chars(text[i + 1:j])]
            i = j + 1
            continue
        m = QCHAR.match(text, i)
        if m:
            found.append((chr(int(m.group(1), 16)), line_of(i)))
            i = m.end()
            continue
        i += 1
    return found


def shown_characters(source):
    """{character: first place in the code} for the characters that draw a glyph."""
    places = {}
    for folder in PROGRAM_FOLDERS:
        for path in sorted((source / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h") or not path.is_file():
                continue
            text = path.read_text(encoding="utf-8")
            for ch, line in code_characters(text):
                if ord(ch) < 0x80 or unicodedata.category(ch) in INVISIBLE:
                    continue
                places.setdefault(ch, f"{path.relative_to(source)}:{line}")
    return places


def package_names(depends):
    """The first alternative of each entry of a Depends field, without versions."""
    names = []
    for entry in depends.split(","):
        first = entry.split("|")[0]
        name = re.sub(r"\(.*?\)", "", first).split(":")[0].strip()
        if name:
            names.append(name)
    return names


def run(*args):
    return subprocess.run(args, capture_output=True, text=True)


def font_files(package, seen, errors):
    """The font files of a fonts-* package and of the fonts-* packages it depends on."""
    if package in seen:
        return []
    seen.add(package)
    listing = run("dpkg", "-L", package)
    if listing.returncode != 0:
        errors.append(f"{package} is not installed here, so its fonts cannot be checked")
        return []
    files = [f for f in listing.stdout.splitlines() if f.endswith(FONT_SUFFIXES) and Path(f).is_file()]
    deps = run("dpkg-query", "-W", "-f=${Depends}", package).stdout
    for dep in package_names(deps):
        if dep.startswith("fonts-"):
            files += font_files(dep, seen, errors)
    return files


def charset(font):
    """The code points of every face in a font file, from fc-query's ranges."""
    points = set()
    out = run("fc-query", "--format=%{charset}\\n", font).stdout
    for item in out.split():
        first, _, last = item.partition("-")
        points.update(range(int(first, 16), int(last or first, 16) + 1))
    return points


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    source, deb = Path(sys.argv[1]), sys.argv[2]
    shown = shown_characters(source)
    if not shown:
        print("FAIL: no character outside ASCII found in the code: the reading of the code is broken")
        return 1

    depends = run("dpkg-deb", "-f", deb, "Depends").stdout
    fonts_packages = [p for p in package_names(depends) if p.startswith("fonts-")]
    errors, seen, files = [], set(), []
    for package in fonts_packages:
        files += font_files(package, seen, errors)
    covered = set()
    for font in files:
        covered |= charset(font)

    for message in errors:
        print(f"FAIL: {message}")
    missing = sorted(ch for ch in shown if ord(ch) not in covered)
    for ch in missing:
        print(f"FAIL: U+{ord(ch):04X} {ch} ({unicodedata.name(ch, '?').lower()}, {shown[ch]}) "
              f"is in none of the fonts of {', '.join(fonts_packages) or 'no font package'}")
    print(f"{len(shown)} characters outside ASCII in the code: "
          + " ".join(sorted(shown)) + f"; {len(files)} font files from {', '.join(sorted(seen))}")
    return 1 if errors or missing else 0


if __name__ == "__main__":
    sys.exit(main())
