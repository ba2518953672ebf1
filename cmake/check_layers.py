#!/usr/bin/env python3
"""Checks that every folder under a source tree feeds one library and that no file includes a
header of a library above its own.

  check_layers.py SRC_DIR

A folder's library is the target its CMakeLists.txt adds sources to (`target_sources`,
`add_library`, `add_executable`, `qt_add_qml_module`); a folder without one belongs to the
library of the nearest folder above it that has one. Exits 1 with one line per fault.
"""

import os
import re
import sys

# From the bottom up: a file may include headers of its own library and of those before it.
LAYERS = ["vx_base", "vx_l10n", "vx_client", "vx_ui", "vx_app", "vantrelux"]

TARGET_CALL = re.compile(
    r"\b(target_sources|add_library|add_executable|qt_add_qml_module)\s*\(\s*([A-Za-z0-9_]+)([^)]*)\)",
    re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


def layer_of_target(target, folder):
    if target in LAYERS:
        return target
    # Each QML module has a backing target of its own inside the interface library.
    if folder == "ui" or folder.startswith("ui/"):
        return "vx_ui"
    return None


def strip_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def folder_libraries(src):
    """Maps each folder (relative to src, "" for src itself) to the set of libraries it feeds."""
    feeds = {}
    faults = []
    for root, _dirs, files in os.walk(src):
        if "CMakeLists.txt" not in files:
            continue
        with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
            text = strip_comments(f.read())
        for call in TARGET_CALL.finditer(text):
            target, args = call.group(2), call.group(3)
            for token in args.split():
                if not token.endswith(SOURCE_SUFFIXES) or "$" in token:
                    continue
                path = os.path.normpath(os.path.join(root, token))
                folder = os.path.relpath(os.path.dirname(path), src)
                folder = "" if folder == "." else folder
                layer = layer_of_target(target, folder)
                if layer is None:
                    faults.append(f"{os.path.relpath(path, src)}: unknown library '{target}'")
                    continue
                feeds.setdefault(folder, set()).add(layer)
    return feeds, faults


def library_of(folder, feeds):
    while True:
        if folder in feeds:
            # A folder that feeds several libraries is a fault of its own.
            return next(iter(feeds[folder])) if len(feeds[folder]) == 1 else None
        if folder == "":
            return None
        folder = os.path.dirname(folder)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    src = os.path.abspath(sys.argv[1])
    feeds, faults = folder_libraries(src)
    for folder, layers in sorted(feeds.items()):
        if len(layers) > 1:
            faults.append(f"{folder or '.'}/: feeds {len(layers)} libraries: "
                          + ", ".join(sorted(layers, key=LAYERS.index)))
    folders = set()
    for root, _dirs, _files in os.walk(src):
        rel = os.path.relpath(root, src)
        folders.add("" if rel == "." else rel)

    for root, _dirs, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src)
            own_folder = os.path.dirname(rel)
            own = library_of(own_folder, feeds)
            if own is None:
                if own_folder not in feeds:
                    faults.append(f"{rel}: belongs to no library")
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for include in INCLUDE.findall(text):
                # Project headers are named from the source root; a bare name is a neighbour.
                folder = os.path.dirname(include)
                if folder not in folders:
                    folder = os.path.normpath(os.path.join(own_folder, folder))
                    if folder not in folders:
                        continue
                theirs = library_of("" if folder == "." else folder, feeds)
                if theirs is not None and LAYERS.index(theirs) > LAYERS.index(own):
                    faults.append(f"{rel} ({own}) includes {include} of {theirs}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} layer fault(s); order from the bottom: " + ", ".join(LAYERS))
        return 1
    print(f"{len(feeds)} folders, each in one library; no upward include")
    return 0


if __name__ == "__main__":
    sys.exit(main())
