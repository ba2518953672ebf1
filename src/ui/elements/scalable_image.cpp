/*
 * Works out the scale and offset of a zoomable image from gestures. A pinch or pan calls
 * scaleStart, then scaleUpdate for each move, then scaleEnd: the start records the points that
 * updates measure against, and the end keeps the scale the next pinch builds on. The geometry
 * setters store and signal but leave scale and offset alone.
 */
#include "ui/elements/scalable_image.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

double roundAfter(double value, int decimals)
{
    const double factor = std::pow(10.0, decimals);
    return std::round(value * factor) / factor;
}

} // namespace

ScalableImageState::ScalableImageState(QObject *parent)
    : QObject(parent)
{
}

void ScalableImageState::setQuarterTurns(int turns)
{
    if (turns == _quarterTurns)
        return;
    _quarterTurns = turns;
    Q_EMIT geometryChanged();
}

void ScalableImageState::setWindowSize(QSizeF size)
{
    if (size == _windowSize)
        return;
    _windowSize = size;
    Q_EMIT geometryChanged();
}

void ScalableImageState::setViewSize(QSizeF size)
{
    if (size == _viewSize)
        return;
    _viewSize = size;
    Q_EMIT geometryChanged();
}

void ScalableImageState::setViewOrigin(QPointF origin)
{
    if (origin == _viewOrigin)
        return;
    _viewOrigin = origin;
    Q_EMIT geometryChanged();
}

void ScalableImageState::setImageSize(QSizeF size)
{
    if (size == _imageSize)
        return;
    _imageSize = size;
    Q_EMIT geometryChanged();
}

QPointF ScalableImageState::rotatedOffset(QPointF position) const
{
    const double x = position.x();
    const double y = position.y();
    const double w = _windowSize.width();
    const double h = _windowSize.height();
    // In a window 400 by 800, the point (100, 200) becomes (600, 100) for 1, (200, 300) for -1 and
    // (300, 600) for 0, which mirrors both axes.
    switch (_quarterTurns) {
    case 2:
        return { x, y };
    case 1:
        return { h - y, x };
    case -1:
        return { y, w - x };
    default:
        return { w - x, h - y };
    }
}

void ScalableImageState::scaleStart(QPointF focalPoint)
{
    _lastFocalPoint = rotatedOffset(focalPoint);
    _targetPointDrawSpace = _lastFocalPoint - _viewOrigin;
    // Without a view size the division below is impossible, so the pixel-space point keeps its
    // earlier value.
    if (_viewSize.isEmpty())
        return;
    _targetPointPixelSpace = QPointF(_targetPointDrawSpace.x() / (_viewSize.width() * _scale),
                                     _targetPointDrawSpace.y() / (_viewSize.height() * _scale))
        + _offset;
}

void ScalableImageState::scaleUpdate(QPointF focalPoint, double factor)
{
    // bounded() divides by the image size, so gestures do nothing until the image has loaded.
    if (_imageSize.isEmpty() || _viewSize.isEmpty())
        return;
    const QPointF point = rotatedOffset(focalPoint);
    double scale = _scale;
    QPointF offset = _offset;
    if (factor != 1) {
        // The factor counts from the gesture's start, so it multiplies the scale kept then; using
        // `_scale` would compound it with each update. From 2, a factor of 1.6 gives 3.2, held at
        // 3.
        scale = std::clamp(roundAfter(factor, 3) * _previousScale, kMinScale, kMaxScale);
        // The formula of scaleStart solved for the offset: at an unchanged scale it gives back the
        // offset the gesture began with.
        offset = QPointF(-_targetPointDrawSpace.x() / (_viewSize.width() * scale),
                         -_targetPointDrawSpace.y() / (_viewSize.height() * scale))
            + _targetPointPixelSpace;
    } else {
        // With 0 turns the mirrored x falls as the pointer moves right, so a drag of 10 to the
        // right adds 10.
        offset = _offset + (_lastFocalPoint - point);
        _lastFocalPoint = point;
    }
    offset = bounded(offset, scale);
    if (scale == _scale && offset == _offset)
        return;
    _scale = scale;
    _offset = offset;
    Q_EMIT transformChanged();
    Q_EMIT scaleChangedBy(_scale);
}

void ScalableImageState::scaleEnd()
{
    _previousScale = _scale;
}

void ScalableImageState::doubleTap()
{
    // Only a scale of exactly 1 zooms in; 1.5 goes back to 1.
    _scale = _scale == 1 ? kMaxScale : kMinScale;
    _previousScale = 1;
    _offset = QPointF();
    Q_EMIT transformChanged();
    Q_EMIT scaleChangedBy(_scale);
}

void ScalableImageState::wheel(double deltaY)
{
    if (_windowSize.height() <= 0)
        return;
    // In a window 1000 high, a notch of 50 pixels changes the scale by 0.5.
    const double scale
        = std::clamp(_scale - 10 * (deltaY / _windowSize.height()), kMinScale, kMaxScale);
    if (scale == _scale)
        return;
    _scale = scale;
    Q_EMIT transformChanged();
}

void ScalableImageState::wheelAngle(double angleDeltaY)
{
    wheel(-angleDeltaY / 120 * kWheelNotchPixels);
}

QPointF ScalableImageState::bounded(QPointF offset, double scale) const
{
    // A 2000 by 1000 image in a 400 by 400 view fits at 0.2. At scale 3 it measures 1200 by 600,
    // so the offset may reach 400 across and 100 down either way. An axis without overflow is held
    // at 0.
    const double fit = std::min(_viewSize.width() / _imageSize.width(),
                                _viewSize.height() / _imageSize.height());
    const double overflowX = std::max(0.0, _imageSize.width() * fit * scale - _viewSize.width());
    const double overflowY = std::max(0.0, _imageSize.height() * fit * scale - _viewSize.height());
    return { std::min(std::max(offset.x(), -overflowX / 2), overflowX / 2),
             std::min(std::max(offset.y(), -overflowY / 2), overflowY / 2) };
}

} // namespace vx
