#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vx {

// A text field's text and selection (a collapsed selection is the caret). Offsets count UTF-16
// units.
struct TextEditValue
{
    QString text;
    int selectionStart = 0;
    int selectionEnd = 0;

    bool operator==(const TextEditValue &other) const = default;
};

// The text with the caret after its last character.
TextEditValue textWithCaretAtEnd(const QString &text);
// The pasted text in place of the selection, the caret right after it; into an empty field the
// text goes whole. Nothing changes for an empty text.
TextEditValue pasteInto(const TextEditValue &value, const QString &pasted);
// The selected part of the text.
QString selectedText(const TextEditValue &value);
// The text without its selected part, the caret where it was.
TextEditValue cutSelection(const TextEditValue &value);
TextEditValue selectAll(const TextEditValue &value);

// The text-field operations for QML, on any TextInput or TextEdit (`text`, `selectionStart`,
// `selectionEnd`): `TextFieldOps.paste(field)`, `cut`, `copy`, `selectAll`,
// `setTextAndPosition(field, text)` and `clear(field)`.
class TextFieldOps : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit TextFieldOps(QObject *parent = nullptr);

    // Without a text, the clipboard's plain text.
    Q_INVOKABLE void paste(QObject *field, const QString &text = QString()) const;
    Q_INVOKABLE void cut(QObject *field) const;
    Q_INVOKABLE void copy(QObject *field) const;
    Q_INVOKABLE void selectAll(QObject *field) const;
    Q_INVOKABLE void setTextAndPosition(QObject *field, const QString &text) const;
    Q_INVOKABLE void clear(QObject *field) const { setTextAndPosition(field, QString()); }

    static TextEditValue read(const QObject *field);
    static void write(QObject *field, const TextEditValue &value);
};

} // namespace vx
