#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vx::l10n {

// A locale as the interface passes it around: a language code with an optional script and an
// optional country. A country that is present but empty is not the same as no country: it
// makes the locale's name the bare language code. Codes are kept as given; `normalized`
// replaces deprecated ones.
struct Locale
{
    QString languageCode;
    std::optional<QString> countryCode;
    QString scriptCode;

    Locale() = default;
    explicit Locale(QString language, std::optional<QString> country = std::nullopt,
                    QString script = {})
        : languageCode(std::move(language))
        , countryCode(std::move(country))
        , scriptCode(std::move(script))
    {
    }

    // Deprecated language and country codes replaced by their current forms (iw becomes he).
    Locale normalized() const;
    // The name a load uses: the language code alone when the country is present and empty,
    // otherwise language, script and country joined by "_"; codes normalized.
    QString name() const;

    bool operator==(const Locale &) const = default;
};

// "C" becomes "en_ISO"; a name of 5 characters or more with "-" or "_" at index 2 (else 3)
// becomes language "_" region, the region in capitals when it has at most 3 characters.
QString canonicalizedLocale(const QString &name);
// The lower-cased part before the separator; a short name without one in lower case.
QString shortLocale(const QString &name);
// The forms tried when a name is resolved, in order: the name, its canonical form, its short
// form and "fallback".
QStringList candidateForms(const QString &name);

// The 27 catalogue names, such as "de" and "pt_BR".
const QStringList &supportedLocaleNames();
// The locales the interface offers the toolkit, in its order: language codes only, with
// Brazilian Portuguese as the language code "pt-br".
const QList<Locale> &supportedLocales();
// True when the locale's language code is one of the supported locales' (both normalized).
bool isSupported(const Locale &locale);
// The toolkit's choice from the system's preferred languages (BCP 47 or POSIX names, most
// preferred first): the first supported entry whose language matches, else English.
Locale resolveSupportedLocale(const QStringList &preferredLanguages);

} // namespace vx::l10n
