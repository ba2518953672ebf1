#pragma once

#include <QString>

#include <functional>

namespace vx {

// What the report dialog hands back when the user sends a reason: the reason, a function that
// closes the dialog and one that ends its waiting state.
using ReportContactCallback = std::function<void(QString reason, std::function<void()> closeDialog,
                                                 std::function<void()> endWaiting)>;

// Short notices and the dialogs the actions open; the interface layer implements it.
class UiNotices
{
public:
    virtual ~UiNotices() = default;

    // A short-lived notice over the main window.
    virtual void toast(const QString &text) = 0;
    // "This function is not available": the partner's version does not support it.
    virtual void showNotAvailableFunctionDialog() = 0;
    // Asks for the reason of a complaint; `onSend` runs when the user sends one.
    virtual void showReportContactDialog(ReportContactCallback onSend) = 0;
};

} // namespace vx
