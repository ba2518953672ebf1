/*
 * Loads an SVG when the source changes and draws it on each paint; a null renderer marks that
 * there is nothing to draw.
 */
#include "ui/elements/vector_art.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QtQml/qqmlfile.h>

namespace vx {

VectorArt::VectorArt(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

// Defined here, where QSvgRenderer is a complete type, as the unique_ptr member needs to delete
// it.
VectorArt::~VectorArt() = default;

void VectorArt::setSource(const QUrl &source)
{
    if (source == _source)
        return;
    _source = source;
    // Dropped before loading, so a source that fails leaves the item empty instead of showing the
    // previous drawing.
    _renderer.reset();
    const QString path = QQmlFile::urlToLocalFileOrQrc(source);
    if (!path.isEmpty()) {
        auto renderer = std::make_unique<QSvgRenderer>(path);
        if (renderer->isValid())
            _renderer = std::move(renderer);
        else
            qWarning("VectorArt: no drawing in %s", qPrintable(source.toString()));
    }
    const QSize natural = _renderer ? _renderer->defaultSize() : QSize(0, 0);
    setImplicitSize(natural.width(), natural.height());
    update();
    Q_EMIT sourceChanged();
}

bool VectorArt::isValid() const
{
    return _renderer != nullptr;
}

void VectorArt::paint(QPainter *painter)
{
    if (!_renderer)
        return;
    QSizeF fitted = _renderer->viewBoxF().size();
    if (fitted.isEmpty())
        return;
    // A 100 x 50 view box in a 40 x 40 item becomes 40 x 20, drawn 10 down from the top.
    fitted.scale(width(), height(), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                        fitted);
    _renderer->render(painter, target);
}

} // namespace vx
