// The menus of messages as tables: one message by type, direction, chat kind, role and state;
// the selection toolbar and the composer's buttons for mixed selections; the hover buttons and
// "Select"; the text Copy puts on the clipboard.
#include "chat_fixture.h"
#include "format/date_utils.h"
#include "ui/connectors/chat_menu.h"
#include "ui/connectors/message_menu.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;
using A = MessageAction;

// Turns an action list into one space-separated string, so a single comparison checks both which
// actions are there and their order. An empty list gives "", which the tables use for "no menu".
QString names(const QList<MessageAction> &actions)
{
    // Indexed by the number of the MessageAction value, so the names must stand in the order of
    // that enum. A value added in the middle of the enum shifts each later name, and one added at
    // the end needs an entry here before a test lists it.
    static const QStringList kNames { "CopySelectedText", "Edit",    "Reply",         "Copy",
                                      "SelectText",       "Forward", "Pin",           "Unpin",
                                      "SaveAs",           "Remove",  "CancelSending", "Select",
                                      "GoToMessage" };
    QStringList out;
    for (MessageAction a : actions)
        out << kNames[int(a)];
    return out.join(' ');
}

// Builds a message that differs from a plain, read, unpinned text only in what the case names. The
// default content is non-empty on purpose: a text with "" loses Copy and SelectText, so cases
// about other properties must not get it by accident.
MessageState message(const QString &id, const QString &sender, MessageType type,
                     const QString &content = QStringLiteral("hello"),
                     MessageStatus status = MessageStatus::READ, bool pinned = false,
                     const QString &metadata = {})
{
    MessageState m = textMessage(id, sender, dayTime(17), content, type);
    m.status = status;
    m.isPinned = pinned;
    // Empty metadata means "leave alone": whatever textMessage() put there stays.
    if (!metadata.isEmpty())
        m.metadata = metadata;
    return m;
}

// The chat kinds and roles the menus know of, through the rule the screen uses.
struct ChatKind
{
    // Goes into the trace only, so that a failure says which chat kind it came from.
    const char *name;
    ContactState chat;
};
const QList<ChatKind> &chatKinds()
{
    // Built once and shared by reference. The two person chats differ in type alone. "group left"
    // differs from "group member" by the missing kOwnId in the participants, and "group admin" by
    // the extra kOwnId after them.
    static const QList<ChatKind> kinds {
        { "person", chatContact("bob", ContactType::PERSON) },
        { "blocked", chatContact("bob", ContactType::BLOCKED) },
        { "group member", chatContact("g", ContactType::GROUP, { kOwnId, "bob" }) },
        { "group admin", chatContact("g", ContactType::GROUP, { kOwnId, "bob" }, kOwnId) },
        { "group left", chatContact("g", ContactType::GROUP, { "bob", "carol" }) },
    };
    return kinds;
}

// Runs each message against each chat kind: 5 kinds times 16 messages make 80 checks. The kinds
// don't have lists of their own; a kind only decides which of the two expected columns applies.
TEST(MessageMenuTest, OneMessageByTypeDirectionChatAndState)
{
    // Takes SaveAs away from a voice message and leaves its other actions as they were.
    const QString voiceExpired = R"({"isContentExpired": true})";
    // Makes a FORWARD message behave like the sticker it carries: no Copy and no SelectText,
    // although its content "{}" is not empty.
    const QString forwardedSticker = R"({"mediaType": "STICKER"})";
    struct Case
    {
        const char *what;
        MessageState message;
        // For a chat the user may write in, and for one where he may not.
        const char *canSend;
        // Holds the same actions in the same order as canSend, less Reply, Edit and Remove. For
        // example "Reply Forward Pin SaveAs Remove" becomes "Forward Pin SaveAs". CancelSending
        // stays, so the pending rows have equal columns.
        const char *cannotSend;
    };
    // Edit appears for the user's own texts and files, even without content, but not for his
    // forwards, stickers, emoji or contact links. Copy and SelectText come as a pair and need
    // content that is text. A pending message trades Reply, Forward, Pin, Edit and Remove for
    // CancelSending.
    const QList<Case> cases {
        { "own text", message("1", kOwnId, MessageType::TEXT),
          "Reply Copy SelectText Forward Pin Edit Remove", "Copy SelectText Forward Pin" },
        { "foreign text", message("1", "bob", MessageType::TEXT),
          "Reply Copy SelectText Forward Pin Remove", "Copy SelectText Forward Pin" },
        { "own pinned text",
          message("1", kOwnId, MessageType::TEXT, "a", MessageStatus::SENT, true),
          "Reply Copy SelectText Forward Unpin Edit Remove", "Copy SelectText Forward Unpin" },
        { "own text without content", message("1", kOwnId, MessageType::TEXT, ""),
          "Reply Forward Pin Edit Remove", "Forward Pin" },
        { "own forward", message("1", kOwnId, MessageType::FORWARD),
          "Reply Copy SelectText Forward Pin Remove", "Copy SelectText Forward Pin" },
        { "own forwarded sticker",
          message("1", kOwnId, MessageType::FORWARD, "{}", MessageStatus::READ, false,
                  forwardedSticker),
          "Reply Forward Pin Remove", "Forward Pin" },
        { "own sticker", message("1", kOwnId, MessageType::STICKER, "{}"),
          "Reply Forward Pin Remove", "Forward Pin" },
        { "own emoji", message("1", kOwnId, MessageType::EMOJI, ":1:"),
          "Reply Copy SelectText Forward Pin Remove", "Copy SelectText Forward Pin" },
        { "own contact link", message("1", kOwnId, MessageType::LINK_CONTACT, "id"),
          "Reply Copy SelectText Forward Pin Remove", "Copy SelectText Forward Pin" },
        { "own file", message("1", kOwnId, MessageType::FILE, ""), "Reply Forward Pin Edit Remove",
          "Forward Pin" },
        { "foreign voice", message("1", "bob", MessageType::VOICE, ""),
          "Reply Forward Pin SaveAs Remove", "Forward Pin SaveAs" },
        { "expired voice",
          message("1", "bob", MessageType::VOICE, "", MessageStatus::READ, false, voiceExpired),
          "Reply Forward Pin Remove", "Forward Pin" },
        { "call", message("1", "bob", MessageType::CALL, "call"), "Remove", "" },
        { "service", message("1", "bob", MessageType::SERVICE, "joined"), "", "" },
        { "pending text", message("1", kOwnId, MessageType::TEXT, "hi", MessageStatus::PENDING),
          "Copy SelectText CancelSending", "Copy SelectText CancelSending" },
        { "pending file", message("1", kOwnId, MessageType::FILE, "", MessageStatus::PENDING),
          "CancelSending", "CancelSending" },
    };
    for (const ChatKind &kind : chatKinds()) {
        // The column is chosen by canSendMessage() itself, so this test doesn't pin down which
        // kinds may write. If that rule changes its answer for a kind, the checks move to the
        // other column and can still pass.
        const bool canSend = canSendMessage(kind.chat, kOwnId);
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << kind.name << ", " << c.what);
            const MessageMenuContext context { .ownId = kOwnId, .canSend = canSend };
            EXPECT_EQ(names(oneMessageActions(c.message, context)),
                      canSend ? c.canSend : c.cannotSend);
        }
    }
}

// The toolbar has its own order, with Edit and Reply in front, so its strings can't be shared with
// the one-message table above.
TEST(MessageMenuTest, SelectionToolbarForMixedSelections)
{
    const MessageState own = message("o", kOwnId, MessageType::TEXT);
    const MessageState foreign = message("f", "bob", MessageType::TEXT);
    const MessageState pinned
        = message("p", "bob", MessageType::TEXT, "a", MessageStatus::READ, true);
    const MessageState pinned2
        = message("q", kOwnId, MessageType::TEXT, "b", MessageStatus::READ, true);
    const MessageState sticker = message("s", "bob", MessageType::STICKER, "{}");
    const MessageState call = message("c", "bob", MessageType::CALL, "call");
    // A file with no caption. The toolbar offers Copy for it but not SelectText, while the
    // one-message menu offers neither.
    const MessageState empty = message("e", kOwnId, MessageType::FILE, "");
    const MessageState forward = message("w", kOwnId, MessageType::FORWARD);
    struct Case
    {
        const char *what;
        QList<MessageState> messages;
        QString selectedText;
        bool canSend;
        const char *expected;
    };
    // Edit, Reply and SelectText need exactly one message. Pin and Unpin need all messages in the
    // same state, so one pinned and one unpinned give neither. One sticker takes Copy away, and
    // one call leaves nothing but Remove. Selected text puts CopySelectedText first in place of
    // Copy, but not once a sticker is in the selection. Without the right to write, Edit and Reply
    // go but Remove stays, unlike in the one-message menu.
    const QList<Case> cases {
        { "own text", { own }, {}, true, "Edit Reply Copy SelectText Forward Pin Remove" },
        { "foreign text", { foreign }, {}, true, "Reply Copy SelectText Forward Pin Remove" },
        { "own forward", { forward }, {}, true, "Reply Copy SelectText Forward Pin Remove" },
        { "own file without text", { empty }, {}, true, "Edit Reply Copy Forward Pin Remove" },
        { "two, one pinned", { own, pinned }, {}, true, "Copy Forward Remove" },
        { "two pinned", { pinned, pinned2 }, {}, true, "Copy Forward Unpin Remove" },
        { "two unpinned", { own, foreign }, {}, true, "Copy Forward Pin Remove" },
        { "a sticker among them", { own, sticker }, {}, true, "Forward Pin Remove" },
        { "a sticker alone", { sticker }, {}, true, "Reply Forward Pin Remove" },
        { "a call among them", { own, call, foreign }, {}, true, "Remove" },
        { "text selected in a bubble",
          { own },
          "ell",
          true,
          "CopySelectedText Edit Reply SelectText Forward Pin Remove" },
        { "text selected, a sticker among them",
          { own, sticker },
          "ell",
          true,
          "Forward Pin Remove" },
        { "a chat the user left", { own }, {}, false, "Copy SelectText Forward Pin Remove" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const MessageMenuContext context { .ownId = kOwnId,
                                           .canSend = c.canSend,
                                           .selectedText = c.selectedText };
        EXPECT_EQ(names(toolbarActions(c.messages, context)), c.expected);
    }
}

TEST(MessageMenuTest, ContextMenuFollowsTheSelection)
{
    const MessageState a = message("a", kOwnId, MessageType::TEXT);
    const MessageState b = message("b", "bob", MessageType::TEXT);
    const MessageState c = message("c", "bob", MessageType::TEXT);
    const MessageState outside = message("x", "bob", MessageType::CALL, "call");
    // canSend is left at its default, which has to be true: the first expectation below contains
    // Reply, Edit and Remove, and the one-message list drops these when it is false.
    const MessageMenuContext context { .ownId = kOwnId };
    // With one selected (its own menu) the one-message list; with several, the selection's list
    // whichever message was clicked, and "Select" only outside the selection.
    EXPECT_EQ(names(messagesActions(a, { a }, context)),
              "Reply Copy SelectText Forward Pin Edit Remove");
    // The message is in the selection and still gets "Select", because a selection of one may be
    // just what opening the menu made. With three selected, the same question for b gives nothing.
    EXPECT_EQ(names(extendedActions(a, { a })), "Select");
    EXPECT_EQ(names(messagesActions(b, { a, b, c }, context)), "Copy Forward Pin Remove");
    EXPECT_EQ(names(extendedActions(b, { a, b, c })), "");
    // The clicked message is a call, which alone would give just "Remove". The longer list shows
    // that the actions are worked out from a, b and c, not from the message under the pointer.
    EXPECT_EQ(names(messagesActions(outside, { a, b, c }, context)), "Copy Forward Pin Remove");
    EXPECT_EQ(names(extendedActions(outside, { a, b, c })), "Select");
    // Pending and service messages can't be selected, so "Select" is missing even with an empty
    // selection.
    EXPECT_EQ(names(extendedActions(
                  message("p", kOwnId, MessageType::TEXT, "x", MessageStatus::PENDING), {})),
              "");
    EXPECT_EQ(names(extendedActions(message("s", "bob", MessageType::SERVICE), {})), "");
}

TEST(MessageMenuTest, HoverButtonsAndComposerButtons)
{
    const MessageState own = message("o", kOwnId, MessageType::TEXT);
    const MessageState ownSticker = message("s", kOwnId, MessageType::STICKER, "{}");
    const MessageState foreign = message("f", "bob", MessageType::TEXT);
    const MessageState call = message("c", "bob", MessageType::CALL, "call");
    const MessageMenuContext context { .ownId = kOwnId };
    EXPECT_EQ(names(hoverActions(own, {}, context)), "Edit Reply");
    EXPECT_EQ(names(hoverActions(ownSticker, {}, context)), "Reply");
    EXPECT_EQ(names(hoverActions(foreign, {}, context)), "Reply");
    // Any selection hides the hover buttons, even when the hovered message is not part of it.
    EXPECT_EQ(names(hoverActions(own, { foreign }, context)), "");
    EXPECT_EQ(messageActionEntry(A::Edit, true).icon, "edit_24");
    EXPECT_EQ(messageActionEntry(A::Unpin).icon, "pin_crossed_20");

    // The composer's list depends on selectMode as well as on the messages: the first row has a
    // message selected but no select mode, and gets no buttons.
    struct Case
    {
        const char *what;
        QList<MessageState> selected;
        bool selectMode;
        const char *expected;
    };
    // The order is the toolbar's, but SelectText is absent even for a single text. The mixed rows
    // follow the same rules as there: a sticker removes Edit, Reply and Copy, a call all but
    // Remove.
    for (const Case &c : {
             Case { "outside select mode", { own }, false, "" },
             Case { "nothing selected", {}, true, "" },
             Case { "own text", { own }, true, "Edit Reply Copy Forward Pin Remove" },
             Case { "foreign text", { foreign }, true, "Reply Copy Forward Pin Remove" },
             Case { "a sticker", { own, ownSticker }, true, "Forward Pin Remove" },
             Case { "a call", { own, call }, true, "Remove" },
         }) {
        SCOPED_TRACE(c.what);
        // Takes the user's id directly instead of a MessageMenuContext, so neither canSend nor a
        // selected text can be passed in here.
        EXPECT_EQ(names(composerSelectActions(c.selected, c.selectMode, kOwnId)), c.expected);
    }
}

TEST(MessageMenuTest, CopyFormat)
{
    const ContactState bob = chatContact("bob", ContactType::PERSON);
    const ContactListState contacts = contactsWith({ bob }, bob);
    const UserState user = ownUser();
    MessageState first = textMessage("1", "bob", dayTime(15, 1), "first");
    // The line break inside the content checks that a message's own lines are copied as they are
    // and not mistaken for the gap between messages.
    MessageState second = textMessage("2", kOwnId, dayTime(15, 2), "second\nline");
    MessageState third = textMessage("3", "bob", dayTime(16, 0), "third");

    // One message: its plain text alone.
    EXPECT_EQ(buildClipContent({ second }, contacts, user), "second\nline");
    // A localized service text in the chosen language, else in English.
    MessageState service = textMessage("s", "bob", dayTime(15), R"({"en": "joined", "de": "da"})",
                                       MessageType::SERVICE);
    // Marks the content as one text per language. "de" has an entry and gives "da"; "fr" has none,
    // so the "en" entry is used.
    service.metadata = R"({"isLocalized": true})";
    EXPECT_EQ(buildClipContent({ service }, contacts, user, "de"), "da");
    EXPECT_EQ(buildClipContent({ service }, contacts, user, "fr"), "joined");

    // Three messages from two days, given in the order of selecting: oldest first, each with its
    // author and date, one empty line between them.
    const QString expected = bob.alias + ": " + messagesDateFormat(*first.createDate) + "\nfirst"
        + "\n\n" + user.alias + ": " + messagesDateFormat(*second.createDate) + "\nsecond\nline"
        + "\n\n" + bob.alias + ": " + messagesDateFormat(*third.createDate) + "\nthird";
    // The argument order third, first, second differs from the time order, so the check fails if
    // the messages are joined as given.
    EXPECT_EQ(buildClipContent({ third, first, second }, contacts, user), expected);
    // Checks the expected string itself: three messages have two gaps, and no content above may
    // bring an empty line of its own, or the format would be ambiguous.
    EXPECT_EQ(expected.count("\n\n"), 2);

    // A message without creation time dates by its user time.
    MessageState late = textMessage("4", "bob", QDateTime(), "late");
    // Leaves the optional without a value, which is different from holding the invalid QDateTime
    // passed above. It must not be dereferenced after this, as was done for the other messages.
    late.createDate.reset();
    late.userTime = dayTime(16, 5);
    // Two messages are needed, since one alone is copied without author and date. The late one
    // belongs to day 16 and the first to day 15, so it comes last and endsWith() finds its date.
    EXPECT_TRUE(buildClipContent({ first, late }, contacts, user)
                    .endsWith(messagesDateFormat(dayTime(16, 5)) + "\nlate"));
}

} // namespace
} // namespace vx
