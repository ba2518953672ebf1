#include "window_e2e_fixture.h"

#include <QtEndian>

namespace vx::test {

std::optional<QColor> xwdPixel(const QByteArray &image, QPoint at)
{
    // The header: 25 big-endian 32-bit fields, then the window's name; then the colour map of
    // 12 bytes per entry; then the rows of pixels.
    const auto field = [&image](int index) {
        return qFromBigEndian<quint32>(image.constData() + 4 * index);
    };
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
    if (at.x() < 0 || at.y() < 0 || at.x() >= width || at.y() >= height)
        return std::nullopt;
    const qint64 offset = headerSize + 12 * colours + at.y() * bytesPerLine + 4 * qint64(at.x());
    if (offset + 4 > image.size())
        return std::nullopt;
    const quint32 value = lsbFirst ? qFromLittleEndian<quint32>(image.constData() + offset)
                                   : qFromBigEndian<quint32>(image.constData() + offset);
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        quint32 mask = masks[i];
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        channels[i] = int((value & masks[i]) >> shift);
    }
    return QColor(channels[0], channels[1], channels[2]);
}

} // namespace vx::test
