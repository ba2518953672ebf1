/*
 * Resolves key names and locale names for the catalogue tests and reports a miss as a non-fatal
 * failure, so the caller still gets a value back. A key name becomes an index into kKeys, and that
 * index selects the text in the catalogue. The rule checks get texts with markers such as "{1}" in
 * place of arguments, built alike for the translation and the English text.
 */
#include "catalogue_fixture.h"

#include "l10n/locale.h"
#include "l10n/plural.h"

#include <cstring>

namespace vx::l10n::test {

std::optional<Key> keyNamed(const char *name)
{
    // The position in kKeys is cast straight to Key, so the table and the enum must keep the same
    // order.
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        if (std::strcmp(kKeys[i].name, name) == 0)
            return static_cast<Key>(i);
    }
    return std::nullopt;
}

const Catalogue &catalogue(const char *localeName)
{
    const Catalogue *found = findExact(QString::fromUtf8(localeName));
    if (!found) {
        ADD_FAILURE() << "no catalogue " << localeName;
        // ADD_FAILURE does not leave the function, so a reference must still be returned; static
        // storage keeps the table and the catalogue alive after the return.
        static const EntryData none[kKeyCount] = {};
        static const CatalogueData emptyData { "", nullptr, none };
        static const Catalogue empty(emptyData);
        return empty;
    }
    return *found;
}

QString textOf(const char *localeName, const char *key, const QStringList &args)
{
    const std::optional<Key> k = keyNamed(key);
    if (!k) {
        ADD_FAILURE() << "no key " << key;
        return {};
    }
    const Catalogue &c = catalogue(localeName);
    const auto index = static_cast<std::size_t>(*k);
    if (!c.has(index)) {
        ADD_FAILURE() << localeName << " lacks " << key;
        return {};
    }
    return c.text(index, args);
}

void forEachText(const char *localeName,
                 const std::function<void(const char *key, const QString &text)> &check)
{
    const Catalogue &c = catalogue(localeName);
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        if (!c.has(i))
            continue;
        QStringList markers;
        // A key with args 2 gets "{1}" and "{2}"; one with 0 gets an empty list.
        for (int n = 1; n <= kKeys[i].args; ++n)
            markers << QStringLiteral("{%1}").arg(n);
        check(kKeys[i].name, c.text(i, markers));
    }
}

CheckedText catalogueText(const char *key, const QString &text)
{
    CheckedText checked { .key = key, .text = text };
    const std::optional<Key> k = keyNamed(key);
    if (!k) {
        ADD_FAILURE() << "no key " << key;
        return checked;
    }
    const auto index = static_cast<std::size_t>(*k);
    checked.args = kKeys[index].args;
    QStringList markers;
    for (int n = 1; n <= checked.args; ++n)
        markers << QStringLiteral("{%1}").arg(n);
    checked.english = englishText(*k, markers);
    return checked;
}

const QStringList &translatedLocales()
{
    static const QStringList names = [] {
        QStringList all = supportedLocaleNames();
        all.removeAll(QStringLiteral("en"));
        return all;
    }();
    return names;
}

QString countedText(const char *localeName, const PluralFamily &family, qint64 n)
{
    const char *key = choosePlural(n, family.one, family.many, family.endsInOne, family.few);
    return textOf(localeName, key, { QString::number(n) });
}

} // namespace vx::l10n::test
