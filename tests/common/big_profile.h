#pragma once

// A profile's main database filled with 500 person chats of 200 texts each (100,000 messages),
// written straight into the file the program opens: for the benchmarks and the end-to-end tests
// that need a long history.
#include "db_rows.h"

#include "db/database.h"
#include "model/dto/contact_do.h"
#include "model/dto/message_do.h"

#include <QStringList>

#include <vector>

namespace vx::big_profile {

inline constexpr int kChats = 500;
inline constexpr int kMessagesPerChat = 200;

// The id of chat `c` and of its message `m`.
inline QString chatId(int c)
{
    return QStringLiteral("chat-%1").arg(c, 3, 10, QLatin1Char('0'));
}
inline QString messageId(int c, int m)
{
    return chatId(c) + QStringLiteral("-%1").arg(m, 4, 10, QLatin1Char('0'));
}

// The chats and their messages, into the database at `path` (its tables made already); `own` is
// the account's server id, the sender of every other message. Chat `c`'s activity is the newer
// the higher `c`; message `m` of every chat is the newer the higher `m`.
inline void fill(const QString &path, const QString &own)
{
    auto db = Database::open(path);
    db->transaction([&] {
        for (int c = 0; c < kChats; ++c) {
            const QString id = chatId(c);
            ContactDO contact;
            contact.serverId = id;
            contact.alias = QStringLiteral("Person %1").arg(c);
            contact.type = enumText(ContactType::PERSON);
            contact.color = QStringLiteral("4278190080");
            contact.lastActivityTime = 1'700'000'000'000 + qint64(c) * 1000;
            contact.setOption(QStringLiteral("key"), std::string(128, 'a'));
            test::insertRow(*db, QStringLiteral("contacts"), contact.toMap());
            for (int m = 0; m < kMessagesPerChat; ++m) {
                MessageDO message(
                    id, QStringLiteral("Message number %1 with some ordinary text").arg(m),
                    QDateTime::fromMSecsSinceEpoch(1'690'000'000'000 + qint64(m) * 60'000 + c),
                    messageId(c, m), QStringLiteral("{\"ttl\":null,\"client-version\":\"3.2.1\"}"),
                    MessageStatus::READ, MessageType::TEXT);
                message.sender = m % 2 ? id : own;
                message.receiver = m % 2 ? own : id;
                message.userTime = message.createDate;
                test::insertRow(*db, QStringLiteral("messages"), message.toMap());
            }
        }
    });
}

// Message `m` of chat `c` holds `text` instead of its own.
inline void rewrite(const QString &path, int c, int m, const QString &text)
{
    auto db = Database::open(path);
    db->execute({ QStringLiteral("UPDATE messages SET content = ? WHERE id = ?"),
                  { text, messageId(c, m) } });
}

} // namespace vx::big_profile
