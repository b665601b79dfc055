#!/usr/bin/env python3
"""Configures the source tree as a ./quorvel step does and fails when a library, CMake package,
pkg-config module or program that configuring found comes from a Debian package that the step does
not install: neither one of the step's packages in the quorvel script nor one of their dependencies.
Such a build works on a machine that has the package for another reason and stops on a bare one.

    check_configure_packages.py <source folder> <step: package|run>

What configuring found is read from the build's CMakeCache.txt (each package's <Name>_DIR, each
find_library/find_path/find_program result, each pkg_check_modules call's modules, whose .pc file
pkg-config names); dpkg -S tells the package that owns the file. REQUIRED lookups count for both
steps; for the package step also the optional ones of the programs' own tree (rsvg-convert, which
renders the package's icons). The test tree's optional lookups are for the test stages.
"""
import glob
import os
import re
import subprocess
import sys
import tempfile

# How each step configures: the packages it installs, what it passes to CMake, and whether the
# programs' optional lookups count.
STEPS = {
    "package": (("compile", "package"), ["-DQUORVEL_TESTS=OFF"], True),
    "run": (("compile", "run"), [], False),
}
LOOKUP = re.compile(r"\b(find_package|pkg_check_modules|pkg_search_module|find_library|find_path|find_program)"
                    r"\s*\(([^)]*)\)")
PKG_OPTIONS = {"REQUIRED", "QUIET", "IMPORTED_TARGET", "GLOBAL", "NO_CMAKE_PATH", "NO_CMAKE_ENVIRONMENT_PATH"}


def step_packages(source, lists):
    text = open(os.path.join(source, "quorvel"), encoding="utf-8").read()
    names = set()
    for name in lists:
        match = re.search(r"^%s_packages=\((.*?)\)" % name, text, re.M | re.S)
        if not match:
            sys.exit("quorvel has no %s_packages list" % name)
        body = "\n".join(line.split("#")[0] for line in match.group(1).split("\n"))
        names.update(body.split())
    return names


def installed_closure(roots):
    """The packages among those installed that the roots need: Depends and Pre-Depends followed
    through every installed alternative and every installed provider of a virtual package."""
    out = subprocess.run(["dpkg-query", "-W", "-f", "${Package}\t${Status}\t${Provides}\t${Depends}, ${Pre-Depends}\n"],
                         capture_output=True, text=True, check=True).stdout
    depends, providers = {}, {}
    for line in out.splitlines():
        package, status, provides, needs = (line.split("\t") + ["", "", ""])[:4]
        if not status.endswith(" installed"):
            continue
        names = [re.sub(r"[:(].*", "", n).strip() for n in re.split(r"[,|]", needs)]
        depends[package] = [n for n in names if n]
        for provided in provides.split(","):
            provided = re.sub(r"\(.*", "", provided).strip()
            if provided:
                providers.setdefault(provided, []).append(package)
    seen, todo = set(), list(roots)
    while todo:
        package = todo.pop()
        for real in ([package] if package in depends else []) + providers.get(package, []):
            if real not in seen:
                seen.add(real)
                todo.extend(depends[real])
    return seen


def cmake_lookups(source, with_optional):
    """(kind, arguments) of every lookup in the CMake files configuring takes in that counts."""
    found = []
    for folder, subfolders, files in os.walk(source):
        relative = os.path.relpath(folder, source)
        if relative.split(os.sep)[0] in {".git", "bench", "fuzz"} or relative.startswith("build"):
            subfolders[:] = []
            continue
        subfolders[:] = [d for d in subfolders if not os.path.isfile(os.path.join(folder, d, "CMakeCache.txt"))]
        in_tests = relative.split(os.sep)[0] == "tests"
        for name in files:
            if name == "CMakeLists.txt" or name.endswith(".cmake"):
                text = open(os.path.join(folder, name), encoding="utf-8").read()
                for kind, args in LOOKUP.findall(text):
                    words = args.split()
                    if words and ("REQUIRED" in words or (with_optional and not in_tests)):
                        found.append((kind, words))
    return found


def cache_entries(build):
    entries = {}
    for line in open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8"):
        match = re.match(r"^([^#/][^:=]*):(\w+)=(.*)$", line.rstrip("\n"))
        if match:
            entries[match.group(1)] = match.group(3)
    return entries


def used_files(lookups, cache):
    """(what, file) of every file configuring used for the lookups."""
    files = []
    for kind, words in lookups:
        if kind == "find_package":
            names = [words[0]]
            if "COMPONENTS" in words:
                names += [words[0] + w for w in words[words.index("COMPONENTS") + 1:] if w.isidentifier()]
            for name in names:
                folder = cache.get(name + "_DIR", "")
                configs = glob.glob(os.path.join(folder, "*onfig.cmake")) if os.path.isdir(folder) else []
                configs = [c for c in configs if os.path.basename(c).lower() in
                           (name.lower() + "config.cmake", name.lower() + "-config.cmake")]
                if configs:
                    files.append(("CMake package " + name, configs[0]))
                    continue
                # Found by a find module: the libraries it found.
                for key, value in cache.items():
                    if key.lower().startswith(name.lower() + "_") and os.path.isfile(value) and ".so" in value:
                        files.append(("CMake package %s (%s)" % (name, key), value))
        elif kind in ("pkg_check_modules", "pkg_search_module"):
            prefix = words[0]
            arguments = cache.get("__pkg_config_arguments_" + prefix, "")
            for module in arguments.split(";"):
                module = re.split(r"[<>=]", module)[0].strip()
                if not module or module in PKG_OPTIONS:
                    continue
                pc = subprocess.run(["pkg-config", "--path", module], capture_output=True, text=True).stdout.strip()
                if pc:
                    files.append(("pkg-config module " + module, pc))
        else:
            variable = words[0]
            value = cache.get(variable, "")
            if kind == "find_path":
                names = [w for w in words[1:] if w not in ("REQUIRED", "NAMES")][:1]
                value = os.path.join(value, names[0]) if names else ""
            if value and os.path.exists(value):
                files.append(("%s %s" % (kind, variable), value))
    return files


def owners(path):
    for candidate in (path, os.path.realpath(path)):
        result = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True)
        for line in result.stdout.splitlines():
            if line.startswith("diversion "):
                continue
            head = line.rsplit(": ", 1)[0]
            return {name.split(":")[0].strip() for name in head.split(",")}
    return set()


def main():
    source = os.path.abspath(sys.argv[1])
    step = sys.argv[2]
    lists, options, with_optional = STEPS[step]
    packages = step_packages(source, lists)
    installs = installed_closure(packages)
    with tempfile.TemporaryDirectory() as build:
        configure = subprocess.run(["cmake", "-S", source, "-B", build, "-G", "Ninja"] + options,
                                   capture_output=True, text=True)
        if configure.returncode != 0:
            print(configure.stdout + configure.stderr)
            print("FAIL: configuring as ./quorvel %s does failed" % step)
            return 1
        files = used_files(cmake_lookups(source, with_optional), cache_entries(build))
    faults = 0
    for what, path in sorted(set(files)):
        owned_by = owners(path)
        if not owned_by:
            print("FAIL: %s: no Debian package owns %s" % (what, path))
            faults += 1
        elif not owned_by & installs:
            print("FAIL: %s: %s is in %s, which ./quorvel %s does not install: add it to the step's packages"
                  % (what, path, ", ".join(sorted(owned_by)), step))
            faults += 1
        else:
            print("ok: %s: %s (%s)" % (what, path, ", ".join(sorted(owned_by))))
    if not files:
        print("FAIL: configuring used no file that could be checked")
        return 1
    print("%s of %d file(s) configuring used are in no package of ./quorvel %s" % (faults or "none", len(files), step))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
