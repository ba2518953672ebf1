/*
 * Finds the text of a key for the current locale and falls back to English. initializeMessages
 * registers a catalogue and setCurrentLocaleName selects a name; the two are independent, and text
 * joins them by resolving the current name among the registered catalogues. All of them share one
 * LookupState, which owns the catalogues and remembers the last name resolved.
 */
#include "l10n/text_lookup.h"

#include "l10n/locale.h"

#include <QHash>

#include <map>
#include <memory>
#include <optional>

namespace vx::l10n {

namespace {

// Only the event loop loads and looks up, so the state needs no lock.
struct LookupState
{
    const CatalogueTable *table = &builtInCatalogues();
    // The unique_ptr keeps a catalogue at a fixed address, which the plain pointers in registry
    // and cachedCatalogue rely on.
    std::map<QString, std::unique_ptr<Catalogue>> instances;
    std::optional<QString> current;
    // Created by the first successful initializeMessages; absent means "all English".
    std::optional<QHash<QString, const Catalogue *>> registry;
    // The last current name a lookup resolved, and what it found (possibly none).
    std::optional<QString> cachedName;
    const Catalogue *cachedCatalogue = nullptr;
};

LookupState &state()
{
    static LookupState s;
    return s;
}

const Catalogue *resolveInRegistry(const QString &name)
{
    // The registry must exist here; text checks that before it calls.
    const auto &registry = *state().registry;
    for (const QString &form : candidateForms(name)) {
        if (registry.contains(form))
            return registry.value(form);
    }
    return nullptr;
}

} // namespace

QString currentLocaleName()
{
    LookupState &s = state();
    if (!s.current)
        s.current = QStringLiteral("en_US");
    return *s.current;
}

void setCurrentLocaleName(const QString &name)
{
    state().current = name;
}

const Catalogue *findExact(const QString &localeName)
{
    LookupState &s = state();
    if (auto it = s.instances.find(localeName); it != s.instances.end())
        return it->second.get();
    // A miss is not remembered, so an unknown name scans the table again each time.
    for (std::size_t i = 0; i < s.table->count; ++i) {
        const CatalogueData &data = s.table->items[i];
        if (localeName == QLatin1StringView(data.localeName)) {
            auto catalogue = std::make_unique<Catalogue>(data);
            const Catalogue *result = catalogue.get();
            s.instances.emplace(localeName, std::move(catalogue));
            return result;
        }
    }
    return nullptr;
}

const Catalogue *findGeneratedMessagesFor(const QString &localeName)
{
    for (const QString &form : candidateForms(localeName)) {
        if (const Catalogue *catalogue = findExact(form))
            return catalogue;
    }
    return nullptr;
}

bool initializeMessages(const QString &localeName)
{
    const QStringList &supported = supportedLocaleNames();
    QString available;
    // For "de_AT" the first two forms are not in the list, so "de" is taken.
    for (const QString &form : candidateForms(localeName)) {
        if (supported.contains(form)) {
            available = form;
            break;
        }
    }
    if (available.isNull())
        return false;

    // Every catalogue is compiled in, so there is nothing to load before registering.
    LookupState &s = state();
    if (!s.registry)
        s.registry.emplace();
    if (!s.registry->contains(available)) {
        const QString canonical = canonicalizedLocale(available);
        if (const Catalogue *catalogue = findGeneratedMessagesFor(canonical)) {
            s.registry->insert(available, catalogue);
            s.registry->insert(canonical, catalogue);
            // A name resolved before may resolve to this catalogue now.
            s.cachedName.reset();
            s.cachedCatalogue = nullptr;
        }
    }
    // True says that the name is supported, even when no catalogue was found and nothing was
    // registered.
    return true;
}

QString englishText(Key key, const QStringList &args)
{
    const KeyInfo &info = kKeys[static_cast<std::size_t>(key)];
    const QStringView english(kEnglishTexts + info.english.offset, qsizetype(info.english.size));
    // A fixed text points into the static English block without a copy; a template needs a new
    // string.
    return info.isTemplate
        ? applyEntry(english, args)
        : QString::fromRawData(reinterpret_cast<const QChar *>(english.data()), english.size());
}

QString text(Key key, const QStringList &args)
{
    LookupState &s = state();
    if (!s.registry)
        return englishText(key, args);
    const QString name = currentLocaleName();
    // Comparing names here lets setCurrentLocaleName leave the cache alone. A null result is
    // cached too, so a name that resolves to nothing is searched for once and not for every text.
    if (s.cachedName != name) {
        s.cachedCatalogue = resolveInRegistry(name);
        s.cachedName = name;
    }
    const auto index = static_cast<std::size_t>(key);
    // The fallback works key by key, so a catalogue lacking some keys still serves the others.
    if (!s.cachedCatalogue || !s.cachedCatalogue->has(index))
        return englishText(key, args);
    return s.cachedCatalogue->text(index, args);
}

namespace testing {

void reset(const CatalogueTable *table)
{
    LookupState &s = state();
    // The fresh state destroys the catalogues, so pointers obtained from findExact earlier become
    // invalid. It also restores the built-in table, which is why the given one is set afterwards.
    s = LookupState();
    if (table)
        s.table = table;
}

} // namespace testing

} // namespace vx::l10n
