#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vx {

// The input text as far as views that care whether it is empty need it: a new text is taken only
// when the current one or the new one is blank (empty once trimmed), so listeners hear of changes
// between blank and non-blank, and between two blank texts, but not of typing within a word.
class TextInputValueNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(bool blank READ isBlank NOTIFY valueChanged)
public:
    explicit TextInputValueNotifier(QObject *parent = nullptr);

    QString value() const { return _value; }
    void setValue(const QString &value);
    bool isBlank() const { return _value.trimmed().isEmpty(); }

Q_SIGNALS:
    void valueChanged();

private:
    QString _value;
};

} // namespace vx
