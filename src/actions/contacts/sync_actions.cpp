/*
 * Brings the store in line with the database after a catch-up, and handles the log upload, the
 * saved layout, the update notice and closing a chat. Synchronizing has a fixed order: counts and
 * rows are read, the contact list is replaced, caught-up messages are merged, and only then may
 * the open chat be confirmed as read. Merging is split into slices with turns of the event loop
 * between them, so the state can change at each await. The remaining actions are independent of
 * one another and mostly pair a stored value with a reducer.
 */
#include "actions/contacts/sync_actions.h"

#include "actions/contacts/contact_list_hooks.h"
#include "actions/messages/message_actions.h"
#include "db/dao/contact_dao.h"
#include "db/dao/message_dao.h"
#include "db/dao/service_dao.h"
#include "http/base/api_call.h"
#include "redux/reducers/common_reducers.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/reducers/conversation_reducers.h"
#include "redux/store.h"
#include "services/app_activity.h"
#include "services/navigator_keys.h"
#include "services/services.h"
#include "system/logger_factory.h"
#include "utils/async_event.h"

#ifdef Q_OS_WIN
#include "app_context/app_context_holder.h"

#include <QCoreApplication>
#include <QDir>
#endif

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTimer>

namespace vx {

namespace {

// Messages of one chat per dispatch: 600 rows go as 250, 250 and 100.
constexpr std::size_t kMergeSlice = 250;
// Caught-up messages read from the database at a time.
constexpr qsizetype kReadSlice = 500;

// Resumes after the events and timers that are due have run.
QCoro::Task<> yieldToEventLoop()
{
    // Shared by this coroutine and the timer's callback, so the event lives until both have let go
    // of it.
    auto turn = std::make_shared<AsyncEvent>();
    QTimer::singleShot(0, [turn] { turn->complete(); });
    co_await *turn;
}

// None when the option is missing or is not an integer; the contact then keeps the unread count it
// already had.
std::optional<int> markOf(const ContactState &contact)
{
    const Json mark = contact.getOptionsOrDefault("mark");
    if (!mark.is_number_integer())
        return std::nullopt;
    return mark.get<int>();
}

} // namespace

QCoro::Task<std::optional<AppState>> SynchronizeAction::reduce()
{
    const MessageDAO messages;
    const QHash<QString, qint64> unread = co_await messages.getUnreadCounts(user().serverId);
    const std::vector<ContactDO> rows
        = co_await ContactDAO().getList(QStringLiteral("alias COLLATE NOCASE ASC"));
    // Holds pointers into `rows`, which must stay unchanged and alive while this map is used.
    QHash<QString, const ContactDO *> rowsById;
    QStringList chatIds;
    for (const ContactDO &row : rows) {
        rowsById.insert(row.serverId, &row);
        chatIds.append(row.serverId);
    }
    const QHash<QString, ColumnMap> newest = co_await messages.getLastMessagesByContacts(chatIds);

    QList<ContactState> contacts;
    // Works on copies of the contacts in the store, so a row that exists only in the database adds
    // no contact here.
    for (const ContactRef &current : contactList().allContacts()) {
        ContactState contact = *current;
        const auto count = unread.constFind(contact.serverId);
        // The counted messages win over the mark: with 3 unread and a mark of 1 the contact shows
        // 3. The mark is used only for a chat that the counts do not contain.
        if (count != unread.constEnd())
            contact.unreadCount = int(*count);
        else if (const std::optional<int> mark = markOf(contact))
            contact.unreadCount = *mark;
        const ContactDO *row = rowsById.value(contact.serverId);
        // A row without an activity time leaves the contact's current one in place.
        if (row && row->lastActivityTime)
            contact.lastActivityTime = row->lastActivityTime;
        const auto last = newest.constFind(contact.serverId);
        // A chat without a newest message gets an empty last message, so an outdated preview does
        // not survive. Messages were looked up for the database rows only, so a contact without a
        // row ends up here too.
        contact.lastMsg = last == newest.constEnd()
            ? LastMessageState()
            : LastMessageState::fromRow(contact.serverId, *last);
        contacts.append(std::move(contact));
    }
    store().dispatch(UpdateContactListReducer({ .contacts = std::move(contacts) }));

    // Merged after the list was replaced, so conversations loaded on the way start from the
    // refreshed contacts.
    co_await mergeMessages();

    const std::optional<ContactRef> &selected = contactList().selectedContact;
    if (selected) {
        const auto count = unread.constFind((*selected)->serverId);
        // Uses the count read at the start of this method, before the merge, and the chat that is
        // selected now, which may have changed during the awaits.
        if (count != unread.constEnd() && *count > 0)
            store().dispatch(IncrementSelectedContactUnreadCountReducer(
                { .amount = int(*count), .force = true }));
    }

    // A read receipt tells the sender that the user saw the message: only while the window is
    // active and the app is unlocked.
    const std::shared_ptr<AppActivity> activity = optionalService<AppActivity>();
    const std::shared_ptr<ContactListHooks> hooks = optionalService<ContactListHooks>();
    // Without the activity service nothing is confirmed here, whereas ConfirmReadMessageAction
    // counts a missing one as seen.
    if (hooks && activity && activity->isWindowActive() && !activity->isLocked())
        co_await hooks->confirmReadMessages();
    co_return std::nullopt;
}

QCoro::Task<> SynchronizeAction::mergeMessages()
{
    // Without ids the caught-up messages are found by creation time and read in one go. A given
    // but empty list is different: the loop below does not run and nothing is merged.
    if (!messageIds) {
        QHash<QString, std::vector<MessageDO>> caught
            = co_await MessageDAO().getNewMessagesByContacts(from.toMSecsSinceEpoch());
        QStringList chats = caught.keys();
        // In a fixed order, so that conversations load the same way every time.
        chats.sort();
        for (const QString &chatId : chats)
            co_await mergeChat(chatId, caught.take(chatId));
        co_return;
    }
    // Read a slice at a time: the rows on the event loop, and those it lets go of at once, stay
    // few however many were caught up.
    for (qsizetype at = 0; at < messageIds->size(); at += kReadSlice) {
        // The first slice starts at once. 1200 ids are read as 500, 500 and 200, with a turn of
        // the event loop before the second and the third.
        if (at > 0)
            co_await yieldToEventLoop();
        std::vector<MessageDO> rows
            = co_await MessageDAO().getByIds(messageIds->mid(at, kReadSlice));
        // Grouped within this slice only, so a chat whose messages span two slices is merged once
        // for each.
        QHash<QString, std::vector<MessageDO>> byChat;
        for (MessageDO &row : rows)
            byChat[row.chatId].push_back(std::move(row));
        QStringList chats = byChat.keys();
        chats.sort();
        for (const QString &chatId : chats)
            co_await mergeChat(chatId, byChat.take(chatId));
    }
}

QCoro::Task<> SynchronizeAction::mergeChat(QString chatId, std::vector<MessageDO> rows)
{
    // Checked for each call, because a conversation may have been loaded or dropped while an
    // earlier chat was awaited. The rows are merged after a load as well.
    if (!state().conversations.contains(chatId)) {
        // Named first: g++ 12 destroys a braced temporary inside co_await twice.
        LoadContactMessagesAction load { .serverId = chatId };
        co_await store().dispatchFuture(std::move(load));
    }
    // Thousands of caught-up messages go in slices, each after a turn of the event loop, so that
    // the merge does not hold it for long.
    for (std::size_t at = 0; at < rows.size(); at += kMergeSlice) {
        if (at > 0)
            co_await yieldToEventLoop();
        QList<MessageState> states;
        // The bound is the smaller of the two, so the last slice stops at the end of the rows.
        for (std::size_t i = at; i < std::min(rows.size(), at + kMergeSlice); ++i)
            states.append(MessageState::fromModel(rows[i]));
        QList<std::pair<QString, QList<MessageState>>> merged;
        merged.append({ chatId, std::move(states) });
        store().dispatch(AddMessagesReducer({ .messages = std::move(merged) }));
    }
}

QCoro::Task<std::optional<AppState>> UploadLogAction::reduce()
{
    try {
        const std::shared_ptr<LoggerFactory> loggers
            = ServiceRegistry::instance().get<LoggerFactory>();
        const std::optional<QString> dump = co_await loggers->getLogsDump();
        if (dump) {
            // A dump of 31457280 bytes or more is not uploaded, but it is still removed below, so
            // it does not come back at each sign-in.
            if (QFileInfo(*dump).size() < kMaxBytes) {
                MultipartUpload upload;
                upload.groupKey = QStringLiteral("log");
                upload.files.append(
                    UploadFile { .name = QStringLiteral("errors.log"), .path = *dump });
                co_await httpClient()->sendListenableMultipartRequest<void>(
                    QStringLiteral("system/log"), HttpRequestType::POST, std::move(upload));
            }
            // Reached only when the upload did not throw; an exception skips it and leaves the
            // dump in place.
            loggers->cleanLogsDump();
        }
    } catch (...) {
        logError(std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> UpdateLayoutSettingsAction::reduce()
{
    const LayoutSettingsState &stored = common().layoutSettings;
    // The given value, else the stored one, else JSON null when neither exists.
    const auto number = [](std::optional<double> given, std::optional<double> fallback) {
        const std::optional<double> value = given ? given : fallback;
        return value ? Json(*value) : Json();
    };
    Json fields = Json::object();
    fields["navPanelWidth"] = number(navPanelWidth, stored.navPanelWidth());
    fields["windowWidth"] = number(windowWidth, stored.windowWidth());
    fields["windowHeight"] = number(windowHeight, stored.windowHeight());
    // A position that is absent, zero or negative is left out of the fields altogether, unlike the
    // sizes, which fall back to the stored value.
    if (windowTop && *windowTop > 0)
        fields["windowTop"] = *windowTop;
    if (windowLeft && *windowLeft > 0)
        fields["windowLeft"] = *windowLeft;
    if (isWindowMaximized)
        fields["windowMaximized"] = *isWindowMaximized;
    co_await ServiceDAO().updateFields(QStringLiteral("layout"), std::move(fields));

    // The store gets just the sizes passed in: the fallbacks above came from it already. Position
    // and maximized state go to the database row alone.
    Json given = Json::object();
    if (navPanelWidth)
        given["navPanelWidth"] = *navPanelWidth;
    if (windowWidth)
        given["windowWidth"] = *windowWidth;
    if (windowHeight)
        given["windowHeight"] = *windowHeight;
    store().dispatch(UpdateLayoutSettingsReducer({ .layout = std::move(given) }));
    co_return std::nullopt;
}

std::optional<Version> extendedVersion(const QString &version, const QString &build)
{
    QStringList parts = version.trimmed().split(QLatin1Char('.'));
    if (parts.size() < 3 || parts.size() > 4)
        return std::nullopt;
    if (parts.size() == 3)
        parts.append(build.trimmed().isEmpty() ? QStringLiteral("0") : build.trimmed());
    for (const QString &part : parts) {
        bool ok = false;
        // The conversion runs first and sets `ok`, so the order of the two tests matters. Text
        // that is not a number converts to 0 and is caught by the second test.
        if (part.toLongLong(&ok) < 0 || !ok)
            return std::nullopt;
    }
    return Version(parts.join(QLatin1Char('.')));
}

bool isNewerVersion(const QString &downloaded, const QString &running, const QString &build)
{
    const std::optional<Version> next = extendedVersion(downloaded);
    const std::optional<Version> current = extendedVersion(running, build);
    return next && current && *next > *current;
}

QCoro::Task<std::optional<AppState>> CheckIsUpdateReady::reduce()
{
#ifdef Q_OS_WIN
    // The updater writes it into the folder above the program's.
    QFile file(QDir(QCoreApplication::applicationDirPath())
                   .absoluteFilePath(QStringLiteral("../app.version")));
    // Stays false when the file is absent or cannot be opened, and the dispatch below then clears
    // an earlier ready state.
    bool ready = false;
    if (file.open(QIODevice::ReadOnly)) {
        const std::shared_ptr<AppContextHolder> context = appContext();
        ready = isNewerVersion(QString::fromUtf8(file.readAll()), context->version().version(),
                               context->buildNumber());
    }
    // The dismissal is passed on unchanged, so checking again does not undo it.
    store().dispatch(SetUpdateReadyReducer(
        { .isUpdateReady = ready, .dismissUpdates = common().dismissUpdates }));
#endif
    co_return std::nullopt;
}

// Hides the notice and records the dismissal in one dispatch; CheckIsUpdateReady carries that flag
// along afterwards.
QCoro::Task<std::optional<AppState>> DismissUpdateReady::reduce()
{
    store().dispatch(SetUpdateReadyReducer({ .isUpdateReady = false, .dismissUpdates = true }));
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> CloseConversation::reduce()
{
    if (const std::shared_ptr<NavigatorKeys> keys = optionalService<NavigatorKeys>()) {
        // The idle screen replaces the whole nested stack before the contact is unselected.
        // Without a navigator the chat is still unselected.
        if (Navigator *nested = keys->nested())
            nested->pushNamedAndRemoveAll(QStringLiteral("/idleScreen"));
    }
    store().dispatch(UnselectContactReducer());
    co_return std::nullopt;
}

} // namespace vx
