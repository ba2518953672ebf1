#!/usr/bin/env python3
"""Turns the text keys and the locale files under data/l10n/ into C++ tables.

  gen_l10n.py --keys keys.json --out DIR [--accessor] [--table NAME] LOCALE.json...
  gen_l10n.py --keys keys.json --out DIR --qml-texts

--accessor writes l10n/keys.h, l10n/s.h and s.cpp (the class S, one member per key);
every run writes <NAME>.cpp, which defines `const CatalogueTable &vx::l10n::NAME()` over
the given locale files. --qml-texts writes only texts.h and texts.cpp: the QML singleton
`Texts` over S, one typed member per key, so that qmllint reports a key that does not exist.
Any inconsistency stops the build with a message naming the file.
"""

import argparse
import json
import os
import re
import sys

# The catalogues the lookup knows by name; a locale file must be one of them.
SUPPORTED = ["ar", "bg", "cs", "de", "en", "es", "fa", "fr", "he", "hu", "hy", "it", "ja",
             "ko", "ky", "lv", "mn", "nl", "pl", "pt_BR", "pt", "ru", "sv", "tr", "uk", "ur",
             "zh"]

CPP_KEYWORDS = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export
extern false float for friend goto if inline int long mutable namespace new noexcept not not_eq
nullptr operator or or_eq private protected public register reinterpret_cast requires return
short signed sizeof static static_assert static_cast struct switch template this thread_local
throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t while
xor xor_eq emit signals slots foreach forever
""".split())

# Members of S that are not keys.
RESERVED_MEMBERS = {"load", "S"}

PLACEHOLDER = re.compile(r"\{(\d+)\}")
# Noncharacters mark the arguments in the compiled tables, so a text must not hold them.
MARK_BASE = 0xFDD0
IDENT = re.compile(r"^[a-z][A-Za-z0-9]*$")


class Invalid(Exception):
    pass


def fail(path, message):
    raise Invalid(f"{path}: {message}")


def check_text(path, key, text):
    for ch in text:
        code = ord(ch)
        if 0xFDD0 <= code <= 0xFDEF:
            fail(path, f"key '{key}' holds the reserved character U+{code:04X}")
        if 0xD800 <= code <= 0xDFFF:
            fail(path, f"key '{key}' holds the lone surrogate U+{code:04X}")
        if code < 0x20 and ch not in "\n\t":
            fail(path, f"key '{key}' holds the control character U+{code:04X}")


def placeholders(text):
    return [int(m) for m in PLACEHOLDER.findall(text)]


def load_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        fail(path, f"cannot read: {e}")


def load_keys(path):
    data = load_json(path)
    if not isinstance(data, list):
        fail(path, "expected a list of keys")
    keys = []
    seen = set()
    for entry in data:
        if not isinstance(entry, dict) or set(entry) != {"key", "kind", "args", "en"}:
            fail(path, f"bad entry {entry!r}: needs exactly key, kind, args and en")
        key, kind, args, en = entry["key"], entry["kind"], entry["args"], entry["en"]
        if not isinstance(key, str) or not IDENT.match(key):
            fail(path, f"bad key name {key!r}")
        if key in seen:
            fail(path, f"key '{key}' appears twice")
        seen.add(key)
        if not isinstance(en, str):
            fail(path, f"key '{key}': the English text must be a string")
        check_text(path, key, en)
        used = placeholders(en)
        if kind == "text":
            if args != 0:
                fail(path, f"fixed text '{key}' must have 0 arguments")
            if used:
                fail(path, f"fixed text '{key}' holds an argument placeholder")
        elif kind == "template":
            if not isinstance(args, int) or not 1 <= args <= 3:
                fail(path, f"template '{key}' must have 1 to 3 arguments")
            if sorted(set(used)) != list(range(1, args + 1)):
                fail(path, f"English template '{key}' must use each of its {args} arguments")
        else:
            fail(path, f"key '{key}' has the unknown kind {kind!r}")
        keys.append({"key": key, "template": kind == "template", "args": args, "en": en})
    keys.sort(key=lambda k: k["key"])
    return keys


def load_locale(path, keys_by_name):
    data = load_json(path)
    if not isinstance(data, dict) or set(data) != {"locale", "messages"}:
        fail(path, "expected an object with exactly 'locale' and 'messages'")
    locale = data["locale"]
    if locale not in SUPPORTED:
        fail(path, f"unknown locale {locale!r}")
    if os.path.splitext(os.path.basename(path))[0] != locale:
        fail(path, f"the file of locale '{locale}' must be named {locale}.json")
    messages = data["messages"]
    if not isinstance(messages, dict):
        fail(path, "'messages' must be an object")
    entries = {}
    for key, value in messages.items():
        master = keys_by_name.get(key)
        if master is None:
            fail(path, f"key '{key}' is not in the master list")
        if master["template"]:
            if not isinstance(value, dict) or set(value) != {"args", "text"}:
                fail(path, f"template '{key}' must be an object with 'args' and 'text'")
            if value["args"] != master["args"]:
                fail(path, f"template '{key}' takes {value['args']} arguments, "
                           f"the master list says {master['args']}")
            text = value["text"]
            if not isinstance(text, str):
                fail(path, f"template '{key}': 'text' must be a string")
            # A catalogue may reorder or leave out arguments, never invent one.
            for n in placeholders(text):
                if not 1 <= n <= master["args"]:
                    fail(path, f"template '{key}' uses argument {{{n}}} of {master['args']}")
        else:
            if not isinstance(value, str):
                fail(path, f"'{key}' is a fixed text in the master list, not a template")
            text = value
            if placeholders(text):
                fail(path, f"fixed text '{key}' holds an argument placeholder")
        check_text(path, key, text)
        entries[key] = text
    return locale, entries


def member_name(key):
    if key in CPP_KEYWORDS:
        return key + "_"
    return key


def compile_text(text):
    """The text with {n} replaced by the marker character of argument n."""
    return PLACEHOLDER.sub(lambda m: chr(MARK_BASE + int(m.group(1))), text)


def utf16_literal(text):
    out = []
    for ch in text:
        code = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif ch == "?":
            out.append("\\?")  # no trigraphs
        elif 0x20 <= code < 0x7F:
            out.append(ch)
        elif code <= 0xFFFF:
            out.append(f"\\u{code:04X}")
        else:
            out.append(f"\\U{code:08X}")
    return 'u"' + "".join(out) + '"'


def utf16_length(text):
    return len(text.encode("utf-16-le")) // 2


def text_block(name, texts):
    """The definition of a block of the compiled texts back to back, and the (offset, size) of
    each text in it (None for a missing one)."""
    lines = [f"const char16_t {name}[] ="]
    spans = []
    offset = 0
    for text in texts:
        if text is None:
            spans.append(None)
            continue
        compiled = compile_text(text)
        size = utf16_length(compiled)
        lines.append(f"    {utf16_literal(compiled)}")
        spans.append((offset, size))
        offset += size
    if len(lines) == 1:
        lines.append('    u""')
    lines[-1] += ";"
    return lines, spans


def entry_literal(span):
    return "{kAbsentEntry, 0}" if span is None else f"{{{span[0]}, {span[1]}}}"


def write_if_changed(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(content)


HEADER = "// Generated by cmake/gen_l10n.py from data/l10n/; do not edit.\n"


def keys_header(keys):
    lines = [HEADER, "#pragma once", "", '#include "l10n/catalogue.h"', "", "#include <cstddef>",
             "#include <cstdint>", "", "namespace vx::l10n {", "",
             "// Every text key, in ascending code-point order of the names.",
             "enum class Key : std::uint16_t {"]
    lines += [f"    {member_name(k['key'])}," for k in keys]
    lines += ["};", "", f"inline constexpr std::size_t kKeyCount = {len(keys)};", "",
              "struct KeyInfo", "{", "    const char *name;", "    std::uint8_t args;",
              "    bool isTemplate;", "    // The English default built into S.", "    EntryData english;",
              "};", "", "// Indexed by Key.", "extern const KeyInfo kKeys[kKeyCount];",
              "// The English texts of kKeys, back to back.",
              "extern const char16_t kEnglishTexts[];", "",
              "} // namespace vx::l10n", ""]
    return "\n".join(lines)


def parameters(key, type_):
    """The parameters of a template's member, a1 to aN, each after `type_` ("const QString &")."""
    return ", ".join(f"{type_}a{i}" for i in range(1, key["args"] + 1))


def arguments(key, form):
    """The arguments a1 to aN of a template's member, each in `form`."""
    return ", ".join(form.format(f"a{i}") for i in range(1, key["args"] + 1))


def accessor_header(keys):
    lines = [HEADER, "#pragma once", "", '#include "l10n/arg.h"', '#include "l10n/locale.h"', "",
             "#include <QString>", "", "namespace vx {", "",
             "// The text accessor: one member per text key. S holds nothing; every member answers",
             "// in the language loaded last, falling back to the English text. Members are static,",
             "// so S::key() and s.key() are the same.",
             "class S", "{", "public:",
             "    // Loads the locale's catalogue and makes the locale current; complete on return.",
             "    static S load(const l10n::Locale &locale);", ""]
    for k in keys:
        name = member_name(k["key"])
        if k["template"]:
            lines.append(f"    static QString {name}({parameters(k, 'const l10n::Arg &')});")
        else:
            lines.append(f"    static QString {name}();")
    lines += ["};", "", "} // namespace vx", ""]
    return "\n".join(lines)


def accessor_source(keys):
    lines = [HEADER, '#include "l10n/s.h"', "", '#include "l10n/keys.h"',
             '#include "l10n/text_lookup.h"', "", "namespace vx::l10n {", ""]
    block, spans = text_block("kEnglishTexts", [k["en"] for k in keys])
    lines += block + ["", "const KeyInfo kKeys[kKeyCount] = {"]
    for k, span in zip(keys, spans):
        lines.append(f"    {{\"{k['key']}\", {k['args']}, {'true' if k['template'] else 'false'}, "
                     f"{entry_literal(span)}}},")
    lines += ["};", "", "} // namespace vx::l10n", "", "namespace vx {", ""]
    for k in keys:
        name = member_name(k["key"])
        if k["template"]:
            args = arguments(k, "{}.text()")
            lines += [f"QString S::{name}({parameters(k, 'const l10n::Arg &')})", "{",
                      f"    return l10n::text(l10n::Key::{name}, {{{args}}});", "}", ""]
        else:
            lines += [f"QString S::{name}()", "{",
                      f"    return l10n::text(l10n::Key::{name});", "}", ""]
    lines += ["} // namespace vx", ""]
    return "\n".join(lines)


def qml_texts_header(keys):
    lines = [HEADER, "#pragma once", "", "#include <QObject>", "#include <QString>",
             "#include <QtQml/qqmlregistration.h>", "", "namespace vx {", "",
             "// The texts of the current language for the screens, named as in S: a property per",
             "// fixed text, a method per template with its arguments as texts. QML sees it as",
             "// `Texts`. A change of the language (refreshAll) redraws every fixed text.",
             "class Texts : public QObject", "{", "    Q_OBJECT", "    QML_ELEMENT",
             "    QML_SINGLETON"]
    for k in keys:
        if not k["template"]:
            name = member_name(k["key"])
            lines.append(f"    Q_PROPERTY(QString {name} READ {name} NOTIFY changed)")
    lines += ["public:", "    explicit Texts(QObject *parent = nullptr);", "    ~Texts() override;",
              "", "    // The language changed: every engine's texts are read again.",
              "    static void refreshAll();", ""]
    # A template's member is a method, a fixed text's the reader of its property.
    for k in keys:
        invokable = "Q_INVOKABLE " if k["template"] else ""
        lines.append(f"    {invokable}QString {member_name(k['key'])}"
                     f"({parameters(k, 'const QString &')}) const;")
    lines += ["", "Q_SIGNALS:", "    void changed();", "};", "", "} // namespace vx", ""]
    return "\n".join(lines)


def qml_texts_source(keys):
    lines = [HEADER, '#include "texts.h"', "", '#include "l10n/s.h"', "", "#include <QList>", "",
             "namespace vx {", "",
             "namespace {", "", "// The engines' instances, on the event loop's thread.",
             "QList<Texts *> &instances()", "{", "    static QList<Texts *> all;", "    return all;",
             "}", "", "} // namespace", "",
             "Texts::Texts(QObject *parent)", "    : QObject(parent)", "{",
             "    instances().append(this);", "}", "",
             "Texts::~Texts()", "{", "    instances().removeOne(this);", "}", "",
             "void Texts::refreshAll()", "{", "    for (Texts *texts : QList<Texts *>(instances()))",
             "        Q_EMIT texts->changed();", "}", ""]
    for k in keys:
        name = member_name(k["key"])
        lines += [f"QString Texts::{name}({parameters(k, 'const QString &')}) const", "{",
                  f"    return S::{name}({arguments(k, '{}')});", "}", ""]
    lines += ["} // namespace vx", ""]
    return "\n".join(lines)


def table_source(table, keys, locales):
    lines = [HEADER, '#include "l10n/keys.h"', "", "namespace vx::l10n {", "", "namespace {", ""]
    for locale, entries in locales:
        ident = "k_" + locale
        block, spans = text_block(ident + "_texts", [entries.get(k["key"]) for k in keys])
        lines += block + ["", f"const EntryData {ident}[kKeyCount] = {{"]
        for k, span in zip(keys, spans):
            lines.append(f"    {entry_literal(span)}, // {k['key']}")
        lines += ["};", ""]
    lines.append("const CatalogueData kCatalogues[] = {")
    for locale, _ in locales:
        lines.append(f"    {{\"{locale}\", k_{locale}_texts, k_{locale}}},")
    if not locales:
        lines.append("    {nullptr, nullptr, nullptr},")
    lines += ["};", "", "} // namespace", "", f"const CatalogueTable &{table}()", "{",
              f"    static const CatalogueTable table {{kCatalogues, {len(locales)}}};",
              "    return table;", "}", "", "} // namespace vx::l10n", ""]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--keys", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--accessor", action="store_true")
    parser.add_argument("--table", default="builtInCatalogues")
    parser.add_argument("--qml-texts", action="store_true")
    parser.add_argument("locales", nargs="*")
    opts = parser.parse_args()

    try:
        keys = load_keys(opts.keys)
        keys_by_name = {k["key"]: k for k in keys}
        members = {}
        for k in keys:
            name = member_name(k["key"])
            if name in RESERVED_MEMBERS or name in members:
                fail(opts.keys, f"key '{k['key']}' clashes with the member '{name}'")
            members[name] = k["key"]
        locales = []
        for path in opts.locales:
            locale, entries = load_locale(path, keys_by_name)
            if any(locale == seen for seen, _ in locales):
                fail(path, f"locale '{locale}' is given twice")
            if locale == "en":
                # The English catalogue and the defaults of S are one text per key.
                for k in keys:
                    if entries.get(k["key"]) != k["en"]:
                        fail(path, f"key '{k['key']}' must equal its English text in "
                                   f"{os.path.basename(opts.keys)}")
            locales.append((locale, entries))
    except Invalid as e:
        print(f"gen_l10n: error: {e}", file=sys.stderr)
        return 1

    if opts.qml_texts:
        write_if_changed(os.path.join(opts.out, "texts.h"), qml_texts_header(keys))
        write_if_changed(os.path.join(opts.out, "texts.cpp"), qml_texts_source(keys))
        return 0
    if opts.accessor:
        write_if_changed(os.path.join(opts.out, "l10n", "keys.h"), keys_header(keys))
        write_if_changed(os.path.join(opts.out, "l10n", "s.h"), accessor_header(keys))
        write_if_changed(os.path.join(opts.out, "s.cpp"), accessor_source(keys))
    write_if_changed(os.path.join(opts.out, f"{opts.table}.cpp"),
                     table_source(opts.table, keys, locales))
    return 0


if __name__ == "__main__":
    sys.exit(main())
