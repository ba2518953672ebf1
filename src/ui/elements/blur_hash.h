#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>
#include <vector>

namespace vx {

// The components of a BlurHash text: a grid of `numX` × `numY` cosine terms, each a colour in
// linear light, the first one (the average colour) exact and the others scaled by `punch`.
struct BlurHashComponents
{
    int numX = 0;
    int numY = 0;
    // numX × numY colours, row by row, each red, green and blue.
    std::vector<std::array<double, 3>> colors;
};

// The value of one base-83 digit string; none when a character is outside the alphabet.
std::optional<int> decodeBase83(QStringView digits);

// Reads a hash: the size flag, the quantised maximum, the average colour and the terms. None
// when its length does not match its size flag or a character is no base-83 digit.
std::optional<BlurHashComponents> parseBlurHash(const QString &hash, double punch = 1);

// The picture the hash stands for, `width` × `height` pixels (1 to 128 each, larger asks are
// refused), opaque RGB; none for a hash that cannot be read.
std::optional<QImage> decodeBlurHash(const QString &hash, int width, int height, double punch = 1);

// A hash decoded small and stretched over the item (a placeholder while a picture loads).
class BlurHashImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString hash READ hash WRITE setHash NOTIFY hashChanged)
    // False while there is no hash or it cannot be read: nothing is drawn.
    Q_PROPERTY(bool valid READ isValid NOTIFY hashChanged)
public:
    // The size the hash is decoded at before it is stretched.
    static constexpr int kDecodeSize = 32;

    explicit BlurHashImage(QQuickItem *parent = nullptr);

    QString hash() const { return _hash; }
    void setHash(const QString &hash);
    bool isValid() const { return !_image.isNull(); }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void hashChanged();

private:
    QString _hash;
    QImage _image;
};

} // namespace vx
