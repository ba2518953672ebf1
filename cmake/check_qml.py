#!/usr/bin/env python3
"""Runs qmllint over QML files and fails on what it reports: an unknown property or member of a
typed object (a connector, `Texts`, an element), an unresolved import or type, a missing required
property, an unqualified name. A screen's connector declared as `var` is a fault too: qmllint
checks only what is read of a typed one; and so is an object type of the build's modules whose
base the type description does not name, as qmllint then knows none of its inherited members.

  check_qml.py QMLLINT IMPORT_DIR PATH...

IMPORT_DIR is the build's QML import folder (the modules' qmldir and type descriptions by URI);
a PATH is a QML file or a folder searched for them. Exits 1 with one line per fault.

Two reports of Qt 6.4's qmllint are not faults, and later versions tell them apart:
- an unqualified name that is an id of the same scope of the file: a delegate or a component
  property reading the ids of its page (what `pragma ComponentBehavior: Bound` states from
  Qt 6.5 on); an inline component is a scope of its own and does not see the file's ids;
- a call of a function held in a property (a callback), which Qt 6.4 counts among the type faults.
And Debian 12's Qt5Compat.GraphicalEffects names a type file of its private part that it does not
ship; qmllint reports it at line 0 of the file that imports the module (the import's own warning
is disabled where it stands).
"""

import json
import os
import re
import subprocess
import sys

# Every category that can show a fault fails; the others do not run.
FAILING = ["alias", "deferred-property-id", "deprecated", "import", "inheritance-cycle",
           "plugin", "property", "required", "signal", "type", "unqualified", "with"]
QUIET = {"compiler": "disable", "controls-sanity": "disable",
         "multiple-attached-objects": "disable", "multiline-strings": "info",
         "unused-imports": "info"}

ID = re.compile(r"^\s*id\s*:\s*([A-Za-z_]\w*)", re.M)
INLINE_COMPONENT = re.compile(r"^\s*component\s+\w+\s*:\s*[\w.]+\s*\{", re.M)
COMPONENT = re.compile(r"^    Component \{", re.M)
OWN_LINE = re.compile(r"^        \w")
CALLBACK = re.compile(r"is a (variant|QJSValue) property\. It may or may not be a method")
MISSING_PACKAGED_TYPES = re.compile(
    r"^QML types file does not exist: .*/Qt5Compat/GraphicalEffects/private/plugins\.qmltypes$")
UNTYPED_CONNECTOR = re.compile(r"^\s*(required\s+)?property\s+var\s+connector\b", re.M)


def qml_files(paths):
    found = []
    for path in paths:
        if os.path.isfile(path):
            found.append(path)
            continue
        for root, _dirs, files in os.walk(path):
            found += [os.path.join(root, f) for f in files if f.endswith(".qml")]
    return sorted(found)


def closing_brace(text, start):
    """The offset just after the brace that closes the one at `start`."""
    depth = 0
    i = start
    while i < len(text):
        c = text[i]
        if c in "\"'":
            end = text.find(c, i + 1)
            while end > 0 and text[end - 1] == "\\":
                end = text.find(c, end + 1)
            i = end if end > 0 else len(text)
        elif text.startswith("//", i):
            i = text.find("\n", i)
            i = i if i > 0 else len(text)
        elif c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return len(text)


def id_scopes(text):
    """The ranges of the file's inline components, each with its ids, and the ids outside them."""
    components = []
    for match in INLINE_COMPONENT.finditer(text):
        end = closing_brace(text, match.end() - 1)
        components.append((match.start(), end, set(ID.findall(text, match.start(), end))))
    outside = {m.group(1) for m in ID.finditer(text)
               if not any(start <= m.start() < end for start, end, _ in components)}
    return components, outside


def types_without_base(import_dir):
    """The object types of the modules under `import_dir` whose description names no base."""
    found = []
    for root, _dirs, files in os.walk(import_dir):
        for name in sorted(f for f in files if f.endswith(".qmltypes")):
            path = os.path.join(root, name)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for match in COMPONENT.finditer(text):
                body = text[match.end():closing_brace(text, match.end() - 1)]
                # The component's own lines, not those of its properties and methods.
                own = "\n".join(line for line in body.splitlines() if OWN_LINE.match(line))
                if '"reference"' in own and "prototype:" not in own:
                    type_name = re.search(r'name: "([^"]+)"', own)
                    found.append(f"{os.path.relpath(path)}: {type_name.group(1)} names no base "
                                 "(a connector's base is written VX_CONNECTOR(ViewModel), any "
                                 "other with its namespace)")
    return found


def is_bound_id(text, scopes, offset, length):
    name = text[offset:offset + length]
    components, outside = scopes
    for start, end, ids in components:
        if start <= offset < end:
            return name in ids
    return name in outside


def main():
    if len(sys.argv) < 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    qmllint, import_dir, paths = sys.argv[1], sys.argv[2], sys.argv[3:]
    files = qml_files(paths)
    if not files:
        print("no QML files in " + " ".join(paths), file=sys.stderr)
        return 2
    levels = [arg for category in FAILING for arg in ("--" + category, "warning")]
    levels += [arg for category, level in QUIET.items() for arg in ("--" + category, level)]
    # The levels are given in full; --ignore-settings is not, as Qt 6.4's qmllint then drops the
    # import folders too.
    run = subprocess.run([qmllint, "--json", "-", "-I", import_dir]
                         + levels + files, capture_output=True, text=True)
    try:
        report = json.loads(run.stdout)
    except ValueError:
        print(f"qmllint gave no report (exit {run.returncode}): {run.stderr.strip()}",
              file=sys.stderr)
        return 1

    faults = types_without_base(import_dir)
    for entry in report.get("files", []):
        path = entry["filename"]
        with open(path, encoding="utf-8") as f:
            text = f.read()
        scopes = id_scopes(text)
        for match in UNTYPED_CONNECTOR.finditer(text):
            line = text.count("\n", 0, match.start()) + 1
            faults.append(f"{os.path.relpath(path)}:{line}: a connector is declared by its type, "
                          "not as var")
        warnings = entry.get("warnings", [])
        if not entry.get("success", True) and not warnings:
            faults.append(f"{os.path.relpath(path)}: qmllint could not check it")
        for warning in warnings:
            if warning.get("type") == "info":
                continue
            message = warning.get("message", "")
            offset, length = warning.get("charOffset", -1), warning.get("length", 0)
            if message == "Unqualified access" and offset >= 0 \
                    and is_bound_id(text, scopes, offset, length):
                continue
            if CALLBACK.search(message) or MISSING_PACKAGED_TYPES.match(message):
                continue
            faults.append(f"{os.path.relpath(path)}:{warning.get('line', 0)}:"
                          f"{warning.get('column', 0)}: {message}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} QML fault(s) in {len(files)} file(s)")
        return 1
    print(f"{len(files)} QML file(s) checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
