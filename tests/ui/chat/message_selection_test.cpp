// The selection of the open chat: how clicks start, grow and end it, and what its actions hand
// on, through the conversation connector over a prepared store.
#include "chat_fixture.h"
#include "l10n/s.h"
#include "redux_fixture.h"
#include "selection_fixture.h"
#include "ui/connectors/chat_connectors.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

// Gives each test a fresh store with Bob's chat open, a ConversationConnector over it and the
// MessageSelection the connector provides. Tests drive the selection by taps and run(), then read
// the result from the selection, its signals or the calls noted by the recorder.
class MessageSelectionTest : public StoreFixture
{
protected:
    MessageSelectionTest()
    {
        MessageState pending = textMessage("p", kOwnId, dayTime(17, 4), "wait");
        pending.status = MessageStatus::PENDING;
        MessageState file = textMessage("f", kOwnId, dayTime(17, 5), "", MessageType::FILE);
        file.status = MessageStatus::PENDING;
        // An upload under way for this file. CancelSending has to stop it, which the pending text
        // "p" doesn't need.
        file.metadata = R"({"uploading": {"/tmp/a.pdf": {}}})";
        AppState state;
        state.user = ownUser();
        state.contactList = contactsWith({ bob }, bob);
        ConversationState conversation;
        conversation.messages = listOf({
            textMessage("a", "bob", dayTime(17, 0), "one"),
            textMessage("b", kOwnId, dayTime(17, 1), "two"),
            textMessage("c", "bob", dayTime(17, 2), "three"),
            textMessage("s", "bob", dayTime(17, 3), "joined", MessageType::SERVICE),
            pending,
            file,
        });
        // The key must be the serverId of the contact that contactsWith() opens; the deletion test
        // looks the conversation up under the same key.
        state.conversations.insert(bob.serverId, conversation);
        setState(state);
        // The connector is created after setState(), so it starts with the chat and its messages
        // in place. The recorder takes the place of the real selection actions.
        connector = std::make_unique<ConversationConnector>(
            &store, std::make_shared<RecordingConversationActions>(), nullptr, std::nullopt,
            nullptr, nullptr, recorder);
        selection = connector->selection();
    }

    QString selectedIds() const { return RecordingSelectionActions::ids(selection->selected()); }

    const ContactState bob = chatContact("bob", ContactType::PERSON);
    std::shared_ptr<RecordingSelectionActions> recorder
        = std::make_shared<RecordingSelectionActions>();
    std::unique_ptr<ConversationConnector> connector;
    // Obtained from the connector, and not deleted by the fixture.
    MessageSelection *selection = nullptr;
};

// A secondary tap selects the message just for its menu. menuClosed() drops that selection again,
// unless Select has turned it into select mode before.
TEST_F(MessageSelectionTest, MenuSelectionEndsWithTheMenuUnlessSelectStartsSelectMode)
{
    EXPECT_FALSE(selection->secondaryTap("s")) << "a service line has no menu";
    EXPECT_TRUE(selection->secondaryTap("b"));
    EXPECT_EQ(selectedIds(), "b");
    EXPECT_FALSE(selection->toolbarShown());
    selection->menuClosed();
    EXPECT_EQ(selection->count(), 0);

    selection->secondaryTap("b");
    // Has to come before menuClosed(): the other way round, the selection would already be gone
    // when Select runs.
    selection->run(int(MessageAction::Select), "b");
    selection->menuClosed();
    EXPECT_EQ(selectedIds(), "b");
    EXPECT_TRUE(selection->toolbarShown());
    // "Select" on a message outside the selection adds it.
    selection->secondaryTap("c");
    // The id tells run() which message was clicked. It is needed here because "c" is not selected:
    // in select mode the secondary tap opened its menu without replacing "b".
    selection->run(int(MessageAction::Select), "c");
    EXPECT_EQ(selectedIds(), "b,c");
}

// primaryTap() returns true when the click should go on to the message and false when the
// selection has used it up.
TEST_F(MessageSelectionTest, ClicksInSelectModeToggleAndPendingMessagesStayOut)
{
    EXPECT_TRUE(selection->primaryTap("a")) << "without a selection the click goes on";
    selection->toggle("a");
    EXPECT_TRUE(selection->selectionMode());
    EXPECT_FALSE(selection->primaryTap("b"));
    EXPECT_FALSE(selection->primaryTap("c"));
    EXPECT_EQ(selectedIds(), "a,b,c");
    // Clicks on the service line and the pending message are used up as well, though they change
    // nothing.
    EXPECT_FALSE(selection->primaryTap("s"));
    EXPECT_FALSE(selection->primaryTap("p"));
    EXPECT_EQ(selectedIds(), "a,b,c");
    EXPECT_FALSE(selection->primaryTap("b"));
    EXPECT_EQ(selectedIds(), "a,c");
    selection->toggle("a");
    selection->toggle("c");
    EXPECT_FALSE(selection->selectionMode()) << "the last one off ends select mode";
    // cancel() reports whether there was a selection to end: false here, true further down with
    // "a" selected.
    EXPECT_FALSE(selection->cancel());

    // A pending message's menu, then a click elsewhere: the selection starts afresh.
    selection->secondaryTap("p");
    selection->primaryTap("a");
    EXPECT_EQ(selectedIds(), "a");
    EXPECT_TRUE(selection->cancel());
    EXPECT_EQ(selection->count(), 0);
}

// run() gets no message id here, so the actions work on the whole selection.
TEST_F(MessageSelectionTest, ActionsHandOnTheSelectionAndClearIt)
{
    struct Case
    {
        MessageAction action;
        const char *expected;
    };
    for (const Case &c :
         { Case { MessageAction::Pin, "pin a,c" }, Case { MessageAction::Remove, "delete a,c" },
           Case { MessageAction::Forward, "forward a,c" } }) {
        SCOPED_TRACE(c.expected);
        // The recorder keeps adding to its list, so it has to be emptied for each case.
        recorder->calls.clear();
        selection->toggle("a");
        selection->toggle("c");
        selection->run(int(c.action));
        EXPECT_EQ(recorder->calls, QStringList { c.expected });
        // The next round relies on this too: if "a" and "c" were still selected, its toggles would
        // switch them off.
        EXPECT_EQ(selection->count(), 0);
        EXPECT_FALSE(selection->selectionMode());
    }

    recorder->calls.clear();
    // Selected newest first, yet the copy must end with "three", the text of the later message
    // "c". Two messages are copied, so the text starts with an author.
    selection->toggle("c");
    selection->toggle("a");
    selection->run(int(MessageAction::Copy));
    ASSERT_EQ(recorder->calls.size(), 1);
    EXPECT_TRUE(recorder->calls[0].startsWith("copy Chat bob: "));
    EXPECT_TRUE(recorder->calls[0].endsWith("\nthree"));

    // Text selected in a bubble is what Copy takes.
    recorder->calls.clear();
    selection->secondaryTap("c");
    selection->setSelectedText("hre");
    selection->run(int(MessageAction::CopySelectedText));
    EXPECT_EQ(recorder->calls, QStringList { "copy hre" });
    EXPECT_TRUE(selection->selectedText().isEmpty());
}

// Reply and Edit are passed on as signals carrying the message id, not through the recorder. "b"
// is used for Edit because it is the user's own text.
TEST_F(MessageSelectionTest, ReplyAndEditReachTheComposer)
{
    QSignalSpy replies(selection, &MessageSelection::replyRequested);
    QSignalSpy edits(selection, &MessageSelection::editRequested);
    selection->secondaryTap("a");
    selection->run(int(MessageAction::Reply));
    selection->secondaryTap("b");
    selection->run(int(MessageAction::Edit));
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies[0][0].toString(), "a");
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits[0][0].toString(), "b");
    EXPECT_EQ(selection->count(), 0);
}

// For a file the upload is stopped first, and the message is deleted only if there was no running
// upload to stop. A text is deleted directly. cancelResend comes last in each case.
TEST_F(MessageSelectionTest, CancelSendingStopsTheUploadOrRemovesTheMessage)
{
    struct Case
    {
        const char *id;
        bool uploading;
        QStringList expected;
    };
    for (const Case &c : {
             Case { "p", false, { "delete p", "cancelResend p" } },
             Case { "f", true, { "stop f", "cancelResend f" } },
             Case { "f", false, { "stop f", "delete f", "cancelResend f" } },
         }) {
        SCOPED_TRACE(c.id);
        recorder->calls.clear();
        // Sets the recorder's answer about a running upload. The two "f" cases differ in this
        // alone.
        recorder->uploading = c.uploading;
        // "f" can be used twice because the recorder only notes the deletion; the message stays in
        // the store.
        selection->secondaryTap(c.id);
        selection->run(int(MessageAction::CancelSending));
        EXPECT_EQ(recorder->calls, c.expected);
    }
}

TEST_F(MessageSelectionTest, MenusComeFromTheTables)
{
    selection->secondaryTap("b");
    const QVariantList sections = selection->menuOf("b");
    // Stops the test here if a section is missing, as the lines below index both.
    ASSERT_EQ(sections.size(), 2);
    const QVariantList first = sections[0].toList();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first[0].toMap()["title"].toString(), S::quoteButton());
    EXPECT_EQ(sections[1].toList()[0].toMap()["icon"].toString(), "check_rounded_20");
    EXPECT_TRUE(selection->toolbarEntries().isEmpty()) << "no toolbar for a menu's selection";
    selection->run(int(MessageAction::Select), "b");
    // Compares just the number of entries: the toolbar returns entries for display,
    // toolbarActions() plain actions.
    EXPECT_EQ(selection->toolbarEntries().size(),
              toolbarActions(selection->selected(), { .ownId = kOwnId }).size());
}

TEST_F(MessageSelectionTest, SelectTextRepliesWithThePartAsPlainText)
{
    MessageState media = textMessage("m", "bob", dayTime(17), "caption", MessageType::QUOTE);
    media.metadata = R"({"mediaFiles": [{"id": "f"}], "mediaType": "IMAGE", "replyType": "MEDIA",
                         "quote": "q"})";
    // The part keeps the quote but loses mediaFiles, mediaType and replyType along with the QUOTE
    // type, so a reply to "capt" doesn't bring the picture with it.
    const MessageState part = MessageSelection::partOf(media, "capt");
    EXPECT_EQ(part.content, "capt");
    EXPECT_EQ(part.type, MessageType::TEXT);
    EXPECT_EQ(part.decodedMetadata(), (Json { { "quote", "q" } }));

    QSignalSpy opened(selection, &MessageSelection::selectTextRequested);
    QSignalSpy quoted(selection, &MessageSelection::partReplyRequested);
    selection->secondaryTap("c");
    selection->run(int(MessageAction::SelectText));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][1].toString(), "three");
    // Gets no id: the reply refers to "c", the message SelectText was run on.
    selection->replyWithText("hre");
    ASSERT_EQ(quoted.size(), 1);
    EXPECT_EQ(quoted[0][0].value<MessageState>().content, "hre");
    // Copying from here also shows a toast, while sharing doesn't. The list below starts with this
    // copy, so SelectText and the reply left nothing in the recorder.
    selection->copyText("thr");
    selection->shareText("ee");
    EXPECT_EQ(recorder->calls,
              QStringList({ "copy thr", "toast " + S::copyToClipboard(), "share ee" }));
}

TEST_F(MessageSelectionTest, AChangeOfChatOrADeletionUpdatesTheSelection)
{
    selection->toggle("a");
    selection->toggle("b");
    AppState state = store.state();
    ConversationState conversation = state.conversations.at(bob.serverId);
    // "a" is gone and "b" is a newly built message with the same id. "b" staying selected shows
    // that the selection goes by id.
    conversation.messages = listOf({ textMessage("b", kOwnId, dayTime(17, 1), "two") });
    state.conversations.insert(bob.serverId, conversation);
    store.dispatch(ReplaceStateReducer({ .replacement = state }));
    EXPECT_EQ(selectedIds(), "b");

    const ContactState carol = chatContact("carol", ContactType::PERSON);
    // Only the open chat changes. Bob's conversation still contains "b", so it is the switch to
    // Carol that empties the selection, not a missing message.
    state.contactList = contactsWith({ bob, carol }, carol);
    store.dispatch(ReplaceStateReducer({ .replacement = state }));
    EXPECT_EQ(selection->count(), 0);
}

} // namespace
} // namespace vx
