#pragma once

#include "l10n/locale.h"
#include "l10n/s.h"

#include <QHash>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace vx {

// The text accessor for code without a screen of its own, the localized marks that stand
// before message previews, and the locale of the root view. The marks are read when asked,
// so they follow every later load of a language.
class LocalizationManager
{
public:
    LocalizationManager();

    // Keeps the accessor; the first screen calls this each time it is built.
    S init();
    // The kept accessor; a StateError before the first init.
    const S &localization() const;

    // The mark of a message type (its enum name, such as "VOICE") followed by one space, or
    // the empty text. For MEDIA the mark is that of the first file in the metadata's
    // "mediaFiles", read by the mapper as a list of MediaFile (a null `metadata` is none); a
    // list that does not read gives no mark.
    QString getMediaMessageMark(const QString &messageType,
                                const nlohmann::ordered_json &metadata) const;

    // The root view tells the locale the toolkit resolved for it; none until it exists.
    void setRootLocale(std::optional<l10n::Locale> locale) { _rootLocale = std::move(locale); }
    // The root view's locale, or the locale "en" before there is one.
    l10n::Locale getCurrentLocale() const;

private:
    using Mark = QString (*)();

    std::optional<S> _localization;
    QHash<QString, Mark> _messageTypeLocales;
    QHash<QString, Mark> _mediaTypeLocales;
    std::optional<l10n::Locale> _rootLocale;
};

} // namespace vx
