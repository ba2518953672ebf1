#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QSize>

namespace vx::test {

// Pictures made in memory for the media tests.

// A GIF of two colours in stripes, encoded with 3-bit LZW codes and a clear code before every
// second pixel, so that the code size never grows (Qt reads GIF but cannot write it).
inline QByteArray gifBytes(int width, int height)
{
    QByteArray gif("GIF89a");
    const auto u16 = [&gif](int value) {
        gif.append(char(value & 0xFF));
        gif.append(char((value >> 8) & 0xFF));
    };
    u16(width);
    u16(height);
    gif.append(char(0x80)); // a global table of two colours
    gif.append(char(0));
    gif.append(char(0));
    gif.append("\x00\x00\x00\xFF\xFF\xFF", 6);
    gif.append(',');
    u16(0);
    u16(0);
    u16(width);
    u16(height);
    gif.append(char(0));
    gif.append(char(2)); // minimum code size: codes of 3 bits, clear 4, end 5
    QByteArray data;
    quint32 pending = 0;
    int bits = 0;
    const auto put = [&](quint32 code) {
        pending |= code << bits;
        bits += 3;
        while (bits >= 8) {
            data.append(char(pending & 0xFF));
            pending >>= 8;
            bits -= 8;
        }
    };
    for (int i = 0; i < width * height; ++i) {
        if (i % 2 == 0)
            put(4);
        put((i / 7) % 2);
    }
    put(5);
    if (bits > 0)
        data.append(char(pending & 0xFF));
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        gif.append(char(block.size()));
        gif.append(block);
    }
    gif.append(char(0));
    gif.append(';');
    return gif;
}

inline QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A JPEG stored `width` × `height` whose EXIF orientation (6) says to show it turned by 90°.
inline QByteArray rotatedJpegBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    const QByteArray jpeg = encoded(image, "JPEG");
    const QByteArray exif("\xFF\xE1\x00\x22"
                          "Exif\x00\x00"
                          "II\x2A\x00\x08\x00\x00\x00"
                          "\x01\x00"
                          "\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x00\x00"
                          "\x00\x00\x00\x00",
                          36);
    return jpeg.left(2) + exif + jpeg.mid(2);
}

// The start of a HEIC file: its "ftyp" box.
inline QByteArray heicBytes()
{
    return QByteArray("\x00\x00\x00\x18"
                      "ftypheic\x00\x00\x00\x00"
                      "mif1heic",
                      24)
        + QByteArray(200, '\x01');
}

inline QImage decoded(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

inline QByteArray formatOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).format();
}

} // namespace vx::test
