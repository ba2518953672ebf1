// The global search of the real program on a profile of 500 chats and 100,000 messages: A types a
// word into the chats list's search field, the right panel shows the messages that hold it in
// any case, newest first, and a click on one opens its chat at that message.
#include "big_profile.h"
#include "peer_driver.h"

namespace vx::test {
namespace {

using big_profile::messageId;

class SearchEndToEnd : public WindowEndToEnd
{
protected:
    static QStringList resultsOf(const ScreenReport &shown)
    {
        QStringList results;
        for (auto it = shown.items.cbegin(); it != shown.items.cend(); ++it)
            if (it.key().startsWith(QLatin1String("result_")))
                results << it.key();
        results.sort();
        return results;
    }
};

TEST_F(SearchEndToEnd, AWordTypedInTheChatsSearchFindsItsMessagesAndOpensTheChatAtOne)
{
    startDisplay();
    registerByDriver();
    const QString own = storedServerId(home.path());
    ASSERT_FALSE(own.isEmpty());
    const QString database = mainDatabaseOf(home.path());
    big_profile::fill(database, own);
    // Two messages deep in their chats' histories hold the word, in two cases; a third holds
    // letters that a wildcard would take for it.
    big_profile::rewrite(database, 123, 57, QStringLiteral("Meet me at the Zephyr station"));
    big_profile::rewrite(database, 321, 140, QStringLiteral("ZEPHYR tickets are sold out"));
    big_profile::rewrite(database, 222, 90, QStringLiteral("zeph%r and zeph_r are not it"));

    startProgram();
    const ScreenReport &chats
        = waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("searchLabel") });
    click(chats, QStringLiteral("searchLabel"));
    const ScreenReport &searching = waitForReport(
        QStringLiteral("/splitView"),
        [](const ScreenReport &shown) {
            return shown.panel == QLatin1String("/globalSearch")
                && shown.focus == QLatin1String("searchField");
        },
        "with the global search open and the field focused");
    type(searching, QStringLiteral("zephyr"));

    const QString older = QStringLiteral("result_") + messageId(123, 57);
    const QString newer = QStringLiteral("result_") + messageId(321, 140);
    const ScreenReport &found = waitForScreen(QStringLiteral("/splitView"), { older, newer });
    EXPECT_EQ(resultsOf(found), (QStringList { older, newer }));
    EXPECT_LT(found.items.value(newer).y(), found.items.value(older).y()) << "newest first";

    click(found, older);
    const QString bubble = QStringLiteral("bubble_") + messageId(123, 57);
    waitForReport(
        QStringLiteral("/splitView"),
        [&bubble](const ScreenReport &shown) {
            return shown.panel == QLatin1String("/conversation") && shown.items.contains(bubble);
        },
        "with the chat open at the found message");
    endProgram();
}

} // namespace
} // namespace vx::test
