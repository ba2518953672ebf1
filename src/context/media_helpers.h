#pragma once

#include "utils/exception.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vx {

VX_DECLARE_EXCEPTION(ImageFormatException, Exception)

// Pictures of messages, posts, avatars and stickers: picking, shrinking to a width, thumbnails
// and what the program can show. Decoding and encoding run off the event loop (QtConcurrent);
// the tasks resume on it.

inline constexpr int kImageThumbWidth = 400;

// The platform's file chooser, which the interface implements.
class ImageChooser
{
public:
    virtual ~ImageChooser() = default;
    // The image files the user chose, in the chooser's order; empty when cancelled.
    virtual QCoro::Task<QStringList> chooseImages(bool multiple) = 0;
};

// The first image file chosen, or none.
QCoro::Task<std::optional<QString>> selectImageFromFile(std::shared_ptr<ImageChooser> chooser);
// The image files chosen, in order; empty when none.
QCoro::Task<QStringList> selectImages(std::shared_ptr<ImageChooser> chooser);

// The image cache of the interface: a picture just written is loaded into it so that the next
// build shows it without reading the disk. Bound in the service registry by the interface;
// without one, nothing is cached.
class ImageCache
{
public:
    virtual ~ImageCache() = default;
    // Loads the file at `path` anew (a thumbnail may have been rewritten under the same path).
    virtual void precache(const QString &path) = 0;
};
// Hands the file to the registered ImageCache, when there is one.
void precacheImage(const QString &path);

// The same as resizeImageBytes, on the calling thread: for work that already runs on a worker.
QByteArray resizeImageBytesNow(const QByteArray &bytes, int maxWidth);

// The picture scaled to exactly `maxWidth` pixels wide (height in proportion, at least 1) with
// averaging, as JPEG of quality 100, when it is wider; otherwise, or when the bytes are no
// picture, the bytes unchanged. The width is the one shown: a JPEG's orientation is applied
// first. Transparent parts become white, since JPEG has no transparency.
QCoro::Task<QByteArray> resizeImageBytes(QByteArray bytes, int maxWidth);
// The file's bytes unchanged when it isAnimated, else resizeImageBytes of them. Throws
// FileSystemException when it cannot be read.
QCoro::Task<QByteArray> resizeImageFile(QString file, int maxWidth);
// Writes `target` (its directory made first): a copy of the source when it isAnimated, else
// resizeImageBytes of its bytes; a reader never sees half a file. Gives the target. Throws
// FileSystemException.
QCoro::Task<QString> resizeImageAndGetFile(QString source, QString target, int maxWidth);
// The picture re-encoded as JPEG of quality 100; throws ImageFormatException when the bytes are
// no picture.
QCoro::Task<QByteArray> bytesToJpgBytes(QByteArray bytes);

// Where the thumbnail of the image at `file` lives: "thumb/<file name>" beside it.
QString imageThumbnailPath(const QString &file);
// Writes the thumbnail (resizeImageAndGetFile to 400 pixels wide) and caches it.
QCoro::Task<> thumbnailImage(QString file);

// False for no file; true when its content is GIF or WebP (every WebP counts, moving or not), or
// when its extension (with the dot, case as written) contains "gif" or "webp".
bool isAnimated(const QString &file);
// True when the program cannot show the file: no file, or one whose extension is exactly
// ".heic" and whose content is not in fact JPEG or PNG (except on macOS, which shows HEIC).
QCoro::Task<bool> isUnsupportedMedia(QString file);
// `ext` (with its dot) when it is, in any case, one of .jpeg .jpg .heic .png .gif .webp;
// ".jpg" otherwise.
QString patchExtension(const QString &ext);
// Width divided by height as the picture is shown, read from the file's header without
// decoding; 1.0 when the size cannot be read.
double getAspectRatio(const QString &file);

} // namespace vx
