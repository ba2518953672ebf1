/*
 * Gives the short mark that stands for a media message, and the current locale. Two tables map
 * type names to functions, which are called only when a mark is asked for. `init` must run first,
 * because `localization` throws until then and `getMediaMessageMark` relies on that check.
 */
#include "context/localization_manager.h"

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
    _localization = S();
    return *_localization;
}

const S &LocalizationManager::localization() const
{
    if (!_localization)
        throw StateError(QStringLiteral("LocalizationManager used before init"));
    return *_localization;
}

// Only the first file decides: "MEDIA" with files of type IMAGE and VIDEO gives the image mark and
// a space. An unknown type finds a null function and gives an empty string.
QString LocalizationManager::getMediaMessageMark(const QString &messageType,
                                                 const nlohmann::ordered_json &metadata) const
{
    // Called only for its exception when `init` has not run.
    localization();
    Mark mark = nullptr;
    if (messageType == u"MEDIA") {
        if (!metadata.is_object() || !metadata.contains("mediaFiles"))
            return QString();
        // A copy, because the parsed list may replace it below.
        nlohmann::ordered_json files = metadata.at("mediaFiles");
        // Metadata kept as text holds the list as JSON text.
        if (files.is_string())
            files = nlohmann::ordered_json::parse(files.get<std::string>(), nullptr, false);
        // Text that is not valid JSON parses without an exception to a discarded value, which is
        // not an array and so ends here.
        if (!files.is_array() || files.empty() || !files[0].is_object())
            return QString();
        const auto type = files[0].find("mediaType");
        if (type == files[0].end() || !type->is_string())
            return QString();
        mark = _mediaTypeLocales.value(QString::fromStdString(type->get<std::string>()));
    } else {
        mark = _messageTypeLocales.value(messageType);
    }
    return mark ? mark() + u' ' : QString();
}

l10n::Locale LocalizationManager::getCurrentLocale() const
{
    return _rootLocale.value_or(l10n::Locale(QStringLiteral("en")));
}

} // namespace vx
