#pragma once

#include "mappers/json_mapper.h"
#include "model/model_enums.h"
#include "model/wire/messages.h"
#include "model/wire_enums.h"

#include <QList>
#include <QString>

#include <optional>

namespace vx {

// A message in miniature: the quoted message of a reply, the reply or edit strip of the
// composer, the pinned bar. The factory picks the preview by type; each shows a small media
// part and a type mark or one line of text.

struct MessagePreviewParams
{
    // "quote" (the text to show), "isContentExpired", "mediaFiles", "files".
    Json metadata = Json::object();
    MessageStatus status = MessageStatus::STATIC;
    bool isMine = false;
    QString content;
    std::optional<double> fontSize;
    // The side of a media thumbnail; 16 when absent.
    std::optional<double> mediaSize;
};

// One thumbnail of a row of fading thumbnails.
struct PreviewThumbnail
{
    // The cached thumbnail; "" when there is none (the placeholder icon stands).
    QString path;
    QString placeholderIcon;
    double opacity = 1;

    bool operator==(const PreviewThumbnail &) const = default;
};

// A row of thumbnails of a message's media.
struct MediaContentPreview
{
    double size = 16;
    QList<PreviewThumbnail> items;
    // "+N" over the last item; "" when every file is shown.
    QString counter;

    bool operator==(const MediaContentPreview &) const = default;

    // Nothing when there are no media files or the content expired; else the first
    // `itemsPerRow` files.
    static MediaContentPreview of(const QList<MediaFile> &files, double size, bool expired,
                                  int itemsPerRow, const QString &cacheDirectory);
};

// "+N" for N = count − itemsPerRow below 10, "+..." from 10, "" when nothing is hidden.
QString retrieveCounterText(int count, int itemsPerRow);
// The k-th shown item (k from 1) of a row of n: 1 − k/(n + 1).
double previewOpacity(int k, int itemsPerRow);

struct MessagePreview
{
    enum class Kind { Fallback, Expired, Voice, File, Media, Sticker };

    Kind kind = Kind::Fallback;
    // The icon of the voice and file previews, the sticker's placeholder.
    QString icon;
    // The type mark ("Voice message", "File", "Sticker"), or the media preview's line of text.
    QString text;
    MediaContentPreview media;
    QString stickerPath;
    // The text part stands beside the media part (a quote that is not empty).
    bool textShown = false;
    // The row aligns its children at the bottom (a media part taller than 16).
    bool alignBottom = false;

    bool operator==(const MessagePreview &) const = default;
};

// The preview of a message of `type`: FILE, VOICE, MEDIA and STICKER have their own; any other
// type is the caller's fallback. Expired content shows the expired notice only.
MessagePreview buildMessagePreview(MessageType type, const MessagePreviewParams &params,
                                   const QString &cacheDirectory);

// The media files of a metadata object's "mediaFiles"; empty when absent or unreadable.
QList<MediaFile> mediaFilesOfMetadata(const Json &metadata);

} // namespace vx
