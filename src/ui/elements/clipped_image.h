#pragma once

#include "ui/elements/rounded_box.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QImage>
#include <QUrl>

#include <memory>

class QBuffer;
class QMovie;
class QSvgRenderer;

namespace vx {

// A picture clipped to a rectangle with a radius per corner: a still image (decoded on a worker),
// an animated GIF or WebP (played while `playing`), or a vector drawing, from a file, a resource
// or bytes. It covers its box (cut at the sides), or fits into it, or fills it stretched; it may
// be tinted with a colour in a blend mode, and an overlay colour may lie over it.
class ClippedImage : public vx::CornerRadiiProperties
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    // Used when there is no source.
    Q_PROPERTY(QByteArray bytes READ bytes WRITE setBytes NOTIFY sourceChanged)
    Q_PROPERTY(FillMode fillMode MEMBER _fillMode WRITE setFillMode NOTIFY lookChanged)
    // Animated pictures move only while this is set; otherwise they show their current frame.
    Q_PROPERTY(bool playing MEMBER _playing WRITE setPlaying NOTIFY playingChanged)
    Q_PROPERTY(QColor tint MEMBER _tint WRITE setTint NOTIFY lookChanged)
    Q_PROPERTY(BlendMode blendMode MEMBER _blendMode WRITE setBlendMode NOTIFY lookChanged)
    Q_PROPERTY(QColor overlayColor MEMBER _overlay WRITE setOverlayColor NOTIFY lookChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool animated READ isAnimated NOTIFY statusChanged)
    // The picture's own size in pixels (of its first frame); empty until it is read.
    Q_PROPERTY(QSize pictureSize READ pictureSize NOTIFY statusChanged)
public:
    enum class FillMode { Cover, Contain, Stretch };
    Q_ENUM(FillMode)
    // How the tint lies on the picture: `SourceIn` paints the picture's shape in the tint,
    // `Overlay` and `Multiply` blend it with the picture's colours; the picture's own alpha is
    // kept in every mode.
    enum class BlendMode { SourceIn, Overlay, Multiply };
    Q_ENUM(BlendMode)
    enum class Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    // Larger still pictures are decoded scaled down to this side.
    static constexpr int kMaxDecodedSide = 4096;

    explicit ClippedImage(QQuickItem *parent = nullptr);
    ~ClippedImage() override;

    QUrl source() const { return _source; }
    void setSource(const QUrl &source);
    QByteArray bytes() const { return _bytes; }
    void setBytes(const QByteArray &bytes);
    void setFillMode(FillMode mode);
    void setPlaying(bool playing);
    void setTint(const QColor &tint);
    void setBlendMode(BlendMode mode);
    void setOverlayColor(const QColor &color);
    Status status() const { return _status; }
    bool isAnimated() const { return _movie != nullptr; }
    QSize pictureSize() const { return _pictureSize; }
    // The frame an animated picture shows (-1 for others).
    int currentFrame() const;

    // Where a picture of `picture` size lies in `box` by `mode`.
    static QRectF placed(QSizeF picture, const QRectF &box, FillMode mode);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sourceChanged();
    void lookChanged();
    void playingChanged();
    void statusChanged();

private:
    void reload();
    void clear();
    void setStatus(Status status);
    void startMovie(std::unique_ptr<QIODevice> device);
    void applyPlaying();
    void paintPicture(QPainter *painter, const QRectF &box);

    QUrl _source;
    QByteArray _bytes;
    FillMode _fillMode = FillMode::Cover;
    bool _playing = false;
    QColor _tint = Qt::transparent;
    BlendMode _blendMode = BlendMode::SourceIn;
    QColor _overlay = Qt::transparent;
    Status _status = Status::Null;
    QSize _pictureSize;
    QImage _image;
    std::unique_ptr<QSvgRenderer> _svg;
    std::unique_ptr<QMovie> _movie;
    std::unique_ptr<QIODevice> _movieDevice;
    std::unique_ptr<QFutureWatcher<QImage>> _decoding;
    quint64 _generation = 0;
};

} // namespace vx
