#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vx {

// The texts of the current language by their key names, for the screens. QML sees it as
// `Texts`.
class Texts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The text of a fixed text key; the key name itself for an unknown key or a template.
    Q_INVOKABLE static QString get(const QString &key);
};

} // namespace vx
