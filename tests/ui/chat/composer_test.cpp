// The composer without its view: the emoji rule, the length limit, the send map by mode, the
// reply metadata, the draft's throttle and flush, pastes and attached files, and the invitation
// bar's wait.
#include "chat_fixture.h"
#include "context/media_helpers.h"
#include "format/emoji_text.h"
#include "l10n/s.h"
#include "redux_fixture.h"
#include "ui/connectors/chat_connectors.h"
#include "ui/connectors/composer_connectors.h"
#include "ui/connectors/composer_text.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

TEST(ComposerText, SingleEmojiByUnicodeProperties)
{
    struct Case
    {
        const char *text;
        bool emoji;
    };
    const Case cases[] = {
        { "\U0001F44D", true }, // thumbs up
        { "\U0001F44D\U0001F3FD", true }, // with a skin tone
        { "\U0001F468\u200D\U0001F469\u200D\U0001F467", true }, // a family (joiners)
        { "\U0001F1E9\U0001F1EA", true }, // a flag
        { "1\uFE0F\u20E3", true }, // a keycap
        { "\u2764\uFE0F", true },
        { "\u2764", true },
        { "\u00A9", true },
        { "\U0001F44D\U0001F44D", false },
        { "ok \U0001F44D", false },
        { "\u20AC", false }, // euro sign
        { "\u2026", false }, // ellipsis
        { "\u306F", false }, // hiragana
        { "\U0001F1E9", false }, // half a flag
        { "1", false },
        { "a", false },
        { "", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isSingleEmojiText(QString::fromUtf8(c.text)), c.emoji);
    }
}

// The limit is 4096 code points, but a cut falls on a grapheme boundary, so the kept text can be
// shorter than the limit.
TEST(ComposerText, TheLimitCountsCodePointsAndKeepsGraphemesWhole)
{
    // Three people and two joiners make five code points. After 4093 letters that gives 4098, over
    // the limit; three of the five would still fit, but they would split the picture, so only the
    // letters stay. After 4091 letters the total is exactly 4096 and nothing is cut.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString grin = QString::fromUtf8("\U0001F600");
    struct Case
    {
        QString text;
        // None: within the limit.
        std::optional<QString> kept;
    };
    const Case cases[] = {
        { QString(5000, u'a'), QString(4096, u'a') },
        { QString(4096, u'a'), std::nullopt },
        // 4097 units, 4096 code points.
        { QString(4095, u'a') + grin, std::nullopt },
        { grin.repeated(4096), std::nullopt },
        { grin.repeated(4097), grin.repeated(4096) },
        // The family is five code points: it goes whole.
        { QString(4093, u'a') + family, QString(4093, u'a') },
        { QString(4091, u'a') + family, std::nullopt },
    };
    for (const Case &c : cases) {
        // This is the size in UTF-16 units, so the row of 4096 grins shows up in a failure as
        // 8192.
        SCOPED_TRACE(c.text.size());
        // An empty result means the text may stand as it is; a value is the shortened text
        // together with its new selection.
        const std::optional<TextEditValue> limited = limitComposerText(textWithCaretAtEnd(c.text));
        // This has to be an assertion that stops the test, because the lines below dereference the
        // expected text whenever a result came back.
        ASSERT_EQ(limited.has_value(), c.kept.has_value());
        if (limited) {
            EXPECT_EQ(limited->text, *c.kept);
            // The caret ends up behind the last kept character. Positions count UTF-16 units, not
            // code points: for 4096 kept grins it is 8192.
            EXPECT_EQ(limited->selectionStart, c.kept->size());
            EXPECT_EQ(limited->selectionEnd, c.kept->size());
        }
    }
}

// The title is made from a number of seconds in the largest unit that fits: 43200 / 3600 gives 12
// hours, while 86400 becomes 1 day and not 24 hours.
TEST(ComposerText, AutoDeleteTitlesFollowThePluralForms)
{
    EXPECT_EQ(ttlTitle(3600), QStringLiteral("1 hour"));
    EXPECT_EQ(ttlTitle(43200), QStringLiteral("12 hours"));
    EXPECT_EQ(ttlTitle(86400), QStringLiteral("1 day"));
    // The digit at the end of the string's name is the plural form. 21 takes form 1, 12 takes form
    // 0 and 3 takes form 2, the grouping Russian uses, so the choice cannot rest on a plain "is it
    // one" check.
    EXPECT_EQ(ttlTitle(21 * 3600), S::afterHours1(QStringLiteral("21")));
    EXPECT_EQ(ttlTitle(12 * 86400), S::afterDays0(QStringLiteral("12")));
    EXPECT_EQ(ttlTitle(3 * 86400), S::afterDays2(QStringLiteral("3")));
}

TEST(ComposerText, QuoteMetadataInItsOrder)
{
    // With isLocalized set in the metadata, the message text is a JSON object from language code
    // to text, and the quote has to be one of its values and not the raw JSON.
    MessageState quoted = textMessage(QStringLiteral("q1"), QStringLiteral("bob"), dayTime(17),
                                      QStringLiteral(R"({"en": "Hello", "de": "Hallo"})"));
    quoted.metadata = QStringLiteral(R"({"isLocalized": true, "mediaFiles": [1]})");
    const Json metadata = quoteMetadata(quoted, QStringLiteral("de"));
    // The keys are collected by iterating because their order is part of what is checked. The
    // expected order is not alphabetical, so a JSON type that sorts its keys would fail here.
    std::vector<std::string> keys;
    for (auto it = metadata.begin(); it != metadata.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string> { "quote", "author", "time", "messageId",
                                          "quotedMessageType", "quotedMediaFiles" }));
    EXPECT_EQ(metadata["quote"], "Hallo");
    EXPECT_EQ(metadata["author"], "bob");
    EXPECT_EQ(metadata["time"], dayTime(17).toMSecsSinceEpoch());
    EXPECT_EQ(metadata["messageId"], "q1");
    EXPECT_EQ(metadata["quotedMessageType"], "TEXT");
    // There is no "fr" entry, so the English text is used.
    EXPECT_EQ(quoteMetadata(quoted, QStringLiteral("fr"))["quote"], "Hello");

    // Without a quoted message the result is still an object: the quote is an empty string, the
    // author is null, and the media files key is left out altogether.
    const Json none = quoteMetadata(std::nullopt, QString());
    EXPECT_EQ(none["quote"], "");
    EXPECT_TRUE(none["author"].is_null());
    EXPECT_FALSE(none.contains("quotedMediaFiles"));
}

class ComposerTest : public StoreFixture
{
protected:
    // The tests expect prepared pictures under this folder, so it is made before a composer
    // exists.
    ComposerTest() { QDir(cache.path()).mkpath(QStringLiteral("images")); }

    // Builds a state with the given chat open and alice as a second contact to switch to. The
    // draft and the size limit are parameters because single tests vary them.
    AppState stateFor(const ContactState &chat, QList<MessageState> messages = {},
                      const QString &draft = {}, int limitMb = 50)
    {
        AppState state;
        state.user = ownUser();
        state.contactList = contactsWith({ chat, alice }, chat);
        ConversationState conversation;
        conversation.messages = listOf(messages);
        state.conversations.insert(chat.serverId, conversation);
        // An empty draft adds no entry, so tests that pass none start with no stored draft for the
        // chat.
        if (!draft.isEmpty())
            state.drafts.insert(chat.serverId, DraftState { .text = draft });
        Config config = Config::defaults();
        config.fileSizeLimitMb = limitMb;
        state.common.remoteConfig = Shared<Config>(config);
        return state;
    }
    // The state goes into the store first because the composer reads it while being constructed:
    // its text is the stored draft right after this call. A state set later reaches it through
    // rebuild(). The cache path must be set before pictures are attached or pasted.
    std::unique_ptr<InputExtendedConnector> open(AppState state)
    {
        setState(std::move(state));
        auto composer = std::make_unique<InputExtendedConnector>(&store, actions);
        composer->setCachePath(cache.path());
        return composer;
    }
    // Stands in for the view reporting an edit. It passes the whole new text with the caret at its
    // end, so a second call replaces the first text and does not append to it.
    void type(InputExtendedConnector &composer, const QString &text)
    {
        composer.textEdited(text, int(text.size()), int(text.size()));
    }
    // The format is given apart from the name, so a file's content need not match its suffix. The
    // check is an EXPECT because googletest's ASSERT macros cannot be used in a function that
    // returns a value.
    QString writeImage(const QString &name, int width, int height, const char *format = "JPG")
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = files.filePath(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    // The content is just the letter x repeated, whatever the suffix says; the tests use only the
    // name and the size. The file is flushed and closed when the QFile leaves scope.
    QString writeFile(const QString &name, qint64 size)
    {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        return file.fileName();
    }
    // The spy is created after the files were attached, so this relies on the signal coming later
    // from the event loop; one emitted during the attach call would be missed and the wait would
    // run its full 20 seconds. A failed ASSERT here leaves only this helper, so callers check the
    // number of files themselves.
    static void waitForPreparation(InputExtendedConnector &composer)
    {
        QSignalSpy prepared(&composer, &InputExtendedConnector::filesPrepared);
        ASSERT_TRUE(prepared.wait(20000));
    }

    // Shared with each composer that open() makes, so the record outlives a composer and can show
    // what its destruction saved.
    std::shared_ptr<RecordingComposerActions> actions
        = std::make_shared<RecordingComposerActions>();
    const ContactState bob = chatContact("bob", ContactType::PERSON);
    const ContactState alice = chatContact("alice", ContactType::PERSON);
    // The cache and the source files have separate folders, so a path check can tell a prepared
    // copy from its original. Both folders are deleted with the fixture.
    QTemporaryDir cache;
    QTemporaryDir files;
};

// The recorder writes one line per call, with the kind of call, the message type or files, the
// text and the lifetime. A text-free file message therefore has two spaces after "files".
TEST_F(ComposerTest, EachModeSendsThroughItsEntryOfTheSendMap)
{
    MessageState own
        = textMessage(QStringLiteral("m1"), kOwnId, dayTime(17), QStringLiteral("old"));
    MessageState theirs = textMessage(QStringLiteral("m2"), QStringLiteral("bob"), dayTime(17, 1),
                                      QStringLiteral("line one\nline two"));
    struct Case
    {
        const char *name;
        std::function<void(InputExtendedConnector &)> prepare;
        QString text;
        // The lifetime in seconds; 0 means no auto-delete and is recorded as "ttl=-".
        int ttl;
        // An empty list means that nothing may be sent. The unchanged edit has one: "old " is
        // trimmed to "old", which equals the message's present text.
        QStringList calls;
    };
    const QString photo = writeImage(QStringLiteral("photo.png"), 100, 80, "PNG");
    const QString pdf = writeFile(QStringLiteral("doc.pdf"), 10);
    const Case cases[] = {
        { "plain text", nullptr, QStringLiteral("  hello  "), 0, { "text TEXT hello ttl=-" } },
        { "one emoji",
          nullptr,
          QString::fromUtf8("\U0001F44D"),
          0,
          { QString::fromUtf8("text EMOJI \U0001F44D ttl=-") } },
        { "two emoji",
          nullptr,
          QString::fromUtf8("\U0001F44D\U0001F44D"),
          0,
          { QString::fromUtf8("text TEXT \U0001F44D\U0001F44D ttl=-") } },
        { "auto-deleting", nullptr, QStringLiteral("hi"), 3600, { "text TEXT hi ttl=3600" } },
        { "reply",
          [](InputExtendedConnector &c) { c.startReply(QStringLiteral("m2")); },
          QStringLiteral("yes"),
          43200,
          { "text QUOTE yes ttl=43200" } },
        { "reply with a file",
          [pdf](InputExtendedConnector &c) {
              // Both a reply and a file are under way here. The file decides the route: the
              // expected call is the one for files, not a QUOTE text.
              c.startReply(QStringLiteral("m2"));
              c.attachFiles(fileInfosOf({ pdf }));
          },
          QStringLiteral("see"),
          0,
          { "files see [doc.pdf:FILE] ttl=-" } },
        { "files",
          [pdf](InputExtendedConnector &c) { c.attachFiles(fileInfosOf({ pdf })); },
          QString(),
          86400,
          { "files  [doc.pdf:FILE] ttl=86400" } },
        { "edit",
          [](InputExtendedConnector &c) { c.startEdit(QStringLiteral("m1")); },
          QStringLiteral("new"),
          0,
          { "edit m1 new" } },
        { "unchanged edit",
          [](InputExtendedConnector &c) { c.startEdit(QStringLiteral("m1")); },
          QStringLiteral("old "),
          0,
          {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by all cases, so each one has to start from empty lists.
        actions->calls.clear();
        actions->metadatas.clear();
        auto composer = open(stateFor(bob, { own, theirs }));
        if (c.prepare)
            c.prepare(*composer);
        // Typing comes after the preparation because startEdit() puts the message's own text into
        // the input. In the other order the edit would overwrite what the case typed.
        type(*composer, c.text);
        composer->send(c.ttl);
        EXPECT_EQ(actions->calls, c.calls);
        // Every send ends in a full reset.
        EXPECT_EQ(composer->text(), QString());
        EXPECT_EQ(composer->mode(), InputMode::DEFAULT);
        EXPECT_EQ(composer->messageType(), MessageType::TEXT);
        EXPECT_TRUE(composer->attachedFiles().isEmpty());
        EXPECT_FALSE(composer->extendedMessageType());
    }
    // The reply carries the quote.
    auto composer = open(stateFor(bob, { own, theirs }));
    composer->startReply(QStringLiteral("m2"));
    type(*composer, QStringLiteral("yes"));
    composer->send();
    // The last case of the loop cleared this list and sent nothing, so the single entry belongs to
    // the reply just sent. A case that records metadata would upset this count if it were placed
    // last.
    ASSERT_EQ(actions->metadatas.size(), 1);
    EXPECT_EQ(actions->metadatas[0]["messageId"], "m2");
    EXPECT_EQ(actions->metadatas[0]["quote"], "line one\nline two");
}

// sendFile() sends by itself, without a call to send(), and takes along the typed text, the reply
// and the files already attached. Afterwards the composer is empty again, as after a normal send.
TEST_F(ComposerTest, APickedGifIsSentAtOnceWithWhatTheComposerHolds)
{
    MessageState theirs = textMessage(QStringLiteral("m2"), QStringLiteral("bob"), dayTime(17, 1),
                                      QStringLiteral("hi"));
    // The bytes are PNG because Qt reads GIF files but does not write them.
    const QString gif = writeImage(QStringLiteral("a.gif"), 40, 30, "PNG");
    const QString pdf = writeFile(QStringLiteral("doc.pdf"), 10);
    struct Case
    {
        const char *name;
        std::function<void(InputExtendedConnector &)> prepare;
        QStringList calls;
        // The id of the message that the recorded metadata must quote; null skips the metadata
        // check.
        const char *quoted;
    };
    const Case cases[] = {
        { "on its own", nullptr, { "files  [a.gif:IMAGE] ttl=-" }, nullptr },
        { "with the typed text",
          [this](InputExtendedConnector &c) { type(c, QStringLiteral("look")); },
          { "files look [a.gif:IMAGE] ttl=-" },
          nullptr },
        { "as an answer",
          [](InputExtendedConnector &c) { c.startReply(QStringLiteral("m2")); },
          { "files  [a.gif:IMAGE] ttl=-" },
          "m2" },
        { "beside an attached file",
          [pdf](InputExtendedConnector &c) { c.attachFiles(fileInfosOf({ pdf })); },
          { "files  [doc.pdf:FILE,a.gif:IMAGE] ttl=-" },
          nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        actions->calls.clear();
        actions->metadatas.clear();
        auto composer = open(stateFor(bob, { theirs }));
        if (c.prepare)
            c.prepare(*composer);
        // The name and the path are separate arguments; the recorded call shows the name. With a
        // file already attached, the GIF is added behind it, giving doc.pdf and then a.gif.
        composer->sendFile(QStringLiteral("a.gif"), gif);
        EXPECT_EQ(actions->calls, c.calls);
        if (c.quoted) {
            ASSERT_EQ(actions->metadatas.size(), 1);
            EXPECT_EQ(actions->metadatas[0]["messageId"], c.quoted);
        }
        EXPECT_TRUE(composer->attachedFiles().isEmpty());
        EXPECT_EQ(composer->messageType(), MessageType::TEXT);
    }
    // Without a chat nothing goes.
    actions->calls.clear();
    // The initial state has no chat open, so there is nobody to send to and the call must do
    // nothing.
    auto none = open(AppState::initialState());
    none->sendFile(QStringLiteral("a.gif"), gif);
    EXPECT_TRUE(actions->calls.isEmpty());
}

// Text made only of spaces, tabs and line breaks counts as empty. The button state and the send
// itself are both checked, since Enter or a direct send() does not pass through the button.
TEST_F(ComposerTest, NothingToSendSendsNothing)
{
    auto composer = open(stateFor(bob));
    for (const QString &text : { QString(), QStringLiteral("   "), QStringLiteral("\n\t") }) {
        type(*composer, text);
        EXPECT_FALSE(composer->isSendMessageButtonEnabled());
        EXPECT_TRUE(composer->enterPressed()) << "Enter is handled: no new line";
        composer->send(3600);
    }
    EXPECT_TRUE(actions->calls.isEmpty());
}

TEST_F(ComposerTest, ModesFollowTheReplyOrEditUnderWay)
{
    MessageState own
        = textMessage(QStringLiteral("m1"), kOwnId, dayTime(17), QStringLiteral("mine"));
    // Newer than the own text message, so it is the first own message that Up meets on its way
    // back through the chat.
    MessageState emoji = textMessage(QStringLiteral("m2"), kOwnId, dayTime(17, 1),
                                     QString::fromUtf8("\U0001F44D"), MessageType::EMOJI);
    MessageState theirs = textMessage(QStringLiteral("m3"), QStringLiteral("carol"), dayTime(17, 2),
                                      QStringLiteral("a\nb"));
    auto composer = open(stateFor(bob, { own, emoji, theirs }));
    EXPECT_EQ(composer->mode(), InputMode::DEFAULT);

    composer->startReply(QStringLiteral("m3"));
    EXPECT_EQ(composer->mode(), InputMode::REPLY);
    EXPECT_EQ(composer->extendedMessageType(), MessageType::QUOTE);
    // Someone in no contact list is named by the id.
    EXPECT_EQ(composer->authorAlias(), QStringLiteral("carol"));
    // The preview has a single line, so the line break in the quoted message becomes a space.
    EXPECT_EQ(composer->lineText(), QStringLiteral("a b"));
    type(*composer, QStringLiteral("draft text"));
    EXPECT_TRUE(composer->escapePressed());
    EXPECT_EQ(composer->mode(), InputMode::DEFAULT);
    EXPECT_EQ(composer->text(), QStringLiteral("draft text")) << "Escape keeps the text";
    EXPECT_FALSE(composer->escapePressed()) << "nothing to end: the key goes on";

    // Up with text moves the caret; with an empty input it edits the newest own editable one.
    EXPECT_FALSE(composer->upPressed());
    // The input must be emptied first: while it held "draft text", Up returned false and left the
    // key to the caret.
    type(*composer, QString());
    EXPECT_TRUE(composer->upPressed());
    EXPECT_EQ(composer->mode(), InputMode::EDIT);
    EXPECT_EQ(composer->targetMessage()->id, QStringLiteral("m1")) << "the emoji is skipped";
    EXPECT_EQ(composer->text(), QStringLiteral("mine"));
    EXPECT_EQ(composer->authorAlias(), S::yourMessageMark());
    EXPECT_EQ(composer->lineText(), S::editMessageStatus());
    // The edit line's close clears the text too.
    composer->cancelReplyOrEdit();
    EXPECT_EQ(composer->mode(), InputMode::DEFAULT);
    EXPECT_EQ(composer->text(), QString());

    auto lonely = open(stateFor(bob, { theirs }));
    // The return value says that the key was consumed, not that an edit began; the mode stays
    // DEFAULT.
    EXPECT_TRUE(lonely->upPressed()) << "handled even without an own message";
    EXPECT_EQ(lonely->mode(), InputMode::DEFAULT);
}

// The fixture's clock is moved by hand, so the 750 ms delay is tested without waiting. The
// recorder does not write drafts back into the store, so the drafts set up here stay unchanged
// throughout.
TEST_F(ComposerTest, DraftsAreThrottledAndFlushedNeverLost)
{
    AppState state = stateFor(bob, {}, QStringLiteral("kept"));
    state.drafts.insert(alice.serverId, DraftState { .text = QStringLiteral("alice's") });
    auto composer = open(state);
    // Restoring the draft sends no typing signal and saves nothing.
    EXPECT_EQ(composer->text(), QStringLiteral("kept"));
    EXPECT_TRUE(actions->typing.isEmpty());
    EXPECT_TRUE(actions->drafts.isEmpty());

    type(*composer, QStringLiteral("kept a"));
    type(*composer, QStringLiteral("kept ab"));
    // The typing signal is not throttled like the draft: two edits give two signals.
    EXPECT_EQ(actions->typing, (QStringList { "bob", "bob" }));
    // The last edit is made at 700 ms and restarts the delay. At 1400 ms, when a delay counted
    // from the first edits would have run out, nothing is saved; at 1460 ms, 760 ms after the last
    // edit, one save holds the newest text.
    clock.advance(std::chrono::milliseconds(700));
    type(*composer, QStringLiteral("kept abc"));
    clock.advance(std::chrono::milliseconds(700));
    EXPECT_TRUE(actions->drafts.isEmpty()) << "each change restarts the delay";
    clock.advance(std::chrono::milliseconds(60));
    EXPECT_EQ(actions->drafts, QStringList { "bob kept abc" });

    // Blank text is stored at once, and a pending save does not bring the old text back.
    actions->drafts.clear();
    type(*composer, QStringLiteral("x"));
    type(*composer, QStringLiteral("  "));
    // The two spaces are stored as an empty text, which leaves just the chat id and the separating
    // space in the record.
    EXPECT_EQ(actions->drafts, QStringList { "bob " });
    // Longer than the 750 ms delay, so a save still waiting for "x" would show up in the next
    // check.
    clock.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(actions->drafts, QStringList { "bob " });

    // Another chat: the keystrokes of the last 750 ms are saved for the chat they were typed in.
    actions->drafts.clear();
    actions->typing.clear();
    type(*composer, QStringLiteral("last words"));
    // A copy of the current state keeps alice's stored draft, which the composer has to load after
    // the switch.
    AppState other = store.state();
    other.contactList.selectedContact = ContactRef(alice);
    setState(other);
    // The switch takes effect here. The waiting text must be saved under bob before alice's draft
    // replaces it, otherwise it would be lost or stored for the wrong chat.
    composer->rebuild();
    EXPECT_EQ(actions->drafts, QStringList { "bob last words" });
    EXPECT_EQ(composer->text(), QStringLiteral("alice's"));
    // The one signal comes from typing to bob; loading alice's draft must not tell her that
    // someone is typing.
    EXPECT_EQ(actions->typing, QStringList { "bob" });
    // The early save also ends the waiting one, so no second save follows once the delay has
    // passed.
    clock.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(actions->drafts, QStringList { "bob last words" });

    // The composer going (the window closing, the program ending) saves what waits.
    type(*composer, QStringLiteral("alice's too"));
    // The clock is not moved here, so the save must happen during destruction itself.
    composer.reset();
    EXPECT_EQ(actions->drafts, (QStringList { "bob last words", "alice alice's too" }));
}

// Store changes do not reach the composer by themselves, not even a new size limit; whoever owns
// it has to call rebuild().
TEST_F(ComposerTest, AStateChangeAloneDoesNotRebuildTheComposer)
{
    auto composer = open(stateFor(bob, {}, {}, 50));
    // The count is compared with this starting value because opening the composer may already have
    // published.
    const int before = composer->publications();
    setState(stateFor(bob, {}, {}, 10));
    EXPECT_EQ(composer->publications(), before);
    composer->rebuild();
    EXPECT_EQ(composer->publications(), before + 1);
}

TEST_F(ComposerTest, APasteAttachesFilesOrAnImageElseItIsText)
{
    const QString pdf = writeFile(QStringLiteral("notes.pdf"), 100);
    const QString txt = writeFile(QStringLiteral("a.txt"), 5);
    {
        auto composer = open(stateFor(bob));
        QMimeData list;
        list.setUrls({ QUrl::fromLocalFile(pdf), QUrl::fromLocalFile(txt) });
        // True means that the paste was used up as attachments; false leaves it to the caller to
        // insert as text.
        EXPECT_TRUE(composer->pasteData(list));
        // Plain documents are attached at once, with no wait for a preparation as the screenshot
        // below needs.
        ASSERT_EQ(composer->attachedFiles().size(), 2);
        EXPECT_EQ(composer->attachedFiles()[0].name, QStringLiteral("notes.pdf"));
        EXPECT_EQ(composer->messageType(), MessageType::FILE);
        EXPECT_TRUE(composer->isSendMessageButtonEnabled());
    }
    {
        auto composer = open(stateFor(bob));
        QMimeData missing;
        missing.setUrls({ QUrl::fromLocalFile(files.filePath(QStringLiteral("gone.pdf"))),
                          QUrl::fromLocalFile(pdf) });
        // One missing file refuses the whole list. The existing notes.pdf is not attached on its
        // own, as the empty list at the end of this block shows.
        EXPECT_FALSE(composer->pasteData(missing));
        QMimeData text;
        text.setText(QStringLiteral("just words"));
        EXPECT_FALSE(composer->pasteData(text));
        EXPECT_TRUE(composer->attachedFiles().isEmpty());
    }
    {
        // A screenshot: a JPEG under the cache's images, named by a version-1 UUID.
        auto composer = open(stateFor(bob));
        QMimeData image;
        QImage shot(320, 200, QImage::Format_ARGB32);
        shot.fill(Qt::red);
        image.setImageData(shot);
        EXPECT_TRUE(composer->pasteData(image));
        // The pasted image is written in the background, so its entry can be read only after the
        // signal.
        waitForPreparation(*composer);
        ASSERT_EQ(composer->attachedFiles().size(), 1);
        const FileData &file = composer->attachedFiles()[0];
        EXPECT_EQ(file.mediaType, MediaType::IMAGE);
        EXPECT_EQ(composer->messageType(), MessageType::MEDIA);
        // The third group starts with 1, the UUID version, and the fourth with 8, 9, a or b, the
        // standard variant bits.
        static const QRegularExpression v1(QStringLiteral(
            "^[0-9a-f]{8}-[0-9a-f]{4}-1[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.jpe?g$"));
        EXPECT_TRUE(v1.match(file.name).hasMatch()) << file.name.toStdString();
        EXPECT_TRUE(file.file.startsWith(cache.path() + QStringLiteral("/images/")));
        EXPECT_EQ(QImageReader(file.file).format(), "jpeg");
        EXPECT_EQ(QImageReader(file.file).size(), QSize(320, 200));
    }
}

// Pictures are scaled so that the longer side is at most 1920 pixels. 4000x3000 becomes 1920x1440,
// 1500x3000 becomes 960x1920, and 1920x1080 keeps its size.
TEST_F(ComposerTest, AttachedPicturesArePreparedWithProgress)
{
    const QString big = writeImage(QStringLiteral("big.jpg"), 4000, 3000);
    const QString tall = writeImage(QStringLiteral("tall.png"), 1500, 3000, "PNG");
    const QString fits = writeImage(QStringLiteral("fits.jpg"), 1920, 1080);
    auto composer = open(stateFor(bob));
    QList<int> progress;
    // stateChanged can fire several times at the same progress, so a value is noted only when it
    // differs from the last one.
    QObject::connect(composer.get(), &InputExtendedConnector::stateChanged, composer.get(), [&] {
        if (composer->processing()
            && (progress.isEmpty() || progress.last() != composer->progress()))
            progress << composer->progress();
    });
    // The message type is returned at once, while the pictures are still being prepared. Until
    // that ends the mode is PROCESSING and sending is disabled, so unprepared files cannot go out.
    EXPECT_EQ(composer->attachFiles(fileInfosOf({ big, tall, fits })), MessageType::MEDIA);
    EXPECT_EQ(composer->mode(), InputMode::PROCESSING);
    EXPECT_FALSE(composer->isSendMessageButtonEnabled());
    waitForPreparation(*composer);
    // Each of the three pictures adds a whole-number step of 100 / 3 = 33, so the last value is 99
    // and not 100.
    EXPECT_EQ(progress, (QList<int> { 0, 33, 66, 99 }));
    EXPECT_EQ(composer->mode(), InputMode::DEFAULT);
    EXPECT_EQ(composer->messageType(), MessageType::MEDIA);
    ASSERT_EQ(composer->attachedFiles().size(), 3);
    const auto sizeOf = [&](int i) {
        return QImageReader(composer->attachedFiles()[i].file).size();
    };
    EXPECT_EQ(sizeOf(0), QSize(1920, 1440));
    EXPECT_EQ(sizeOf(1), QSize(960, 1920));
    EXPECT_EQ(sizeOf(2), QSize(1920, 1080));
    for (const FileData &file : composer->attachedFiles()) {
        // This holds for the third picture too: though it needs no scaling, the attached file is a
        // copy in the cache and not the user's original.
        EXPECT_TRUE(file.file.startsWith(cache.path() + QStringLiteral("/images/")));
        EXPECT_TRUE(QFileInfo::exists(imageThumbnailPath(file.file))) << "its thumbnail";
    }

    // Removing them one by one returns the composer to a text.
    for (int i = 0; i < 3; ++i)
        composer->removeAttachment(0);
    // Removing index 0 three times empties the list because the remaining files move up.
    EXPECT_EQ(composer->messageType(), MessageType::TEXT);
}

// The limit is applied file by file: the one that is too large is dropped with a toast and the
// others are still attached.
TEST_F(ComposerTest, TheSizeLimitHoldsForEveryFileWhenAttached)
{
    const qint64 mb = InputExtendedConnector::kMebibyte;
    // One byte over the limit of 2 MB that is set below.
    const QString largePdf = writeFile(QStringLiteral("large.pdf"), 2 * mb + 1);
    const QString smallPdf = writeFile(QStringLiteral("small.pdf"), mb);
    // The content is not a real picture, so it is the name that marks this file as HEIC.
    const QString heic = writeFile(QStringLiteral("shot.heic"), 100);
    auto composer = open(stateFor(bob, {}, {}, 2));
    EXPECT_EQ(composer->attachFiles(fileInfosOf({ largePdf, smallPdf, heic })), MessageType::FILE);
    ASSERT_EQ(composer->attachedFiles().size(), 2);
    EXPECT_EQ(composer->attachedFiles()[0].name, QStringLiteral("small.pdf"));
    EXPECT_EQ(composer->attachedFiles()[1].mediaType, MediaType::FILE) << "HEIC goes as a file";
    // The order of the toasts is part of the check: the one about the format comes first, although
    // the file that is too large stands earlier in the list.
    EXPECT_EQ(actions->toasts,
              (QStringList { S::imageFormatUnsupported() + QLatin1Char(' ') + S::canBeSentAsFile(),
                             S::fileIsTooLarge(2) }));
}

TEST_F(ComposerTest, ALongPasteIsCutAtTheLimit)
{
    auto composer = open(stateFor(bob));
    QSignalSpy replaced(composer.get(), &InputExtendedConnector::textReplaced);
    type(*composer, QString(5000, u'x'));
    EXPECT_EQ(composer->text(), QString(4096, u'x'));
    // The view still shows all 5000 characters, so it has to be told once to take over the
    // shortened text.
    EXPECT_EQ(replaced.size(), 1);
}

// Adds nothing to the store fixture; it gives these tests a suite name of their own and keeps out
// the composer's folders and contacts.
class InvitationBarTest : public StoreFixture
{
};

TEST_F(InvitationBarTest, TheBarWaitsForTheAnswerAndTakesOneTapAtATime)
{
    const ContactState invite = chatContact("inv", ContactType::INVITE_RECEIVED);
    AppState state;
    state.user = ownUser();
    state.contactList = contactsWith({ invite }, invite);
    setState(state);
    auto actions = std::make_shared<RecordingConversationActions>();
    ConversationConnector connector(&store, actions, nullptr, std::nullopt, nullptr,
                                    std::make_shared<RecordingComposerActions>());
    EXPECT_TRUE(connector.showsInvitationBar());
    connector.acceptInvite();
    // The bar is busy from the tap until the completion handed to the action is run, so both later
    // taps are dropped and only one call is recorded.
    EXPECT_TRUE(connector.invitationBusy());
    connector.rejectInvite();
    connector.acceptInvite();
    EXPECT_EQ(actions->calls, QStringList { "accept inv" });
    ASSERT_EQ(actions->completions.size(), 1);
    // The recorder keeps the completion without running it; calling it here plays the arrival of
    // the answer.
    actions->completions[0]();
    EXPECT_FALSE(connector.invitationBusy());
    // The stored contact is still an invitation, so once the bar is free again a new tap goes
    // through.
    connector.rejectInvite();
    EXPECT_EQ(actions->calls, (QStringList { "accept inv", "reject inv" }));
}

TEST_F(InvitationBarTest, TheSmilesBarTabsFollowTheSmileysSetting)
{
    QStringList changes;
    // Settings are written through this callback and not straight into the store. It holds a
    // reference to the list above, which therefore has to outlive the bar.
    SmilesBarConnector bar(&store, [&changes](QString key, Json value) {
        changes << key + QLatin1Char('=') + QString::fromStdString(value.dump());
    });
    EXPECT_EQ(bar.tabTitles(), (QStringList { S::emoji(), S::gifs(), S::stickers() }));
    // The sort icon belongs to the smiles tab, which is missing while the setting is off, so index
    // 0 is the emoji tab here.
    EXPECT_FALSE(bar.hasSortIcon(0));
    EXPECT_TRUE(bar.hasSearchIcon(1));
    AppState state = store.state();
    SettingsItemState smileys;
    smileys.key = QStringLiteral("useRaderidSmiles");
    smileys.value = Json(true);
    state.settings.data.append({ smileys.key, smileys });
    setState(state);
    // The bar takes in the new setting when it is rebuilt. The smiles tab goes in front and moves
    // the others by one, so the searchable GIF tab is now at index 2 and no longer at 1.
    bar.rebuild();
    EXPECT_EQ(bar.tabTitles(), (QStringList { S::smiles(), S::emoji(), S::gifs(), S::stickers() }));
    EXPECT_TRUE(bar.hasSortIcon(0));
    EXPECT_TRUE(bar.hasSearchIcon(2));
    bar.toggleSort();
    // No sort setting was stored, so the first toggle turns sorting by last use on.
    EXPECT_EQ(changes, QStringList { "_sortSmilesByLastUse=true" });
}

} // namespace
} // namespace vx
