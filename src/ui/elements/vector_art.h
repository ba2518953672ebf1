#pragma once

#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QSvgRenderer;

namespace vx {

// A packaged vector drawing (SVG) painted at the item's size and the screen's pixel ratio, its
// aspect kept and centred. It reads the drawing itself: showing it loads none of the toolkit's
// image-format plugins, which the first `Image` of a window loads all at once.
class VectorArt : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    // False while there is no source or it is no readable drawing.
    Q_PROPERTY(bool valid READ isValid NOTIFY sourceChanged)
public:
    explicit VectorArt(QQuickItem *parent = nullptr);
    ~VectorArt() override;

    QUrl source() const { return _source; }
    void setSource(const QUrl &source);
    bool isValid() const;

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sourceChanged();

private:
    QUrl _source;
    std::unique_ptr<QSvgRenderer> _renderer;
};

} // namespace vx
