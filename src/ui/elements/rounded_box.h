#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace vx {

// The radius of each corner; a negative one takes the shared `radius`.
struct CornerRadii
{
    double topLeft = 0;
    double topRight = 0;
    double bottomRight = 0;
    double bottomLeft = 0;

    bool operator==(const CornerRadii &other) const = default;
};

// The rectangle with each corner rounded by its radius. Radii are scaled down together where two
// of them would overlap along a side, as CSS does, so the outline never crosses itself.
QPainterPath roundedRectPath(const QRectF &rect, CornerRadii radii);

// The corner radii an item names: `radius` for all, and each corner's own where it is set (not
// negative).
class CornerRadiiProperties : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiiChanged)
    Q_PROPERTY(double topLeftRadius MEMBER _topLeft WRITE setTopLeftRadius NOTIFY radiiChanged)
    Q_PROPERTY(double topRightRadius MEMBER _topRight WRITE setTopRightRadius NOTIFY radiiChanged)
    Q_PROPERTY(
        double bottomRightRadius MEMBER _bottomRight WRITE setBottomRightRadius NOTIFY radiiChanged)
    Q_PROPERTY(
        double bottomLeftRadius MEMBER _bottomLeft WRITE setBottomLeftRadius NOTIFY radiiChanged)
public:
    explicit CornerRadiiProperties(QQuickItem *parent = nullptr);

    double radius() const { return _radius; }
    void setRadius(double radius);
    void setTopLeftRadius(double radius) { setCorner(_topLeft, radius); }
    void setTopRightRadius(double radius) { setCorner(_topRight, radius); }
    void setBottomRightRadius(double radius) { setCorner(_bottomRight, radius); }
    void setBottomLeftRadius(double radius) { setCorner(_bottomLeft, radius); }
    CornerRadii radii() const;

Q_SIGNALS:
    void radiiChanged();

private:
    void setCorner(double &corner, double radius);

    double _radius = 0;
    double _topLeft = -1;
    double _topRight = -1;
    double _bottomRight = -1;
    double _bottomLeft = -1;
};

// A rectangle with a radius per corner, filled with `color` or, with `gradient`, the gradient
// from `gradientStart` (top left) to `gradientEnd` (bottom right), and an optional border inside
// its edge.
class RoundedBox : public vx::CornerRadiiProperties
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color MEMBER _color WRITE setColor NOTIFY styleChanged)
    Q_PROPERTY(bool gradient MEMBER _gradient WRITE setGradient NOTIFY styleChanged)
    Q_PROPERTY(
        QColor gradientStart MEMBER _gradientStart WRITE setGradientStart NOTIFY styleChanged)
    Q_PROPERTY(QColor gradientEnd MEMBER _gradientEnd WRITE setGradientEnd NOTIFY styleChanged)
    Q_PROPERTY(double borderWidth MEMBER _borderWidth WRITE setBorderWidth NOTIFY styleChanged)
    Q_PROPERTY(QColor borderColor MEMBER _borderColor WRITE setBorderColor NOTIFY styleChanged)
public:
    explicit RoundedBox(QQuickItem *parent = nullptr);

    void setColor(const QColor &color) { setStyle(_color, color); }
    void setGradient(bool gradient);
    void setGradientStart(const QColor &color) { setStyle(_gradientStart, color); }
    void setGradientEnd(const QColor &color) { setStyle(_gradientEnd, color); }
    void setBorderWidth(double width);
    void setBorderColor(const QColor &color) { setStyle(_borderColor, color); }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void styleChanged();

private:
    void setStyle(QColor &field, const QColor &value);

    QColor _color = Qt::transparent;
    bool _gradient = false;
    QColor _gradientStart;
    QColor _gradientEnd;
    double _borderWidth = 0;
    QColor _borderColor = Qt::transparent;
};

} // namespace vx
