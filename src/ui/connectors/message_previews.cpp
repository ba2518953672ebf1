/*
 * Turns a message into the small data a compact preview draws: a kind, an icon, a line of text
 * and, for media, a row of fading thumbnails. buildMessagePreview() maps the type to a kind, lets
 * expiry override it, then fills the fields of that kind. Media goes through
 * mediaFilesOfMetadata(), which reads the file entries, and MediaContentPreview::of(), which looks
 * up cached thumbnails and adds the counter. No state is kept between calls, and metadata fields
 * that are missing or of the wrong type read as empty values.
 */
#include "ui/connectors/message_previews.h"

#include "actions/media/abstract_load_media_content_action.h"
#include "l10n/s.h"

#include <QDir>
#include <QFileInfo>

namespace vx {

namespace {

constexpr double kDefaultMediaSize = 16;

QString text(const Json &metadata, const char *key)
{
    if (!metadata.is_object())
        return {};
    const auto found = metadata.find(key);
    return found != metadata.end() && found->is_string()
        ? QString::fromStdString(found->get<std::string>())
        : QString();
}

// Only a JSON boolean counts: a missing key, the number 1 or the string "true" all give false.
bool isTrue(const Json &metadata, const char *key)
{
    if (!metadata.is_object())
        return false;
    const auto found = metadata.find(key);
    return found != metadata.end() && found->is_boolean() && found->get<bool>();
}

QString placeholderIconOf(MediaType type)
{
    switch (type) {
    case MediaType::IMAGE:
        return QStringLiteral("assets/icons/image_16.svg");
    case MediaType::VIDEO:
        return QStringLiteral("assets/icons/video_gallery_16.svg");
    case MediaType::VOICE:
        return QStringLiteral("assets/icons/voice_16.svg");
    default:
        return QStringLiteral("assets/icons/file_16.svg");
    }
}

// A path comes back only when the file is already in the cache, so an empty result leaves the row
// with its placeholder icon.
QString thumbnailOf(const MediaFile &file, const QString &cacheDirectory)
{
    const QString directory = mediaCacheDirs().value(file.mediaType);
    if (directory.isEmpty() || cacheDirectory.isEmpty() || file.id.isEmpty())
        return {};
    const QString name = file.thumbnailCacheName();
    const QString path = QDir(cacheDirectory).filePath(directory + QLatin1Char('/') + name);
    // fileName() drops everything up to the last slash, so a name such as a/b comes back as b,
    // fails the comparison and gives no path.
    return QFileInfo(path).fileName() == name && QFileInfo(path).isFile() ? path : QString();
}

// The sticker's id: the JSON content's "id", else the first key of "files".
QString stickerIdOf(const MessagePreviewParams &params)
{
    if (!params.content.isEmpty()) {
        // With exceptions turned off, malformed content parses to a discarded value, which is no
        // object, so text() returns an empty id. Once there is content, the metadata is not tried.
        const Json data = Json::parse(params.content.toStdString(), nullptr, false);
        return text(data, "id");
    }
    const auto files
        = params.metadata.is_object() ? params.metadata.find("files") : params.metadata.end();
    // Covers metadata that is no object as well, since the lookup above yields end() for it.
    if (files == params.metadata.end() || !files->is_object() || files->empty())
        return {};
    return QString::fromStdString(files->begin().key());
}

} // namespace

QString retrieveCounterText(int count, int itemsPerRow)
{
    // With 5 files and 3 per row, 2 are hidden and the text is "+2"; with 13 files, 10 are hidden
    // and it becomes "+...".
    const int hidden = count - itemsPerRow;
    if (hidden <= 0)
        return {};
    return hidden < 10 ? QStringLiteral("+%1").arg(hidden) : QStringLiteral("+...");
}

double previewOpacity(int k, int itemsPerRow)
{
    // Dividing by itemsPerRow + 1 keeps the last item visible: a row of 3 gets 0.75, 0.5 and 0.25.
    return 1.0 - double(k) / double(itemsPerRow + 1);
}

MediaContentPreview MediaContentPreview::of(const QList<MediaFile> &files, double size,
                                            bool expired, int itemsPerRow,
                                            const QString &cacheDirectory)
{
    MediaContentPreview preview;
    preview.size = size;
    // The size is set before this return, so an empty preview still carries it.
    if (expired || files.isEmpty() || itemsPerRow <= 0)
        return preview;
    const qsizetype shown = std::min<qsizetype>(files.size(), itemsPerRow);
    for (qsizetype i = 0; i < shown; ++i) {
        // The loop counts from 0 and previewOpacity() from 1, hence the + 1. The first file is the
        // most opaque.
        preview.items << PreviewThumbnail { .path = thumbnailOf(files[i], cacheDirectory),
                                            .placeholderIcon
                                            = placeholderIconOf(files[i].mediaType),
                                            .opacity = previewOpacity(int(i) + 1, itemsPerRow) };
    }
    preview.counter = retrieveCounterText(int(files.size()), itemsPerRow);
    return preview;
}

QList<MediaFile> mediaFilesOfMetadata(const Json &metadata)
{
    if (!metadata.is_object())
        return {};
    const auto found = metadata.find("mediaFiles");
    if (found == metadata.end() || !found->is_array())
        return {};
    QList<MediaFile> files;
    for (const Json &entry : *found) {
        try {
            files << json::read<MediaFile>(entry);
        } catch (const std::exception &) {
            // An unreadable entry is left out; the others still show.
        }
    }
    return files;
}

MessagePreview buildMessagePreview(MessageType type, const MessagePreviewParams &params,
                                   const QString &cacheDirectory)
{
    MessagePreview preview;
    switch (type) {
    case MessageType::FILE:
        preview.kind = MessagePreview::Kind::File;
        break;
    case MessageType::VOICE:
        preview.kind = MessagePreview::Kind::Voice;
        break;
    case MessageType::MEDIA:
        preview.kind = MessagePreview::Kind::Media;
        break;
    case MessageType::STICKER:
        preview.kind = MessagePreview::Kind::Sticker;
        break;
    default:
        // Returns ahead of the expiry check, so a type without a preview of its own stays Fallback
        // even when its content has expired.
        return preview;
    }
    // Replaces the kind chosen above. Icon, media and textShown keep their defaults.
    if (isTrue(params.metadata, "isContentExpired")) {
        preview.kind = MessagePreview::Kind::Expired;
        preview.text = S::contentExpired();
        return preview;
    }
    const QString quote = text(params.metadata, "quote");
    switch (preview.kind) {
    case MessagePreview::Kind::Voice:
        preview.icon = QStringLiteral("assets/icons/voice_16.svg");
        preview.text = S::mediaMessageMarkVoice();
        preview.textShown = true;
        break;
    case MessagePreview::Kind::File:
        preview.icon = QStringLiteral("assets/icons/file_16.svg");
        preview.text = S::mediaMessageMarkFile();
        preview.textShown = true;
        break;
    case MessagePreview::Kind::Media: {
        const double size = params.mediaSize.value_or(kDefaultMediaSize);
        // Expired content has already returned, hence the fixed false.
        preview.media = MediaContentPreview::of(mediaFilesOfMetadata(params.metadata), size, false,
                                                3, cacheDirectory);
        preview.text = quote;
        preview.textShown = !quote.isEmpty();
        // A size of 16, given or defaulted, leaves this false; 24 turns it on.
        preview.alignBottom = size > kDefaultMediaSize;
        break;
    }
    case MessagePreview::Kind::Sticker: {
        preview.icon = QStringLiteral("assets/icons/file_16.svg");
        const QString id = stickerIdOf(params);
        if (!id.isEmpty() && !cacheDirectory.isEmpty()) {
            const QString path = QDir(cacheDirectory).filePath(QStringLiteral("stickers/") + id);
            // An id with a slash gets no path, as only its last part would be the file name.
            // Whether the file exists is not tested here, unlike in thumbnailOf().
            if (QFileInfo(path).fileName() == id)
                preview.stickerPath = path;
        }
        preview.text = S::mediaMessageMarkSticker();
        // The quote only decides whether the type mark is shown; its words are not used for a
        // sticker.
        preview.textShown = !quote.isEmpty();
        preview.alignBottom = true;
        break;
    }
    default:
        break;
    }
    return preview;
}

} // namespace vx
