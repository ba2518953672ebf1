#pragma once

#include "action_fixture.h"

#include "db/dao/message_dao.h"
#include "utils/vantrelux_crypto_utils.h"

namespace vx::test {

// Two persons, a group with the first of them and the support chat, as contact rows and in the
// store, each with its own key; the persons and the group exist on the gateway.
class ChatsTest : public ActionTest
{
protected:
    static inline const QString kPerson = QStringLiteral("person-2");
    static inline const QString kOther = QStringLiteral("person-3");
    static inline const QString kSupport = QStringLiteral("vantrelux");

    void SetUp() override
    {
        ActionTest::SetUp();
        gateway.model().addAccount(QStringLiteral("user-2"), kPerson);
        gateway.model().addAccount(QStringLiteral("user-3"), kOther);
        person = addContact(kPerson, ContactType::PERSON, personKey);
        other = addContact(kOther, ContactType::PERSON, otherKey);
        gateway::ChatsModel::Chat &chat = gateway.model().chats().create(kServerId, "Group");
        chat.members.append(kPerson);
        groupId = chat.id;
        group = addContact(groupId, ContactType::GROUP, groupKey);
        support = addContact(kSupport, ContactType::STATIC, QString());
        // Only what the test itself sends.
        gateway.clearLog();
    }

    // The key of a chat of the fixture.
    QString keyOf(const QString &chatId) const
    {
        if (chatId == kPerson)
            return personKey;
        if (chatId == kOther)
            return otherKey;
        return groupKey;
    }
    // A row stored as a sending of an earlier run would have left it.
    MessageDO storedRow(const QString &id, const QString &chatId, qint64 createdMs,
                        const QString &metadata = QStringLiteral("{}"),
                        MessageStatus status = MessageStatus::SENT,
                        MessageType type = MessageType::TEXT, const QString &sender = {})
    {
        MessageDO row(chatId, QStringLiteral("text of ") + id,
                      QDateTime::fromMSecsSinceEpoch(createdMs), id, metadata, status, type);
        row.sender = sender.isNull() ? kServerId : sender;
        row.receiver = row.sender == kServerId ? chatId : kServerId;
        row.userTime = row.createDate;
        await(MessageDAO().insert(row));
        return row;
    }
    QStringList storedIds()
    {
        QStringList ids;
        for (const MessageDO &row : storedMessages())
            ids.append(row.id);
        return ids;
    }
    QStringList loadedIds(const QString &chatId)
    {
        QStringList ids;
        if (const ConversationState *c = store->state().conversations.find(chatId)) {
            for (const MessageRef &m : c->messages)
                ids.append(m->id);
        }
        return ids;
    }
    // Every body the gateway was sent so far, multipart parts included.
    QByteArray everythingSent() const
    {
        QByteArray all;
        for (const GatewayRequest &request : gateway.requests())
            all += request.rawPath + '\n' + request.body + '\n';
        return all;
    }

    const QString personKey = VantreluxCryptoUtils::generateKey();
    const QString otherKey = VantreluxCryptoUtils::generateKey();
    const QString groupKey = VantreluxCryptoUtils::generateKey();
    QString groupId;
    ContactState person;
    ContactState other;
    ContactState group;
    ContactState support;
};

} // namespace vx::test
