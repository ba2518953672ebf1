/*
 * Builds the states and action doubles that the chat screen tests share. Free functions make
 * single messages, contacts and the own user, and wrap them into the list types that an AppState
 * holds, so a test can put together a whole conversation without a server. The two recording
 * classes stand behind the connectors in place of real actions: each call becomes a line of text
 * in a list that a test can compare, and nothing is sent or changed in the store. Callbacks handed
 * to the conversation actions are kept, not run, so the test decides when an answer arrives.
 */
#pragma once

#include "mappers/enum_table.h"
#include "redux/state/app_state.h"
#include "ui/connectors/chat_connectors.h"

#include <QDateTime>
#include <QTimeZone>

namespace vx::test {

// ownUser() carries this id as its serverId, so a message whose sender is kOwnId belongs to the
// signed-in user.
inline const QString kOwnId = QStringLiteral("me");

// Noon of a day of December 2026, local time, plus minutes.
inline QDateTime dayTime(int day, int minutes = 0)
{
    // Negative minutes go back from noon: dayTime(17, -120) is 10:00 on the 17th. The cast widens
    // before the multiplication, so a large count can't overflow int.
    return QDateTime(QDate(2026, 12, day), QTime(12, 0)).addSecs(qint64(minutes) * 60);
}

inline MessageState textMessage(const QString &id, const QString &sender, QDateTime at,
                                const QString &text = QStringLiteral("hello"),
                                MessageType type = MessageType::TEXT)
{
    // The chat id is the fixed "chat", whatever conversation the message is put under; the key
    // used for AppState::conversations decides where it shows. READ is just the starting status,
    // which tests overwrite for other delivery marks.
    MessageState m;
    m.id = id;
    m.chatId = QStringLiteral("chat");
    m.sender = sender;
    m.content = text;
    m.createDate = at;
    m.type = type;
    m.status = MessageStatus::READ;
    return m;
}

inline MessageList listOf(const QList<MessageState> &messages)
{
    // The messages are wrapped in the order given, and the tests give them oldest first.
    QList<MessageRef> refs;
    for (const MessageState &m : messages)
        refs << MessageRef(m);
    return MessageList::fromRange(refs);
}

inline ContactState chatContact(const QString &id, ContactType type,
                                const QStringList &members = {}, const QString &admin = {},
                                bool muted = false)
{
    ContactState c;
    c.serverId = id;
    c.alias = QStringLiteral("Chat ") + id;
    c.type = type;
    c.color = 0xff336699u;
    // "members" and "admin" are written only when given, so a person chat has neither key rather
    // than an empty list. The "isMuted" option below is written in both cases.
    Json info = Json::object();
    if (!members.isEmpty()) {
        Json list = Json::array();
        for (const QString &m : members)
            list.push_back(m.toStdString());
        info["members"] = list;
    }
    if (!admin.isEmpty())
        info["admin"] = admin.toStdString();
    c.info = Shared<Json>(info);
    c.options = Shared<Json>(Json { { "isMuted", muted } });
    return c;
}

inline ContactListState contactsWith(const QList<ContactState> &contacts,
                                     std::optional<ContactState> selected)
{
    // The selected contact is wrapped on its own and not looked up in the list. Pass the same
    // state in both places, or the open chat and its list entry will differ.
    QList<ContactRef> refs;
    for (const ContactState &c : contacts)
        refs << ContactRef(c);
    ContactListState list = ContactListState().withAllContacts(ContactList::fromRange(refs));
    if (selected)
        list.selectedContact = ContactRef(*selected);
    return list;
}

inline UserState ownUser()
{
    UserState user;
    user.serverId = kOwnId;
    user.alias = QStringLiteral("Me");
    return user;
}

// Members named m0, m1, ... with the own id first.
inline QStringList membersOf(int count)
{
    // membersOf(3) gives me, m1, m2: index 0 is taken by the own id, so the numbered names start
    // at m1. Zero gives an empty list.
    QStringList members;
    for (int i = 0; i < count; ++i)
        members << (i == 0 ? kOwnId : QStringLiteral("m%1").arg(i));
    return members;
}

// Records what the screen sets off, one line a call.
class RecordingConversationActions : public ConversationActions
{
public:
    void close() override { calls << "close"; }
    void addPage(QString chatId) override { calls << "addPage " + chatId; }
    QCoro::Task<> loadHistoryToMessage(MessageState message) override
    {
        // The co_return makes this a coroutine, as the Task return type needs. It ends without
        // suspending, so the line is already in the log when the call returns.
        calls << "loadHistory " + message.id;
        co_return;
    }
    void updateDraft(QString chatId, QString text) override
    {
        calls << "draft " + chatId + " " + text;
    }
    void toggleMute(ContactState chat) override { calls << "toggleMute " + chat.serverId; }
    void toggleBlock(ContactState chat, std::function<void()> onComplete) override
    {
        calls << "toggleBlock " + chat.serverId;
        // Blocking, accepting and rejecting share this one list, so an entry's index follows the
        // order of those calls, not its index in calls.
        completions << onComplete;
    }
    void clearHistory(QString chatId) override { calls << "clearHistory " + chatId; }
    void deleteChat(ContactState chat) override { calls << "delete " + chat.serverId; }
    void report(ContactState chat) override { calls << "report " + chat.serverId; }
    void deleteGroup(ContactState group) override { calls << "deleteGroup " + group.serverId; }
    void askBlockUser(ContactState chat) override { calls << "askBlock " + chat.serverId; }
    void askLeaveGroup(ContactState group) override { calls << "askLeave " + group.serverId; }
    void acceptInvite(ContactState chat, std::function<void()> onComplete) override
    {
        calls << "accept " + chat.serverId;
        completions << onComplete;
    }
    void rejectInvite(ContactState chat, std::function<void()> onComplete) override
    {
        calls << "reject " + chat.serverId;
        completions << onComplete;
    }
    void startOutgoingCall(QList<ContactState> contacts, CallType type,
                           std::optional<QString> chatId) override
    {
        // A video call to bob without a chat id is logged as "call bob VIDEO -". Several contacts
        // are joined by commas, and all three values go into one arg() call, so a percent sign in
        // an id is not taken for a placeholder.
        QStringList ids;
        for (const ContactState &c : contacts)
            ids << c.serverId;
        calls << QStringLiteral("call %1 %2 %3")
                     .arg(ids.join(','), enumText(type), chatId.value_or(QStringLiteral("-")));
    }

    QStringList calls;
    // The onComplete of each answer, in order.
    QList<std::function<void()>> completions;
};

// Records what the composer sends, one line a call.
class RecordingComposerActions : public ComposerActions
{
public:
    void sendText(QString text, MessageType type, std::optional<Json> metadata,
                  std::optional<qint64> ttl) override
    {
        calls << QStringLiteral("text %1 %2 ttl=%3")
                     .arg(enumText(type), text, ttl ? QString::number(*ttl) : QStringLiteral("-"));
        // A send without metadata still adds a null Json, so this list has one entry for each text
        // or file send. Edits go to calls alone, which shifts the two lists against each other
        // once a message is edited.
        metadatas << metadata.value_or(Json());
    }
    void sendFiles(QList<FileData> files, QString text, std::optional<Json> metadata,
                   std::optional<qint64> ttl) override
    {
        // Each file is written as name:type inside the brackets; no files give "[]".
        QStringList names;
        for (const FileData &f : files)
            names << f.name + QLatin1Char(':') + enumText(f.mediaType);
        calls << QStringLiteral("files %1 [%2] ttl=%3")
                     .arg(text, names.join(','), ttl ? QString::number(*ttl) : QStringLiteral("-"));
        metadatas << metadata.value_or(Json());
    }
    void editMessage(MessageState message) override
    {
        calls << QStringLiteral("edit %1 %2").arg(message.id, message.content.value_or(""));
    }
    void updateDraft(QString chatId, QString text) override
    {
        // Drafts, typing and toasts have lists of their own, so a test can compare calls exactly
        // without these side events in between.
        drafts << chatId + QLatin1Char(' ') + text;
    }
    void sendTyping(ContactState chat) override { typing << chat.serverId; }
    void toast(QString text) override { toasts << text; }

    QStringList calls;
    QList<Json> metadatas;
    QStringList drafts;
    QStringList typing;
    QStringList toasts;
};

} // namespace vx::test
