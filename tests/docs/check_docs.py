#!/usr/bin/env python3
"""Reads every Markdown file of the source tree and fails, naming file and line, where

- a run of ten words stands twice in one file (two versions of a paragraph, as a merge leaves
  them; the separator rows of tables aside);
- a path of the tree, a ./quorvel command, a CMake target or a QUORVEL_ variable that a file names
  in backticks or in a command line, or the target of a link, does not exist;
- a count or a list in prose (the Markdown files, the manual pages, the software-centre entries and
  the code's comments) no longer matches the table in code it describes: vondrel's rows, istrane's
  functions.

    check_docs.py <source folder>
"""
import glob
import os
import re
import sys

RUN = 10
SKIPPED_FOLDERS = {".git", "node_modules"}

# Backticked names that are CMake targets: the libraries, tests, benchmarks and fuzz targets.
TARGET_NAME = re.compile(r"^(?:(?:test|bench|fuzz)_\w+|\w+_(?:base|core|conditions)|nightvision\w*|quorvel_test_support\w*)$")
# Paths of the tree: a first part that is a folder of the source tree.
PATH_WORD = re.compile(r"^[\w.-]+(?:/[\w.*<>-]*)+$|^[\w-]+\.(?:sh|py|cpp|h|md|txt|cmake|conf|supp|in|desktop|xml|svg|ico|png|1)$")


def markdown_files(top):
    for folder, subfolders, files in os.walk(top):
        subfolders[:] = sorted(d for d in subfolders
                               if d not in SKIPPED_FOLDERS and not d.startswith("build")
                               and not os.path.isfile(os.path.join(folder, d, "CMakeCache.txt")))
        for name in sorted(files):
            if name.endswith(".md"):
                yield os.path.join(folder, name)


def words_with_lines(text):
    out = []
    for number, line in enumerate(text.split("\n"), 1):
        out.extend((word, number) for word in line.split())
    return out


def separator(word):
    return set(word) <= set("|-: ")


def repeated_runs(text):
    """(first line, second line, the words) of each run of ten words that stands twice."""
    words = words_with_lines(text)
    first = {}
    found = []
    reported_until = -1
    for i in range(len(words) - RUN + 1):
        run = tuple(w for w, _ in words[i:i + RUN])
        if all(separator(w) for w in run) or sum(len(w) for w in run) <= 40:
            continue
        if run in first:
            if i > reported_until:  # one report for a whole repeated stretch
                found.append((words[first[run]][1], words[i][1], " ".join(run)))
            reported_until = i + RUN
        else:
            first[run] = i
    return found


def cmake_targets(top):
    names = set()
    patterns = [
        re.compile(r"\badd_(?:library|executable|custom_target)\(\s*([\w-]+)"),
        re.compile(r"\bquorvel_add_(?:test|fuzzer|program)\(\s*([\w-]+)"),
        re.compile(r"\badd_test\(\s*NAME\s+([\w-]+)"),
    ]
    core = re.compile(r"\bquorvel_add_core\(\s*(\w+)")
    for folder, subfolders, files in os.walk(top):
        subfolders[:] = [d for d in subfolders if d not in SKIPPED_FOLDERS and not d.startswith("build")]
        for name in files:
            if name != "CMakeLists.txt" and not name.endswith(".cmake"):
                continue
            text = open(os.path.join(folder, name), encoding="utf-8", errors="replace").read()
            for pattern in patterns:
                names.update(pattern.findall(text))
            for program in core.findall(text):
                names.update({program, program + "_base", program + "_core"})
    return names


def quorvel_commands(top):
    text = open(os.path.join(top, "quorvel"), encoding="utf-8").read()
    return set(re.findall(r"^  ([a-z]+)\)", text, re.M))


def known_variables(top):
    """Every QUORVEL_ name the build files and scripts use."""
    names = set()
    for folder, subfolders, files in os.walk(top):
        subfolders[:] = [d for d in subfolders if d not in SKIPPED_FOLDERS and not d.startswith("build")]
        for name in files:
            if name.endswith((".md", ".png", ".ico", ".svg")):
                continue
            try:
                text = open(os.path.join(folder, name), encoding="utf-8", errors="strict").read()
            except (UnicodeDecodeError, OSError):
                continue
            names.update(re.findall(r"\bQUORVEL_\w+", text))
    return names


def named_things(text):
    """(line, kind, name) of what a Markdown text names: backticked spans and indented commands."""
    in_fence = False
    for number, line in enumerate(text.split("\n"), 1):
        if line.lstrip().startswith("```"):
            in_fence = not in_fence
            continue
        if in_fence or line.startswith("    "):
            words = line.split("#")[0].split()
            for i, word in enumerate(words):
                word = word.strip("()")
                if word == "./quorvel" and i + 1 < len(words):
                    yield number, "command", words[i + 1]
                elif PATH_WORD.match(word):
                    yield number, "path", word
            continue
        for target in re.findall(r"\]\(([^)\s]+)\)", line):
            if not re.match(r"^(?:[a-z]+:|#)", target):
                yield number, "link", target.split("#")[0]
        for span in re.findall(r"`([^`]+)`", line):
            span = span.strip()
            head = span.split()[0] if span.split() else ""
            if head == "./quorvel" and len(span.split()) > 1:
                yield number, "command", span.split()[1]
            elif re.fullmatch(r"QUORVEL_[A-Z0-9_]+", span.rstrip(".=")):
                yield number, "variable", span.rstrip(".=")
            elif TARGET_NAME.match(span):
                yield number, "target", span
            elif " " not in span and PATH_WORD.match(span):
                yield number, "path", span


def path_exists(top, md_folder, word):
    """A tree path exists as given from the top or beside the Markdown file; wildcards and
    placeholders stand for any name."""
    word = word.rstrip("/.,:;")
    if word.startswith("./"):
        word = word[2:]
    # What the build makes, the system's and the user's own paths are not the tree's.
    if word.startswith(("build", "/", "~", "$", "http", "-")) or "://" in word:
        return True
    parts = word.split("/")
    if parts[0] not in os.listdir(top) and not os.path.exists(os.path.join(md_folder, parts[0])):
        # A bare file name (a settings file, an icon) is the program's, not the tree's.
        return "/" not in word
    for base in (top, md_folder):
        path = base
        ok = True
        for part in parts:
            if not part:
                continue
            if "*" in part or "<" in part:
                ok = os.path.isdir(path)
                break
            path = os.path.join(path, part)
            if not os.path.exists(path):
                ok = False
                break
        if ok:
            return True
    return False


NUMBER_WORDS = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
                "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen",
                "eighteen", "nineteen", "twenty"]
NUMBER = r"(\d+|" + "|".join(NUMBER_WORDS) + r")"


def number_value(word):
    word = word.lower()
    return int(word) if word.isdigit() else NUMBER_WORDS.index(word)


def vondrel_rows(top):
    text = open(os.path.join(top, "vondrel/window/vondrel_window.cpp"), encoding="utf-8").read()
    return re.findall(r"\{VONDREL_ROW\((\w+)\)", text)


def istrane_functions(top):
    text = open(os.path.join(top, "istrane/safe_eval_numbers.cpp"), encoding="utf-8").read()
    table = re.search(r"const Function FUNCTIONS\[\] = \{(.*?)\n\};", text, re.S)
    return re.findall(r'\{"(\w+)",', table.group(1)) if table else []


# What prose counts and lists, where it says so, and the table in code it describes: (what, files,
# the phrase of a count, the phrase of a list of names or None, the table's entries).
CLAIMS = [
    ("vondrel's rows",
     ["README.md", "metainfo/pelnor.vondrel.*.xml", "man/vondrel.1", "vondrel/*/*.h", "vondrel/*/*.cpp",
      "bench/vondrel/*.cpp"],
     r"\b%s\s+(?:key/value\s+)?rows?\b" % NUMBER, None, vondrel_rows),
    ("istrane's functions",
     ["README.md", "metainfo/pelnor.istrane.*.xml", "man/istrane.1", "istrane/*.h", "istrane/*.cpp"],
     r"\b%s\s+functions\b" % NUMBER, r"\bsin cos tan [a-z0-9 ]+", istrane_functions),
]


def claim_faults(top):
    faults = []
    for what, patterns, count_phrase, list_phrase, table in CLAIMS:
        entries = table(top)
        if not entries:
            faults.append("the table of %s was not found" % what)
            continue
        for path in sorted({p for pattern in patterns for p in glob.glob(os.path.join(top, pattern))}):
            shown = os.path.relpath(path, top)
            text = open(path, encoding="utf-8", errors="replace").read()
            for match in re.finditer(count_phrase, text, re.I):
                if number_value(match.group(1)) != len(entries):
                    faults.append("%s:%d: says \"%s\"; the table of %s holds %d" % (
                        shown, text.count("\n", 0, match.start()) + 1, " ".join(match.group(0).split()),
                        what, len(entries)))
            for match in re.finditer(list_phrase, text) if list_phrase else ():
                names = match.group(0).split()
                if names != entries:
                    faults.append("%s:%d: lists %s as \"%s\"; the table holds \"%s\"" % (
                        shown, text.count("\n", 0, match.start()) + 1, what, " ".join(names), " ".join(entries)))
    return faults


def main():
    top = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    targets = cmake_targets(top)
    commands = quorvel_commands(top)
    variables = known_variables(top)
    faults = []
    for path in markdown_files(top):
        shown = os.path.relpath(path, top)
        text = open(path, encoding="utf-8", errors="replace").read()
        for first, second, run in repeated_runs(text):
            faults.append("%s:%d: says again what line %d says: \"%s\"" % (shown, second, first, run))
        for number, kind, name in named_things(text):
            if kind == "command":
                ok = name.strip("[]|`") in commands or name.startswith(("[", "<"))
            elif kind == "variable":
                ok = name in variables
            elif kind == "target":
                ok = name in targets
            elif kind == "link":
                ok = os.path.exists(os.path.join(os.path.dirname(path), name))
            else:
                ok = path_exists(top, os.path.dirname(path), name)
            if not ok:
                faults.append("%s:%d: names the %s %s, which does not exist" % (shown, number, kind, name))
    faults += claim_faults(top)
    for fault in faults:
        print(fault)
    if faults:
        print("%d fault(s) in the Markdown files and the counts they and the code state" % len(faults))
        return 1
    print("Markdown files: nothing said twice, everything named exists; counts and lists match their tables")
    return 0


if __name__ == "__main__":
    sys.exit(main())
