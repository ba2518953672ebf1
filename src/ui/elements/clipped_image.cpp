/*
 * Loads a picture from a URL or from bytes, as an SVG, an animation or a still, and paints it
 * clipped to rounded corners with an optional tint and overlay. A new source or new bytes go
 * through `reload`, which clears the former picture and picks one of the three ways; stills are
 * decoded on a worker thread, the other two are set up at once. At most one of `_svg`, `_movie`
 * and `_image` then holds a picture, and `_pictureSize` belongs to it. Changes of look just
 * repaint what is loaded.
 */
#include "ui/elements/clipped_image.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMovie>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>
#include <QtConcurrent/QtConcurrentRun>
#include <QtQml/qqmlfile.h>

#include <algorithm>

namespace vx {

namespace {

// Runs on a worker thread, so it works on its arguments and locals and leaves the item alone. A
// path takes precedence over the bytes; a device that does not open or data that cannot be read
// gives a null image.
QImage decodeStill(const QString &path, const QByteArray &bytes)
{
    QBuffer buffer;
    QFile file;
    QIODevice *device = nullptr;
    if (!path.isEmpty()) {
        file.setFileName(path);
        device = &file;
    } else {
        buffer.setData(bytes);
        device = &buffer;
    }
    if (!device->open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(device);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // Scaling is left to the reader, so the longer side comes down to the limit, the ratio stays
    // and the caller does not get the full-size image.
    if (size.isValid() && std::max(size.width(), size.height()) > ClippedImage::kMaxDecodedSide) {
        size.scale(ClippedImage::kMaxDecodedSide, ClippedImage::kMaxDecodedSide,
                   Qt::KeepAspectRatio);
        reader.setScaledSize(size);
    }
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool looksLikeSvg(const QString &path, const QByteArray &bytes)
{
    if (!path.isEmpty())
        return path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
    // Bytes have no file name to go by, so their start decides. An XML declaration alone is not
    // enough, as other XML documents have one too; `<svg` must follow within the first 1024 bytes.
    const QByteArray head = bytes.left(256).trimmed();
    return head.startsWith("<svg")
        || (head.startsWith("<?xml") && bytes.left(1024).contains("<svg"));
}

std::unique_ptr<QIODevice> openDevice(const QString &path, const QByteArray &bytes)
{
    std::unique_ptr<QIODevice> device;
    if (!path.isEmpty())
        device = std::make_unique<QFile>(path);
    else
        device = std::make_unique<QBuffer>();
    // The data has to be set before opening: `QBuffer` refuses `setData` while it is open.
    if (auto *buffer = qobject_cast<QBuffer *>(device.get()))
        buffer->setData(bytes);
    if (!device->open(QIODevice::ReadOnly))
        return nullptr;
    return device;
}

QPainter::CompositionMode compositionOf(ClippedImage::BlendMode mode)
{
    switch (mode) {
    case ClippedImage::BlendMode::Overlay:
        return QPainter::CompositionMode_Overlay;
    case ClippedImage::BlendMode::Multiply:
        return QPainter::CompositionMode_Multiply;
    case ClippedImage::BlendMode::SourceIn:
        break;
    }
    return QPainter::CompositionMode_SourceIn;
}

} // namespace

ClippedImage::ClippedImage(QQuickItem *parent)
    : CornerRadiiProperties(parent)
{
    // Setters that change only the look emit this signal and need no `update()` of their own.
    connect(this, &ClippedImage::lookChanged, this, [this] { update(); });
}

ClippedImage::~ClippedImage() = default;

void ClippedImage::setSource(const QUrl &source)
{
    if (source == _source)
        return;
    _source = source;
    // Reloading comes before the signal, so listeners already read the new source's status.
    reload();
    Q_EMIT sourceChanged();
}

void ClippedImage::setBytes(const QByteArray &bytes)
{
    if (bytes == _bytes)
        return;
    _bytes = bytes;
    reload();
    Q_EMIT sourceChanged();
}

void ClippedImage::setFillMode(FillMode mode)
{
    if (mode == _fillMode)
        return;
    _fillMode = mode;
    Q_EMIT lookChanged();
}

void ClippedImage::setPlaying(bool playing)
{
    if (playing == _playing)
        return;
    _playing = playing;
    applyPlaying();
    Q_EMIT playingChanged();
}

void ClippedImage::setTint(const QColor &tint)
{
    if (tint == _tint)
        return;
    _tint = tint;
    Q_EMIT lookChanged();
}

void ClippedImage::setBlendMode(BlendMode mode)
{
    if (mode == _blendMode)
        return;
    _blendMode = mode;
    Q_EMIT lookChanged();
}

void ClippedImage::setOverlayColor(const QColor &color)
{
    if (color == _overlay)
        return;
    _overlay = color;
    Q_EMIT lookChanged();
}

int ClippedImage::currentFrame() const
{
    return _movie ? _movie->currentFrameNumber() : -1;
}

QRectF ClippedImage::placed(QSizeF picture, const QRectF &box, FillMode mode)
{
    if (picture.isEmpty() || mode == FillMode::Stretch)
        return box;
    // A 200 × 100 picture in a 100 × 100 box becomes 200 × 100 at (-50, 0) with Cover and 100 × 50
    // at (0, 25) otherwise.
    picture.scale(box.size(),
                  mode == FillMode::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    return { box.center() - QPointF(picture.width() / 2, picture.height() / 2), picture };
}

void ClippedImage::clear()
{
    // Outdates a decode still under way. Dropping the watcher does not stop the worker; its result
    // is simply no longer picked up.
    ++_generation;
    _decoding.reset();
    // The movie goes before the device it reads from.
    _movie.reset();
    _movieDevice.reset();
    _svg.reset();
    _image = QImage();
    _pictureSize = QSize();
}

void ClippedImage::reload()
{
    clear();
    const QString path = _source.isEmpty() ? QString() : QQmlFile::urlToLocalFileOrQrc(_source);
    // Bytes count only when there is no source: a source that does not resolve to a local file or
    // resource is an error, even with bytes set.
    if (path.isEmpty() && (!_source.isEmpty() || _bytes.isEmpty())) {
        setStatus(_source.isEmpty() ? Status::Null : Status::Error);
        update();
        return;
    }
    const QByteArray bytes = path.isEmpty() ? _bytes : QByteArray();
    if (looksLikeSvg(path, bytes)) {
        auto svg = path.isEmpty() ? std::make_unique<QSvgRenderer>(bytes)
                                  : std::make_unique<QSvgRenderer>(path);
        if (svg->isValid()) {
            // Size and renderer are in place before the status changes, so whoever reacts to Ready
            // finds the implicit size set.
            _pictureSize = svg->defaultSize();
            _svg = std::move(svg);
            setImplicitSize(_pictureSize.width(), _pictureSize.height());
            setStatus(Status::Ready);
        } else {
            setStatus(Status::Error);
        }
        update();
        return;
    }
    std::unique_ptr<QIODevice> device = openDevice(path, bytes);
    if (!device) {
        setStatus(Status::Error);
        update();
        return;
    }
    {
        QImageReader probe(device.get());
        // An animated format holding a single image is handled as a still. Otherwise the device is
        // rewound, because the probe has read from it and the movie needs it from the start.
        if (probe.supportsAnimation() && probe.imageCount() != 1) {
            device->seek(0);
            startMovie(std::move(device));
            return;
        }
    }
    setStatus(Status::Loading);
    const quint64 generation = _generation;
    _decoding = std::make_unique<QFutureWatcher<QImage>>();
    // Connected before `setFuture`, so that a decode that finishes quickly is not missed.
    connect(_decoding.get(), &QFutureWatcher<QImage>::finished, this, [this, generation] {
        if (generation != _generation || !_decoding)
            return;
        _image = _decoding->result();
        _decoding.reset();
        _pictureSize = _image.size();
        setImplicitSize(_pictureSize.width(), _pictureSize.height());
        setStatus(_image.isNull() ? Status::Error : Status::Ready);
        update();
    });
    // The worker gets its own copies of path and bytes and opens its own device; the one probed
    // here closes when this method returns.
    _decoding->setFuture(QtConcurrent::run(&decodeStill, path, bytes));
}

void ClippedImage::startMovie(std::unique_ptr<QIODevice> device)
{
    // The movie reads frames while it plays and does not own its device, so the device is kept as
    // a member beside it.
    _movieDevice = std::move(device);
    _movie = std::make_unique<QMovie>(_movieDevice.get());
    if (!_movie->isValid()) {
        _movie.reset();
        _movieDevice.reset();
        setStatus(Status::Error);
        update();
        return;
    }
    connect(_movie.get(), &QMovie::frameChanged, this, [this] { update(); });
    // Loads the first frame now: it gives the picture's size, and there is something to draw even
    // when not playing.
    _movie->jumpToFrame(0);
    _pictureSize = _movie->currentImage().size();
    setImplicitSize(_pictureSize.width(), _pictureSize.height());
    setStatus(Status::Ready);
    applyPlaying();
    update();
}

void ClippedImage::applyPlaying()
{
    if (!_movie)
        return;
    if (_playing) {
        // `setPaused(false)` does not start a movie that is not running, so that state needs
        // `start()`. One that was paused goes on from its current frame.
        if (_movie->state() == QMovie::NotRunning)
            _movie->start();
        else
            _movie->setPaused(false);
    } else if (_movie->state() == QMovie::Running) {
        _movie->setPaused(true);
    }
}

void ClippedImage::setStatus(Status status)
{
    // Replacing one valid SVG with another goes from Ready to Ready and sends no signal.
    if (status == _status)
        return;
    _status = status;
    Q_EMIT statusChanged();
}

void ClippedImage::paintPicture(QPainter *painter, const QRectF &box)
{
    // With Cover the target can reach beyond the box; the clip set by `paint` cuts it.
    const QRectF target = placed(QSizeF(_pictureSize), box, _fillMode);
    if (_svg) {
        _svg->render(painter, target);
        return;
    }
    const QImage frame = _movie ? _movie->currentImage() : _image;
    if (!frame.isNull())
        painter->drawImage(target, frame);
}

void ClippedImage::paint(QPainter *painter)
{
    const QRectF box(0, 0, width(), height());
    if (box.isEmpty())
        return;
    const QPainterPath clip = roundedRectPath(box, radii());
    const bool hasPicture = _svg || _movie || !_image.isNull();
    if (hasPicture) {
        // Drawn into a layer of the item's pixels first, so that the clip's edge is smooth and the
        // tint keeps the picture's own transparency.
        const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
        // Sized in device pixels: a 100 × 50 item at ratio 2 gets a 200 × 100 layer, and the
        // painter's scale lets the drawing keep to item coordinates.
        QImage layer((box.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter p(&layer);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(ratio, ratio);
            p.setClipRect(box);
            paintPicture(&p, box);
            if (_tint.alpha() > 0) {
                // The tint fills the whole box, and Overlay and Multiply colour its transparent
                // parts too. This copy, taken before the tint, then masks the layer back to the
                // picture's shape; it is already in device pixels, hence the reset transform.
                const QImage shape = layer.copy();
                p.setCompositionMode(compositionOf(_blendMode));
                p.fillRect(box, _tint);
                p.resetTransform();
                p.setClipping(false);
                p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                p.drawImage(QPoint(0, 0), shape);
            }
        }
        QBrush brush(layer);
        // Undoes the layer's scale, so that at ratio 2 its 200 pixels span 100 item units again.
        brush.setTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(clip, brush);
    }
    // Independent of the picture, so the overlay also shows while loading or after an error.
    if (_overlay.alpha() > 0) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(clip, _overlay);
    }
}

} // namespace vx
