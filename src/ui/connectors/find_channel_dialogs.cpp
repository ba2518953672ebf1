/*
 * Runs two dialogs: one looks a channel up by a typed id and then selects or subscribes to it, the
 * other lets a deletion through only after a confirmation word was typed. In the first, press()
 * marks the state as processing and starts the coroutine loadData(), which hands its outcome to
 * failure() or found(). In the second, setText() decides whether remove() may act, and the answer
 * leaves through finished(). The openers at the end make the states and pass them to their QML
 * dialogs.
 */
#include "ui/connectors/find_channel_dialogs.h"

#include "actions/channels/channel_values.h"
#include "http/base/call_outcome.h"
#include "http/channel_http_api.h"
#include "l10n/s.h"
#include "ui/connectors/contact_dialogs.h"
#include "ui/dialogs/dialog_service.h"

#include <QPointer>
#include <QQmlEngine>

namespace vx {

namespace {

QUrl listsDialog(const char *file)
{
    return QUrl(QStringLiteral("qrc:/Vantrelux/Lists/") + QLatin1String(file));
}

// `text` made with a marker as its argument, split around it: before, the argument, after.
QStringList partsAround(const QString &made, const QString &marker, const QString &argument)
{
    const qsizetype at = made.indexOf(marker);
    // Wording without the marker still gives three entries, the whole text first.
    if (at < 0)
        return { made, QString(), QString() };
    return { made.left(at), argument, made.mid(at + marker.size()) };
}

// A control character does not clash with visible wording. The real argument is put in after the
// split, so whatever an alias contains cannot shift it.
const QString kMarker = QStringLiteral("\u0001");

} // namespace

// --- FindChannelDialogState

FindChannelDialogState::FindChannelDialogState(Mode mode, ChannelsActions actions,
                                               ChannelListState channels, Loader loader,
                                               std::function<void(QString)> toast, QObject *parent)
    : AddDialogState(parent)
    , _mode(mode)
    , _actions(std::move(actions))
    , _channels(std::move(channels))
    , _loader(std::move(loader))
    , _toast(std::move(toast))
{
    // An edited id is a new search: the channel found goes, and a blank id takes no press.
    connect(this, &AddDialogState::textChanged, this, [this] {
        _channel.reset();
        // This also frees the button while a look-up for the old id still runs, so a new id can be
        // tried at once; loadData() drops the old answer.
        setProcessing(!isValid());
    });
    // The field starts empty, so presses are blocked until the first valid text.
    setProcessing(true);
}

QString FindChannelDialogState::buttonLabel() const
{
    return _mode == Mode::View ? S::goToChannel() : S::subscribe();
}

void FindChannelDialogState::press()
{
    if (processing() || !isValid())
        return;
    // Set before the look-up because a QCoro task starts at once: a refused id reaches failure()
    // within this call and clears the flag. The other order would leave the button locked.
    setProcessing(true);
    loadData();
}

std::optional<QString> FindChannelDialogState::joinRefusal(const QString &id) const
{
    // Every own channel counts, not only the first.
    for (const ChannelRef &own : _channels.my)
        if (own->id == id)
            return S::yourChannelMessage();
    for (const ChannelRef &joined : _channels.subscriptions)
        if (joined->id == id)
            return S::joinChannelMessage();
    return std::nullopt;
}

QCoro::Task<> FindChannelDialogState::loadData()
{
    if (_channel)
        co_return;
    const QString id = text().trimmed();
    if (_mode == Mode::Subscribe) {
        // Checked before the loader is called, against the channel lists given at construction.
        if (std::optional<QString> refusal = joinRefusal(id)) {
            failure(std::move(refusal));
            co_return;
        }
    }
    if (!_loader) {
        failure(std::nullopt);
        co_return;
    }
    // The dialog can be closed during the look-up, so no member may be touched after the co_await
    // until this pointer was checked.
    const QPointer<FindChannelDialogState> self(this);
    QCoro::Task<std::optional<ChannelState>> lookUp = _loader(id);
    std::optional<ChannelState> channel = co_await std::move(lookUp);
    if (!self)
        co_return;
    // The id was edited meanwhile: the answer is for another search.
    if (text().trimmed() != id)
        co_return;
    // An unknown id and a failed call look the same here: serviceLoader() gives none for both, and
    // the default toast is shown.
    if (!channel) {
        failure(std::nullopt);
        co_return;
    }
    found(std::move(*channel));
}

void FindChannelDialogState::failure(std::optional<QString> text)
{
    if (_toast)
        _toast(text.value_or(S::channelNotFound()));
    // Frees the button, so the same id can be tried again without an edit.
    setProcessing(false);
}

// Processing stays on after a success, so another press does nothing while the dialog closes.
void FindChannelDialogState::found(ChannelState channel)
{
    _channel = channel;
    if (_actions.updateChannelAvatar)
        _actions.updateChannelAvatar(channel);
    if (_actions.addTemporaryChannel)
        _actions.addTemporaryChannel(channel);
    // Closing may destroy this state, so what is needed after the signal is copied first. No
    // member may be read below the emit.
    const ChannelsActions actions = _actions;
    const Mode mode = _mode;
    Q_EMIT closeRequested();
    if (mode == Mode::View) {
        if (actions.selectChannel)
            actions.selectChannel(channel);
    } else if (actions.subscribeChannel) {
        actions.subscribeChannel(channel);
    }
}

FindChannelDialogState::Loader FindChannelDialogState::serviceLoader()
{
    // The id is taken by value, so the coroutine's frame owns it across the await.
    return [](QString id) -> QCoro::Task<std::optional<ChannelState>> {
        // The outcome lives in the coroutine's frame as well, so the callbacks made from it keep
        // their target until the call has ended.
        CallOutcome<ChannelInfoResponse> outcome;
        NotFoundCases cases { .onNotFound = outcome.onCase(QStringLiteral("notFound")) };
        co_await ChannelHttpApi::getChannel(id, outcome.success(), outcome.failure(),
                                            std::move(cases));
        if (!outcome.succeeded())
            co_return std::nullopt;
        co_return channelStateOf(outcome.value->channel);
    };
}

// --- DeleteChannelConfirmationDialogState

DeleteChannelConfirmationDialogState::DeleteChannelConfirmationDialogState(
    DeleteChannelConfirmationDialog dialog, QObject *parent)
    : DialogState(parent)
    , _dialog(std::move(dialog))
{
}

QString DeleteChannelConfirmationDialogState::word() const
{
    return S::deleteChannelConfirmation();
}

void DeleteChannelConfirmationDialogState::setText(const QString &text)
{
    const QString cut = text.left(maxLength());
    // Cut first, trimmed second: with the word "YES", "YESS" becomes "YES" and is confirmed, while
    // "yes" is not.
    const bool confirmed = cut.trimmed() == word();
    if (cut == _text && confirmed == _confirmed)
        return;
    _text = cut;
    _confirmed = confirmed;
    Q_EMIT confirmedChanged();
}

QStringList DeleteChannelConfirmationDialogState::titleParts() const
{
    return partsAround(S::deleteChannelTitle(kMarker), kMarker, _dialog.alias);
}

QStringList DeleteChannelConfirmationDialogState::guideParts() const
{
    return partsAround(S::deleteChannelGuide(kMarker), kMarker, word());
}

void DeleteChannelConfirmationDialogState::remove()
{
    if (!_confirmed || processing())
        return;
    // Not cleared again here, so a second Remove or a late Cancel does nothing.
    setProcessing(true);
    if (_dialog.onConfirm)
        _dialog.onConfirm();
    Q_EMIT finished(true);
}

void DeleteChannelConfirmationDialogState::cancel()
{
    if (processing())
        return;
    // Copied because the signal may end this state before the callback runs.
    const std::function<void()> onCancel = _dialog.onCancel;
    Q_EMIT finished(false);
    if (onCancel)
        onCancel();
}

// --- openers

void openFindChannelDialog(FindChannelDialogState::Mode mode, ChannelsActions actions,
                           ChannelListState channels, std::function<void(QString)> toast)
{
    showDialogWithState(listsDialog("FindChannelDialog.qml"),
                        new FindChannelDialogState(mode, std::move(actions), std::move(channels),
                                                   FindChannelDialogState::serviceLoader(),
                                                   std::move(toast)),
                        QStringLiteral("findState"));
}

QCoro::Task<std::optional<bool>>
showDeleteChannelConfirmationDialog(DeleteChannelConfirmationDialog dialog)
{
    auto *service = DialogService::instance();
    if (!service)
        co_return std::nullopt;
    auto *state = new DeleteChannelConfirmationDialogState(std::move(dialog));
    // The state has no parent; this keeps the QML engine from collecting it while this function
    // still owns it.
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    const QPointer<DeleteChannelConfirmationDialogState> kept(state);
    DialogRequest request;
    request.source = listsDialog("DeleteChannelConfirmationDialog.qml");
    request.properties.insert(QStringLiteral("deleteState"), QVariant::fromValue(state));
    const std::optional<QVariant> result = co_await service->showVxDialog(std::move(request));
    // Deleted later, not at once: the await may resume from within a signal of the state itself.
    if (kept)
        kept->deleteLater();
    // Only a real bool counts. toBool() on an invalid value would give false, which callers could
    // not tell from Cancel.
    if (!result || !result->isValid() || result->isNull() || result->typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return result->toBool();
}

} // namespace vx
