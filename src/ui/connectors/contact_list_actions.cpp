#include "ui/connectors/contact_list_actions.h"

#include "actions/contacts/blocking_actions.h"
#include "actions/contacts/contact_avatar_actions.h"
#include "actions/contacts/contact_list_actions.h"
#include "actions/contacts/contact_management_actions.h"
#include "actions/contacts/invitation_actions.h"
#include "actions/messages/history_actions.h"
#include "redux/store.h"

#include <QPointer>

namespace vx {

QStringList ContactListActions::filledMembers() const
{
    const std::pair<const char *, bool> members[] = {
        { "add", bool(add) },
        { "rename", bool(rename) },
        { "changeAvatar", bool(changeAvatar) },
        { "updateGroupContact", bool(updateGroupContact) },
        { "delete", bool(deleteContacts) },
        { "toggleBlock", bool(toggleBlock) },
        { "toggleMute", bool(toggleMute) },
        { "leaveGroups", bool(leaveGroups) },
        { "clearChatHistory", bool(clearChatHistory) },
        { "clearHistory", bool(clearHistory) },
        { "togglePinChats", bool(togglePinChats) },
        { "confirmReadMessage", bool(confirmReadMessage) },
        { "toggleContactMark", bool(toggleContactMark) },
        { "acceptInvites", bool(acceptInvites) },
        { "rejectInvites", bool(rejectInvites) },
        { "blockInvites", bool(blockInvites) },
        { "report", bool(report) },
        { "selectContact", bool(selectContact) },
        { "loadContactAvatar", bool(loadContactAvatar) },
    };
    QStringList filled;
    for (const auto &[name, set] : members)
        if (set)
            filled.append(QLatin1String(name));
    return filled;
}

ContactListActions contactProfileActions(AppStore *store)
{
    const QPointer<AppStore> s = store;
    ContactListActions a;
    a.add = [s](QString serverId, std::function<void(std::optional<ContactState>)> onFoundExistent,
                std::function<void()> onSuccess) -> QCoro::Task<> {
        if (s)
            co_await s->dispatchFuture(InviteContactAction({ .id = serverId,
                                                             .onFoundExistent = onFoundExistent,
                                                             .onSuccess = onSuccess,
                                                             .onFailure = {} }));
    };
    a.rename = [s](QString serverId, QString alias) -> QCoro::Task<> {
        if (s)
            co_await s->dispatchFuture(
                RenameContactAction({ .serverId = serverId, .alias = alias }));
    };
    a.changeAvatar
        = [s](QString serverId, std::optional<QString> avatarId,
              std::optional<QByteArray> avatarData, bool isCustomAvatar) -> QCoro::Task<> {
        if (s)
            co_await s->dispatchFuture(ChangeAvatarAction({ .serverId = serverId,
                                                            .avatarId = avatarId,
                                                            .avatar = avatarData,
                                                            .customAvatar = isCustomAvatar }));
    };
    a.deleteContacts = [s](QList<ContactState> contacts, std::optional<BoolCompleter> completer) {
        if (s)
            s->dispatch(DeleteContactsAction({ {}, std::move(contacts), std::move(completer) }));
    };
    a.toggleBlock = [s](QList<ContactState> contacts, std::function<void()> onComplete) {
        if (s)
            s->dispatch(ToggleBlockContactsAction(
                { .contacts = std::move(contacts), .onComplete = std::move(onComplete) }));
    };
    a.toggleMute = [s](QList<ContactState> contacts, std::function<void()> onComplete) {
        if (s)
            s->dispatch(ToggleMuteContactsAction(
                { .contacts = std::move(contacts), .onComplete = std::move(onComplete) }));
    };
    a.clearChatHistory = [s](QList<ContactState> contacts, std::optional<BoolCompleter> completer) {
        if (s)
            s->dispatch(ClearChatHistoryAction(
                { .contacts = std::move(contacts), .completer = std::move(completer) }));
    };
    a.clearHistory = [s](QString chatId, std::optional<qint64> duration) {
        if (s)
            s->dispatch(ClearHistoryAction({ .chatId = chatId, .duration = duration }));
    };
    a.acceptInvites = [s](QList<ContactState> contacts, std::function<void()> onComplete) {
        if (s)
            s->dispatch(AcceptInvitesAction({ {}, std::move(contacts), std::move(onComplete) }));
    };
    a.rejectInvites = [s](QList<ContactState> contacts, std::function<void()> onComplete) {
        if (s)
            s->dispatch(RejectInvitesAction({ {}, std::move(contacts), std::move(onComplete) }));
    };
    a.blockInvites = [s](QList<ContactState> contacts, std::function<void()> onComplete) {
        if (s)
            s->dispatch(BlockInvitesAction({ {}, std::move(contacts), std::move(onComplete) }));
    };
    a.selectContact = [s](ContactState contact, std::optional<MessageState> message) {
        if (s)
            s->dispatch(SelectContactAction({ .contact = std::move(contact), .message = message }));
    };
    a.loadContactAvatar = [s](ContactState contact) {
        if (s)
            s->dispatch(LoadContactAvatarAction({ .contact = std::move(contact) }));
    };
    return a;
}

} // namespace vx
