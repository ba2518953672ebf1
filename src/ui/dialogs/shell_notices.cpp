#include "ui/dialogs/shell_notices.h"

#include "l10n/s.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/dialogs/toast_model.h"

namespace vx {

namespace {

QCoro::Task<> openAndForget(DialogService *dialogs, DialogRequest request)
{
    try {
        co_await dialogs->showVxDialog(std::move(request));
    } catch (const std::exception &e) {
        qWarning().noquote() << "A dialog could not be opened:" << e.what();
    }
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
    if (!_dialogs)
        return;
    DialogRequest request;
    request.source = QUrl(QStringLiteral("qrc:/Vantrelux/Dialogs/NoticeDialog.qml"));
    request.properties = {
        { QStringLiteral("title"), S::functionNotAvailableTitle() },
        { QStringLiteral("text"), S::functionNotAvailableSubTitle() },
        { QStringLiteral("mainLabel"), S::gotItButton() },
    };
    openAndForget(_dialogs, std::move(request));
}

void ShellNotices::showReportContactDialog(ReportContactCallback)
{
    if (_log)
        _log(QStringLiteral("The report dialog is not available yet"));
}

} // namespace vx
