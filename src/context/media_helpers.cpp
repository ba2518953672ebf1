/*
 * Picks, shrinks and re-encodes pictures and decides from a file's first bytes and its extension
 * how to treat it. The functions ending in "Now" do the blocking work on the calling thread; the
 * coroutines hand them to QtConcurrent and turn the error text they return into exceptions once
 * back from the worker. Shrinking passes through decode, scaling and encodeJpeg, while files that
 * isAnimated accepts go round that path unchanged. A thumbnail is written first and put in the
 * image cache afterwards.
 */
#include "context/media_helpers.h"

#include "context/file_helpers.h"
#include "modules/service_registry.h"
#include "system/private_files.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace vx {

namespace {

// Other covers unknown bytes as well as a file that cannot be opened.
enum class Content { Other, Jpeg, Png, Gif, Webp };

// A head shorter than a signature does not match it, so empty input gives Other.
Content sniff(const QByteArray &head)
{
    if (head.startsWith("\xFF\xD8\xFF"))
        return Content::Jpeg;
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return Content::Png;
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return Content::Gif;
    // RIFF is a container that WAV and AVI use too, so bytes 8 to 11 must also name the WebP form.
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return Content::Webp;
    return Content::Other;
}

Content sniffFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Content::Other;
    // 12 bytes are as many as the longest check in sniff needs.
    return sniff(file.read(12));
}

// The extension with its dot, as written; empty for none or only a leading dot.
QString extensionOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "a.b.png" gives ".png"; in ".gif" the dot is at 0, so the name counts as having no
    // extension.
    return dot > 0 ? name.mid(dot) : QString();
}

// The picture as shown (orientation applied); null when the bytes are none.
QImage decode(const QByteArray &bytes)
{
    QBuffer buffer;
    // The data must be set before opening, since an open QBuffer ignores setData.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

// JPEG quality 100 over white, since JPEG keeps no transparency; empty when encoding fails.
QByteArray encodeJpeg(QImage image)
{
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        // The painter must let go of `flat` before the image is moved away.
        painter.end();
        image = std::move(flat);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 100))
        return {};
    return jpeg;
}

// What a worker hands back: an empty `error` means success. Passing text instead of throwing lets
// the awaiting coroutine add the paths to its exception.
struct Outcome
{
    QByteArray bytes;
    QString error;
};

Outcome readNow(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return { {}, file.errorString() };
    Outcome outcome { file.readAll(), {} };
    // readAll returns whatever it got before a failure, so only error() tells a broken read from a
    // short file.
    if (file.error() != QFileDevice::NoError)
        outcome.error = file.errorString();
    return outcome;
}

QString writeNow(const QString &path, const QByteArray &bytes)
{
    return writePrivateFile(path, bytes);
}

Outcome resizeFileNow(const QString &path, int maxWidth)
{
    Outcome outcome = readNow(path);
    if (outcome.error.isEmpty())
        outcome.bytes = resizeImageBytesNow(outcome.bytes, maxWidth);
    return outcome;
}

// The source is read completely and closed before the target is written. The text returned may
// come from either step; empty means both succeeded.
QString resizeFileToNow(const QString &source, const QString &target, int maxWidth)
{
    const Outcome resized = resizeFileNow(source, maxWidth);
    if (!resized.error.isEmpty())
        return resized.error;
    return writeNow(target, resized.bytes);
}

// Empty when the bytes are no picture or the encoding fails.
QByteArray jpegNow(const QByteArray &bytes)
{
    const QImage image = decode(bytes);
    return image.isNull() ? QByteArray() : encodeJpeg(image);
}

} // namespace

QCoro::Task<std::optional<QString>> selectImageFromFile(std::shared_ptr<ImageChooser> chooser)
{
    const QStringList paths = co_await chooser->chooseImages(false);
    // An empty first path counts as no choice, just like a cancelled chooser.
    if (paths.isEmpty() || paths.first().isEmpty())
        co_return std::nullopt;
    co_return paths.first();
}

QCoro::Task<QStringList> selectImages(std::shared_ptr<ImageChooser> chooser)
{
    co_return co_await chooser->chooseImages(true);
}

void precacheImage(const QString &path)
{
    auto &registry = ServiceRegistry::instance();
    // Asked first because the cache is optional; without one the call does nothing.
    if (registry.isReady<ImageCache>())
        registry.get<ImageCache>()->precache(path);
}

QByteArray resizeImageBytesNow(const QByteArray &bytes, int maxWidth)
{
    // A width below 1 cannot be scaled to, so it means no shrinking.
    if (maxWidth < 1)
        return bytes;
    const QImage image = decode(bytes);
    // Pictures are never enlarged. The width compared is the one after decode has applied the
    // orientation: a 4000 × 3000 photo with a quarter turn counts as 3000 wide.
    if (image.isNull() || image.width() <= maxWidth)
        return bytes;
    // 3000 × 4000 shrunk to 400 gives 533.3, rounded to 533. A 5000 × 3 strip would give 0.24 and
    // round to 0, which the lower bound raises to 1. Working in double keeps the product from
    // overflowing int.
    const int height
        = std::max(1, int(std::lround(double(image.height()) * maxWidth / double(image.width()))));
    QByteArray jpeg = encodeJpeg(
        image.scaled(maxWidth, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // A failed encoding falls back to the original bytes, so the caller gets a picture that is too
    // wide rather than nothing.
    return jpeg.isEmpty() ? bytes : jpeg;
}

QCoro::Task<QByteArray> resizeImageBytes(QByteArray bytes, int maxWidth)
{
    co_return co_await QtConcurrent::run(&resizeImageBytesNow, bytes, maxWidth);
}

// The file name is taken by value because the coroutine still needs it for the error text after
// suspending. The isAnimated check runs before the first suspension, on the calling thread, and
// reads at most 12 bytes.
QCoro::Task<QByteArray> resizeImageFile(QString file, int maxWidth)
{
    // One co_await per statement: g++ 12 mishandles the temporaries of a conditional operator
    // whose branches both suspend.
    QFuture<Outcome> work = isAnimated(file) ? QtConcurrent::run(&readNow, file)
                                             : QtConcurrent::run(&resizeFileNow, file, maxWidth);
    Outcome outcome = co_await work;
    if (!outcome.error.isEmpty())
        throw FileSystemException(QStringLiteral("Cannot read ") + file + QStringLiteral(": ")
                                  + outcome.error);
    co_return outcome.bytes;
}

// Animated sources are copied because decode reads a single frame, so re-encoding would lose the
// movement. The directory comes first since both the copy and the write need it.
QCoro::Task<QString> resizeImageAndGetFile(QString source, QString target, int maxWidth)
{
    co_await prepareDirectory(target);
    if (isAnimated(source))
        co_return co_await copy(source, target);
    const QString error = co_await QtConcurrent::run(&resizeFileToNow, source, target, maxWidth);
    // The error may concern reading the source or writing the target, so the message names both.
    if (!error.isEmpty())
        throw FileSystemException(QStringLiteral("Cannot write ") + target
                                  + QStringLiteral(" from ") + source + QStringLiteral(": ")
                                  + error);
    co_return target;
}

QCoro::Task<QByteArray> bytesToJpgBytes(QByteArray bytes)
{
    const QByteArray jpeg = co_await QtConcurrent::run(&jpegNow, bytes);
    // jpegNow gives empty bytes both for undecodable input and for a failed encoding; both end in
    // this one exception.
    if (jpeg.isEmpty())
        throw ImageFormatException(QStringLiteral("The bytes are no picture that can be encoded"));
    co_return jpeg;
}

QString imageThumbnailPath(const QString &file)
{
    const QFileInfo info(file);
    // "/a/b.png" gives "/a/thumb/b.png". The name keeps its extension even when the shrunk picture
    // is stored as JPEG.
    return info.dir().filePath(QStringLiteral("thumb/") + info.fileName());
}

QCoro::Task<> thumbnailImage(QString file)
{
    const QString target
        = co_await resizeImageAndGetFile(file, imageThumbnailPath(file), kImageThumbWidth);
    // Only after the write has finished, since the cache loads the file from the disk.
    precacheImage(target);
}

bool isAnimated(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return false;
    const Content content = sniffFile(file);
    // Content decides first, so a GIF named ".jpg" is still recognised; the extension only adds
    // files whose bytes say something else.
    if (content == Content::Gif || content == Content::Webp)
        return true;
    const QString extension = extensionOf(file);
    return extension.contains(QLatin1String("gif")) || extension.contains(QLatin1String("webp"));
}

QCoro::Task<bool> isUnsupportedMedia(QString file)
{
    if (!QFileInfo(file).isFile())
        co_return true;
#ifdef Q_OS_MACOS
    co_return false;
#else
    if (extensionOf(file) != QLatin1String(".heic"))
        co_return false;
    // A file named ".heic" may really hold JPEG or PNG, which can be shown, so its bytes have the
    // last word. The read runs on a worker.
    const Content content = co_await QtConcurrent::run(&sniffFile, file);
    const bool shown = content == Content::Jpeg || content == Content::Png;
    co_return !shown;
#endif
}

QString patchExtension(const QString &ext)
{
    static const QStringList known { QStringLiteral(".jpeg"), QStringLiteral(".jpg"),
                                     QStringLiteral(".heic"), QStringLiteral(".png"),
                                     QStringLiteral(".gif"),  QStringLiteral(".webp") };
    // The comparison ignores case but the extension is returned as written: ".PNG" stays ".PNG",
    // while ".bmp" or an empty one becomes ".jpg".
    return known.contains(ext.toLower()) ? ext : QStringLiteral(".jpg");
}

double getAspectRatio(const QString &file)
{
    QImageReader reader(file);
    // A wrong extension then does not keep the header from being read.
    reader.setDecideFormatFromContent(true);
    QSize size = reader.size();
    // This also keeps a height of 0 out of the division below.
    if (!size.isValid() || size.isEmpty())
        return 1.0;
    // The Rotate90 bit is also set in the 270 degree turn and in the mirrored quarter turns, so
    // this one test finds each orientation that swaps the sides. A stored 4000 × 3000 with such a
    // turn gives 3000 / 4000 = 0.75.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return double(size.width()) / double(size.height());
}

} // namespace vx
