#pragma once

// Messages, contacts and a recording loader for the search screens' tests.
#include "actions/messages/message_list_actions.h"
#include "redux/state/contact_list_state.h"
#include "redux/state/user_state.h"
#include "redux_fixture.h"

#include <QAbstractItemModelTester>
#include <QAbstractListModel>
#include <QTest>
#include <QThreadPool>

#include <memory>
#include <vector>

namespace vx::test {

inline const QString kOwnId = QStringLiteral("own");

// A message of `chatId`, sent by the chat unless `sender` names another (an empty one: none).
inline MessageState sampleMessage(const QString &id, const QString &chatId, const QString &text,
                                  MessageType type = MessageType::TEXT,
                                  Json metadata = Json::object(),
                                  std::optional<QString> sender = std::nullopt, int minute = 0)
{
    MessageState m;
    m.id = id;
    m.chatId = chatId;
    m.sender = !sender ? std::optional<QString>(chatId) : sender->isEmpty() ? std::nullopt : sender;
    m.type = type;
    m.status = MessageStatus::READ;
    m.content = text;
    m.createDate = QDateTime(QDate(2026, 3, 4), QTime(12, minute));
    m.metadata = QString::fromStdString(metadata.dump());
    return m;
}

inline Json fileEntries(const std::vector<std::pair<const char *, const char *>> &files)
{
    Json list = Json::array();
    for (const auto &[id, name] : files)
        list.push_back({ { "id", id }, { "name", name }, { "mediaType", "FILE" } });
    return { { "mediaFiles", list } };
}

inline Json mediaEntries(const std::vector<std::pair<const char *, const char *>> &files,
                         bool video = false)
{
    Json list = Json::array();
    for (const auto &[id, name] : files)
        list.push_back(
            { { "id", id }, { "name", name }, { "mediaType", video ? "VIDEO" : "IMAGE" } });
    return { { "mediaFiles", list } };
}

inline UserState ownUser()
{
    UserState user;
    user.serverId = kOwnId;
    user.personalId = QStringLiteral("own-42");
    user.alias = QStringLiteral("Me Myself");
    return user;
}

// Ann and Bob, persons; "team", a group of the three.
inline ContactList sampleContacts()
{
    ContactState ann = person(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
    ContactState bob = person(QStringLiteral("bob"), QStringLiteral("Bob Stone"));
    ContactState team = person(QStringLiteral("team"), QStringLiteral("Team"));
    team.type = ContactType::GROUP;
    team.info = Shared<Json>(Json { { "members", Json::array({ "ann", "bob", "own" }) } });
    return ContactList { ContactRef(ann), ContactRef(bob), ContactRef(team) };
}

// A loader that keeps each request for the test to answer.
struct RecordedLoads
{
    struct Call
    {
        SearchFilter filter;
        MessagesCallback reply;
    };
    QList<Call> calls;

    std::function<void(SearchFilter, MessagesCallback)> loader()
    {
        return [this](SearchFilter filter, MessagesCallback reply) {
            calls.append({ std::move(filter), std::move(reply) });
        };
    }
};

// Every list model of a test runs under the tester, failing at once.
class ModelTesters
{
public:
    void watch(QObject *model)
    {
        auto *list = qobject_cast<QAbstractItemModel *>(model);
        ASSERT_TRUE(list);
        _testers.push_back(std::make_unique<QAbstractItemModelTester>(
            list, QAbstractItemModelTester::FailureReportingMode::Fatal));
    }

private:
    std::vector<std::unique_ptr<QAbstractItemModelTester>> _testers;
};

// Lets the work handed to worker threads end and its results reach the event loop, a result
// that starts more work included.
inline void settleWorkers()
{
    for (int round = 0; round < 4; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

// A role of every row of a list model, as text.
inline QStringList column(QObject *model, const QByteArray &role)
{
    auto *list = qobject_cast<QAbstractItemModel *>(model);
    QStringList values;
    if (!list)
        return values;
    const int key = list->roleNames().key(role, -1);
    for (int row = 0; row < list->rowCount(); ++row)
        values << list->index(row, 0).data(key).toString();
    return values;
}

} // namespace vx::test
