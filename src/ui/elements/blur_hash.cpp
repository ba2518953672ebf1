/*
 * Turns a BlurHash text into a small picture and draws it stretched over a Quick item. The text is
 * read as base-83 numbers into a grid of colour terms in linear light; each pixel then sums these
 * terms weighted by cosines and is converted back to sRGB. Unreadable input passes up as an empty
 * optional until `setHash` turns it into a null image, which `paint` skips. Decoding happens when
 * the hash changes, so a repaint just scales the stored image.
 */
#include "ui/elements/blur_hash.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace vx {

namespace {

constexpr QStringView kBase83Digits
    = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz#$%*+,-.:;=?@[]^_{|}~";
constexpr int kMaxDecodeSide = 128;

double sRgbToLinear(int value)
{
    const double v = value / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

int linearToSRgb(double value)
{
    // The sum of the cosine terms can fall outside 0 to 1, so it is clamped before the conversion.
    const double v = std::clamp(value, 0.0, 1.0);
    if (v <= 0.0031308)
        return int(v * 12.92 * 255 + 0.5);
    return int((1.055 * std::pow(v, 1 / 2.4) - 0.055) * 255 + 0.5);
}

double signPow(double value, double exponent)
{
    // Raises the magnitude and puts the sign back, so squaring keeps negative terms negative: -0.5
    // becomes -0.25.
    return std::copysign(std::pow(std::abs(value), exponent), value);
}

} // namespace

std::optional<int> decodeBase83(QStringView digits)
{
    int value = 0;
    // The most significant digit comes first: "10" is 1 × 83 + 0 = 83. The parser passes at most
    // four digits, below 83^4 (about 47 million), which fits an int; an empty view gives 0.
    for (const QChar c : digits) {
        const qsizetype digit = kBase83Digits.indexOf(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 83 + int(digit);
    }
    return value;
}

std::optional<BlurHashComponents> parseBlurHash(const QString &hash, double punch)
{
    if (hash.size() < 6)
        return std::nullopt;
    const std::optional<int> sizeFlag = decodeBase83(QStringView(hash).first(1));
    if (!sizeFlag)
        return std::nullopt;
    BlurHashComponents parsed;
    // The flag packs both counts, each less one, as x + 9 × y. "L" is digit 21, so 21 / 9 + 1 = 3
    // rows and 21 % 9 + 1 = 4 columns, and the text must have 4 + 2 × 12 = 28 characters.
    parsed.numY = *sizeFlag / 9 + 1;
    parsed.numX = *sizeFlag % 9 + 1;
    if (hash.size() != 4 + 2 * parsed.numX * parsed.numY)
        return std::nullopt;
    const std::optional<int> quantisedMaximum = decodeBase83(QStringView(hash).sliced(1, 1));
    const std::optional<int> average = decodeBase83(QStringView(hash).sliced(2, 4));
    if (!quantisedMaximum || !average)
        return std::nullopt;
    const double maximum = (*quantisedMaximum + 1) / 166.0;
    parsed.colors.push_back({ sRgbToLinear(*average >> 16), sRgbToLinear((*average >> 8) & 255),
                              sRgbToLinear(*average & 255) });
    const int count = parsed.numX * parsed.numY;
    for (int i = 1; i < count; ++i) {
        const std::optional<int> value = decodeBase83(QStringView(hash).sliced(4 + i * 2, 2));
        if (!value)
            return std::nullopt;
        const auto term = [&](int quantised) {
            // Each channel is a base-19 digit with 9 as its zero: 0 gives -maximum, 9 gives 0 and
            // 18 gives +maximum, before `punch`. The value 3429 = 9 × 361 + 9 × 19 + 9 therefore
            // adds no colour at all.
            return signPow((quantised - 9) / 9.0, 2.0) * maximum * punch;
        };
        parsed.colors.push_back(
            { term(*value / (19 * 19)), term((*value / 19) % 19), term(*value % 19) });
    }
    return parsed;
}

std::optional<QImage> decodeBlurHash(const QString &hash, int width, int height, double punch)
{
    if (width < 1 || height < 1 || width > kMaxDecodeSide || height > kMaxDecodeSide)
        return std::nullopt;
    const std::optional<BlurHashComponents> parsed = parseBlurHash(hash, punch);
    if (!parsed)
        return std::nullopt;
    // The cosines of each column and row, computed once.
    const auto cosines = [](int size, int terms) {
        std::vector<double> table(std::size_t(size * terms));
        for (int p = 0; p < size; ++p)
            for (int t = 0; t < terms; ++t)
                table[std::size_t(p * terms + t)] = std::cos(std::numbers::pi * p * t / size);
        return table;
    };
    const std::vector<double> cosX = cosines(width, parsed->numX);
    const std::vector<double> cosY = cosines(height, parsed->numY);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            double rgb[3] = { 0, 0, 0 };
            for (int j = 0; j < parsed->numY; ++j) {
                for (int i = 0; i < parsed->numX; ++i) {
                    // For i = j = 0 both cosines are 1, so the average colour counts in full at
                    // every pixel.
                    const double basis = cosX[std::size_t(x * parsed->numX + i)]
                        * cosY[std::size_t(y * parsed->numY + j)];
                    const auto &color = parsed->colors[std::size_t(i + j * parsed->numX)];
                    for (int c = 0; c < 3; ++c)
                        rgb[c] += color[std::size_t(c)] * basis;
                }
            }
            line[x] = qRgb(linearToSRgb(rgb[0]), linearToSRgb(rgb[1]), linearToSRgb(rgb[2]));
        }
    }
    return image;
}

BlurHashImage::BlurHashImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

void BlurHashImage::setHash(const QString &hash)
{
    if (hash == _hash)
        return;
    _hash = hash;
    // Decoded before the signal, because `valid` shares it and reads the new image.
    _image = decodeBlurHash(hash, kDecodeSize, kDecodeSize).value_or(QImage());
    update();
    Q_EMIT hashChanged();
}

void BlurHashImage::paint(QPainter *painter)
{
    if (_image.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), height()), _image);
}

} // namespace vx
