#!/usr/bin/env python3
"""Finds the co_await forms that g++ 12 compiles wrongly.

  check_coroutines.py SRC_DIR...

g++ 12 destroys a temporary made by a braced list (an aggregate, `{...}` or a lambda) inside a
co_await expression twice, which frees memory still in use. Such a value must be a named local,
or the task must be started in a statement of its own before it is awaited.

A co_await in the condition of an `if` makes g++ 12 never free the awaiting coroutine's frame,
on every path through it: await into a named local first.

Exits 1 with one line per place found.
"""

import os
import re
import sys

SUFFIXES = (".h", ".cpp")


def strip(text):
    # Comments, strings and character literals, keeping line breaks and lengths.
    def blank(m):
        return re.sub(r"[^\n]", " ", m.group(0))
    text = re.sub(r"//[^\n]*|/\*.*?\*/", blank, text, flags=re.S)
    text = re.sub(r'R"\((.*?)\)"', blank, text, flags=re.S)
    text = re.sub(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', blank, text)
    return text


def expressions(text):
    """Yields (offset, text) of each co_await operand up to the end of its statement."""
    for m in re.finditer(r"\bco_await\b", text):
        start = m.end()
        depth = 0
        i = start
        while i < len(text):
            c = text[i]
            if c in "([":
                depth += 1
            elif c in ")]":
                if depth == 0:
                    break
                depth -= 1
            elif c == ";" and depth == 0:
                break
            elif c == "{" and depth == 0:
                # The body of a statement (if, while) that holds the co_await ends it.
                break
            i += 1
        yield m.start(), text[start:i]


def awaits_in_if_conditions(text):
    """Yields the offset of each co_await inside the condition of an if statement."""
    for m in re.finditer(r"\bif\s*(?:constexpr\s*)?\(", text):
        depth = 1
        i = m.end()
        while i < len(text) and depth:
            if text[i] == "(":
                depth += 1
            elif text[i] == ")":
                depth -= 1
            i += 1
        inner = re.search(r"\bco_await\b", text[m.end():i])
        if inner:
            yield m.end() + inner.start()


def main():
    faults = []
    for root_arg in sys.argv[1:]:
        for root, dirs, files in os.walk(root_arg):
            # Fixtures of the checks hold their faults on purpose.
            dirs[:] = [d for d in dirs if d != "fixtures" or root == root_arg]
            for name in sorted(files):
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = strip(f.read())
                for offset, expression in expressions(text):
                    if "{" in expression:
                        line = text.count("\n", 0, offset) + 1
                        faults.append(f"{path}:{line}: braced list or lambda inside co_await")
                for offset in awaits_in_if_conditions(text):
                    line = text.count("\n", 0, offset) + 1
                    faults.append(f"{path}:{line}: co_await in the condition of an if")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} place(s): name the value first, or start the task in its own "
              "statement")
        return 1
    print("no braced list inside a co_await expression, no co_await in an if condition")
    return 0


if __name__ == "__main__":
    sys.exit(main())
