// A chat holding one message of every type that is not a text, file, media or voice message,
// offscreen: stickers (with and without their file), a large emoji, call records, forwards,
// channel and contact cards, a sticker reply, service lines and the own id; the cards' and the
// call record's menus and the copy button set off what they should. Pictures go to screens/.
#include "content_fixture.h"
#include "l10n/s.h"
#include "qml_root.h"
#include "qml_window_test.h"
#include "redux_fixture.h"
#include "ui/connectors/chat_connectors.h"

#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

// The id equals the name of the file that SetUp saves, so the two messages built from this text,
// s1 and the reply q1, both find a picture.
const QString kSticker = QStringLiteral(R"({"id":"smile","packId":"pack-1"})");

// Tests pass a state to show(), look up items in the live window by name, click them and compare
// what the recording actions and the fake loader noted down. Lookups yield the newest message
// first, although everyType() lists the oldest first, so last() of a lookup is the older record.
class ContentsScreenTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        // Theme is one instance shared by the tests, so the index is set here and once more in
        // TearDown, whatever a test left behind.
        Theme::instance()->start(0);
        engine.addImportPath(QStringLiteral("qrc:/"));
        // Later than the (17, 1) to (17, 16) given to the messages, so none of them lies in the
        // future.
        clock.setNow(dayTime(17, 120));
        ASSERT_TRUE(stickers.isValid());
        // A sticker file: a yellow face, wider than high.
        QImage face(240, 160, QImage::Format_ARGB32);
        // A new QImage has undefined pixels; without this fill the area around the face would show
        // leftovers instead of being see-through.
        face.fill(Qt::transparent);
        QPainter painter(&face);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0xff, 0xc8, 0x2e));
        painter.setPen(QPen(QColor(0x6d, 0x4c, 0x0f), 6));
        painter.drawEllipse(QRectF(45, 5, 150, 150));
        painter.setBrush(QColor(0x6d, 0x4c, 0x0f));
        painter.drawEllipse(QRectF(85, 50, 18, 26));
        painter.drawEllipse(QRectF(137, 50, 18, 26));
        painter.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock. From 200
        // degrees over a span of 140 it ends at 340 and passes 270, the bottom, which gives a
        // smile.
        painter.drawArc(QRectF(80, 70, 80, 55), 200 * 16, 140 * 16);
        // Drawing has to be finished before the image is written.
        painter.end();
        // The file is named by the bare sticker id, without an extension, so save() cannot derive
        // the format and must be told it.
        ASSERT_TRUE(face.save(stickers.filePath("smile"), "PNG"));
    }
    void TearDown() override
    {
        // The window's QML holds a raw pointer to the connector, so the window goes first. Leaving
        // this to the members' destructors would reverse the order, as the connector is declared
        // after the window.
        window.reset();
        connector.reset();
        Theme::instance()->start(0);
    }

    // The link targets cover the ways a card gets its data: "news" is among the subscriptions and
    // "ME-1" is the user's own id, while "gone" and "zed" are in neither place and have to be
    // asked of the loader.
    AppState everyType() const
    {
        ContactState bob = chatContact("bob", ContactType::PERSON);
        bob.alias = QStringLiteral("Bob Stone");
        ContactState carol = chatContact("carol", ContactType::PERSON);
        carol.alias = QStringLiteral("Carol");
        AppState state;
        state.user = ownUser();
        // Used three times: the contact link l4 is recognised as the user by it, the own id line
        // prints it, and the copy button copies it.
        state.user.personalId = QStringLiteral("ME-1");
        state.common.connectionStatus = ConnectionStatus::CONNECTED;
        // Bob is the selected chat, the one the screen shows. Carol is listed so that the forward
        // f1, which holds just her id, can show her name.
        state.contactList = contactsWith({ bob, carol }, bob);
        state.channelList.subscriptions
            = { ChannelRef(channelNamed("news", "Daily News", "What happened today")) };
        // With this setting on, e1 is expected as a large emoji.
        state.settings.data.append(
            { QStringLiteral("showLargeEmoji"),
              SettingsItemState { .key = QStringLiteral("showLargeEmoji"), .value = true } });
        // Times rise from 1 to 16, oldest first. Of the stickers, s1 has its file, s2 names one
        // that is not in the folder and counts as still loading, and s3 has path parts in its id,
        // which must end in the error picture. The forward f1 names its author, f2 has an empty
        // one and carries a channel link. The reply q1 has a sticker as its own content and a text
        // as its quote.
        QList<MessageState> m {
            typedMessage("s1", "bob", MessageType::STICKER, kSticker,
                         { { "mediaType", "STICKER" } }, dayTime(17, 1)),
            typedMessage("s2", kOwnId, MessageType::STICKER,
                         R"({"id":"not-yet","packId":"pack-1"})", { { "mediaType", "STICKER" } },
                         dayTime(17, 2)),
            typedMessage("s3", "bob", MessageType::STICKER, R"({"id":"../../etc","packId":"p"})",
                         Json::object(), dayTime(17, 3)),
            typedMessage("e1", "bob", MessageType::EMOJI, QString::fromUtf8("\U0001F389"),
                         Json::object(), dayTime(17, 4)),
            typedMessage("c1", "bob", MessageType::CALL, "Missed call",
                         { { "callType", "SCREEN_SHARE" }, { "isSuccessfull", false } },
                         dayTime(17, 5)),
            typedMessage(
                "c2", kOwnId, MessageType::CALL, "Outgoing call",
                { { "callType", "AUDIO" }, { "isSuccessfull", true }, { "subtext", "3:12" } },
                dayTime(17, 6)),
            typedMessage("f1", "bob", MessageType::FORWARD, "The meeting moved to Friday.",
                         { { "forward", { { "from", "carol" } } } }, dayTime(17, 7)),
            typedMessage("f2", "bob", MessageType::FORWARD, "news",
                         { { "forward", Json::object() }, { "mediaType", "LINK_CHANNEL" } },
                         dayTime(17, 8)),
            typedMessage("l1", "bob", MessageType::LINK_CHANNEL, "news", Json::object(),
                         dayTime(17, 9)),
            typedMessage("l2", "bob", MessageType::LINK_CHANNEL, "gone", Json::object(),
                         dayTime(17, 10)),
            typedMessage("l3", "bob", MessageType::LINK_CONTACT, "zed", Json::object(),
                         dayTime(17, 11)),
            typedMessage("l4", kOwnId, MessageType::LINK_CONTACT, "ME-1", Json::object(),
                         dayTime(17, 12)),
            typedMessage("q1", kOwnId, MessageType::QUOTE, kSticker,
                         { { "replyType", "STICKER" },
                           { "quote", "Shall we?" },
                           { "author", "bob" },
                           { "messageId", "f1" } },
                         dayTime(17, 13)),
            typedMessage("n1", "", MessageType::SERVICE, "Bob Stone changed the chat's picture",
                         Json::object(), dayTime(17, 14)),
            typedMessage("n2", "", MessageType::SERVICE, "Calls are encrypted end to end",
                         { { "color", 4283215696LL } }, dayTime(17, 15)),
            typedMessage("o1", "", MessageType::OWN_ID, "", Json::object(), dayTime(17, 16)),
        };
        // The key must be the id of the selected contact; a chat without a stored conversation
        // shows no messages.
        state.conversations.insert("bob", ConversationState { .messages = listOf(m) });
        return state;
    }

    // The default height is large so that all the messages are on screen at once, since the
    // lookups consider visible items. A failed ASSERT in this or another helper ends the helper,
    // not the test that called it.
    void show(AppState state, QSize size = QSize(1000, 2300))
    {
        // A second call in one test would find the old window still bound to the old connector, so
        // they are dropped in the same order as in TearDown.
        window.reset();
        connector.reset();
        setState(std::move(state));
        connector = std::make_unique<ConversationConnector>(
            &store, std::make_shared<RecordingConversationActions>(), nullptr, std::nullopt,
            nullptr, std::make_shared<RecordingComposerActions>());
        // Done before the QML is loaded, so that the items are created with the recording actions,
        // the fake loader and the temporary sticker folder from the start.
        connector->replaceContents(
            std::make_unique<MessageContents>(&store, actions, loader, stickers.path()));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Vantrelux.Chat\nimport Vantrelux.Connectors\n"
                          "Window {\n id: root; visible: true\n"
                          " required property ConversationConnector connector\n"
                          " Conversation { anchors.fill: parent; connector: root.connector }\n}\n",
                          QUrl(QStringLiteral("qrc:/test/Contents.qml")));
        // The connector is a required property in the QML, so it has to be among the initial
        // values; setting it after creation would be too late. The fixture keeps ownership.
        window.reset(createRoot<QQuickWindow>(
            component,
            { { QStringLiteral("connector"), QVariant::fromValue<QObject *>(connector.get()) },
              { QStringLiteral("width"), size.width() },
              { QStringLiteral("height"), size.height() } }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Being exposed does not mean that pictures and link answers have arrived; this runs the
        // event loop a little longer for them.
        QTest::qWait(200);
    }
    QList<QQuickItem *> visible(const char *name) const
    {
        QList<QQuickItem *> found;
        collectVisible(window->contentItem(), QString::fromLatin1(name), found);
        return found;
    }
    QQuickItem *item(const char *name) const
    {
        const QList<QQuickItem *> found = visible(name);
        // Null when nothing is found, which click() reports as a failure.
        return found.isEmpty() ? nullptr : found.first();
    }
    // An item without a text property adds an empty string, so the result has as many entries as
    // there are items.
    QStringList texts(const char *name) const
    {
        QStringList out;
        for (QQuickItem *i : visible(name))
            out << i->property("text").toString();
        return out;
    }
    // Clicks the centre of the item, converted to scene coordinates because the event is sent to
    // the window.
    void click(QQuickItem *target) const
    {
        ASSERT_TRUE(target);
        QTest::mouseClick(
            window.get(), Qt::LeftButton, {},
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    // Opens the card's menu and chooses the entry with that title.
    void choose(QQuickItem *card, const QString &title)
    {
        click(card);
        // The menu's rows exist in the lookup once it has opened, so the event loop runs before
        // they are searched.
        QTest::qWait(50);
        QQuickItem *row = nullptr;
        for (QQuickItem *candidate : visible("menuRowTitle"))
            if (candidate->property("text").toString() == title)
                row = candidate;
        // On failure the message lists the titles that were on offer.
        ASSERT_TRUE(row) << title.toStdString() << " in "
                         << texts("menuRowTitle").join('|').toStdString();
        click(row);
        QTest::qWait(50);
    }
    // Cards of different kinds share the name "cardTitle" for their title, so a title counts when
    // it lies inside a card of the wanted kind. Null when no such card is visible.
    QQuickItem *cardTitled(const char *card, const QString &title) const
    {
        for (QQuickItem *c : visible(card))
            for (QQuickItem *t : visible("cardTitle"))
                if (t->property("text").toString() == title && c->isAncestorOf(t))
                    return c;
        return nullptr;
    }
    // Writes below the directory the test is run from and replaces an earlier picture of that
    // name. The pictures are not compared with anything.
    void grab(const QString &name) const
    {
        const QString dir = QDir::current().absoluteFilePath(QStringLiteral("screens"));
        QDir().mkpath(dir);
        EXPECT_TRUE(window->grabWindow().save(dir + QLatin1Char('/') + name));
    }

    // Declared before the window so that it is destroyed after it; QML objects must not outlive
    // their engine.
    QQmlEngine engine;
    QTemporaryDir stickers;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<ConversationConnector> connector;
    std::shared_ptr<RecordingContentActions> actions = std::make_shared<RecordingContentActions>();
    // Fixed answers: a contact is found as "Zed Quill", a channel is not found. This is what turns
    // l3 into a named card and l2 into a failed one.
    std::shared_ptr<FakeLinkLoader> loader = [] {
        auto fake = std::make_shared<FakeLinkLoader>();
        ContactState zed = chatContact("zed", ContactType::PERSON);
        zed.alias = QStringLiteral("Zed Quill");
        fake->contactAnswer = { .kind = LinkFetch<ContactState>::Kind::Found, .value = zed };
        fake->channelAnswer = { .kind = LinkFetch<ChannelState>::Kind::NotFound };
        return fake;
    }();
};

TEST_F(ContentsScreenTest, AChatWithOneMessageOfEveryType)
{
    show(everyType());
    // The sticker with its file, the one still loading, the one with a bad id.
    EXPECT_EQ(visible("stickerImage").size(), 2) << "the sticker and the sticker reply";
    EXPECT_TRUE(item("stickerLoading"));
    EXPECT_GE(visible("stickerError").size(), 1);
    EXPECT_EQ(texts("largeEmoji"), QStringList({ QString::fromUtf8("\U0001F389") }));
    // Newest first: c2 comes before c1, and the arrows below follow the same order, outgoing up to
    // the right, missed down to the left.
    EXPECT_EQ(texts("callText"), QStringList({ "Outgoing call", "Missed call" }));
    QStringList arrows;
    for (QQuickItem *arrow : visible("callArrow"))
        arrows << arrow->property("name").toString();
    EXPECT_EQ(arrows, QStringList({ "arrow_top_right_16", "arrow_bottom_left_16" }));
    // One author for two forwards: f2 has no "from" and shows the plain prefix checked next.
    EXPECT_EQ(texts("forwardAuthor"), QStringList({ "Carol" }));
    EXPECT_TRUE(texts("forwardPrefix").contains(S::forwardMessage()));
    const QStringList titles = texts("cardTitle");
    for (const QString &title : { QStringLiteral("Daily News"), S::channelNotFound(),
                                  QStringLiteral("Zed Quill"), QStringLiteral("Me") })
        EXPECT_TRUE(titles.contains(title))
            << title.toStdString() << " in " << titles.join('|').toStdString();
    const QStringList subtitles = texts("cardSubtitle");
    EXPECT_TRUE(subtitles.contains(S::itsYou()));
    EXPECT_TRUE(subtitles.contains(S::unknownContact()));
    EXPECT_TRUE(item("quoteContent"));
    EXPECT_EQ(
        texts("noticeText"),
        QStringList({ "Calls are encrypted end to end", "Bob Stone changed the chat's picture" }));
    EXPECT_EQ(texts("ownIdText"), QStringList({ S::yourVantreluxIdLabel() + " ME-1" }));
    // The unknown user was fetched once and handed to the store.
    QStringList asked = loader->asked;
    // Sorted because the order of the requests is not part of the check. Comparing the whole list
    // also shows that "news" and "ME-1" were not requested.
    asked.sort();
    EXPECT_EQ(asked, QStringList({ "channel gone", "contact zed" }));
    EXPECT_TRUE(actions->calls.contains("addContact zed TEMPORARY"));

    grab(QStringLiteral("chat_contents_light.png"));
    // Switched while the window is open, so the second picture also shows that the items follow a
    // theme change.
    Theme::instance()->setThemeIndex(1);
    QTest::qWait(50);
    grab(QStringLiteral("chat_contents_dark.png"));
    Theme::instance()->setThemeIndex(0);
}

TEST_F(ContentsScreenTest, TheCardsAndTheCallRecordActThroughTheirMenus)
{
    show(everyType());
    // Showing the chat has already recorded the adding of zed; the list compared at the end must
    // hold the clicks alone.
    actions->calls.clear();
    QQuickItem *channel = cardTitled("channelLinkCard", "Daily News");
    ASSERT_TRUE(channel);
    choose(channel, S::goToChannel());
    QQuickItem *zed = cardTitled("contactLinkCard", "Zed Quill");
    ASSERT_TRUE(zed);
    choose(zed, S::inviteButton());
    // The own account's card has no menu.
    click(cardTitled("contactLinkCard", "Me"));
    QTest::qWait(50);
    // Also proves that the two menus used before have closed.
    EXPECT_TRUE(visible("menuRowTitle").isEmpty());
    // The missed screen share is called back with video.
    QList<QQuickItem *> records = visible("callRecord");
    ASSERT_EQ(records.size(), 2);
    // The last record is the older one, c1, whose call type is SCREEN_SHARE.
    choose(records.last(), S::mediaMessageMarkVideoCall());
    click(item("copyIdButton"));
    // In the order of the clicks. The copy button accounts for two entries, the copying and its
    // toast.
    EXPECT_EQ(actions->calls,
              QStringList({ "channel news", "invite zed", "call bob VIDEO -", "copy ME-1",
                            "toast " + S::copyVXid() }));
}

TEST_F(ContentsScreenTest, ACardThatFailedHasNoMenu)
{
    show(everyType());
    actions->calls.clear();
    // The link to "gone", for which the loader answers NotFound.
    click(cardTitled("channelLinkCard", S::channelNotFound()));
    QTest::qWait(50);
    EXPECT_TRUE(visible("menuRowTitle").isEmpty());
    EXPECT_TRUE(actions->calls.isEmpty());
}

TEST_F(ContentsScreenTest, ABlockedChatsCallRecordOpensNoMenu)
{
    AppState state = everyType();
    // The id stays "bob", so the conversation from everyType() is still found and its call records
    // are shown.
    ContactState blocked = chatContact("bob", ContactType::BLOCKED);
    state.contactList = contactsWith({ blocked }, blocked);
    show(state);
    actions->calls.clear();
    // value(0) gives null on an empty list, so a missing record fails inside click() instead of
    // reading past the end.
    click(visible("callRecord").value(0));
    QTest::qWait(50);
    EXPECT_TRUE(visible("menuRowTitle").isEmpty());
}

} // namespace
} // namespace vx
