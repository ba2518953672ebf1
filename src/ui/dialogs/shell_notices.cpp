/*
 * Connects the notices and the server client's dialogs to the toast model and the dialog service.
 * Each dialog goes through openAndWait(), which ends when showVxDialog does and logs a standard
 * exception instead of passing it on. ShellNotices starts these coroutines and returns at once,
 * while ShellUpdateDialogs lets its caller await them. Null toasts or dialogs turn a call into a
 * no-op, apart from the log line for a report.
 */
#include "ui/dialogs/shell_notices.h"

#include "ui/dialogs/dialog_service.h"
#include "ui/dialogs/dialog_states.h"
#include "ui/dialogs/toast_model.h"

#include <memory>

namespace vx {

namespace {

// The request is taken by value so that it lives in the coroutine frame, not in the caller's
// expression.
QCoro::Task<> openAndWait(DialogService *dialogs, DialogRequest request)
{
    try {
        co_await dialogs->showVxDialog(std::move(request));
    } catch (const std::exception &e) {
        qWarning().noquote() << "A dialog could not be opened:" << e.what();
    }
}

// The state lives while its dialog is open.
QCoro::Task<> openReportDialog(DialogService *dialogs, ReportContactCallback onSend)
{
    // The frame owns the state across the await and destroys it afterwards, even if the sender has
    // not answered yet.
    auto state = std::make_unique<ReportContactDialogState>(std::move(onSend));
    co_await openAndWait(dialogs, reportContactRequest(state.get()));
}

} // namespace

ShellNotices::ShellNotices(ToastModel *toasts, DialogService *dialogs, Logger log)
    : _toasts(toasts)
    , _dialogs(dialogs)
    , _log(std::move(log))
{
}

void ShellNotices::toast(const QString &text)
{
    if (_toasts)
        _toasts->toast(text);
}

void ShellNotices::showNotAvailableFunctionDialog()
{
    // The returned task is dropped: a QCoro task starts at the call and runs on without its
    // handle.
    if (_dialogs)
        openAndWait(_dialogs, notAvailableFunctionRequest());
}

void ShellNotices::showReportContactDialog(ReportContactCallback onSend)
{
    if (_dialogs)
        openReportDialog(_dialogs, std::move(onSend));
    else if (_log)
        _log(QStringLiteral("No dialogs to ask for the reason of a complaint"));
}

ShellUpdateDialogs::ShellUpdateDialogs(DialogService *dialogs)
    : _dialogs(dialogs)
{
}

QCoro::Task<> ShellUpdateDialogs::showNotAvailableFeatureDialog()
{
    if (_dialogs)
        co_await openAndWait(_dialogs, notAvailableFeatureRequest());
}

QCoro::Task<> ShellUpdateDialogs::showNotAvailableFunctionDialog()
{
    if (_dialogs)
        co_await openAndWait(_dialogs, notAvailableFunctionRequest());
}

} // namespace vx
