/*
 * Rewrites locale names into the forms under which catalogues are looked up, and picks the
 * interface language. A Locale is normalized and joined into a name; candidateForms then widens a
 * name step by step from exact to short, and the text lookup tries these in order. Separately, the
 * system's preferred languages are matched by language code alone against the fixed list of
 * offered locales.
 */
#include "l10n/locale.h"

#include <QHash>

namespace vx::l10n {

namespace {

// The deprecated subtags that the toolkit's locales replace.
const QHash<QString, QString> &deprecatedLanguages()
{
    static const QHash<QString, QString> map {
        { QStringLiteral("in"), QStringLiteral("id") },
        { QStringLiteral("iw"), QStringLiteral("he") },
        { QStringLiteral("ji"), QStringLiteral("yi") },
        { QStringLiteral("jw"), QStringLiteral("jv") },
        { QStringLiteral("mo"), QStringLiteral("ro") },
    };
    return map;
}

const QHash<QString, QString> &deprecatedRegions()
{
    static const QHash<QString, QString> map {
        { QStringLiteral("BU"), QStringLiteral("MM") },
        { QStringLiteral("DD"), QStringLiteral("DE") },
        { QStringLiteral("FX"), QStringLiteral("FR") },
        { QStringLiteral("TP"), QStringLiteral("TL") },
        { QStringLiteral("YD"), QStringLiteral("YE") },
        { QStringLiteral("ZR"), QStringLiteral("CD") },
    };
    return map;
}

bool isSeparator(QChar c)
{
    return c == u'-' || c == u'_';
}

// Index of the separator after a two- or three-letter language, or -1.
qsizetype separatorIndex(const QString &name)
{
    // Each length check guards the index after it: "de" stops at the first, "pt_" is long enough
    // for index 2 only.
    if (name.size() < 3)
        return -1;
    if (isSeparator(name[2]))
        return 2;
    if (name.size() < 4)
        return -1;
    if (isSeparator(name[3]))
        return 3;
    return -1;
}

} // namespace

Locale Locale::normalized() const
{
    Locale result = *this;
    // Codes are matched exactly as written, so "iw" becomes "he" while "IW" stays.
    result.languageCode = deprecatedLanguages().value(languageCode, languageCode);
    if (countryCode)
        result.countryCode = deprecatedRegions().value(*countryCode, *countryCode);
    return result;
}

QString Locale::name() const
{
    const Locale n = normalized();
    // An empty country drops the script as well: zh with the script Hant gives "zh" here, but
    // "zh_Hant" when it has no country at all.
    if (n.countryCode && n.countryCode->isEmpty())
        return n.languageCode;
    QString result = n.languageCode;
    if (!n.scriptCode.isEmpty())
        result += u'_' + n.scriptCode;
    if (n.countryCode)
        result += u'_' + *n.countryCode;
    return result;
}

QString canonicalizedLocale(const QString &name)
{
    if (name == u"C")
        return QStringLiteral("en_ISO");
    // The length check also makes the reads of name[2] and name[3] below valid.
    if (name.size() < 5)
        return name;
    qsizetype sep = 2;
    if (!isSeparator(name[2])) {
        if (!isSeparator(name[3]))
            return name;
        sep = 3;
    }
    // Everything after the first separator counts as the region. "pt-br" becomes "pt_BR", while
    // "zh_hant_tw" keeps "hant_tw" in its own case because it is longer than 3.
    QString region = name.mid(sep + 1);
    if (region.size() <= 3)
        region = region.toUpper();
    return name.left(sep) + u'_' + region;
}

QString shortLocale(const QString &name)
{
    // Tested first, since "invalid" has no separator and would otherwise come back unchanged.
    if (name == u"invalid")
        return QStringLiteral("in");
    if (name.size() < 2)
        return name;
    const qsizetype sep = separatorIndex(name);
    if (sep == -1)
        return name.size() < 4 ? name.toLower() : name;
    return name.left(sep).toLower();
}

QStringList candidateForms(const QString &name)
{
    // For "de-at" these are "de-at", "de_AT", "de" and "fallback". Repeated forms are left in and
    // only cost another lookup.
    return { name, canonicalizedLocale(name), shortLocale(name), QStringLiteral("fallback") };
}

const QStringList &supportedLocaleNames()
{
    static const QStringList names {
        QStringLiteral("ar"), QStringLiteral("bg"), QStringLiteral("cs"), QStringLiteral("de"),
        QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("fa"), QStringLiteral("fr"),
        QStringLiteral("he"), QStringLiteral("hu"), QStringLiteral("hy"), QStringLiteral("it"),
        QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("ky"), QStringLiteral("lv"),
        QStringLiteral("mn"), QStringLiteral("nl"), QStringLiteral("pl"), QStringLiteral("pt_BR"),
        QStringLiteral("pt"), QStringLiteral("ru"), QStringLiteral("sv"), QStringLiteral("tr"),
        QStringLiteral("uk"), QStringLiteral("ur"), QStringLiteral("zh"),
    };
    return names;
}

const QList<Locale> &supportedLocales()
{
    // English must stay first: resolveSupportedLocale returns the first entry when no preference
    // matches.
    static const QList<Locale> locales = [] {
        QList<Locale> result;
        for (const char *code : { "en", "ar",    "bg", "cs", "de", "es", "fa", "fr", "he",
                                  "hu", "hy",    "it", "ja", "ko", "ky", "lv", "mn", "nl",
                                  "pl", "pt-br", "pt", "ru", "sv", "tr", "uk", "ur", "zh" })
            result.append(Locale(QString::fromLatin1(code)));
        return result;
    }();
    return locales;
}

bool isSupported(const Locale &locale)
{
    // Country and script play no part: "iw" with the country IL is supported through "he".
    const QString language = locale.normalized().languageCode;
    for (const Locale &supported : supportedLocales()) {
        if (supported.normalized().languageCode == language)
            return true;
    }
    return false;
}

Locale resolveSupportedLocale(const QStringList &preferredLanguages)
{
    // The preferences form the outer loop, so the user's order decides and not the list's: "xx",
    // "fr-CA", "de" gives fr.
    for (const QString &tag : preferredLanguages) {
        // "pt-BR", "pt_BR.UTF-8" and "pt" all name the language pt.
        QString language = tag.section(u'.', 0, 0).section(u'@', 0, 0);
        for (qsizetype i = 0; i < language.size(); ++i) {
            if (isSeparator(language[i])) {
                language.truncate(i);
                break;
            }
        }
        // Lower case comes before normalizing because the deprecated codes are keyed in lower
        // case: "IW-IL" is cut to "IW", then becomes "iw" and "he".
        const Locale wanted = Locale(language.toLower()).normalized();
        for (const Locale &supported : supportedLocales()) {
            if (supported.languageCode == wanted.languageCode)
                return supported;
        }
    }
    return supportedLocales().first();
}

} // namespace vx::l10n
