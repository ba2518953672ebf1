#pragma once

// Message texts in several scripts and the searches that must find them, for every place that
// matches a typed text: the database's query and the in-memory search of one chat agree on it.
#include <QString>
#include <QStringList>

#include <vector>

namespace vx::test {

struct ScriptText
{
    const char *id;
    QString content;
};

struct ScriptSearch
{
    const char *name;
    // As the search field hands it on: lower-cased by QString::toLower.
    QString typed;
    // Ids of the texts found, in the order of `scriptTexts()`.
    QStringList found;
};

inline const std::vector<ScriptText> &scriptTexts()
{
    static const std::vector<ScriptText> texts {
        { "latin", QStringLiteral("Die Größe der STRASSE") },
        { "sharp s", QStringLiteral("die Straße ist lang") },
        { "cyrillic", QStringLiteral("Привет, как дела?") },
        { "greek", QStringLiteral("ΟΔΌΣ ΑΘΗΝΑΣ") },
        { "dotted I", QStringLiteral("İSTANBUL'a gidiyorum") },
        { "dotless i", QStringLiteral("ılık bir gün") },
        { "plain I", QStringLiteral("IRMAK kenarı") },
        { "arabic", QStringLiteral("مرحبا بالعالم") },
        { "cjk", QStringLiteral("東京で会いましょう") },
        { "wildcards", QStringLiteral("100% of file_name.txt in C:\\temp") },
        { "lookalike", QStringLiteral("1000 of fileXname.txt in C:temp") },
    };
    return texts;
}

inline const std::vector<ScriptSearch> &scriptSearches()
{
    static const std::vector<ScriptSearch> searches {
        { "a sharp s and its capitals are one", QStringLiteral("strasse"), { "latin", "sharp s" } },
        { "typed with the sharp s", QStringLiteral("straße"), { "latin", "sharp s" } },
        { "an umlaut in capitals and small", QStringLiteral("größe"), { "latin" } },
        { "no accent folded away", QStringLiteral("grosse"), {} },
        { "cyrillic", QStringLiteral("привет"), { "cyrillic" } },
        { "cyrillic in capitals", QStringLiteral("ПРИВЕТ"), { "cyrillic" } },
        { "a final sigma is a sigma", QStringLiteral("οδός"), { "greek" } },
        { "a greek word in capitals", QStringLiteral("αθηνασ"), { "greek" } },
        // QString::toLower gives "i̇" for "İ": the dot stays, as folding keeps it.
        { "the dotted capital as the field lowers it",
          QStringLiteral("İstanbul").toLower(),
          { "dotted I" } },
        { "the dotted capital typed", QStringLiteral("İSTANBUL"), { "dotted I" } },
        { "a plain i is not a dotted one", QStringLiteral("istanbul"), {} },
        { "the dotless i", QStringLiteral("ılık"), { "dotless i" } },
        { "the plain capital I is a plain i", QStringLiteral("irmak"), { "plain I" } },
        { "the dotless i is not the plain capital", QStringLiteral("ırmak"), {} },
        { "arabic", QStringLiteral("بالعالم"), { "arabic" } },
        { "cjk", QStringLiteral("東京"), { "cjk" } },
        { "a percent sign", QStringLiteral("100%"), { "wildcards" } },
        { "an underscore", QStringLiteral("file_name"), { "wildcards" } },
        { "a backslash", QStringLiteral("c:\\temp"), { "wildcards" } },
        { "a lone wildcard", QStringLiteral("%"), { "wildcards" } },
        { "nothing", QStringLiteral("zugspitze"), {} },
    };
    return searches;
}

} // namespace vx::test
