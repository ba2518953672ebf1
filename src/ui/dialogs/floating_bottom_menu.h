#pragma once

#include "model/button_entity.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

namespace vx {

// What a floating bottom menu lists: an optional header over text entries (their icons are not
// shown); the menu adds Cancel itself.
struct FloatingBottomMenuParams
{
    std::optional<QString> headerText;
    QList<ButtonEntity> buttons;
};

// The height of a floating bottom sheet: the window less its top padding and a standard app
// bar (56).
double floatingBottomSheetHeight(double windowHeight, double topPadding = 0);

// Closes a floating bottom menu or sheet before the tapped entry runs: a tap starts a 150 ms
// timer, whose end asks the view to close (`closeRequested`) and then runs the entry's handler,
// so the closing animation starts first. Cancel and the free space of the view close it and run
// nothing. One tap per opening counts; the rest arrive while it closes.
class FloatingBottomMenuModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString headerText READ headerText NOTIFY paramsChanged)
    Q_PROPERTY(bool showsHeader READ showsHeader NOTIFY paramsChanged)
    Q_PROPERTY(QStringList titles READ titles NOTIFY paramsChanged)
    Q_PROPERTY(bool closing READ closing NOTIFY closingChanged)
public:
    static constexpr std::chrono::milliseconds kCloseDelay { 150 };

    explicit FloatingBottomMenuModel(QObject *parent = nullptr);
    FloatingBottomMenuModel(FloatingBottomMenuParams params, QObject *parent = nullptr);

    void setParams(FloatingBottomMenuParams params);
    const FloatingBottomMenuParams &params() const { return _params; }

    QString headerText() const { return _params.headerText.value_or(QString()); }
    bool showsHeader() const { return _params.headerText && !_params.headerText->isEmpty(); }
    QStringList titles() const;
    bool closing() const { return _closing; }

    // The entry at `index`; any other index is Cancel or the free space.
    Q_INVOKABLE void tap(int index);
    // The view was opened again: taps count once more.
    Q_INVOKABLE void reopened();
    Q_INVOKABLE double sheetHeight(double windowHeight, double topPadding) const
    {
        return floatingBottomSheetHeight(windowHeight, topPadding);
    }

Q_SIGNALS:
    void paramsChanged();
    void closingChanged();
    void closeRequested();

private:
    FloatingBottomMenuParams _params;
    bool _closing = false;
};

} // namespace vx
