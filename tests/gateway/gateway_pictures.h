#pragma once

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRgb>
#include <QString>

#include <vector>

namespace vx::gateway {

// A picture of palette indices, drawn with a few shapes; what the gateway's generated stickers
// and GIFs are made of.
class IndexedPicture
{
public:
    IndexedPicture(int width, int height, quint8 background = 0);

    int width() const { return _width; }
    int height() const { return _height; }
    const std::vector<quint8> &pixels() const { return _pixels; }

    void fillCircle(double cx, double cy, double radius, quint8 colour);
    void fillRect(int x, int y, int w, int h, quint8 colour);
    // A closed polygon of (x, y) points, filled by the even-odd rule.
    void fillPolygon(const QList<QPointF> &points, quint8 colour);
    // A ring between two radii.
    void fillRing(double cx, double cy, double inner, double outer, quint8 colour);

private:
    int _width;
    int _height;
    std::vector<quint8> _pixels;
};

// A GIF89a file of the frames (all of one size, indices below 128) over `palette` (at most 128
// colours), looping forever with `delayCs` hundredths of a second per frame; with
// `transparent` >= 0 that index is see-through. The codes are written 8 bits wide, the code
// table cleared before it would grow past them: a larger file than an encoder that compresses
// would make, but one every decoder reads.
QByteArray encodeGif(const QList<IndexedPicture> &frames, const QList<QRgb> &palette,
                     int delayCs = 10, int transparent = -1);

// The generated sticker `index` of a pack of `kind` (0: faces, 1: shapes), 160 × 160 with a
// transparent background, as a single-frame GIF.
QByteArray generatedSticker(int kind, int index);
// The generated animated GIF `index` (a ball bouncing across a band of colour), 160 × 120, eight
// frames.
QByteArray generatedGif(int index);

} // namespace vx::gateway
