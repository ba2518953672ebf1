/*
 * Keeps the last accepted text, which may lag behind the field: after "a", the text "ab" is
 * dropped.
 */
#include "ui/elements/text_input_value_notifier.h"

namespace vx {

TextInputValueNotifier::TextInputValueNotifier(QObject *parent)
    : QObject(parent)
{
}

void TextInputValueNotifier::setValue(const QString &value)
{
    if (!isBlank() && !value.trimmed().isEmpty())
        return;
    if (value == _value)
        return;
    _value = value;
    Q_EMIT valueChanged();
}

} // namespace vx
