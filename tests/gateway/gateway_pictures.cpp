/*
 * Draws small pictures as arrays of palette indices and writes them as GIF files. The generators
 * pick colours and shapes from an index by remainders, so the same index gives the same bytes and
 * no image files are needed. They paint back to front, since each shape overwrites what lies under
 * it, and an outline is a larger shape in Ink beneath a smaller one. The encoder then writes
 * header, colour table and frames, spending one byte per pixel plus regular clear codes instead of
 * compressing.
 */
#include "gateway_pictures.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace vx::gateway {

namespace {

// The colours of every generated picture; index 0 is the transparent one of stickers.
const QList<QRgb> kPalette = {
    qRgb(255, 255, 255), qRgb(40, 36, 48),    qRgb(255, 204, 64), qRgb(255, 150, 60),
    qRgb(240, 100, 140), qRgb(120, 200, 110), qRgb(80, 160, 240), qRgb(170, 110, 230),
    qRgb(250, 250, 250), qRgb(230, 70, 70),   qRgb(60, 190, 190), qRgb(250, 230, 200),
    qRgb(30, 90, 160),   qRgb(200, 40, 110),  qRgb(110, 70, 40),  qRgb(245, 245, 120),
};

// The values are positions in kPalette, so the two must be changed together. White is separate
// from Clear because index 0 turns see-through in stickers.
enum Colour : quint8 {
    Clear = 0,
    Ink = 1,
    Yellow = 2,
    Orange = 3,
    Pink = 4,
    Green = 5,
    Blue = 6,
    Violet = 7,
    White = 8,
    Red = 9,
    Teal = 10,
    Cream = 11,
    Navy = 12,
    Berry = 13,
    Brown = 14,
    Lemon = 15,
};

// GIF stores 16-bit numbers low byte first: 300 (0x012c) is written as 2c 01.
void append16(QByteArray &out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// The image data of one frame: minimum code size 7, so that every code is one byte.
QByteArray imageData(const IndexedPicture &frame)
{
    constexpr quint8 kClear = 128;
    constexpr quint8 kEnd = 129;
    // After a clear the table grows by one entry for every code but the first; it must not reach
    // 256 entries, where the codes would widen to 9 bits.
    constexpr int kCodesPerClear = 120;
    QByteArray codes;
    // Starting at the limit makes the first code written a clear, which also covers a frame
    // without pixels.
    int sinceClear = kCodesPerClear;
    for (const quint8 pixel : frame.pixels()) {
        // Codes 0 to 127 are colours, 128 and 129 are clear and end, so new table entries start at
        // 130. The 120 pixels after a clear add 119 entries, up to 248, which stays below the
        // point where codes widen.
        if (sinceClear == kCodesPerClear) {
            codes.append(char(kClear));
            sinceClear = 0;
        }
        // The mask keeps a stray index of 128 or more from being read as a clear or end code.
        codes.append(char(pixel & 0x7f));
        ++sinceClear;
    }
    codes.append(char(kEnd));
    QByteArray out;
    out.append(char(7));
    // Data goes out in blocks of at most 255 bytes, each led by its length, and a zero length ends
    // it. A 160 × 160 frame has 25600 pixels, 214 clears and one end code: 25815 bytes in 102
    // blocks, the last of 60.
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append(char(0));
    return out;
}

// Everything here hangs on index % 6 and index % 3, so there are six different faces and index 7
// looks like index 1. The index must not be negative, as it selects from an array.
void face(IndexedPicture &picture, int index)
{
    const quint8 skins[] = { Yellow, Orange, Pink, Green, Lemon, Teal };
    const quint8 skin = skins[index % 6];
    picture.fillCircle(80, 80, 72, Ink);
    picture.fillCircle(80, 80, 66, skin);
    // The mouth: the lower half of a ring.
    picture.fillRing(80, 92, 22, 30, Ink);
    // Skin colour over rows 60 to 92 hides the upper half of the ring and leaves the smile. The
    // same area holds the eyes, so they have to be drawn after this.
    picture.fillRect(40, 60, 80, 33, skin);
    // Eyes open, one winking, or red by the index.
    const int eyes = index % 3;
    const quint8 eye = eyes == 2 ? Red : Ink;
    if (eyes == 1)
        picture.fillRect(44, 59, 24, 6, Ink);
    else
        picture.fillCircle(56, 62, 9, eye);
    picture.fillCircle(104, 62, 9, eye);
    // Pink cheeks would vanish on a pink face, so that one gets red ones.
    const quint8 cheek = skin == Pink ? Red : Pink;
    picture.fillCircle(40, 96, 8, cheek);
    picture.fillCircle(120, 96, 8, cheek);
}

// Corners run clockwise from the top when `turn` is 0; the cosine is subtracted because y grows
// downwards. With `inner` above 0 the radii alternate, so 5 corners give a star of 10 points, 36
// degrees apart; with 0 it is a plain polygon.
QList<QPointF> regularPolygon(double cx, double cy, double outer, double inner, int corners,
                              double turn)
{
    QList<QPointF> points;
    const int count = inner > 0 ? corners * 2 : corners;
    for (int i = 0; i < count; ++i) {
        const double radius = inner > 0 && i % 2 == 1 ? inner : outer;
        const double angle = turn + 2 * M_PI * i / count;
        points.append(QPointF(cx + radius * std::sin(angle), cy - radius * std::cos(angle)));
    }
    return points;
}

// Five outlines and six fills step together, so 30 indices pass before a picture repeats: 0 is a
// blue star, 5 a berry star and 6 a blue triangle.
void shape(IndexedPicture &picture, int index)
{
    const quint8 fills[] = { Blue, Red, Green, Violet, Orange, Berry };
    const quint8 fill = fills[index % 6];
    QList<QPointF> outline;
    QList<QPointF> body;
    switch (index % 5) {
    case 0: // a star
        outline = regularPolygon(80, 84, 76, 34, 5, 0);
        body = regularPolygon(80, 84, 66, 28, 5, 0);
        break;
    case 1: // a triangle
        outline = regularPolygon(80, 92, 78, 0, 3, 0);
        body = regularPolygon(80, 92, 66, 0, 3, 0);
        break;
    case 2: // a diamond
        outline = regularPolygon(80, 80, 76, 0, 4, 0);
        body = regularPolygon(80, 80, 66, 0, 4, 0);
        break;
    case 3: // a hexagon
        // A turn of 30 degrees puts an edge at the top instead of a corner.
        outline = regularPolygon(80, 80, 74, 0, 6, M_PI / 6);
        body = regularPolygon(80, 80, 64, 0, 6, M_PI / 6);
        break;
    default: // a flower
        // All the outlines are drawn before any fill. Drawing petal by petal would leave the ink
        // of one petal across its neighbour.
        for (int petal = 0; petal < 6; ++petal) {
            const double angle = 2 * M_PI * petal / 6;
            picture.fillCircle(80 + 42 * std::sin(angle), 80 - 42 * std::cos(angle), 30, Ink);
        }
        for (int petal = 0; petal < 6; ++petal) {
            const double angle = 2 * M_PI * petal / 6;
            picture.fillCircle(80 + 42 * std::sin(angle), 80 - 42 * std::cos(angle), 25, fill);
        }
        picture.fillCircle(80, 80, 22, Ink);
        picture.fillCircle(80, 80, 17, Yellow);
        // The flower has painted itself and has its own centre, so it skips the polygons and the
        // white dot below.
        return;
    }
    picture.fillPolygon(outline, Ink);
    picture.fillPolygon(body, fill);
    picture.fillCircle(80, 80, 10, White);
}

} // namespace

// Pixels are stored row by row, (x, y) at y * width + x, which is the order in which the encoder
// reads them.
IndexedPicture::IndexedPicture(int width, int height, quint8 background)
    : _width(width)
    , _height(height)
    , _pixels(std::size_t(width) * std::size_t(height), background)
{
}

void IndexedPicture::fillCircle(double cx, double cy, double radius, quint8 colour)
{
    // A negative inner radius stands for no hole.
    fillRing(cx, cy, -1, radius, colour);
}

void IndexedPicture::fillRing(double cx, double cy, double inner, double outer, quint8 colour)
{
    if (outer <= 0)
        return;
    // The bounds are clipped to the picture, so a shape that crosses an edge is cut off instead of
    // writing outside the pixel array.
    const int top = std::max(0, int(std::floor(cy - outer)));
    const int bottom = std::min(_height - 1, int(std::ceil(cy + outer)));
    const int left = std::max(0, int(std::floor(cx - outer)));
    const int right = std::min(_width - 1, int(std::ceil(cx + outer)));
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            // Distances are measured from pixel centres, hence the 0.5, and compared as squares,
            // which needs no root.
            const double dx = x + 0.5 - cx;
            const double dy = y + 0.5 - cy;
            const double distance = dx * dx + dy * dy;
            // The sign is tested first because -1 squared is 1 and would leave a small hole in a
            // filled circle.
            if (distance <= outer * outer && (inner < 0 || distance >= inner * inner))
                _pixels[std::size_t(y) * std::size_t(_width) + std::size_t(x)] = colour;
        }
    }
}

void IndexedPicture::fillRect(int x, int y, int w, int h, quint8 colour)
{
    // The right and lower ends are exclusive: y 96 and h 24 fill rows 96 to 119. Parts outside the
    // picture are skipped.
    for (int row = std::max(0, y); row < std::min(_height, y + h); ++row)
        for (int column = std::max(0, x); column < std::min(_width, x + w); ++column)
            _pixels[std::size_t(row) * std::size_t(_width) + std::size_t(column)] = colour;
}

void IndexedPicture::fillPolygon(const QList<QPointF> &points, quint8 colour)
{
    if (points.size() < 3)
        return;
    for (int y = 0; y < _height; ++y) {
        const double py = y + 0.5;
        for (int x = 0; x < _width; ++x) {
            const double px = x + 0.5;
            bool inside = false;
            // Counts the edges to the right of the pixel centre; an odd number means inside.
            // Starting j at the last point adds the edge that closes the polygon.
            for (qsizetype i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                const QPointF &a = points[i];
                const QPointF &b = points[j];
                // The first test passes only for edges whose ends lie on different sides of the
                // row, so horizontal edges never reach the division by their zero height.
                if ((a.y() > py) != (b.y() > py)
                    && px < (b.x() - a.x()) * (py - a.y()) / (b.y() - a.y()) + a.x())
                    inside = !inside;
            }
            if (inside)
                _pixels[std::size_t(y) * std::size_t(_width) + std::size_t(x)] = colour;
        }
    }
}

QByteArray encodeGif(const QList<IndexedPicture> &frames, const QList<QRgb> &palette, int delayCs,
                     int transparent)
{
    QByteArray out("GIF89a");
    // The first frame sets the size of the whole picture. An empty list still gives a 1 × 1 file,
    // without any image in it.
    const int width = frames.isEmpty() ? 1 : frames.first().width();
    const int height = frames.isEmpty() ? 1 : frames.first().height();
    append16(out, width);
    append16(out, height);
    // A global table of 128 colours (2^(6+1)), 8 bits a channel.
    out.append(char(0x80 | 0x70 | 0x06));
    out.append(char(0));
    out.append(char(0));
    // The table always has the 128 entries announced in the header: a shorter palette is filled up
    // with black and colours past 128 are left out.
    for (int i = 0; i < 128; ++i) {
        const QRgb colour = i < palette.size() ? palette[i] : qRgb(0, 0, 0);
        out.append(char(qRed(colour)));
        out.append(char(qGreen(colour)));
        out.append(char(qBlue(colour)));
    }
    // A single frame needs no loop block, so stickers go without it. The length is passed
    // explicitly here, and the count of 0 that follows means without end.
    if (frames.size() > 1) {
        // NETSCAPE2.0: loop forever.
        out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
        append16(out, 0);
        out.append(char(0));
    }
    for (const IndexedPicture &frame : frames) {
        // Graphic control: each frame replaces the last one whole.
        out.append("\x21\xf9\x04", 3);
        // Bit 0 says whether the index written after the delay is transparent: the byte is 9 for
        // stickers and 8 for opaque pictures.
        out.append(char((2 << 2) | (transparent >= 0 ? 1 : 0)));
        append16(out, delayCs);
        out.append(char(transparent >= 0 ? transparent : 0));
        out.append(char(0));
        out.append(char(0x2c));
        append16(out, 0);
        append16(out, 0);
        append16(out, frame.width());
        append16(out, frame.height());
        out.append(char(0));
        out.append(imageData(frame));
    }
    out.append(char(0x3b));
    return out;
}

// Any kind other than 0 gives a shape. The background and the transparent index are both Clear, so
// whatever is not drawn on stays see-through.
QByteArray generatedSticker(int kind, int index)
{
    IndexedPicture picture(160, 160, Clear);
    if (kind == 0)
        face(picture, index);
    else
        shape(picture, index);
    return encodeGif({ picture }, kPalette, 0, Clear);
}

// Sky and ball are picked by the same index, which keeps them different in each pair. Ground and
// stripes depend on index % 2 and % 4, so the pictures repeat after eight.
QByteArray generatedGif(int index)
{
    const quint8 skies[] = { Blue, Teal, Violet, Cream, Navy, Green, Pink, Lemon };
    const quint8 balls[] = { Red, Yellow, White, Berry, Orange, Red, Blue, Brown };
    const quint8 sky = skies[index % 8];
    const quint8 ball = balls[index % 8];
    QList<IndexedPicture> frames;
    constexpr int kFrames = 8;
    for (int f = 0; f < kFrames; ++f) {
        IndexedPicture frame(160, 120, sky);
        frame.fillRect(0, 96, 160, 24, index % 2 ? Green : Brown);
        // Stripes tell the GIFs apart at a glance.
        for (int stripe = 0; stripe <= index % 4; ++stripe)
            frame.fillRect(8 + stripe * 14, 8, 8, 20, White);
        // Dividing by kFrames - 1 lands the last frame exactly at the end of the path: x runs from
        // 20 to 140, while y rises from 80 to about 25 and comes back. At 80 the ball of radius 15
        // ends at 95, just above the ground at 96.
        const double x = 20 + 120.0 * f / (kFrames - 1);
        const double y = 80 - 56 * std::sin(M_PI * f / (kFrames - 1));
        frame.fillCircle(x, y, 15, Ink);
        frame.fillCircle(x, y, 12, ball);
        frames.append(frame);
    }
    // Eight frames of 12 hundredths make a loop of 0.96 seconds.
    return encodeGif(frames, kPalette, 12);
}

} // namespace vx::gateway
