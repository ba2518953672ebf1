#pragma once

#include "action_fixture.h"

#include "actions/contacts/conversation_screen.h"
#include "recording_services.h"
#include "router/navigator.h"
#include "services/navigator_keys.h"

#include <QStringList>

#include <utility>

namespace vx::test {

// Remembers the messages it was asked to bring into view, with their alignments.
class FakeConversationScreen : public ConversationScreen
{
public:
    void goToMessage(const MessageState &message, double alignment) override
    {
        jumps.append({ message.id, alignment });
    }
    QList<std::pair<QString, double>> jumps;
};

// The fixture's two navigators as the window's.
class FixtureNavigatorKeys : public NavigatorKeys
{
public:
    FixtureNavigatorKeys(Navigator *root, Navigator *nested)
        : _root(root)
        , _nested(nested)
    {
    }
    Navigator *root() override { return _root; }
    Navigator *nested() override { return _nested; }

private:
    Navigator *_root;
    Navigator *_nested;
};

// The action stack with a person and a group to chat with, the notifications fake, the two
// navigators of the window (the right panel showing "/idleScreen"), the context telling whether
// the window is active and the app locked, and stored messages.
class ContactListActionTest : public ActionTest
{
protected:
    static inline const QString kPerson = QStringLiteral("person-2");
    static inline const QString kOther = QStringLiteral("person-3");

    void SetUp() override;
    void TearDown() override;

    // A stored message of a chat, created `at` ms after the epoch; incoming unless the sender is
    // the own account.
    MessageDO stored(const QString &id, const QString &chatId, const QString &sender, qint64 at,
                     MessageStatus status);
    MessageStatus storedStatus(const QString &id);
    // The status of a loaded message; none when it is not loaded.
    std::optional<MessageStatus> loadedStatus(const QString &chatId, const QString &id);
    // The store's entry of the chat.
    ContactState entry(const QString &chatId);
    // The option "mark" of the stored row; none when the row or the option is missing.
    std::optional<int> storedMark(const QString &chatId);
    // Chat id -> ids of every read confirmation the service was sent.
    QList<std::pair<QString, QStringList>> readConfirmations();
    // The route names of the right panel, from the bottom up.
    QStringList panelRoutes() const;

    std::shared_ptr<RecordingNotifications> notifications;
    Navigator root;
    Navigator panel;
    FakeConversationScreen screen;
    ContactState person;
    ContactState other;
    ContactState group;
    QString groupId;
};

} // namespace vx::test
