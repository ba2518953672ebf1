#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vx {

// The texts the dialog frame shows when its caller gives none, in the current language.
class DialogTexts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString next READ next CONSTANT)
    Q_PROPERTY(QString back READ back CONSTANT)
public:
    explicit DialogTexts(QObject *parent = nullptr);
    static QString next();
    static QString back();
};

} // namespace vx
