/*
 * Backs modal dialogs with state objects for their QML views and builds the requests that pair a
 * QML file with such a state. A press on the main button is dropped while processing is set;
 * otherwise it sets processing and runs the caller's callback, handing it completion callbacks.
 * Completion reaches the view as closeRequested, since the states close nothing themselves. Those
 * callbacks may outlive the state, so they hold it through a QPointer.
 */
#include "ui/dialogs/dialog_states.h"

#include "l10n/s.h"
#include "system/deployment_config.h"

#include <QDesktopServices>
#include <QPointer>
#include <QTextBoundaryFinder>

namespace vx {

namespace {

const QString kDialogs = QStringLiteral("qrc:/Vantrelux/Dialogs/");

DialogRequest requestOf(const char *file, QVariantMap properties = {})
{
    DialogRequest request;
    request.source = QUrl(kDialogs + QLatin1String(file));
    request.properties = std::move(properties);
    return request;
}

} // namespace

DialogState::DialogState(QObject *parent)
    : QObject(parent)
{
}

void DialogState::setProcessing(bool processing)
{
    if (processing == _processing)
        return;
    _processing = processing;
    Q_EMIT processingChanged();
}

QString cutToLength(const QString &text, int maxLength)
{
    // Counts grapheme boundaries, not UTF-16 units: an emoji stored as two units uses up one of
    // 50. A text of at most maxLength clusters comes back whole, and so does any text when
    // maxLength is 0 or less, because count is first compared at 1.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0) {
        if (++count == maxLength)
            return text.left(finder.position());
    }
    return text;
}

AddDialogState::AddDialogState(QObject *parent)
    : DialogState(parent)
{
}

void AddDialogState::setText(const QString &text)
{
    // Compared after the cut: a 51st character typed at the end of a full text gives the same 50,
    // so textChanged is not emitted.
    const QString cut = cutToLength(text, kMaxLength);
    if (cut == _text)
        return;
    _text = cut;
    Q_EMIT textChanged();
}

ReportContactDialogState::ReportContactDialogState(ReportContactCallback onReport, QObject *parent)
    : AddDialogState(parent)
    , _onReport(std::move(onReport))
{
}

void ReportContactDialogState::report()
{
    if (!isValid() || processing() || !_onReport)
        return;
    // Set before the sender is called: a sender that fails at once clears the flag within the
    // call, and setting it afterwards would leave the dialog locked.
    setProcessing(true);
    // The dialog may be gone (dismissed beside it) before the sender answers.
    QPointer<ReportContactDialogState> self(this);
    _onReport(
        text(),
        [self] {
            if (self)
                Q_EMIT self->closeRequested();
        },
        [self] {
            if (self)
                self->setProcessing(false);
        });
}

ConfirmationDialogState::ConfirmationDialogState(QString title, QString subTitle,
                                                 QString confirmText, int maxLines,
                                                 OnConfirm onConfirm, QObject *parent)
    : DialogState(parent)
    , _title(std::move(title))
    , _subTitle(std::move(subTitle))
    , _confirmText(std::move(confirmText))
    , _maxLines(maxLines)
    , _onConfirm(std::move(onConfirm))
{
}

QString ConfirmationDialogState::confirmLabel() const
{
    return _confirmText.isEmpty() ? S::removeButton() : _confirmText;
}

void ConfirmationDialogState::confirm()
{
    if (processing())
        return;
    setProcessing(true);
    QPointer<ConfirmationDialogState> self(this);
    // Processing stays set after done, so the button takes no second press while the view closes.
    const auto done = [self] {
        if (self)
            Q_EMIT self->closeRequested();
    };
    if (_onConfirm)
        _onConfirm(done);
    else
        done();
}

UpdatePage::UpdatePage(QObject *parent)
    : QObject(parent)
{
}

bool UpdatePage::open()
{
    // An invalid feed returns false without the desktop being asked.
    const QUrl feed = DeploymentConfig::current().updateFeed;
    return feed.isValid() && QDesktopServices::openUrl(feed);
}

DialogRequest notAvailableFeatureRequest()
{
    return requestOf("NotAvailableFeatureDialog.qml");
}

DialogRequest notAvailableFunctionRequest()
{
    return requestOf("NotAvailableFunctionDialog.qml");
}

DialogRequest reportContactRequest(ReportContactDialogState *state)
{
    // The request carries a bare pointer, so the state must outlive the dialog shown with it.
    return requestOf("ReportContactDialog.qml",
                     { { QStringLiteral("reportState"), QVariant::fromValue<QObject *>(state) } });
}

DialogRequest confirmationRequest(ConfirmationDialogState *state)
{
    return requestOf(
        "ConfirmationDialog.qml",
        { { QStringLiteral("confirmationState"), QVariant::fromValue<QObject *>(state) } });
}

} // namespace vx
