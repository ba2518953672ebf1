/*
 * Finds the localized mark for a message in one of two tables, which hold pointers to accessor
 * functions rather than finished texts. Most types are looked up by their own name, while MEDIA is
 * resolved through the media type of its first file. The accessor kept by init() must exist before
 * a mark is asked for.
 */
#include "app_context/localization_manager.h"

#include "mappers/json_mapper.h"
#include "model/wire/messages.h"
#include "utils/exception.h"

namespace vx {

LocalizationManager::LocalizationManager()
    : _messageTypeLocales {
        {QStringLiteral("FILE"), &S::mediaMessageMarkFile},
        {QStringLiteral("VOICE"), &S::mediaMessageMarkVoice},
        {QStringLiteral("STICKER"), &S::mediaMessageMarkSticker},
        {QStringLiteral("LINK_CHANNEL"), &S::mediaMessageMarkLinkChannel},
        {QStringLiteral("LINK_CONTACT"), &S::mediaMessageMarkLinkContact},
    }
    , _mediaTypeLocales {
        {QStringLiteral("FILE"), &S::mediaMessageMarkFile},
        {QStringLiteral("IMAGE"), &S::mediaMessageMarkImage},
        {QStringLiteral("VOICE"), &S::mediaMessageMarkVoice},
        {QStringLiteral("VIDEO"), &S::mediaMessageMarkVideo},
    }
{
}

S LocalizationManager::init()
{
    // A repeated call replaces the kept accessor, and the caller gets a copy.
    _localization = S();
    return *_localization;
}

const S &LocalizationManager::localization() const
{
    if (!_localization)
        throw StateError(QStringLiteral("LocalizationManager used before init"));
    return *_localization;
}

QString LocalizationManager::getMediaMessageMark(const QString &messageType,
                                                 const nlohmann::ordered_json &metadata) const
{
    // Called only for its check: it throws before init(), even for a type that has no mark.
    localization();
    Mark mark = nullptr;
    if (messageType == u"MEDIA") {
        if (!metadata.is_object())
            return QString();
        const auto entry = metadata.find("mediaFiles");
        if (entry == metadata.end())
            return QString();
        // Only mapping failures are turned into "no mark"; other exceptions reach the caller.
        try {
            // Metadata kept as text holds the list as JSON text.
            const auto files = entry->is_string()
                ? json::fromText<QList<MediaFile>>(entry->get_ref<const std::string &>())
                : json::read<QList<MediaFile>>(*entry);
            if (files.isEmpty())
                return QString();
            mark = _mediaTypeLocales.value(QString::fromLatin1(enumName(files.first().mediaType)));
        } catch (const JsonMappingException &) {
            return QString();
        }
    } else {
        // A name that is not in the table yields a null pointer, which the last line turns into
        // the empty text. "VOICE" yields its mark and one space.
        mark = _messageTypeLocales.value(messageType);
    }
    return mark ? mark() + u' ' : QString();
}

l10n::Locale LocalizationManager::getCurrentLocale() const
{
    // A fallback for callers that ask before the root view has reported its locale.
    return _rootLocale.value_or(l10n::Locale(QStringLiteral("en")));
}

} // namespace vx
