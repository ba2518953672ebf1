#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vx {

// The one layer over the window (the enlarged preview of a sticker): at most one at a time,
// removed by any click on it, by Escape, or when the page it was shown over closes.
class CustomOverlay : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QQmlComponent *content READ content NOTIFY shownChanged)
    Q_PROPERTY(QObject *context READ context NOTIFY shownChanged)
public:
    // No default constructor: QML would make a second instance of its own with one.
    explicit CustomOverlay(QObject *parent);

    static CustomOverlay *instance();
    static CustomOverlay *create(QQmlEngine *, QJSEngine *);

    bool shown() const { return _shown; }
    QQmlComponent *content() const { return _content; }
    QObject *context() const { return _context; }

    // Does nothing while a layer is shown.
    Q_INVOKABLE void show(QQmlComponent *content, QObject *context = nullptr);
    // Does nothing without a layer.
    Q_INVOKABLE void hide();

Q_SIGNALS:
    void shownChanged();

private:
    bool _shown = false;
    QPointer<QQmlComponent> _content;
    QPointer<QObject> _context;
};

} // namespace vx
