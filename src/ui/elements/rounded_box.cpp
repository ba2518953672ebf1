/*
 * Draws rectangles whose corners can each have their own radius. The base item merges the shared
 * radius with the corners' own, and the box adds the fill and border. A setter that changes a
 * value emits a signal, which schedules a repaint; painting then builds its outlines anew from the
 * current size and radii.
 */
#include "ui/elements/rounded_box.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace vx {

QPainterPath roundedRectPath(const QRectF &rect, CornerRadii radii)
{
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    // A negative radius means a square corner here; the fallback to the shared radius has to
    // happen before, in radii().
    double tl = std::max(0.0, radii.topLeft);
    double tr = std::max(0.0, radii.topRight);
    double br = std::max(0.0, radii.bottomRight);
    double bl = std::max(0.0, radii.bottomLeft);
    const double w = rect.width();
    const double h = rect.height();
    double factor = 1;
    // One factor serves all corners, so their proportions stay. In a box 100 by 40 with radii of
    // 30, the short sides need 60, the factor is 40/60 and each radius becomes 20. The sides are
    // above zero here, so `sum` is too when it divides.
    for (const auto &[sum, side] : { std::pair { tl + tr, w }, std::pair { bl + br, w },
                                     std::pair { tl + bl, h }, std::pair { tr + br, h } }) {
        if (sum > side)
            factor = std::min(factor, side / sum);
    }
    tl *= factor;
    tr *= factor;
    br *= factor;
    bl *= factor;
    const double l = rect.left();
    const double t = rect.top();
    const double r = rect.right();
    const double b = rect.bottom();
    path.moveTo(l + tl, t);
    path.lineTo(r - tr, t);
    // Qt counts angles anticlockwise from three o'clock, so a sweep of -90 from 90 runs clockwise
    // from the top edge to the right one. With radius 0 the line has already reached the corner.
    if (tr > 0)
        path.arcTo(QRectF(r - 2 * tr, t, 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r, b - br);
    if (br > 0)
        path.arcTo(QRectF(r - 2 * br, b - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(l + bl, b);
    if (bl > 0)
        path.arcTo(QRectF(l, b - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(l, t + tl);
    if (tl > 0)
        path.arcTo(QRectF(l, t, 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

CornerRadiiProperties::CornerRadiiProperties(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &CornerRadiiProperties::radiiChanged, this, [this] { update(); });
}

void CornerRadiiProperties::setRadius(double radius)
{
    if (radius == _radius)
        return;
    _radius = radius;
    Q_EMIT radiiChanged();
}

void CornerRadiiProperties::setCorner(double &corner, double radius)
{
    if (radius == corner)
        return;
    corner = radius;
    Q_EMIT radiiChanged();
}

CornerRadii CornerRadiiProperties::radii() const
{
    const auto pick = [this](double corner) {
        // Zero is a corner's own value and makes it square even when the shared radius is not
        // zero.
        return corner < 0 ? _radius : corner;
    };
    return { pick(_topLeft), pick(_topRight), pick(_bottomRight), pick(_bottomLeft) };
}

RoundedBox::RoundedBox(QQuickItem *parent)
    : CornerRadiiProperties(parent)
{
    connect(this, &RoundedBox::styleChanged, this, [this] { update(); });
}

void RoundedBox::setGradient(bool gradient)
{
    if (gradient == _gradient)
        return;
    _gradient = gradient;
    Q_EMIT styleChanged();
}

void RoundedBox::setBorderWidth(double width)
{
    if (width == _borderWidth)
        return;
    _borderWidth = width;
    Q_EMIT styleChanged();
}

void RoundedBox::setStyle(QColor &field, const QColor &value)
{
    if (value == field)
        return;
    field = value;
    Q_EMIT styleChanged();
}

void RoundedBox::paint(QPainter *painter)
{
    const QRectF box(0, 0, width(), height());
    const QPainterPath outline = roundedRectPath(box, radii());
    painter->setPen(Qt::NoPen);
    // The gradient replaces the plain colour: `_color` does not show even through transparent
    // gradient colours.
    if (_gradient) {
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        fill.setColorAt(0, _gradientStart);
        fill.setColorAt(1, _gradientEnd);
        painter->fillPath(outline, fill);
    } else if (_color.alpha() > 0) {
        painter->fillPath(outline, _color);
    }
    if (_borderWidth > 0 && _borderColor.alpha() > 0) {
        // The border lies inside the edge: the path of the box shrunk by half its width.
        const double half = _borderWidth / 2;
        CornerRadii inner = radii();
        for (double *corner :
             { &inner.topLeft, &inner.topRight, &inner.bottomRight, &inner.bottomLeft })
            *corner = std::max(0.0, *corner - half);
        QPen pen(_borderColor, _borderWidth);
        // With a width of 4, a box 100 wide gets its path from 2 to 98 and the stroke covers 0 to
        // 4 and 96 to 100. A radius of 10 becomes 8, which keeps the outer curve at 10. If the
        // border is wider than the box, the path is empty and no border is drawn.
        painter->strokePath(roundedRectPath(box.adjusted(half, half, -half, -half), inner), pen);
    }
}

} // namespace vx
