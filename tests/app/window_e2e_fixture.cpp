/*
 * Decodes the window dumps that xwd prints into a QImage, and picks single pixels from them. The
 * header is checked first, then each row is read by the dump's own stride, byte order and colour
 * masks; xwdPixel builds on xwdImage, so both reject the same input.
 */
#include "window_e2e_fixture.h"

#include <QtEndian>

namespace vx::test {

std::optional<QImage> xwdImage(const QByteArray &image)
{
    // The header: 25 big-endian 32-bit fields, then the window's name; then the colour map of
    // 12 bytes per entry; then the rows of pixels.
    const auto field = [&image](int index) {
        return qFromBigEndian<quint32>(image.constData() + 4 * index);
    };
    // 25 fields of 4 bytes are 100 bytes; field() does no bounds check, so this must come before
    // its first call.
    if (image.size() < 100)
        return std::nullopt;
    const quint32 headerSize = field(0);
    const quint32 zPixmap = 2;
    if (field(2) != zPixmap || field(11) != 32)
        return std::nullopt;
    const qint64 width = field(4);
    const qint64 height = field(5);
    const bool lsbFirst = field(7) == 0;
    const qint64 bytesPerLine = field(12);
    const quint32 masks[] = { field(14), field(15), field(16) };
    const qint64 colours = field(19);
    const qint64 start = headerSize + 12 * colours;
    // The last row needs only its pixels, not a full stride: with start 3179, two rows of 12 bytes
    // and width 2, 3179 + 12 + 8 = 3199 bytes suffice.
    if (width <= 0 || height <= 0 || start + (height - 1) * bytesPerLine + 4 * width > image.size())
        return std::nullopt;
    int shifts[3];
    for (int i = 0; i < 3; ++i) {
        quint32 mask = masks[i];
        shifts[i] = 0;
        // Counts the zero bits below the mask, 8 for 0xFF00; testing mask itself ends the loop for
        // an empty mask.
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shifts[i];
        }
    }
    QImage out(int(width), int(height), QImage::Format_RGB32);
    for (qint64 y = 0; y < height; ++y) {
        const char *row = image.constData() + start + y * bytesPerLine;
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(int(y)));
        for (qint64 x = 0; x < width; ++x) {
            const quint32 value = lsbFirst ? qFromLittleEndian<quint32>(row + 4 * x)
                                           : qFromBigEndian<quint32>(row + 4 * x);
            line[x]
                = qRgb(int((value & masks[0]) >> shifts[0]), int((value & masks[1]) >> shifts[1]),
                       int((value & masks[2]) >> shifts[2]));
        }
    }
    return out;
}

std::optional<QColor> xwdPixel(const QByteArray &image, QPoint at)
{
    const std::optional<QImage> decoded = xwdImage(image);
    if (!decoded || !decoded->rect().contains(at))
        return std::nullopt;
    return decoded->pixelColor(at);
}

} // namespace vx::test
