/*
 * Turns pasted, dropped or picked content into files that a message can carry. Paths or a
 * clipboard image first become FileInfo entries, attachKindOf then sorts an entry by its content
 * type, and the two coroutines put a picture or a video in the cache and return its FileData.
 * Names made here carry a fresh UUID, so preparing the same source twice gives two separate files.
 * No state is shared between the functions.
 */
#include "ui/connectors/composer_files.h"

#include "context/file_helpers.h"
#include "context/media_helpers.h"
#include "system/private_files.h"
#include "utils/uuid.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QUrl>

namespace vx {

namespace {

constexpr int kLongestSide = 1920;

QStringList localPathsOf(const QMimeData &data)
{
    QStringList paths;
    if (!data.hasUrls())
        return paths;
    for (const QUrl &url : data.urls()) {
        // Web addresses are dropped, so a clipboard holding only links yields an empty list and
        // the paste goes on to look for an image.
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

} // namespace

QList<FileInfo> fileInfosOf(const QStringList &paths)
{
    QList<FileInfo> files;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // Folders and vanished paths are skipped, so the result can be shorter than the input.
        if (!info.isFile())
            continue;
        files << FileInfo { .path = info.absoluteFilePath(),
                            .name = info.fileName(),
                            .size = info.size() };
    }
    return files;
}

std::optional<QList<FileInfo>> filesOfPaste(const QMimeData &data, const QString &cacheDir)
{
    const QStringList paths = localPathsOf(data);
    if (!paths.isEmpty()) {
        // Only the first entry decides whether this is a file paste; later entries that are no
        // files are just left out by fileInfosOf.
        if (!QFileInfo(paths.first()).isFile())
            return std::nullopt;
        return fileInfosOf(paths);
    }
    if (!data.hasImage())
        return std::nullopt;
    const QImage image = qvariant_cast<QImage>(data.imageData());
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no transparency: transparent parts become white.
    QImage opaque(image.size(), QImage::Format_RGB32);
    // A new QImage of a given size starts with undefined pixels, so the fill has to come before
    // the drawing.
    opaque.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is saved.
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    opaque.save(&buffer, "JPG", 100);
    const QString name = uuidV1() + QStringLiteral(".jpg");
    const QString path = QDir(cacheDir).filePath(QStringLiteral("images/") + name);
    if (const QString failure = writePrivateFile(path, bytes); !failure.isEmpty())
        throw FileSystemException(failure);
    return QList<FileInfo> { FileInfo { .path = path, .name = name, .size = bytes.size() } };
}

AttachKind attachKindOf(const FileInfo &file)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file.path);
    // An unrecognised file gets the default type, which becomes an empty name here, so it fails
    // both tests below and is sent as a plain file.
    const QString name = type.isValid() && !type.isDefault() ? type.name() : QString();
    if (name.contains(QLatin1String("video")))
        return AttachKind::Video;
    if (!name.contains(QLatin1String("image")))
        return AttachKind::File;
    // Decided by the suffix alone, before any reader is tried, so HEIC is refused even where an
    // image plugin could decode it.
    if (QFileInfo(file.path).suffix().compare(QLatin1String("heic"), Qt::CaseInsensitive) == 0)
        return AttachKind::UnsupportedImage;
    const QSize size = QImageReader(file.path).size();
    return size.isValid() && !size.isEmpty() ? AttachKind::Image : AttachKind::UnsupportedImage;
}

QString imageTargetPath(const QString &cacheDir, const QString &mimeType)
{
    const QString extension = patchExtension(QLatin1Char('.') + mimeType.section(u'/', 1));
    return QDir(cacheDir).filePath(QStringLiteral("images/") + uuidV1() + extension);
}

QCoro::Task<FileData> prepareImage(QString source, QString target)
{
    const QSize size = QImageReader(source).size();
    // The longer side sets the scale, but the resize takes a width: 3000x4000 gives 3000 * 1920 /
    // 4000 = 1440, which makes the height 1920. The product is taken in 64 bits so that it cannot
    // overflow. An unreadable size has width -1, which is raised to 1.
    const int longest = std::max(size.width(), size.height());
    // Within the limit the bytes stay as they are.
    const int width = longest > kLongestSide ? int(qint64(size.width()) * kLongestSide / longest)
                                             : std::max(size.width(), 1);
    const QString written = co_await resizeImageAndGetFile(source, target, width);
    // Works on the written picture, so it must wait for the resize to finish.
    co_await thumbnailImage(written);
    co_return FileData(QFileInfo(written).fileName(), written, MediaType::IMAGE);
}

QCoro::Task<FileData> prepareVideo(QString source, QString cacheDir)
{
    // Without a suffix the dot is left out too, so the name never ends in a bare dot.
    const QString suffix = QFileInfo(source).suffix();
    const QString target
        = QDir(cacheDir).filePath(QStringLiteral("video/") + uuidV1()
                                  + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
    const QString copied = co_await copy(source, target);
    co_return FileData(QFileInfo(copied).fileName(), copied, MediaType::VIDEO);
}

} // namespace vx
