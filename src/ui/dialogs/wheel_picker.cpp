/*
 * Holds the wheels of a number picker as one selected index per column and computes the values
 * from them. Moves go through select(), which reports all values; accept() and cancel() both pass
 * through finish(), so just one of them reaches its handler. After that the selection is frozen.
 */
#include "ui/dialogs/wheel_picker.h"

#include <algorithm>

namespace vx {

WheelPicker::WheelPicker(QList<WheelColumn> columns, Handlers handlers, QObject *parent)
    : QObject(parent)
    , _columns(std::move(columns))
    , _handlers(std::move(handlers))
{
    for (WheelColumn &column : _columns) {
        // A step of at least 1 prevents a division by zero below, and to >= from leaves each wheel
        // at least one entry, so index 0 exists.
        column.step = std::max(1, column.step);
        column.to = std::max(column.from, column.to);
        const int last = (column.to - column.from) / column.step;
        // Rounds down to a step: from 0 to 50 by 15 has last = 3 (value 45), a start of 40 gives
        // index 2 (value 30), and 50 gives 3.
        const int index = (column.value - column.from) / column.step;
        _indexes.append(std::clamp(index, 0, last));
    }
}

int WheelPicker::count(int column) const
{
    // The 0 for an unknown column also makes label() and select() reject it before they index the
    // lists.
    if (column < 0 || column >= _columns.size())
        return 0;
    const WheelColumn &c = _columns[column];
    return (c.to - c.from) / c.step + 1;
}

int WheelPicker::valueAt(int column, int index) const
{
    // Does no range check: callers must pass a valid column and index.
    const WheelColumn &c = _columns[column];
    return c.from + index * c.step;
}

QString WheelPicker::label(int column, int index) const
{
    if (index < 0 || index >= count(column))
        return {};
    const QString number = QString::number(valueAt(column, index));
    const QString &suffix = _columns[column].suffix;
    return suffix.isEmpty() ? number : number + QLatin1Char(' ') + suffix;
}

int WheelPicker::currentIndex(int column) const
{
    return column >= 0 && column < _indexes.size() ? _indexes[column] : -1;
}

WheelPicker::Values WheelPicker::values() const
{
    Values values;
    for (int column = 0; column < _columns.size(); ++column)
        values.append(valueAt(column, _indexes[column]));
    return values;
}

void WheelPicker::select(int column, int index)
{
    if (_finished || index < 0 || index >= count(column) || _indexes[column] == index)
        return;
    _indexes[column] = index;
    Q_EMIT selectionChanged();
    if (_handlers.onChanged)
        _handlers.onChanged(values());
}

bool WheelPicker::finish()
{
    if (_finished)
        return false;
    // Set before a handler runs, so a handler that leads to dismiss() does not trigger onCancel as
    // well.
    _finished = true;
    Q_EMIT finishedChanged();
    return true;
}

void WheelPicker::accept()
{
    // finish() comes first, so the picker ends even without a handler.
    if (finish() && _handlers.onAccept)
        _handlers.onAccept(values());
}

void WheelPicker::cancel()
{
    if (finish() && _handlers.onCancel)
        _handlers.onCancel();
}

DialogRequest wheelPickerRequest(WheelPicker *picker)
{
    DialogRequest request;
    request.source = QUrl(QStringLiteral("qrc:/Vantrelux/Dialogs/WheelPickerSheet.qml"));
    // The picker is passed as a bare pointer and must outlive the sheet.
    request.properties = { { QStringLiteral("picker"), QVariant::fromValue<QObject *>(picker) } };
    return request;
}

} // namespace vx
