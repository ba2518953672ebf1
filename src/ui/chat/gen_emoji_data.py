#!/usr/bin/env python3
"""Writes the emoji picker's table from Unicode's emoji-test.txt (Debian's unicode-data).

Only fully-qualified emoji are kept, without skin-tone variants (the picker offers none), in
the file's order, sorted into the picker's categories."""
import argparse

# The file's groups by the picker's categories; "Component" holds no emoji of its own.
CATEGORIES = [
    ("smileys", ["Smileys & Emotion", "People & Body"]),
    ("animals", ["Animals & Nature"]),
    ("food", ["Food & Drink"]),
    ("activities", ["Activities"]),
    ("travel", ["Travel & Places"]),
    ("objects", ["Objects"]),
    ("symbols", ["Symbols"]),
    ("flags", ["Flags"]),
]
SKIN_TONES = set(range(0x1F3FB, 0x1F400))


def read(path):
    groups = {}
    group = None
    with open(path, encoding="utf-8") as source:
        for line in source:
            line = line.rstrip("\n")
            if line.startswith("# group:"):
                group = line.split(":", 1)[1].strip()
                continue
            if not line or line.startswith("#") or ";" not in line:
                continue
            points, rest = line.split(";", 1)
            if rest.split("#", 1)[0].strip() != "fully-qualified":
                continue
            codes = [int(p, 16) for p in points.split()]
            if SKIN_TONES.intersection(codes):
                continue
            groups.setdefault(group, []).append("".join(chr(c) for c in codes))
    return groups


def literal(text):
    return '"' + "".join("\\x%02X" % b for b in text.encode("utf-8")) + '"'


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    groups = read(args.source)
    lines = [
        "// Generated from emoji-test.txt by gen_emoji_data.py; do not edit.",
        '#include "ui/chat/emoji_data.h"',
        "",
        "namespace vx {",
        "",
        "namespace {",
    ]
    names = []
    for index, (name, sources) in enumerate(CATEGORIES):
        emoji = [e for g in sources for e in groups.get(g, [])]
        if not emoji:
            raise SystemExit("no emoji for the category " + name)
        lines.append("const char *const kCategory%d[] = {" % index)
        lines.extend("    %s," % literal(e) for e in emoji)
        lines.append("};")
        names.append((name, index, len(emoji)))
    lines.append("} // namespace")
    lines.append("")
    lines.append("const std::array<EmojiCategoryData, %d> &emojiCategories()" % len(names))
    lines.append("{")
    lines.append("    static const std::array<EmojiCategoryData, %d> categories { {" % len(names))
    for name, index, count in names:
        lines.append('        { "%s", kCategory%d, %d },' % (name, index, count))
    lines.append("    } };")
    lines.append("    return categories;")
    lines.append("}")
    lines.append("")
    lines.append("} // namespace vx")
    with open(args.out, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
