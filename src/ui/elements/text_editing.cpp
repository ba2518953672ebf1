/*
 * Does the editing of text fields on plain values and applies the result to a QML item. The free
 * functions take a TextEditValue and return a new one without touching any field; the TextFieldOps
 * methods read the field into such a value, pass it through one of them and write it back, with
 * the clipboard as the other source or target. The item is reached only by property and method
 * names, so TextInput and TextEdit need no common type.
 */
#include "ui/elements/text_editing.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>

#include <algorithm>

namespace vx {

namespace {

// Takes the smaller end, as the selection may be given backwards, and clamps it to the text: in
// "hello" a selection from 4 to 1 gives 1 here and 4 in upper.
int lower(const TextEditValue &value)
{
    return std::clamp(std::min(value.selectionStart, value.selectionEnd), 0,
                      int(value.text.size()));
}

int upper(const TextEditValue &value)
{
    return std::clamp(std::max(value.selectionStart, value.selectionEnd), 0,
                      int(value.text.size()));
}

} // namespace

TextEditValue textWithCaretAtEnd(const QString &text)
{
    return { text, int(text.size()), int(text.size()) };
}

TextEditValue pasteInto(const TextEditValue &value, const QString &pasted)
{
    if (pasted.isEmpty())
        return value;
    if (value.text.isEmpty())
        return textWithCaretAtEnd(pasted);
    const int from = lower(value);
    const int to = upper(value);
    const QString text = value.text.left(from) + pasted + value.text.mid(to);
    // Counted from the start of the replaced part: "XY" pasted over 1 to 4 of "hello" gives "hXYo"
    // with the caret at 3.
    const int caret = from + int(pasted.size());
    return { text, caret, caret };
}

QString selectedText(const TextEditValue &value)
{
    return value.text.mid(lower(value), upper(value) - lower(value));
}

TextEditValue cutSelection(const TextEditValue &value)
{
    const int from = lower(value);
    return { value.text.left(from) + value.text.mid(upper(value)), from, from };
}

TextEditValue selectAll(const TextEditValue &value)
{
    return { value.text, 0, int(value.text.size()) };
}

TextFieldOps::TextFieldOps(QObject *parent)
    : QObject(parent)
{
}

TextEditValue TextFieldOps::read(const QObject *field)
{
    if (!field)
        return {};
    return { field->property("text").toString(), field->property("selectionStart").toInt(),
             field->property("selectionEnd").toInt() };
}

void TextFieldOps::write(QObject *field, const TextEditValue &value)
{
    if (!field)
        return;
    // The text goes first, because the offsets of select belong to the new text.
    field->setProperty("text", value.text);
    // TextInput and TextEdit select through select(start, end); the caret follows the end.
    QMetaObject::invokeMethod(field, "select", Q_ARG(int, value.selectionStart),
                              Q_ARG(int, value.selectionEnd));
}

void TextFieldOps::paste(QObject *field, const QString &text) const
{
    // A null string, the default argument, asks for the clipboard; an empty but non-null one is
    // taken as it is, and pasteInto then changes nothing.
    const QString pasted = text.isNull() && QGuiApplication::clipboard()
        ? QGuiApplication::clipboard()->text()
        : text;
    const TextEditValue value = read(field);
    const TextEditValue next = pasteInto(value, pasted);
    // Spares the field a rewrite of its text and selection when nothing was pasted.
    if (next != value)
        write(field, next);
}

void TextFieldOps::cut(QObject *field) const
{
    const TextEditValue value = read(field);
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(selectedText(value));
    write(field, cutSelection(value));
}

void TextFieldOps::copy(QObject *field) const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(selectedText(read(field)));
}

void TextFieldOps::selectAll(QObject *field) const
{
    // The qualifier is needed, since the member of the same name hides the free function.
    write(field, vx::selectAll(read(field)));
}

void TextFieldOps::setTextAndPosition(QObject *field, const QString &text) const
{
    write(field, textWithCaretAtEnd(text));
}

} // namespace vx
