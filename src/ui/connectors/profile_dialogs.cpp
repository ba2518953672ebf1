// The program's side of the contact profiles: the store's callbacks, the dialogs on the window's
// navigator and the directories of the context.
#include "actions/contacts/contact_avatar_actions.h"
#include "actions/contacts/contact_list_actions.h"
#include "actions/contacts/contact_management_actions.h"
#include "actions/messages/media_content_actions.h"
#include "actions/messages/message_list_actions.h"
#include "app_context/app_context_holder.h"
#include "context/media_devices.h"
#include "rtc/call_manager.h"
#include "services/services.h"
#include "system/logger.h"
#include "ui/connectors/contact_dialogs.h"
#include "ui/connectors/media_content_connectors.h"
#include "ui/connectors/media_viewer_params.h"
#include "ui/connectors/profile_connectors.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/dialogs/dialog_states.h"
#include "ui/dialogs/wheel_picker.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

namespace vx {

namespace {

// Every failure ends as nullopt: no dialog service, or an exception while the dialog is being
// opened or shown. Callers in this file therefore need no try block, but they can't tell a failed
// dialog from one that returned no value.
QCoro::Task<std::optional<QVariant>> show(DialogRequest request)
{
    DialogService *dialogs = DialogService::instance();
    if (!dialogs)
        co_return std::nullopt;
    try {
        // The await has to stay inside the try block. Returning the task without awaiting it would
        // let its exception surface in the caller, past the catch.
        co_return co_await dialogs->showVxDialog(std::move(request));
    } catch (const std::exception &e) {
        qWarning().noquote() << "A dialog could not be opened:" << e.what();
    }
    co_return std::nullopt;
}

class ProgramProfileDialogs : public ProfileDialogs
{
public:
    ProgramProfileDialogs(AppStore *store, Navigator *root)
        : _store(store)
        , _root(root)
    {
    }

    void confirm(QString title, QString text, QString confirmText, int maxLines,
                 std::function<void(std::function<void()>)> onConfirm) override
    {
        // The lambda captures nothing and takes all it needs as parameters, because a coroutine
        // copies its parameters into its frame while captures stay in the closure. This closure is
        // a temporary that dies at the end of the statement, long before the dialog closes. The
        // other coroutine lambdas in this class follow the same pattern.
        [](QString title, QString text, QString confirmText, int maxLines,
           std::function<void(std::function<void()>)> onConfirm) -> QCoro::Task<> {
            // The coroutine frame owns the state, and the request gets a bare pointer to it. The
            // pointer stays valid while the dialog is awaited, and the state is freed once show()
            // returns.
            auto state = std::make_unique<ConfirmationDialogState>(
                title, text, confirmText, maxLines,
                [onConfirm](std::function<void()> done) { onConfirm(std::move(done)); });
            co_await show(confirmationRequest(state.get()));
        }(std::move(title), std::move(text), std::move(confirmText), maxLines,
                                                                 std::move(onConfirm));
    }
    void showPicker(WheelPicker *picker) override
    {
        // The picker is held through a QPointer since it can be destroyed while the dialog is
        // open, hence the null test after the await. When show() fails at once, an unfinished
        // picker is dismissed as well.
        [](QPointer<WheelPicker> picker) -> QCoro::Task<> {
            co_await show(wheelPickerRequest(picker));
            // Gone by a tap beside it or Escape: ends as Cancel.
            if (picker && !picker->finished())
                picker->dismiss();
        }(picker);
    }
    void showBlockUser(ContactState contact, ContactListActions actions) override
    {
        [](ContactState contact, ContactListActions actions,
           QPointer<Navigator> root) -> QCoro::Task<> {
            // The callback given to the state unwinds the navigator to the split view, so the
            // profile pages above it are closed too. The navigator is tested when the callback
            // runs, not when the dialog opens.
            auto state = std::make_unique<BlockUserDialogState>(
                std::move(contact), std::move(actions), [root] {
                    if (root)
                        root->popUntil(QStringLiteral("/splitView"));
                });
            co_await show(blockUserRequest(state.get()));
        }(std::move(contact), std::move(actions), _root);
    }
    void showBlockInvite(ContactState contact, ContactListActions actions) override
    {
        // This dialog goes through showDialogWithState instead of the local show(), so the nullopt
        // handling there doesn't apply to it.
        showDialogWithState(QUrl(QStringLiteral("qrc:/Vantrelux/Lists/BlockInviteDialog.qml")),
                            new BlockInviteDialogState(std::move(actions), std::move(contact)),
                            QStringLiteral("blockState"));
    }
    void showSendLink(SendLinkParams links) override
    {
        if (!_store)
            return;
        ContactSelectorConnector::Params params;
        params.kind = ContactSelectorConnector::Kind::SendLink;
        params.sendLink = std::move(links);
        openContactSelector(_store, std::move(params));
    }
    void toast(QString text) override
    {
        if (_store)
            _store->showToast(text);
    }
    void copyText(QString text) override
    {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    }

private:
    // Both are guarded pointers because Dependencies shares this object through a shared_ptr,
    // which may outlive the store or the navigator. Methods that use them do nothing once they are
    // null.
    QPointer<AppStore> _store;
    QPointer<Navigator> _root;
};

} // namespace

// Each callback holds a guarded pointer to the store, so it may be called after the store is
// destroyed. In that case nothing is dispatched and the success and not-found handlers passed in
// are not called either.
ContactProfileCallbacks dispatchingContactProfileCallbacks(AppStore *store)
{
    const QPointer<AppStore> s = store;
    ContactProfileCallbacks c;
    c.loadTemporaryContact = [s](QStringList ids) {
        if (s)
            s->dispatch(LoadTemporaryContactAction({ .ids = std::move(ids) }));
    };
    c.actualizePersonalId = [s](QString serverId) {
        if (s)
            s->dispatch(ActualizeContactPersonalIdAction({ .serverId = std::move(serverId) }));
    };
    c.loadMediaMessages = [s](QString chatId, MessageType type, bool includeQuoted,
                              ContactProfileCallbacks::OnMessages onSuccess) {
        if (s)
            s->dispatch(
                LoadContactMediaMessagesAction({ .chatId = std::move(chatId),
                                                 .type = type,
                                                 .includeQuoted = includeQuoted,
                                                 .onResult = [onSuccess](QList<MessageState> list) {
                                                     onSuccess(list);
                                                 } }));
    };
    c.loadMessagesWithLinks = [s](QString chatId, ContactProfileCallbacks::OnMessages onSuccess) {
        if (s)
            s->dispatch(LoadContactMessagesWithLinksAction(
                { .chatId = std::move(chatId), .onResult = [onSuccess](QList<MessageState> list) {
                     onSuccess(list);
                 } }));
    };
    c.loadMediaContent = [s](MessageState message, std::function<void()> onSuccess,
                             std::function<void()> onNotFound) {
        if (s)
            s->dispatch(std::make_shared<LoadMediaContentAction>(LoadMediaContentAction::Params {
                std::move(message), std::move(onSuccess), std::move(onNotFound) }));
    };
    c.goToMessage = [s](MessageState message) {
        if (!s)
            return;
        // The contact is looked up by chat id at the moment of the call, so the selection uses the
        // current list entry and not one remembered from when the callbacks were made.
        const std::optional<ContactRef> chat = s->state().contactList.findById(message.chatId);
        // A chat that left the list meanwhile has nothing to open.
        if (chat)
            s->dispatch(SelectContactAction({ .contact = **chat, .message = message }));
    };
    // A missing duration is sent as 0. lifetimeFromSeconds treats both the same way, as a period
    // of zeros.
    c.updateClearHistoryDuration = [s](QString chatId, std::optional<qint64> duration) {
        if (s)
            s->dispatch(UpdateClearHistoryDurationAction(
                { .chatId = std::move(chatId), .duration = duration.value_or(0) }));
    };
    c.markContentExpired = [s](MessageState message) {
        if (s)
            s->dispatch(MarkContentExpiredAction({ .message = std::move(message) }));
    };
    return c;
}

ContactProfileConnector::Dependencies ContactProfileConnector::programDependencies(AppStore *store,
                                                                                   Navigator *root)
{
    Dependencies d;
    d.actions = contactProfileActions(store);
    d.callbacks = dispatchingContactProfileCallbacks(store);
    d.dialogs = std::make_shared<ProgramProfileDialogs>(store, root);
    d.restore = serviceAvatarRestoreSource();
    // Without a context, or before it has its system paths, both directories keep their default
    // values.
    if (const auto context = optionalService<AppContextHolder>();
        context && context->hasSystemPaths()) {
        d.databaseDirectory = context->systemPaths().databasePath;
        d.avatarsDirectory = context->systemPaths().avatarsPath;
    }
    // The call manager is looked up on every call, so one registered later is still found. Having
    // none counts as free.
    d.callManagerFree = [] {
        const auto calls = optionalService<CallManager>();
        return !calls || calls->state().callState() == CallState::FREE;
    };
    // A new device lister is made for each question, so the answer isn't tied to the moment the
    // dependencies were built.
    d.micAvailable = [] {
        return isMicAvailable(QtMediaDeviceLister());
    };
    const QPointer<Navigator> viewerNavigator = root;
    d.openMediaViewer = [viewerNavigator](QString avatarId, QString name, QByteArray bytes) {
        if (!viewerNavigator)
            return;
        viewerNavigator->pushNamed(
            QStringLiteral("/mediaViewer"),
            avatarViewerParams(avatarId, name, bytes, QStringLiteral("avatars")));
    };
    // Unlike the call manager, this service is looked up once, while the dependencies are being
    // built.
    d.images = optionalService<ProfileImagePicker>();
    d.windowRatio = [] {
        // No window has focus while another application is active, so the first top-level window
        // stands in. With no window, or one of zero height, the ratio is 1.0. The cast keeps the
        // fraction: 1200 by 800 gives 1.5, where integer division would give 1.
        const QWindow *window = QGuiApplication::focusWindow();
        if (!window && !QGuiApplication::topLevelWindows().isEmpty())
            window = QGuiApplication::topLevelWindows().first();
        return window && window->height() > 0 ? double(window->width()) / window->height() : 1.0;
    };
    d.startOutgoingCall = [](ContactState contact, CallType type) {
        if (const auto calls = optionalService<CallManager>())
            calls->startOutgoingCall({ std::move(contact) }, type);
    };
    return d;
}

} // namespace vx
