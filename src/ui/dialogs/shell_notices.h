#pragma once

#include "http/base/update_dialogs.h"
#include "services/notices.h"

#include <functional>

namespace vx {

class DialogService;
class ToastModel;

// The notices of the actions: toasts over the window and the dialogs they open.
class ShellNotices : public UiNotices
{
public:
    using Logger = std::function<void(const QString &)>;

    ShellNotices(ToastModel *toasts, DialogService *dialogs, Logger log = {});

    void toast(const QString &text) override;
    void showNotAvailableFunctionDialog() override;
    // The report dialog; it lives until it closes, `onSend` runs for each Report pressed.
    void showReportContactDialog(ReportContactCallback onSend) override;

private:
    ToastModel *_toasts;
    DialogService *_dialogs;
    Logger _log;
};

// The dialogs that the server client opens for the logical codes 42600 and 42601.
class ShellUpdateDialogs : public UpdateRequiredDialogs
{
public:
    explicit ShellUpdateDialogs(DialogService *dialogs);

    QCoro::Task<> showNotAvailableFeatureDialog() override;
    QCoro::Task<> showNotAvailableFunctionDialog() override;

private:
    DialogService *_dialogs;
};

} // namespace vx
