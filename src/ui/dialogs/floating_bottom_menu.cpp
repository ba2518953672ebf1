/*
 * Holds the entries of a floating bottom menu and turns the first tap of an opening into a delayed
 * close followed by the entry's handler. The closing flag drops further taps until the view calls
 * reopened().
 */
#include "ui/dialogs/floating_bottom_menu.h"

#include "utils/clock.h"

#include <algorithm>

namespace vx {

double floatingBottomSheetHeight(double windowHeight, double topPadding)
{
    // A window 800 high with a top padding of 24 gives 720; one lower than padding and bar
    // together gives 0, not a negative height.
    constexpr double kAppBarHeight = 56;
    return std::max(0.0, windowHeight - topPadding - kAppBarHeight);
}

FloatingBottomMenuModel::FloatingBottomMenuModel(QObject *parent)
    : QObject(parent)
{
}

FloatingBottomMenuModel::FloatingBottomMenuModel(FloatingBottomMenuParams params, QObject *parent)
    : QObject(parent)
    , _params(std::move(params))
{
}

void FloatingBottomMenuModel::setParams(FloatingBottomMenuParams params)
{
    _params = std::move(params);
    Q_EMIT paramsChanged();
}

QStringList FloatingBottomMenuModel::titles() const
{
    QStringList titles;
    // An entry without a title still takes a place, because tap() uses the position in this list
    // as the index into buttons.
    for (const ButtonEntity &button : _params.buttons)
        titles << button.title.value_or(QString());
    return titles;
}

void FloatingBottomMenuModel::tap(int index)
{
    if (_closing)
        return;
    _closing = true;
    Q_EMIT closingChanged();
    // The handler is taken now: the params may change while the menu closes.
    std::function<void()> handler;
    if (index >= 0 && index < _params.buttons.size())
        handler = _params.buttons.at(index).tapHandler;
    const QPointer<FloatingBottomMenuModel> self(this);
    Clock::instance().singleShot(kCloseDelay, this, [self, handler] {
        if (self)
            Q_EMIT self->closeRequested();
        // Runs from the closure's own copy, without touching the model, which a slot of
        // closeRequested may have deleted.
        if (handler)
            handler();
    });
}

void FloatingBottomMenuModel::reopened()
{
    if (!_closing)
        return;
    // Nothing else clears the flag: without this call a reused menu would ignore every later tap.
    _closing = false;
    Q_EMIT closingChanged();
}

} // namespace vx
