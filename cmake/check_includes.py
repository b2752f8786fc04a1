#!/usr/bin/env python3
"""Every include of a project header names a library its target lists.

The build gives a target the include trees of its libraries' own DEPS too,
since a header includes what its library lists; so a file could include a
library only because another carries it. This check reads each target's
CMake call (ga_ik_library, ga_ik_headers, ga_ik_test, ga_ik_process_test,
lab_process_test, and add_executable with target_link_libraries) and each of
its files' includes, and fails on:
  - an include of a library the target does not list itself (DEPS,
    PRIVATE_DEPS, or what it links), and
  - an include in a library's header of a library among its PRIVATE_DEPS
    only (its users would need it without listing it).
A header belongs to the library of its folder whose source has its name
(arguments.h to the library of arguments.cpp), else whose name ends with
it (glibc_rand.h), else to its folder's one library.

usage: cmake/check_includes.py [ROOT]
"""
import os
import re
import sys

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                       os.path.join(os.path.dirname(__file__), ".."))
CALL = re.compile(r"\b(ga_ik_library|ga_ik_headers|ga_ik_test|ga_ik_process_test|lab_process_test"
                  r"|add_executable|target_link_libraries)\(([^)]*)\)", re.S)
KEYWORDS = {"SOURCES", "DEPS", "PRIVATE_DEPS", "EXCEPTIONS", "PRIVATE", "PUBLIC", "INTERFACE"}


class Target:
    def __init__(self, name, folder, kind):
        self.name, self.folder, self.kind = name, folder, kind
        self.sources, self.deps, self.private = [], set(), set()


def sections(words):
    """The words of a call by keyword: {"SOURCES": [...], ...}; the leading
    ones under ""."""
    found, key = {"": []}, ""
    for word in words:
        if word in KEYWORDS:
            key = word
            found.setdefault(key, [])
        else:
            found[key].append(word)
    return found


targets = {}
sees_folder = set()  # programs given their folder's include tree of their own
for folder, _, files in os.walk(root):
    if "CMakeLists.txt" not in files or "/build" in folder[len(root):] or "/." in folder:
        continue
    relative = os.path.relpath(folder, root)
    text = open(os.path.join(folder, "CMakeLists.txt")).read()
    text = re.sub(r"#[^\n]*", "", text)
    sees_folder.update(re.findall(r"\bga_ik_include_tree\((\w+)\)", text))
    for kind, body in CALL.findall(text):
        words = body.split()
        if not words:
            continue
        parts = sections(words[1:])
        name = words[0]
        if kind == "target_link_libraries":
            if name in targets:
                target = targets[name]
                for key in ("PRIVATE", "PUBLIC", "INTERFACE", ""):
                    target.private.update(w for w in parts.get(key, []) if "::" not in w)
            continue
        if kind == "lab_process_test":
            target = Target(f"{name}_process_test", relative, "test")
            target.sources = [f"{name}_process_test.cpp"]
            target.private = {"ga_ik_testing", *parts.get("DEPS", [])}
        else:
            target = Target(name, relative, kind)
            target.sources = (parts.get("", []) if kind == "add_executable" else
                              parts.get("SOURCES", []))
            if kind in ("ga_ik_test", "ga_ik_process_test"):
                target.private = {"ga_ik_testing", *parts.get("DEPS", [])}
            else:
                target.deps = set(parts.get("DEPS", []))
                target.private = set(parts.get("PRIVATE_DEPS", []))
        target.sources = [s for s in target.sources if not s.startswith("$")]
        targets[target.name] = target

libraries = {n: t for n, t in targets.items() if t.kind in ("ga_ik_library", "ga_ik_headers")}


def owner(header):
    """The library a project header belongs to, or None."""
    folder = os.path.dirname(header)
    while folder.endswith("/internal") or folder == "internal":
        folder = os.path.dirname(folder)
    stem = os.path.splitext(os.path.basename(header))[0]
    here = [t for t in libraries.values() if t.folder == folder]
    for t in here:
        if any(os.path.splitext(s)[0] == stem for s in t.sources):
            return t.name
    for t in here:
        if t.name.endswith(stem):
            return t.name
    return here[0].name if len(here) == 1 else None


INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
failures = []
for target in targets.values():
    listed = target.deps | target.private | {target.name}
    files = []
    for source in target.sources:
        path = os.path.join(target.folder, source)
        files.append((path, False))
        header = os.path.splitext(path)[0] + ".h"
        if target.kind in ("ga_ik_library", "ga_ik_headers") and os.path.exists(
                os.path.join(root, header)):
            files.append((header, True))
    if target.kind == "ga_ik_headers":
        for name in os.listdir(os.path.join(root, target.folder)):
            if name.endswith(".h") and owner(os.path.join(target.folder, name)) == target.name:
                files.append((os.path.join(target.folder, name), True))
    for path, public in files:
        full = os.path.join(root, path)
        if not os.path.exists(full):
            continue
        for included in INCLUDE.findall(open(full).read()):
            if not os.path.exists(os.path.join(root, included)):
                continue  # beside the file, or made by the build
            library = owner(included)
            if library is None or library == target.name:
                continue
            if target.name in sees_folder and os.path.dirname(included).startswith(target.folder):
                continue
            if library not in listed:
                failures.append(f"{path}: includes {included} of {library}, which {target.name} "
                                f"does not list")
            elif public and library in target.private and library not in target.deps:
                failures.append(f"{path}: a header of {target.name} includes {included} of "
                                f"{library}, which it lists only among PRIVATE_DEPS")

for failure in sorted(set(failures)):
    print(failure)
print(f"{len(set(failures))} includes of libraries not listed, in {len(targets)} targets")
sys.exit(1 if failures else 0)
