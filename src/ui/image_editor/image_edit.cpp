/*
 * Edits a picked image by crop, flip and rotation and hands the result to a caller as bytes. The
 * state object reads the image's size once; gestures and buttons then change a small edit record,
 * and no pixel is touched until completeEdit. That coroutine renders the source on a worker thread
 * into a PNG file, may resize it, and calls the upload handler. The same editable() test guards
 * the gestures, the buttons and the render, so they are refused while a render runs.
 */
#include "ui/image_editor/image_edit.h"

#include "app_context/app_context_holder.h"
#include "context/file_helpers.h"
#include "context/media_helpers.h"
#include "context/own_avatar_files.h"
#include "db/db_provider.h"
#include "services/services.h"
#include "ui/dialogs/dialog_service.h"
#include "utils/uuid.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QTransform>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace vx {

ImageEditorParams ImageEditorParams::copy(UploadHandler handler) const
{
    ImageEditorParams next = *this;
    if (handler)
        next.uploadHandler = std::move(handler);
    return next;
}

QRectF initialCropRect(QSizeF image, std::optional<double> ratio)
{
    if (image.isEmpty())
        return {};
    if (!ratio || *ratio <= 0)
        return QRectF(QPointF(0, 0), image);
    // Starts from the full width and falls back to the full height when that is too tall: 800 x
    // 400 at ratio 1 first gives 800 x 800, then 400 x 400 with its left edge at 200.
    double width = image.width();
    double height = width / *ratio;
    if (height > image.height()) {
        height = image.height();
        width = height * *ratio;
    }
    return QRectF((image.width() - width) / 2, (image.height() - height) / 2, width, height);
}

QImage renderEdit(const QImage &source, const ImageEdit &edit)
{
    QImage image = source;
    const QRectF whole(QPointF(0, 0), QSizeF(source.size()));
    const QRectF crop = edit.crop.intersected(whole);
    // A frame that is empty or lies outside the image counts as no crop.
    if (!crop.isEmpty() && crop != whole) {
        // The width is truncated from the difference of the edges, not from each edge: 10.6 to
        // 50.4 gives x 10 and width 39, not 40.
        const QRect pixels(int(crop.left()), int(crop.top()), int(crop.right() - crop.left()),
                           int(crop.bottom() - crop.top()));
        image = image.copy(pixels);
    }
    // QImage::mirrored takes the horizontal flag first, and flipY is the one that swaps left and
    // right, hence the order of the arguments.
    if (edit.flipX || edit.flipY)
        image = image.mirrored(edit.flipY, edit.flipX);
    // The buttons add up quarter turns without wrapping, so 360 or -720 can arrive here and must
    // leave the image as it is.
    const int degrees = int(edit.rotation);
    if (degrees % 360 != 0)
        image = image.transformed(QTransform().rotate(degrees));
    return image;
}

namespace {

// Runs on a thread pool thread and works from its arguments alone, not from the editor's state. A
// throw travels through the future and comes out at the co_await in writeEditedImage.
QString writePng(const QByteArray &source, const ImageEdit &edit, const QString &directory)
{
    QImage decoded;
    if (!decoded.loadFromData(source))
        throw ImageFormatException(QStringLiteral("The picked file holds no image"));
    const QImage rendered = renderEdit(decoded, edit);
    if (!QDir().mkpath(directory))
        throw FileSystemException(QStringLiteral("Cannot make ") + directory);
    const QString path = QDir(directory).filePath(uuidV1());
    // No extension: the format is given, not guessed from the name.
    if (!rendered.save(path, "PNG"))
        throw FileSystemException(QStringLiteral("Cannot write ") + path);
    return path;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemException(QStringLiteral("Cannot read ") + path);
    return file.readAll();
}

} // namespace

QCoro::Task<QString> writeEditedImage(QByteArray source, ImageEdit edit, QString directory)
{
    co_return co_await QtConcurrent::run(&writePng, source, edit, directory);
}

ImageEditorState::Environment ImageEditorState::programEnvironment()
{
    Environment environment;
    if (auto context = optionalService<AppContextHolder>(); context && context->hasSystemPaths())
        environment.imagesDirectory
            = QDir(context->systemPaths().cachePath).filePath(QStringLiteral("images"));
    environment.dataDirectory = &DBProvider::retrieveDirectory;
    return environment;
}

ImageEditorState::ImageEditorState(Kind kind, ImageEditorParams params, Environment environment,
                                   QObject *parent)
    : QObject(parent)
    , _kind(kind)
    , _params(std::move(params))
    , _environment(std::move(environment))
{
    if (hasFile()) {
        QImageReader reader(*_params.file);
        // Raw pixels, as the render decodes them and the crop view draws them.
        reader.setAutoTransform(false);
        // An image that cannot be read leaves the size empty; undecodable() reports that, and
        // editable() then refuses the edits.
        if (reader.canRead())
            _imageSize = QSizeF(reader.size());
    }
    _edit.crop = initialCropRect(_imageSize, cropAspectRatio());
}

QUrl ImageEditorState::fileUrl() const
{
    return hasFile() ? QUrl::fromLocalFile(*_params.file) : QUrl();
}

// An avatar is square whatever ratio the caller asked for. Zero and negative ratios become none,
// so a ratio returned from here can be divided by.
std::optional<double> ImageEditorState::cropAspectRatio() const
{
    if (_kind == Kind::Avatar)
        return 1.0;
    if (_params.cropAspectRatio && *_params.cropAspectRatio > 0)
        return _params.cropAspectRatio;
    return std::nullopt;
}

void ImageEditorState::setWindowWidth(double width)
{
    if (width == _windowWidth)
        return;
    _windowWidth = width;
    Q_EMIT windowWidthChanged();
}

// An edit equal to the current one ends here, so pushing the frame on against the image's edge
// sends no further signals.
void ImageEditorState::setEdit(ImageEdit edit)
{
    if (edit == _edit)
        return;
    _edit = edit;
    Q_EMIT editChanged();
}

void ImageEditorState::mirror()
{
    if (!editable())
        return;
    ImageEdit next = _edit;
    // The source is flipped before it is turned: on a quarter turn the seen left-right axis is
    // the source's vertical one.
    const bool quarter = (int(std::abs(next.rotation)) / 90) % 2 == 1;
    // Rotations of -90 and 450 give 1 and 5 quarters, both odd; 180 gives 2 and is no quarter
    // turn. Without the absolute value, -90 would leave a remainder of -1 and be missed.
    if (quarter)
        next.flipX = !next.flipX;
    else
        next.flipY = !next.flipY;
    setEdit(next);
}

void ImageEditorState::rotateLeft()
{
    if (!editable())
        return;
    ImageEdit next = _edit;
    next.rotation -= 90;
    setEdit(next);
}

void ImageEditorState::rotateRight()
{
    if (!editable())
        return;
    ImageEdit next = _edit;
    next.rotation += 90;
    setEdit(next);
}

void ImageEditorState::restore()
{
    if (!editable())
        return;
    ImageEdit first;
    first.crop = initialCropRect(_imageSize, cropAspectRatio());
    // The zoom is no part of ImageEdit, so comparing the edits would miss it. It is checked apart,
    // and one editChanged serves both since the zoom property notifies through it too.
    const bool zoomed = _zoom != 1;
    _zoom = 1;
    if (first == _edit) {
        if (zoomed)
            Q_EMIT editChanged();
        return;
    }
    _edit = first;
    Q_EMIT editChanged();
}

void ImageEditorState::moveCorner(int corner, QPointF point)
{
    if (!editable() || corner < 0 || corner > 3)
        return;
    const QRectF bounds(QPointF(0, 0), _imageSize);
    const QRectF crop = _edit.crop;
    // The corner across from the dragged one stays.
    const QPointF anchor = corner == 0 ? crop.bottomRight()
        : corner == 1                  ? crop.bottomLeft()
        : corner == 2                  ? crop.topLeft()
                                       : crop.topRight();
    // The signs point from the anchor to the dragged corner, which makes the distances below
    // positive on that side. A pointer dragged past the anchor gives a negative distance, which
    // the clamp raises instead of letting the frame turn over.
    const double sx = (corner == 1 || corner == 2) ? 1 : -1;
    const double sy = (corner == 2 || corner == 3) ? 1 : -1;
    // Room between the anchor and the image's edge in the drag's direction.
    const double roomX = sx > 0 ? bounds.right() - anchor.x() : anchor.x() - bounds.left();
    const double roomY = sy > 0 ? bounds.bottom() - anchor.y() : anchor.y() - bounds.top();
    double width = std::clamp((point.x() - anchor.x()) * sx, kMinCropSide, roomX);
    double height = std::clamp((point.y() - anchor.y()) * sy, kMinCropSide, roomY);
    // The side that asks for the larger frame wins, then the room limits it. At ratio 2, a drag to
    // 100 x 80 with room 150 x 200 widens to 160, is cut to 150 and gets height 75.
    if (const auto ratio = cropAspectRatio()) {
        width = std::max(width, height * *ratio);
        width = std::min({ width, roomX, roomY * *ratio });
        height = width / *ratio;
    }
    // For corners other than the bottom right the second point lies left of or above the anchor,
    // which makes a negative width or height; normalized() puts the edges in order.
    const QRectF next
        = QRectF(anchor, QPointF(anchor.x() + sx * width, anchor.y() + sy * height)).normalized();
    ImageEdit edit = _edit;
    edit.crop = next.intersected(bounds);
    setEdit(edit);
}

void ImageEditorState::moveCrop(QPointF delta)
{
    if (!editable())
        return;
    // The frame keeps its size and stops at the edges: 400 wide in an image of 1000, its left edge
    // ends at 600. moveLeft and moveTop shift it, where setLeft and setTop would resize it.
    QRectF next = _edit.crop.translated(delta);
    next.moveLeft(std::clamp(next.left(), 0.0, _imageSize.width() - next.width()));
    next.moveTop(std::clamp(next.top(), 0.0, _imageSize.height() - next.height()));
    ImageEdit edit = _edit;
    edit.crop = next;
    setEdit(edit);
}

void ImageEditorState::zoomBy(double factor)
{
    if (!editable() || factor <= 0)
        return;
    // The zoom belongs to the view and does not reach renderEdit. From 6, a factor of 2 stops at
    // 8; a further step in then changes nothing and sends no signal.
    const double next = std::clamp(_zoom * factor, 1.0, kMaxZoom);
    if (next == _zoom)
        return;
    _zoom = next;
    Q_EMIT editChanged();
}

void ImageEditorState::done()
{
    if (!editable())
        return;
    // A QCoro task starts at once and runs on after its handle is dropped, so done() returns at
    // the first wait while the work continues.
    completeEdit();
}

QCoro::Task<> ImageEditorState::completeEdit()
{
    if (!editable())
        co_return;
    // Set before the first await, so a second call is turned away by editable(). It stays true
    // after a success and is cleared only in the catch below, which is what allows another try
    // after a failure.
    _processing = true;
    Q_EMIT processingChanged();
    // The editor may be destroyed during an await, so self is tested after each one before a
    // member is used again.
    QPointer<ImageEditorState> self(this);
    const Kind kind = _kind;
    try {
        const QByteArray source = readAll(*_params.file);
        const QString file = co_await writeEditedImage(source, _edit, _environment.imagesDirectory);
        if (!self)
            co_return;
        QByteArray bytes;
        std::optional<QString> fileName;
        if (kind == Kind::Avatar) {
            bytes = co_await resizeImageFile(file, kAvatarWidth);
            if (!self)
                co_return;
            // The directory is kept for a later try after a failure; an empty one is looked up
            // again.
            if (!_avatarDirectory || _avatarDirectory->isEmpty()) {
                QString directory;
                if (_environment.dataDirectory) {
                    // In a statement of its own: g++ 12 mishandles an await in a conditional.
                    QCoro::Task<QString> lookup = _environment.dataDirectory();
                    directory = co_await std::move(lookup);
                }
                if (!self)
                    co_return;
                _avatarDirectory = directory;
            }
            fileName = getNewAvatarFileName(*_avatarDirectory);
        } else if (cropAspectRatio() && _windowWidth >= 1) {
            // The window's width counts only once it is at least 1, so the truncated target is
            // never 0. Without it, or with a free frame, the rendered file goes out at its full
            // size.
            bytes = co_await resizeImageFile(file, int(_windowWidth));
        } else {
            bytes = readAll(file);
        }
        if (!self)
            co_return;
        // The handler is called inside the try: a std::exception it throws ends in failed() like a
        // render error.
        if (_params.uploadHandler)
            _params.uploadHandler(bytes, fileName);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // The user may pick another picture: the editor is usable again.
        _processing = false;
        Q_EMIT processingChanged();
        Q_EMIT failed(QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> showImageEditor(ImageEditorState::Kind kind, ImageEditorParams params)
{
    auto *service = DialogService::instance();
    if (!service)
        co_return;
    // The state has no parent, so this coroutine owns it and releases it once the dialog has
    // ended.
    QPointer<ImageEditorState> state
        = new ImageEditorState(kind, std::move(params), ImageEditorState::programEnvironment());
    DialogRequest request;
    request.source = QUrl(kind == ImageEditorState::Kind::Avatar
                              ? QStringLiteral("qrc:/Vantrelux/ImageEditor/AvatarEditor.qml")
                              : QStringLiteral("qrc:/Vantrelux/ImageEditor/PhotoEditor.qml"));
    request.properties.insert(QStringLiteral("editorState"),
                              QVariant::fromValue(static_cast<QObject *>(state.data())));
    co_await service->showVxDialog(std::move(request));
    // The upload handler that closes the dialog is called from completeEdit on this very object,
    // so the deletion waits for the event loop.
    if (state)
        state->deleteLater();
}

} // namespace vx
