/*
 * Fills the chat list from the database and opens a chat. Loading joins unread counts, contact
 * rows and last messages in memory by server id and hands the store one finished list. Opening
 * runs in a set order: messages first, then the selection, the read confirmation that depends on
 * it, and last the navigation. The last-visit request is started on the way and reports to the
 * store on its own.
 */
#include "actions/contacts/contact_list_actions.h"

#include "actions/contacts/conversation_screen.h"
#include "actions/contacts/read_confirmation_actions.h"
#include "actions/messages/message_actions.h"
#include "db/dao/contact_dao.h"
#include "db/dao/draft_dao.h"
#include "db/dao/message_dao.h"
#include "http/user_http_api.h"
#include "l10n/s.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/reducers/conversation_reducers.h"
#include "redux/store.h"
#include "router/navigator.h"
#include "services/navigator_keys.h"
#include "services/services.h"

#include <QHash>
#include <QPointer>

namespace vx {

namespace {

const QString kConversationRoute = QStringLiteral("/conversation");
const QString kIdleRoute = QStringLiteral("/idleScreen");

// Static and meta entries stored without a name show the one of this table, in the current
// language.
void nameStaticEntries(ContactDO &row)
{
    // An alias that is present but empty still counts as a name, so only a row without one goes on
    // from here.
    if (row.alias || !row.type)
        return;
    // Should the stored name give no value, it compares unequal to both types and the row stays
    // unnamed.
    const std::optional<ContactType> type = enumFromName<ContactType>(QStringView(*row.type));
    if (type != ContactType::STATIC && type != ContactType::META)
        return;
    if (row.serverId == QLatin1String(ContactListState::kChannelMetaContact))
        row.alias = S::drawerChannels();
}

} // namespace

QCoro::Task<std::optional<AppState>> LoadContactListAction::reduce()
{
    const MessageDAO messages;
    const QHash<QString, qint64> unread = co_await messages.getUnreadCounts(user().serverId);
    // Sorted by SQLite on the stored alias, before nameStaticEntries fills any in, so rows without
    // an alias come first here. NOCASE folds ASCII letters only: "anna" and "Anna" are equal, "ä"
    // and "Ä" are not.
    std::vector<ContactDO> rows
        = co_await ContactDAO().getList(QStringLiteral("alias COLLATE NOCASE ASC"));

    const std::vector<DraftDO> draftRows = co_await DraftDAO().getList();
    StateMap<DraftState> drafts;
    for (const DraftDO &draft : draftRows)
        drafts.insert(draft.serverId, DraftState { .text = draft.text });
    store().dispatch(SetDraftsReducer({ .drafts = std::move(drafts) }));

    QStringList chatIds;
    chatIds.reserve(qsizetype(rows.size()));
    for (ContactDO &row : rows) {
        nameStaticEntries(row);
        chatIds.append(row.serverId);
    }
    const QHash<QString, ColumnMap> last = co_await messages.getLastMessagesByContacts(chatIds);

    QList<ContactState> contacts;
    contacts.reserve(qsizetype(rows.size()));
    for (const ContactDO &row : rows) {
        const auto lastRow = last.constFind(row.serverId);
        LastMessageState lastMsg = lastRow == last.constEnd()
            ? LastMessageState()
            : LastMessageState::fromRow(row.serverId, *lastRow);
        // A chat with three unread messages passes 3; one missing from the map passes no count
        // rather than 0, so the two cases stay distinct.
        const auto count = unread.constFind(row.serverId);
        // Without unread messages the row's mark applies.
        const std::optional<int> unreadCount
            = count == unread.constEnd() ? std::nullopt : std::optional<int>(int(*count));
        contacts.append(ContactState::fromModel(row, std::move(lastMsg), unreadCount));
    }
    store().dispatch(UpdateContactListReducer({ .contacts = std::move(contacts) }));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> SelectContactAction::reduce()
{
    const QString chatId = contact.serverId;
    // A chat whose messages the store already holds skips the load. Otherwise the load is awaited,
    // so the selection below comes after it.
    if (!state().conversations.contains(chatId)) {
        // Named first: g++ 12 destroys a braced temporary inside co_await twice.
        LoadContactMessagesAction load { .serverId = chatId };
        co_await store().dispatchFuture(std::move(load));
    }
    store().dispatch(SelectContactReducer({ .contact = contact }));
    // It takes the contact just selected.
    store().dispatch(ConfirmReadMessageAction());

    if (contact.type == ContactType::PERSON && contact.onlineStatus == OnlineStatusType::OFFLINE) {
        // Not awaited: the callbacks outlive this action and hold only the store.
        const QPointer<AppStore> owner(&store());
        // Copied now, because the action may be gone when the request fails.
        const QString action = name();
        const FailureCallback onFailure
            = [owner, action](std::exception_ptr error, const QStringList &stack) {
                  if (owner)
                      logErrorInterceptor(owner->logger(), action, error, stack);
              };
        const SuccessCallback<std::optional<qint64>> onSuccess
            = [owner, chatId](std::optional<qint64> lastVisit) {
                  if (owner)
                      owner->dispatch(
                          UpdateContactOnlineStatusReducer({ .id = chatId,
                                                             .status = OnlineStatusType::OFFLINE,
                                                             .lastVisit = lastVisit }));
              };
        UserHttpAPI::getLastVisitDate(chatId, onFailure, onSuccess);
    }

    // Without a nested navigator, or with the conversation route already current, the action ends
    // here with the chat selected but nothing pushed.
    const std::shared_ptr<NavigatorKeys> keys = optionalService<NavigatorKeys>();
    Navigator *panel = keys ? keys->nested() : nullptr;
    if (!panel || panel->isCurrent(kConversationRoute))
        co_return std::nullopt;
    std::any argument;
    if (message)
        argument = *message;
    panel->pushNamedAndRemoveUntil(kConversationRoute, std::move(argument), kIdleRoute);
    if (message) {
        // If no screen is built right after the push, the message travels only as the route
        // argument.
        if (ConversationScreen *screen = ConversationScreen::current())
            screen->goToMessage(*message, kMessageAlignment);
    }
    co_return std::nullopt;
}

} // namespace vx
