// The composer on screen, offscreen with prepared states: each mode, three attached files, the
// smileys bar with its emoji picker, the invitation bar and the text selection view, in a light
// and a dark theme; the composer's keys. Pictures go to screens/.
#include "chat_fixture.h"
#include "l10n/s.h"
#include "qml_root.h"
#include "qml_window_test.h"
#include "redux_fixture.h"
#include "ui/chat/emoji_catalogue.h"
#include "ui/connectors/chat_connectors.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// The QML modules are imported by chat_screen_test.cpp of the same binary.

namespace vx {
namespace {

using namespace test;

// These tests put a prepared conversation in the store, show it through a ConversationConnector in
// a small QML window and work the composer with synthetic clicks and keys. What the user would
// send is only noted by recording action objects, so the conversation in the store stays as
// prepared and can be counted on later in a test. Items are looked up by name, and one that is not
// visible counts as missing. The window points to the connector without owning it and must go
// first. The text selection view is loaded alone, with no connector or state.
class ComposerScreenTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        Theme::instance()->start(0);
        engine.addImportPath(QStringLiteral("qrc:/"));
        clock.setNow(dayTime(17));
        // Recent emojis are kept outside the fixture, so one picked in an earlier test would still
        // be there, and the emoji test expects an empty recent tab.
        EmojiCatalogue::clearRecent();
    }
    void TearDown() override
    {
        // The connector is declared after the window and would otherwise be destroyed first, while
        // the QML bindings still use it.
        window.reset();
        connector.reset();
        Theme::instance()->start(0);
    }

    // The type of the contact decides what stands below the messages: an ordinary person gets the
    // composer, a received invitation gets the invitation bar.
    AppState chatState(ContactType type = ContactType::PERSON)
    {
        ContactState bob = chatContact("bob", type);
        bob.alias = QStringLiteral("Bob Stone");
        AppState state;
        state.user = ownUser();
        state.common.connectionStatus = ConnectionStatus::CONNECTED;
        state.contactList = contactsWith({ bob }, bob);
        // The line break in b1 is there for the reply preview, which must show it as a space. o1
        // is the user's only message, and so the one that Up edits.
        QList<MessageState> m {
            textMessage("b1", "bob", dayTime(17, -30), "Shall we meet at the lake?\nAt noon?"),
            textMessage("o1", kOwnId, dayTime(17, -20), "Sounds good"),
        };
        state.conversations.insert("bob", ConversationState { .messages = listOf(m) });
        return state;
    }
    // Takes down the old window and connector before the state changes, then builds both anew, so
    // the composer starts from the prepared state.
    void show(AppState state, QSize size = QSize(700, 600))
    {
        window.reset();
        connector.reset();
        setState(std::move(state));
        connector = std::make_unique<ConversationConnector>(&store, actions, nullptr, std::nullopt,
                                                            nullptr, composerActions);
        // Points the composer's cache at the temporary directory, so the tests leave nothing
        // behind in a real one.
        connector->composer()->setCachePath(cache.path());
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Vantrelux.Chat\nimport Vantrelux.Connectors\n"
                          "Window {\n id: root; visible: true\n"
                          " required property ConversationConnector connector\n"
                          " Conversation { anchors.fill: parent; connector: root.connector }\n}\n",
                          QUrl(QStringLiteral("qrc:/test/Composer.qml")));
        window.reset(createRoot<QQuickWindow>(
            component,
            { { QStringLiteral("connector"), QVariant::fromValue<QObject *>(connector.get()) },
              { QStringLiteral("width"), size.width() },
              { QStringLiteral("height"), size.height() } }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QTest::qWait(150);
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
        return found.isEmpty() ? nullptr : found.first();
    }
    // A missing item and an empty text both give an empty string. Where it matters that the item
    // is there, check it with item() as well.
    QString text(const char *name) const
    {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    // Expects an existing item; click() checks for null before it calls this.
    QPoint centreOf(QQuickItem *target) const
    {
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }
    void click(QQuickItem *target, Qt::MouseButton button = Qt::LeftButton) const
    {
        ASSERT_TRUE(target);
        QTest::mouseClick(window.get(), button, {}, centreOf(target));
    }
    void grab(const QString &name) const
    {
        const QString dir = QDir::current().absoluteFilePath(QStringLiteral("screens"));
        QDir().mkpath(dir);
        EXPECT_TRUE(window->grabWindow().save(dir + QLatin1Char('/') + name));
    }
    void grabThemes(const QString &name)
    {
        grab(name + QStringLiteral("_light.png"));
        Theme::instance()->setThemeIndex(1);
        QTest::qWait(50);
        grab(name + QStringLiteral("_dark.png"));
        Theme::instance()->setThemeIndex(0);
        QTest::qWait(50);
    }
    // Sends one key click per character to whatever has the focus. Only Latin-1 characters come
    // through, as toLatin1 turns others into 0; line breaks are sent by the tests as Shift+Return.
    void typeKeys(const QString &typed)
    {
        for (QChar c : typed)
            QTest::keyClick(window.get(), char(c.toLatin1()));
    }
    void typeIntoComposer(const QString &typed)
    {
        // The click gives the input the focus, without which the keys would go elsewhere.
        click(item("composerInput"));
        typeKeys(typed);
    }
    // Fills a file with the given number of 'x' bytes, so the name and size are real but the
    // content is not of the named type. The file is closed when the method returns, and the path
    // stays valid.
    QString writeFile(const QString &name, int size)
    {
        QFile file(cache.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        return file.fileName();
    }

    QQmlEngine engine;
    // Removed with its files when the fixture is destroyed. It is declared before the connector,
    // so it outlives the composer that uses it.
    QTemporaryDir cache;
    std::unique_ptr<QQuickWindow> window;
    std::shared_ptr<RecordingConversationActions> actions
        = std::make_shared<RecordingConversationActions>();
    // Takes what the composer sends, apart from the calls about the conversation itself.
    std::shared_ptr<RecordingComposerActions> composerActions
        = std::make_shared<RecordingComposerActions>();
    std::unique_ptr<ConversationConnector> connector;
};

TEST_F(ComposerScreenTest, TheComposerInEachMode)
{
    show(chatState());
    ASSERT_TRUE(item("composer"));
    EXPECT_EQ(text("composerHint"), S::sendMessageHint());
    // Disabled as long as there is neither text nor a file; the first typed text enables it.
    EXPECT_FALSE(item("sendButton")->isEnabled());
    EXPECT_FALSE(item("replyLine"));
    EXPECT_FALSE(item("attachmentStrip"));
    grabThemes(QStringLiteral("composer_new"));

    typeIntoComposer(QStringLiteral("On my way"));
    EXPECT_TRUE(item("sendButton")->isEnabled());
    EXPECT_FALSE(item("composerHint"));

    connector->composer()->startReply(QStringLiteral("b1"));
    QTest::qWait(50);
    ASSERT_TRUE(item("replyLine"));
    EXPECT_EQ(text("replyAuthor"), QStringLiteral("Bob Stone"));
    // The preview is a single line: the line break of b1 has become a space.
    EXPECT_EQ(text("replyPreview"), QStringLiteral("Shall we meet at the lake? At noon?"));
    EXPECT_TRUE(item("attachButton"));
    grabThemes(QStringLiteral("composer_reply"));

    // Starts while the reply is still open and "On my way" is in the input. The edit takes the
    // place of both.
    connector->composer()->startEdit(QStringLiteral("o1"));
    QTest::qWait(50);
    // An edit uses the same line as a reply, with a fixed mark in place of the author and a status
    // in place of the quoted text.
    EXPECT_EQ(text("replyAuthor"), S::yourMessageMark());
    EXPECT_EQ(text("replyPreview"), S::editMessageStatus());
    EXPECT_EQ(text("composerInput"), QStringLiteral("Sounds good"));
    EXPECT_FALSE(item("attachButton")) << "no attachments to an edit";
    grabThemes(QStringLiteral("composer_edit"));

    click(item("replyClose"));
    QTest::qWait(50);
    EXPECT_FALSE(item("replyLine"));
    // The draft typed before the edit does not come back either.
    EXPECT_EQ(text("composerInput"), QString()) << "closing an edit clears its text";
}

TEST_F(ComposerScreenTest, TheKeysOfTheComposer)
{
    show(chatState());
    typeIntoComposer(QStringLiteral("first"));
    QTest::keyClick(window.get(), Qt::Key_Return, Qt::ShiftModifier);
    typeKeys(QStringLiteral("second"));
    EXPECT_EQ(text("composerInput"), QStringLiteral("first\nsecond"));
    QTest::keyClick(window.get(), Qt::Key_Return);
    // Both lines go out as one message, and the input is empty afterwards.
    EXPECT_EQ(composerActions->calls, QStringList { "text TEXT first\nsecond ttl=-" });
    EXPECT_EQ(text("composerInput"), QString());
    // Enter with nothing to send adds no line and sends nothing.
    QTest::keyClick(window.get(), Qt::Key_Enter);
    EXPECT_EQ(text("composerInput"), QString());
    EXPECT_EQ(composerActions->calls.size(), 1);
    // Up edits the own last message; Escape leaves the edit.
    QTest::keyClick(window.get(), Qt::Key_Up);
    EXPECT_TRUE(connector->composer()->editing());
    // The text sent above was only recorded and never reached the conversation, so the user's last
    // message is still o1.
    EXPECT_EQ(text("composerInput"), QStringLiteral("Sounds good"));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(connector->composer()->editing());
    QQuickItem *input = item("composerInput");
    // The focus has to be in the input for the Tab below to test anything.
    EXPECT_TRUE(input->hasActiveFocus());
    // Tab moves on along the focus chain without writing a tab into the message.
    const QString before = text("composerInput");
    QTest::keyClick(window.get(), Qt::Key_Tab);
    // Goes back along the focus chain, so the pair of keys also shows that Backtab writes nothing.
    QTest::keyClick(window.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(text("composerInput"), before);
}

TEST_F(ComposerScreenTest, ThreeAttachedFiles)
{
    show(chatState());
    // A real picture, unlike the other two files, so that it can be decoded for its tile.
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(QColor(0x2e, 0x7d, 0x32));
    const QString png = cache.filePath(QStringLiteral("meadow.png"));
    ASSERT_TRUE(picture.save(png));
    const QString pdf = writeFile(QStringLiteral("route plan.pdf"), 48000);
    const QString zip = writeFile(QStringLiteral("photos.zip"), 1200000);
    connector->composer()->attachUrls(
        { QUrl::fromLocalFile(pdf), QUrl::fromLocalFile(png), QUrl::fromLocalFile(zip) });
    // The spy sees only what is emitted from here on. The test counts on filesPrepared coming
    // later from the event loop and not from within attachUrls.
    QSignalSpy prepared(connector->composer(), &InputExtendedConnector::filesPrepared);
    // Ends with the first signal and fails after 20 seconds. All three tiles must be there by
    // then, give or take the short wait below.
    ASSERT_TRUE(prepared.wait(20000));
    QTest::qWait(100);
    ASSERT_TRUE(item("attachmentStrip"));
    EXPECT_EQ(visible("attachmentTile").size(), 3);
    EXPECT_TRUE(item("sendButton")->isEnabled());
    grabThemes(QStringLiteral("composer_attachments"));
    // A tap removes a file.
    click(visible("attachmentTile").first());
    QTest::qWait(50);
    // Three files less the one that was clicked.
    EXPECT_EQ(connector->composer()->attachedFiles().size(), 2);
}

TEST_F(ComposerScreenTest, TheSmileysBarAndItsEmojiPicker)
{
    show(chatState());
    click(item("smileButton"));
    QTest::qWait(350);
    ASSERT_TRUE(item("smilesBar"));
    // Without the picture smileys: Emoji, GIFs, Stickers.
    EXPECT_TRUE(item("smilesTab2"));
    // Tabs are counted from 0, so three tabs end at smilesTab2.
    EXPECT_FALSE(item("smilesTab3"));
    ASSERT_TRUE(item("emojiPicker"));
    // The recent tab first, empty.
    EXPECT_EQ(text("emojiNoRecents"), QStringLiteral("No Recents"));
    EXPECT_TRUE(visible("emojiCell").isEmpty());
    // A category tab, then an emoji: it goes into the text at the caret, and to the recent tab.
    QList<QQuickItem *> categories;
    // Number 0 is the recent tab and 1 to 8 are the categories. A tab that is not found goes into
    // the list as null, which the next check catches.
    for (int i = 0; i < 9; ++i)
        categories << item(qPrintable(QStringLiteral("emojiCategory%1").arg(i)));
    ASSERT_FALSE(categories.contains(nullptr));
    click(categories[1]);
    QTest::qWait(50);
    // Only a lower bound, as the number of cells on screen depends on the size of the view.
    EXPECT_GT(visible("emojiCell").size(), 20);
    grabThemes(QStringLiteral("smiles_bar"));
    click(visible("emojiCell").first());
    // The input was empty, so the first emoji of the category is now its whole text.
    EXPECT_EQ(text("composerInput"), QString::fromUtf8("\U0001F600"));
    click(categories[0]);
    QTest::qWait(50);
    // The emoji just picked is the only one, since SetUp cleared the recent ones.
    EXPECT_EQ(visible("emojiCell").size(), 1);
    // The sticker tab of a user without packs.
    click(item("smilesTab2"));
    QTest::qWait(50);
    EXPECT_TRUE(item("stickersList"));
    EXPECT_TRUE(item("noStickerPacks"));
    EXPECT_FALSE(item("emojiPicker"));
    // Searching is offered on the GIF tab further down, but not on the sticker tab.
    EXPECT_FALSE(item("smilesSearchButton"));
    // The GIF tab without the GIF service's settings; its search button opens the large sheet,
    // which leaves the bar.
    click(item("smilesTab1"));
    QTest::qWait(50);
    EXPECT_TRUE(item("gifsNotSetUp"));
    EXPECT_FALSE(item("stickersList"));
    click(item("smilesSearchButton"));
    QTest::qWait(300);
    // The large sheet has its own tabs with other names, which tells it apart from the bar it
    // replaces.
    EXPECT_TRUE(item("expandedTab_gifs"));
    EXPECT_FALSE(item("smilesBar"));
    click(item("expandedTab_stickers"));
    QTest::qWait(50);
    EXPECT_TRUE(item("stickersList"));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // Gives the sheet time to close before the check that it is gone.
    QTest::qWait(300);
    EXPECT_FALSE(item("expandedTab_gifs"));
}

TEST_F(ComposerScreenTest, TheSmileysBarStaysWhileThePointerIsOnIt)
{
    show(chatState());
    // Moving the pointer onto the button is enough to open the bar; nothing is clicked here.
    QTest::mouseMove(window.get(), centreOf(item("smileButton")));
    QTest::qWait(350);
    ASSERT_TRUE(item("smilesBar"));
    // From the button straight onto the bar: the button's leaving comes last.
    QTest::mouseMove(window.get(), centreOf(item("smilesTab1")));
    // Longer than the 600 ms after which the bar goes, so a closing timer started by leaving the
    // button would have run out by now.
    QTest::qWait(900);
    EXPECT_TRUE(item("smilesBar"));
    // Off both: the bar goes 600 ms later.
    QTest::mouseMove(window.get(), QPoint(window->width() - 5, 5));
    QTest::qWait(300);
    EXPECT_TRUE(item("smilesBar"));
    // 1200 ms in all since the pointer left: twice the delay, which leaves time for the bar to
    // disappear.
    QTest::qWait(900);
    EXPECT_FALSE(item("smilesBar"));
}

TEST_F(ComposerScreenTest, TheInvitationBarWaitsForTheAnswer)
{
    show(chatState(ContactType::INVITE_RECEIVED));
    ASSERT_TRUE(item("invitationBar"));
    EXPECT_EQ(text("rejectButton"), S::rejectButton().toUpper());
    EXPECT_EQ(text("acceptButton"), S::acceptButton().toUpper());
    // Reject stands to the left of accept.
    EXPECT_LT(centreOf(item("rejectButton")).x(), centreOf(item("acceptButton")).x());
    grabThemes(QStringLiteral("invitation_bar"));
    click(item("acceptButton"));
    EXPECT_TRUE(actions->calls.contains("accept bob"));
    QTest::qWait(50);
    // From the click until the answer arrives, the busy sign takes the place of the buttons, so
    // the invitation cannot be answered twice.
    EXPECT_TRUE(item("invitationBusy"));
    EXPECT_FALSE(item("acceptButton"));
    // Runs the callback that the recorder kept, which plays the part of the finished request.
    actions->completions.first()();
    QTest::qWait(50);
    EXPECT_FALSE(item("invitationBusy"));
    // The contact in the store is still an invitation, as the recorder changes nothing, so the
    // buttons come back once the wait is over.
    EXPECT_TRUE(item("acceptButton"));
}

TEST_F(ComposerScreenTest, TheTextSelectionView)
{
    // Runs the view with and without canReply. On the second pass, reset() destroys the first
    // window only after the new one has been made.
    for (const bool canReply : { true, false }) {
        SCOPED_TRACE(canReply);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Vantrelux.Chat\n"
                          "Window {\n visible: true; width: 700; height: 500\n"
                          " property alias view: view\n"
                          " SelectText { id: view; anchors.fill: parent\n"
                          "  messageText: \"The quick brown fox jumps over the lazy dog\" }\n}\n",
                          QUrl(QStringLiteral("qrc:/test/Select.qml")));
        window.reset(createRoot<QQuickWindow>(component));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QObject *view = window->property("view").value<QObject *>();
        view->setProperty("canReply", canReply);
        // The view's type is written in QML and has no C++ class here, so its signals are named by
        // their signature.
        QSignalSpy copied(view, SIGNAL(copyRequested(QString)));
        QSignalSpy closed(view, SIGNAL(closeRequested()));
        EXPECT_FALSE(item("selectCopy")->isEnabled()) << "nothing selected";
        QQuickItem *field = item("selectTextField");
        // The end is exclusive: "The " takes positions 0 to 3 and "quick brown fox" has 15
        // characters, so the range from 4 to 19 covers exactly these words.
        QMetaObject::invokeMethod(field, "select", Q_ARG(int, 4), Q_ARG(int, 19));
        QTest::qWait(50);
        // A selection alone does not enable copying; canReply must be set too.
        EXPECT_EQ(item("selectCopy")->isEnabled(), canReply);
        if (canReply)
            grabThemes(QStringLiteral("select_text"));
        // Clicked in both passes. When canReply is false the button is disabled, and the click
        // must not request a copy.
        click(item("selectCopy"));
        if (canReply) {
            ASSERT_EQ(copied.size(), 1);
            EXPECT_EQ(copied[0][0].toString(), QStringLiteral("quick brown fox"));
            // Copying also asks for the view to be closed, exactly once.
            EXPECT_EQ(closed.size(), 1);
        } else {
            EXPECT_TRUE(copied.isEmpty());
        }
    }
}

} // namespace
} // namespace vx
