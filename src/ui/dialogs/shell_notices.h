#pragma once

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
    // No report dialog exists yet: the request is only logged.
    void showReportContactDialog(ReportContactCallback onSend) override;

private:
    ToastModel *_toasts;
    DialogService *_dialogs;
    Logger _log;
};

} // namespace vx
