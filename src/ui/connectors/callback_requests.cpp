/*
 * Shows the call-back requests held by the call manager and starts the call that answers one. The
 * model copies the requests into rows when built and again on "more", while starting a call looks
 * the person up in the live state. A started call removes its request and closes the dialog;
 * clearing removes them all and closes it too. The coroutine at the end creates the model, waits
 * for the dialog and then deletes the model.
 */
#include "ui/connectors/callback_requests.h"

#include "format/date_utils.h"
#include "l10n/text_lookup.h"
#include "services/services.h"
#include "ui/dialogs/dialog_service.h"

#include <QDateTime>
#include <QPointer>

namespace vx {

CallbackRequestList CallbackRequestList::of(const ContactMap<qint64> &requests, bool showAll)
{
    CallbackRequestList list;
    const int count = int(requests.size());
    // Four requests show all four; five show three and leave 2 behind the entry. Cutting only from
    // five up means the entry never stands for a single row.
    const int shown = showAll || count < 5 ? count : 3;
    for (int i = 0; i < shown; ++i) {
        const auto &[contact, at] = requests[std::size_t(i)];
        list.rows << CallbackRequestRow { contact.serverId, contact.alias, at };
    }
    list.more = count - shown;
    return list;
}

CallbackRequestDialogModel::CallbackRequestDialogModel(std::shared_ptr<CallManager> calls,
                                                       MayCall mayCall, std::function<void()> close,
                                                       QObject *parent)
    : QObject(parent)
    , _calls(std::move(calls))
    , _mayCall(std::move(mayCall))
    , _close(std::move(close))
{
    build();
}

void CallbackRequestDialogModel::build()
{
    _list = _calls ? CallbackRequestList::of(_calls->state().value().callbackRequests, _showAll)
                   : CallbackRequestList {};
    Q_EMIT rowsChanged();
}

QVariantList CallbackRequestDialogModel::rows() const
{
    QVariantList out;
    for (const CallbackRequestRow &row : _list.rows)
        out << QVariantMap { { QStringLiteral("id"), row.id },
                             { QStringLiteral("alias"), row.alias },
                             { QStringLiteral("time"),
                               messagesDateFormat(
                                   QDateTime::fromMSecsSinceEpoch(row.requestedAtMs)) } };
    return out;
}

QString CallbackRequestDialogModel::moreText() const
{
    if (_list.more <= 0)
        return {};
    return l10n::text(l10n::Key::more, { QString::number(_list.more) });
}

void CallbackRequestDialogModel::showAll()
{
    // Stays set for the life of the model, so a later build() keeps the full list.
    _showAll = true;
    build();
}

void CallbackRequestDialogModel::startCall(const QString &id)
{
    if (!_calls)
        return;
    const ContactMap<qint64> &requests = _calls->state().value().callbackRequests;
    const std::ptrdiff_t i = requests.indexOf(id);
    // The request may have gone since the rows were built; the click then does nothing.
    if (i < 0)
        return;
    // An empty _mayCall means no check is made here.
    if (_mayCall && !_mayCall(CallType::AUDIO))
        return;
    // Copied because the callback may run after the request list has changed. The weak pointer
    // keeps the callback from holding the manager alive, and the QPointer covers a dialog closed
    // in the meantime: the request is still deleted then.
    const ContactState contact = requests[std::size_t(i)].first;
    std::weak_ptr<CallManager> calls = _calls;
    QPointer<CallbackRequestDialogModel> self = this;
    // The call manager reports a call it cannot start in a toast; the request then stays.
    _calls->startOutgoingCall({ contact }, CallType::AUDIO, std::nullopt, [calls, self, contact] {
        if (const auto manager = calls.lock())
            manager->state().deleteCallbackRequest(contact);
        if (self)
            self->finish();
    });
}

void CallbackRequestDialogModel::clear()
{
    if (_calls)
        _calls->state().clearCallbackRequests();
    finish();
}

void CallbackRequestDialogModel::finish()
{
    // The two ways out serve different listeners: an optional C++ callback, and a signal for the
    // dialog.
    if (_close)
        _close();
    Q_EMIT closeRequested();
}

namespace {

QCoro::Task<> showRequests(std::shared_ptr<CallManager> calls)
{
    if (!DialogService::instance())
        co_return;
    auto *model = new CallbackRequestDialogModel(std::move(calls), {}, {});
    // The model has no parent, so it is deleted below, unless something else destroyed it during
    // the wait.
    QPointer<CallbackRequestDialogModel> alive = model;
    DialogRequest request;
    request.source = QUrl(QStringLiteral("qrc:/Vantrelux/Calls/CallbackRequestDialog.qml"));
    request.properties = { { QStringLiteral("model"), QVariant::fromValue<QObject *>(model) } };
    co_await DialogService::instance()->showVxDialog(std::move(request));
    if (alive)
        alive->deleteLater();
}

} // namespace

void DialogCallDialogs::showCallbackRequests()
{
    // The call manager itself asks whether a call may start, and says why not in a toast.
    if (std::shared_ptr<CallManager> calls = optionalService<CallManager>())
        showRequests(std::move(calls));
}

} // namespace vx
