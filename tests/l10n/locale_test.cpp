/*
 * Table-driven checks of locale names: rewriting a raw name, cutting it down to its language,
 * joining the parts of a Locale, and matching languages against the supported set. Raw text and
 * Locale parts follow different rules: canonicalizedLocale turns "pt-br" into "pt_BR", while a
 * Locale whose language is "pt-br" keeps that text in its name.
 */
#include "l10n/locale.h"

#include <gtest/gtest.h>

namespace vx::l10n {
namespace {

struct FormCase
{
    const char *name;
    const char *canonical;
    const char *shortForm;
};

// The two functions work independently: "EN" keeps its capitals as a canonical name but is
// shortened to "en".
TEST(LocaleNames, CanonicalAndShortForms)
{
    const FormCase cases[] = {
        { "pt-br", "pt_BR", "pt" },
        { "pt_BR", "pt_BR", "pt" },
        { "de_ch", "de_CH", "de" },
        { "ru_d", "ru_d", "ru" }, // under five characters: left as it is
        { "zh_Hant", "zh_Hant", "zh" }, // a four-letter script keeps its case
        { "fil-ph", "fil_PH", "fil" }, // separator at index 3
        { "en", "en", "en" },
        { "EN", "EN", "en" },
        { "abcdef", "abcdef", "abcdef" }, // no separator
        { "C", "en_ISO", "C" },
        { "invalid", "invalid", "in" },
        { "x", "x", "x" },
    };
    for (const FormCase &c : cases) {
        EXPECT_EQ(canonicalizedLocale(QString::fromLatin1(c.name)),
                  QString::fromLatin1(c.canonical))
            << c.name;
        EXPECT_EQ(shortLocale(QString::fromLatin1(c.name)), QString::fromLatin1(c.shortForm))
            << c.name;
    }
}

struct NameCase
{
    Locale locale;
    const char *name;
};

// An empty country counts as none, so "de" with "" gives no trailing underscore. Old codes are
// replaced in either part: "iw" becomes "he" and "DD" becomes "DE".
TEST(LocaleNames, NameOfALoad)
{
    const NameCase cases[] = {
        { Locale(QStringLiteral("de"), QStringLiteral("CH")), "de_CH" },
        { Locale(QStringLiteral("de"), QString()), "de" },
        { Locale(QStringLiteral("de")), "de" },
        { Locale(QStringLiteral("pt-br"), QString()), "pt-br" },
        { Locale(QStringLiteral("iw"), QStringLiteral("IL")), "he_IL" },
        { Locale(QStringLiteral("de"), QStringLiteral("DD")), "de_DE" },
        { Locale(QStringLiteral("zh"), QStringLiteral("TW"), QStringLiteral("Hant")),
          "zh_Hant_TW" },
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(c.locale.name(), QString::fromLatin1(c.name)) << c.name;
}

TEST(LocaleNames, SupportedLanguages)
{
    EXPECT_EQ(supportedLocaleNames().size(), 27);
    EXPECT_EQ(supportedLocales().size(), 27);
    // The country plays no part in the match, and the language code must fit whole: "de_CH" passed
    // as a language is refused.
    EXPECT_TRUE(isSupported(Locale(QStringLiteral("de"), QStringLiteral("CH"))));
    EXPECT_TRUE(isSupported(Locale(QStringLiteral("iw"))));
    EXPECT_TRUE(isSupported(Locale(QStringLiteral("pt-br"))));
    EXPECT_FALSE(isSupported(Locale(QStringLiteral("xx"))));
    EXPECT_FALSE(isSupported(Locale(QStringLiteral("de_CH"))));
}

TEST(LocaleNames, SystemLanguagesResolveToASupportedEntry)
{
    struct Case
    {
        QStringList preferred;
        const char *language;
    };
    const Case cases[] = {
        { { QStringLiteral("de-CH"), QStringLiteral("en-US") }, "de" },
        // No system locale has the language "pt-br": Brazil resolves to Portuguese.
        { { QStringLiteral("pt-BR") }, "pt" },
        { { QStringLiteral("pt_BR.UTF-8") }, "pt" },
        { { QStringLiteral("xx"), QStringLiteral("iw-IL") }, "he" },
        { { QStringLiteral("xx"), QStringLiteral("yy") }, "en" },
        { {}, "en" },
    };
    // Entries are tried in order and unsupported ones passed over: "xx" then "iw-IL" gives "he".
    // With no match, or an empty list, the result is English.
    for (const Case &c : cases) {
        const Locale resolved = resolveSupportedLocale(c.preferred);
        EXPECT_EQ(resolved.languageCode, QString::fromLatin1(c.language)) << c.language;
        // The region is dropped even where the entry gives one, as in "de-CH".
        EXPECT_FALSE(resolved.countryCode.has_value());
    }
}

} // namespace
} // namespace vx::l10n
