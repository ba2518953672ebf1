#pragma once

#include "ui/dialogs/dialog_service.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vx {

// One wheel of numbers: `from` to `to` in steps of `step`, each followed by `suffix`; `value`
// is where it starts (moved into the range and onto a step).
struct WheelColumn
{
    int from = 0;
    int to = 0;
    int step = 1;
    QString suffix;
    int value = 0;
};

// The modal sheet of number wheels with Cancel and Accept in its header. Every move of a wheel
// reports all the selected values; Accept or Cancel ends the sheet, once: what comes after the
// first of them (or after a dismissal) is ignored.
class WheelPicker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen that asks for numbers")
    Q_PROPERTY(int columnCount READ columnCount CONSTANT)
    Q_PROPERTY(bool finished READ finished NOTIFY finishedChanged)
public:
    using Values = QList<int>;
    struct Handlers
    {
        std::function<void(Values)> onChanged;
        std::function<void(Values)> onAccept;
        std::function<void()> onCancel;
    };

    WheelPicker(QList<WheelColumn> columns, Handlers handlers, QObject *parent = nullptr);

    int columnCount() const { return int(_columns.size()); }
    bool finished() const { return _finished; }
    Values values() const;

    // The number of entries of a wheel, the text of one and the selected entry.
    Q_INVOKABLE int count(int column) const;
    Q_INVOKABLE QString label(int column, int index) const;
    Q_INVOKABLE int currentIndex(int column) const;
    // A wheel came to rest on `index`.
    Q_INVOKABLE void select(int column, int index);
    Q_INVOKABLE void accept();
    Q_INVOKABLE void cancel();
    // The sheet went away by other means than its buttons: ends it as Cancel does.
    void dismiss() { cancel(); }

Q_SIGNALS:
    void selectionChanged();
    void finishedChanged();

private:
    int valueAt(int column, int index) const;
    bool finish();

    QList<WheelColumn> _columns;
    QList<int> _indexes;
    Handlers _handlers;
    bool _finished = false;
};

// The request that shows the picker's sheet through DialogService::showVxDialog.
DialogRequest wheelPickerRequest(WheelPicker *picker);

} // namespace vx
