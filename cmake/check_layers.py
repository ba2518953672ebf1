#!/usr/bin/env python3
"""Checks that every folder under a source tree feeds one library, that no file includes a header
of a library above its own, and that inside the headless client no folder includes one above it
in the client's order, except for the crossings an allow-list names.

  check_layers.py SRC_DIR [--allow FILE]

A folder's library is the target its CMakeLists.txt adds sources to (`target_sources`,
`add_library`, `add_executable`, `qt_add_qml_module`); a folder without one belongs to the
library of the nearest folder above it that has one. Each QML module's backing target is a
library of its own. Both `"..."` and `<...>` includes of the project's folders count.

The allow-list holds one crossing of the client's order a line, `FROM -> TO: why`, where FROM
and TO are paths under SRC_DIR with `*` for any part; a line that allows no include of the tree
is a fault too, so the list shrinks with the crossings. Exits 1 with one line per fault.
"""

import fnmatch
import os
import re
import sys

# Each library with those it stands on; a file may include headers of its own library and of
# every library below it.
LIBRARIES = {
    "vx_base": [],
    "vx_l10n": ["vx_base"],
    "vx_client": ["vx_l10n"],
    # The QML modules: the shared elements and the dialogs below the connectors, the screen areas
    # above them.
    "vx_ui_elements": ["vx_client"],
    "vx_ui_dialogs": ["vx_ui_elements"],
    "vx_ui": ["vx_ui_dialogs"],
    "vx_ui_shell": ["vx_ui"],
    "vx_ui_calls": ["vx_ui"],
    "vx_ui_start": ["vx_ui_shell"],
    "vx_ui_image_editor": ["vx_ui"],
    "vx_ui_stickers": ["vx_ui"],
    "vx_ui_chat": ["vx_ui", "vx_ui_stickers"],
    "vx_ui_profile": ["vx_ui_image_editor"],
    "vx_ui_lists": ["vx_ui_image_editor", "vx_ui_calls"],
    "vx_ui_channels": ["vx_ui_image_editor", "vx_ui_calls", "vx_ui_start"],
    "vx_ui_selectors": ["vx_ui_lists"],
    "vx_app": ["vx_ui_start", "vx_ui_calls", "vx_ui_profile", "vx_ui_lists", "vx_ui_channels"],
    "vantrelux": ["vx_app"],
}
# The SIP user agent over the client, and the telephone screens over it.
LIBRARIES["vx_sip"] = ["vx_client"]
LIBRARIES["vx_ui_telephony"] = ["vx_ui", "vx_ui_calls", "vx_sip"]
LIBRARIES["vx_app"].append("vx_ui_telephony")

# The top folders of the headless client from the bottom up: the order its parts are built in.
CLIENT = "vx_client"
CLIENT_ORDER = ["services", "model", "app_context", "format", "db", "http", "redux", "context",
                "actions", "ws", "rtc"]

TARGET_CALL = re.compile(
    r"\b(target_sources|add_library|add_executable|qt_add_qml_module)\s*\(\s*([A-Za-z0-9_]+)([^)]*)\)",
    re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s*(["<])([^">]+)[">]', re.M)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
CROSSING = re.compile(r"^\s*(\S+)\s*->\s*(\S+)\s*:\s*\S")


def below(library):
    """The libraries a file of `library` may include headers of, its own among them."""
    found = {library}
    pending = [library]
    while pending:
        for lower in LIBRARIES[pending.pop()]:
            if lower not in found:
                found.add(lower)
                pending.append(lower)
    return found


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
                if target not in LIBRARIES:
                    faults.append(f"{os.path.relpath(path, src)}: unknown library '{target}'")
                    continue
                feeds.setdefault(folder, set()).add(target)
    return feeds, faults


def library_of(folder, feeds):
    while True:
        if folder in feeds:
            # A folder that feeds several libraries is a fault of its own.
            return next(iter(feeds[folder])) if len(feeds[folder]) == 1 else None
        if folder == "":
            return None
        folder = os.path.dirname(folder)


def read_crossings(path):
    crossings = []
    faults = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            match = CROSSING.match(line)
            if not match:
                faults.append(f"{path}:{number}: not 'FROM -> TO: why'")
                continue
            crossings.append({"from": match.group(1), "to": match.group(2), "line": number,
                              "used": False})
    return crossings, faults


def allowed(crossings, source, header):
    for crossing in crossings:
        if fnmatch.fnmatchcase(source, crossing["from"]) \
                and fnmatch.fnmatchcase(header, crossing["to"]):
            crossing["used"] = True
            return True
    return False


def main():
    args = sys.argv[1:]
    allow = None
    if len(args) == 3 and args[1] == "--allow":
        allow = args[2]
        args = args[:1]
    if len(args) != 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    src = os.path.abspath(args[0])
    crossings, faults = read_crossings(allow) if allow else ([], [])
    feeds, feed_faults = folder_libraries(src)
    faults += feed_faults
    for folder, libraries in sorted(feeds.items()):
        if len(libraries) > 1:
            faults.append(f"{folder or '.'}/: feeds {len(libraries)} libraries: "
                          + ", ".join(sorted(libraries, key=list(LIBRARIES).index)))
    folders = set()
    for root, _dirs, _files in os.walk(src):
        rel = os.path.relpath(root, src)
        folders.add("" if rel == "." else rel)
    unplaced = set()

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
            own_part = rel.split(os.sep, 1)[0] if own == CLIENT else None
            if own_part is not None and own_part not in CLIENT_ORDER:
                unplaced.add(own_part)
                own_part = None
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for quote, include in INCLUDE.findall(text):
                # Project headers are named from the source root; a quoted bare name is a
                # neighbour.
                folder = os.path.dirname(include)
                header = include
                if folder == "" and quote == "<":
                    continue
                if folder == "" or folder not in folders:
                    if quote == "<":
                        continue
                    folder = os.path.normpath(os.path.join(own_folder, folder))
                    if folder not in folders:
                        continue
                    header = os.path.normpath(os.path.join(own_folder, include))
                folder = "" if folder == "." else folder
                theirs = library_of(folder, feeds)
                if theirs is None:
                    continue
                if theirs not in below(own):
                    faults.append(f"{rel} ({own}) includes {include} of {theirs}")
                    continue
                if own_part is None or theirs != CLIENT:
                    continue
                their_part = header.split("/", 1)[0]
                if their_part not in CLIENT_ORDER or \
                        CLIENT_ORDER.index(their_part) <= CLIENT_ORDER.index(own_part):
                    continue
                if not allowed(crossings, rel, header):
                    faults.append(f"{rel} ({CLIENT}: {own_part}) includes {include} of "
                                  f"{their_part}, above it in {CLIENT}")
    for part in sorted(unplaced):
        faults.append(f"{part}/: a folder of {CLIENT} without a place in its order")
    for crossing in crossings:
        if not crossing["used"]:
            faults.append(f"{allow}:{crossing['line']}: {crossing['from']} -> {crossing['to']} "
                          "allows no include")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} layer fault(s); libraries from the bottom: " + ", ".join(LIBRARIES)
              + f"; {CLIENT} from the bottom: " + ", ".join(CLIENT_ORDER))
        return 1
    print(f"{len(feeds)} folders, each in one library; no upward include")
    return 0


if __name__ == "__main__":
    sys.exit(main())
