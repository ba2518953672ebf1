#pragma once

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vx {

// The zoom and pan of the media viewer's image: pinches and the wheel zoom between 1 and 3, a
// double tap toggles 1 and 3, a pan moves it within the part that overflows the view. Pointer
// positions come in window coordinates and are first turned by the viewer's quarter turns.
class ScalableImageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int quarterTurns READ quarterTurns WRITE setQuarterTurns NOTIFY geometryChanged)
    Q_PROPERTY(QSizeF windowSize READ windowSize WRITE setWindowSize NOTIFY geometryChanged)
    Q_PROPERTY(QSizeF viewSize READ viewSize WRITE setViewSize NOTIFY geometryChanged)
    // Where the view's top left corner lies in the window.
    Q_PROPERTY(QPointF viewOrigin READ viewOrigin WRITE setViewOrigin NOTIFY geometryChanged)
    // The decoded image's size in pixels; empty until it has loaded.
    Q_PROPERTY(QSizeF imageSize READ imageSize WRITE setImageSize NOTIFY geometryChanged)
    Q_PROPERTY(double scale READ scale NOTIFY transformChanged)
    Q_PROPERTY(QPointF offset READ offset NOTIFY transformChanged)
public:
    static constexpr double kMinScale = 1;
    static constexpr double kMaxScale = 3;
    // The logical pixels one wheel notch (120 eighths of a degree) scrolls.
    static constexpr double kWheelNotchPixels = 50;

    explicit ScalableImageState(QObject *parent = nullptr);

    int quarterTurns() const { return _quarterTurns; }
    void setQuarterTurns(int turns);
    QSizeF windowSize() const { return _windowSize; }
    void setWindowSize(QSizeF size);
    QSizeF viewSize() const { return _viewSize; }
    void setViewSize(QSizeF size);
    QPointF viewOrigin() const { return _viewOrigin; }
    void setViewOrigin(QPointF origin);
    QSizeF imageSize() const { return _imageSize; }
    void setImageSize(QSizeF size);

    double scale() const { return _scale; }
    double previousScale() const { return _previousScale; }
    QPointF offset() const { return _offset; }

    // The pointer position as the turned view sees it.
    QPointF rotatedOffset(QPointF position) const;

    Q_INVOKABLE void scaleStart(QPointF focalPoint);
    // `factor` is the gesture's scale since its start; 1 is a pan.
    Q_INVOKABLE void scaleUpdate(QPointF focalPoint, double factor);
    Q_INVOKABLE void scaleEnd();
    Q_INVOKABLE void doubleTap();
    // `deltaY` in logical pixels, positive towards the end of the page (zooms out).
    Q_INVOKABLE void wheel(double deltaY);
    // A wheel event's vertical angle delta (positive away from the user) as `deltaY`.
    Q_INVOKABLE void wheelAngle(double angleDeltaY);

Q_SIGNALS:
    void geometryChanged();
    void transformChanged();
    // The scale-changed callback: pinches, pans that moved and double taps, not the wheel.
    void scaleChangedBy(double scale);

private:
    QPointF bounded(QPointF offset, double scale) const;

    int _quarterTurns = 0;
    QSizeF _windowSize;
    QSizeF _viewSize;
    QPointF _viewOrigin;
    QSizeF _imageSize;
    double _scale = 1;
    double _previousScale = 1;
    QPointF _offset;
    QPointF _lastFocalPoint;
    QPointF _targetPointDrawSpace;
    QPointF _targetPointPixelSpace;
};

} // namespace vx
