// The rows of a chat (divider, day separators, shapes, senders), the bubble rules, and the list
// model's row diffs checked against a fresh build.
#include "chat_fixture.h"
#include "format/date_utils.h"
#include "l10n/s.h"
#include "ui/connectors/message_entries.h"
#include "ui/connectors/messages_list_model.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;
using Kind = MessageEntry::Kind;

// Row ids in list order, so one comparison shows which rows exist, where they stand and which
// separators or dividers were put in between.
QStringList idsOf(const std::vector<MessageEntry> &entries)
{
    QStringList ids;
    for (const MessageEntry &e : entries)
        ids << e.id;
    return ids;
}

// Builds a one-to-one chat with bob. Both the width and `now` are fixed, so shapes and day labels
// never depend on the machine's clock. Tests that need a group or a divider change the returned
// input before building from it.
MessageEntriesInput personChat(QList<MessageState> messages, double width = 1000)
{
    const ContactState person = chatContact(QStringLiteral("bob"), ContactType::PERSON);
    return { .messages = listOf(messages),
             .user = ownUser(),
             .contactList = contactsWith({ person }, person),
             .availableWidth = width,
             .now = dayTime(17) };
}

// A separator belongs to a change of day between neighbouring messages, not to each message: five
// messages over two days give seven rows.
TEST(MessageEntries, SeparatorsGoBeforeTheFirstRowOfEachDay)
{
    const QList<MessageState> messages {
        textMessage("y1", "bob", dayTime(16)),    textMessage("y2", "bob", dayTime(16, 5)),
        textMessage("t1", kOwnId, dayTime(17)),   textMessage("t2", "bob", dayTime(17, 1)),
        textMessage("t3", "bob", dayTime(17, 2)),
    };
    const std::vector<MessageEntry> entries = buildMessageEntries(personChat(messages));
    EXPECT_EQ(idsOf(entries),
              QStringList({ "day:2026-12-16", "y1", "y2", "day:2026-12-17", "t1", "t2", "t3" }));
    EXPECT_EQ(entries[0].kind, Kind::Separator);
    // The label is worded relative to `now`. The second argument has to be the same dayTime(17)
    // that personChat puts in the input.
    EXPECT_EQ(entries[0].text, commonServiceDateTimeMessageFormat(dayTime(16), dayTime(17)));

    // One day: one separator, at the top.
    const std::vector<MessageEntry> oneDay = buildMessageEntries(personChat(messages.mid(2)));
    // mid(2) drops y1 and y2, so t1 becomes the first row of the chat and still gets its
    // separator.
    EXPECT_EQ(idsOf(oneDay), QStringList({ "day:2026-12-17", "t1", "t2", "t3" }));
    // No messages means no rows at all, not even a separator.
    EXPECT_TRUE(buildMessageEntries(personChat({})).empty());
}

// The divider takes two steps, tested apart: firstUnreadId turns an unread count into a message
// id, and buildMessageEntries places the divider by that id.
TEST(MessageEntries, TheDividerStandsBeforeTheOldestUnreadMessage)
{
    QList<MessageState> messages;
    for (int i = 0; i < 10; ++i)
        messages << textMessage(QStringLiteral("m%1").arg(i), "bob", dayTime(17, i));
    const MessageList list = listOf(messages);
    struct Case
    {
        int unread;
        std::optional<QString> firstUnread;
    };
    // The count runs from the end of the ten messages: 3 unread gives index 10 - 3 = 7, so m7, and
    // 1 gives m9. Zero has nothing to mark. With 10 or 11 the unread part reaches the first
    // message or beyond, where a divider would have nothing read above it.
    for (const Case &c : { Case { 3, "m7" }, Case { 1, "m9" }, Case { 0, std::nullopt },
                           Case { 10, std::nullopt }, Case { 11, std::nullopt } }) {
        SCOPED_TRACE(c.unread);
        EXPECT_EQ(firstUnreadId(list, c.unread), c.firstUnread);
    }

    MessageEntriesInput input = personChat(messages);
    input.dividerBeforeId = QStringLiteral("m7");
    const std::vector<MessageEntry> entries = buildMessageEntries(input);
    const QStringList ids = idsOf(entries);
    // This has to be an ASSERT, as the next line uses the position as an index. A missing divider
    // fails here: its index would be -1, while m7 can't be at 0 because a day separator stands
    // first.
    ASSERT_EQ(ids.indexOf(kNewMessagesEntryId), ids.indexOf("m7") - 1);
    EXPECT_EQ(entries[std::size_t(ids.indexOf(kNewMessagesEntryId))].text, S::newMessages());
    // Before the first message there is no divider: every message is unread.
    input.dividerBeforeId = QStringLiteral("m0");
    EXPECT_FALSE(idsOf(buildMessageEntries(input)).contains(kNewMessagesEntryId));
}

// EDIT and IMAGE messages give no row, while FILE becomes a placeholder and SERVICE a row of its
// own kind. The text messages at both ends show that a skipped message doesn't take its neighbours
// with it.
TEST(MessageEntries, MessagesWithoutAViewAreLeftOutAndTheirNeighboursStay)
{
    const std::vector<MessageEntry> entries = buildMessageEntries(personChat({
        textMessage("a", "bob", dayTime(17)),
        textMessage("e", "bob", dayTime(17, 1), "x", MessageType::EDIT),
        textMessage("i", "bob", dayTime(17, 2), "x", MessageType::IMAGE),
        textMessage("f", "bob", dayTime(17, 3), "x", MessageType::FILE),
        textMessage("s", "bob", dayTime(17, 4), "joined", MessageType::SERVICE),
        textMessage("b", "bob", dayTime(17, 5)),
    }));
    EXPECT_EQ(idsOf(entries), QStringList({ "day:2026-12-17", "a", "f", "s", "b" }));
    // Index 0 is the separator and 1 is "a", so 2 is the file and 3 the service message.
    EXPECT_EQ(entries[2].kind, Kind::Placeholder);
    EXPECT_EQ(entries[3].kind, Kind::Service);
}

// The messages go from the 16th to the 17th and back to the 16th. Row ids must stay unique even
// then: if two separators both had the id "day:2026-12-16", the set would be smaller than the
// list.
TEST(MessageEntries, ADayThatComesBackGetsASeparatorOfItsOwn)
{
    const std::vector<MessageEntry> entries = buildMessageEntries(
        personChat({ textMessage("a", "bob", dayTime(16)), textMessage("b", "bob", dayTime(17)),
                     textMessage("c", "bob", dayTime(16, 3)) }));
    const QStringList ids = idsOf(entries);
    EXPECT_EQ(ids.size(), QSet<QString>(ids.begin(), ids.end()).size())
        << ids.join(',').toStdString();
}

// Two own messages followed by two from bob, in four layouts. Where avatars are shown, only the
// first message of a run carries one. The narrow person chat uses the LONG shapes without avatars,
// and the narrow group keeps avatars for others but not for own messages.
TEST(MessageEntries, ShapesFollowTheLayoutAndTheRunsOfSenders)
{
    const QList<MessageState> messages {
        textMessage("o1", kOwnId, dayTime(17)),
        textMessage("o2", kOwnId, dayTime(17, 1)),
        textMessage("b1", "bob", dayTime(17, 2)),
        textMessage("b2", "bob", dayTime(17, 3)),
    };
    using S = RenderShape;
    struct Case
    {
        const char *name;
        bool group;
        double width;
        QList<RenderShape> shapes;
    };
    const Case cases[] = {
        { "narrow person",
          false,
          800,
          { S::MINE_LONG, S::MINE_LONG, S::FOREIGN_LONG, S::FOREIGN_LONG } },
        { "wide person",
          false,
          1000,
          { S::MINE_WITH_AVATAR, S::MINE, S::FOREIGN_WITH_AVATAR, S::FOREIGN } },
        { "narrow group", true, 800, { S::MINE, S::MINE, S::FOREIGN_WITH_AVATAR, S::FOREIGN } },
        { "wide group",
          true,
          1000,
          { S::MINE_WITH_AVATAR, S::MINE, S::FOREIGN_WITH_AVATAR, S::FOREIGN } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MessageEntriesInput input = personChat(messages, c.width);
        // Only the contact list is swapped. Messages and width stay the same, so a different
        // result comes from the type of chat alone.
        if (c.group) {
            const ContactState group = chatContact("g", ContactType::GROUP, { kOwnId, "bob" });
            input.contactList = contactsWith({ group }, group);
        }
        QList<RenderShape> shapes;
        // Separators are rows too, but the expected lists name the shapes of the messages only.
        for (const MessageEntry &e : buildMessageEntries(input))
            if (e.kind != Kind::Separator)
                shapes << e.shape;
        EXPECT_EQ(shapes, c.shapes);
    }

    // The first message after a separator starts a run again.
    const std::vector<MessageEntry> days = buildMessageEntries(
        personChat({ textMessage("a", "bob", dayTime(16)), textMessage("b", "bob", dayTime(17)) }));
    // The rows are separator, a, separator, b, so index 3 is b. Both messages are bob's; without
    // the separator between them b would continue the run and be plain FOREIGN.
    EXPECT_EQ(days[3].shape, RenderShape::FOREIGN_WITH_AVATAR);
}

// In a group the sender is looked up by id: ann is in the contact list, zed is only a member of
// the group and gets a temporary contact, and the own id resolves to the user.
TEST(MessageEntries, SendersComeFromTheChatTheListOrATemporaryContact)
{
    ContactState ann = chatContact("ann", ContactType::PERSON);
    ann.alias = QStringLiteral("Ann");
    const ContactState group = chatContact("g", ContactType::GROUP, { kOwnId, "ann", "zed" });
    const ContactListState groupList = contactsWith({ ann, group }, group);
    EXPECT_EQ(retrieveSender(groupList, ownUser(), textMessage("1", "ann", dayTime(17))).alias,
              "Ann");
    EXPECT_EQ(retrieveSender(groupList, ownUser(), textMessage("2", "zed", dayTime(17))).serverId,
              ContactState::createTempContact("zed").serverId);
    EXPECT_EQ(retrieveSender(groupList, ownUser(), textMessage("3", kOwnId, dayTime(17))).alias,
              "Me");
    // In a one-to-one chat the chat is the sender, whatever the id.
    const ContactListState personList = contactsWith({ ann }, ann);
    EXPECT_EQ(retrieveSender(personList, ownUser(), textMessage("4", "other", dayTime(17))).alias,
              "Ann");

    struct Author
    {
        std::optional<QString> id;
        QString alias;
    };
    // A missing id and an empty one both give an empty alias. An id that nobody in the list has is
    // shown as it is, so "nobody" comes back unchanged.
    for (const Author &a :
         { Author { std::nullopt, "" }, Author { "", "" }, Author { kOwnId, "Me" },
           Author { "ann", "Ann" }, Author { "nobody", "nobody" } }) {
        EXPECT_EQ(authorAlias(groupList, ownUser(), a.id), a.alias);
    }
}

// An empty line gets a narrow no-break space (U+202F) so that it isn't empty any more. This holds
// for a trailing line break as well as for a gap in the middle; text without empty lines comes
// back untouched.
TEST(MessageEntries, TextKeepsItsEmptyLines)
{
    EXPECT_EQ(bubbleText("a\n"), QStringLiteral("a\n\u202F"));
    EXPECT_EQ(bubbleText("a\n\nb"), QStringLiteral("a\n\u202F\nb"));
    EXPECT_EQ(bubbleText("a\nb"), QStringLiteral("a\nb"));
}

TEST(BubbleRules, MaximumWidthAndLeftMargin)
{
    struct Case
    {
        RenderShape shape;
        double width;
        double max;
    };
    // Below a limit the maximum is a share of the width: 66% for MINE (800 gives 528, 848 gives
    // 559.68) and 75% for the LONG shapes (700 gives 525). From the limit on it is a flat 600, and
    // it jumps there: 75% of 750 would be 562.5, yet 600 is expected. The pairs 848/850 and
    // 740/750 enclose the two limits.
    for (const Case &c :
         { Case { RenderShape::MINE, 800, 528 }, Case { RenderShape::MINE, 848, 559.68 },
           Case { RenderShape::MINE, 850, 600 }, Case { RenderShape::MINE, 1000, 600 },
           Case { RenderShape::MINE_LONG, 700, 525 }, Case { RenderShape::MINE_LONG, 740, 555 },
           Case { RenderShape::MINE_LONG, 750, 600 },
           Case { RenderShape::FOREIGN_LONG, 700, 525 } }) {
        SCOPED_TRACE(c.width);
        // Compared with a tolerance because a product such as 848 * 0.66 has no exact binary
        // value.
        EXPECT_NEAR(bubbleMaxWidth(c.shape, c.width), c.max, 1e-9);
    }
    // A FOREIGN bubble without an avatar is indented by 45 even at 800, but a MINE bubble only in
    // the wide layout. A bubble that has its avatar gets no margin.
    EXPECT_EQ(bubbleLeftMargin(RenderShape::FOREIGN, 800), 45);
    EXPECT_EQ(bubbleLeftMargin(RenderShape::MINE, 1000), 45);
    EXPECT_EQ(bubbleLeftMargin(RenderShape::MINE, 800), 0);
    EXPECT_EQ(bubbleLeftMargin(RenderShape::FOREIGN_WITH_AVATAR, 1000), 0);
}

// Every role of every row, for comparing two models.
QList<QVariantList> contentsOf(const MessagesListModel &model)
{
    QList<QVariantList> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QVariantList values;
        // Walks the roles as consecutive numbers. A role added outside the range from EntryIdRole
        // to TypeNameRole would not be compared.
        for (int role = MessagesListModel::EntryIdRole; role <= MessagesListModel::TypeNameRole;
             ++role)
            values << model.data(model.index(row), role);
        rows << values;
    }
    return rows;
}

// One model lives through 1000 random changes and must turn each new set of entries into row
// changes. After every step its contents are compared with a new model that got the same entries
// in one go, so an error in the diff shows up at the step that caused it.
TEST(MessagesListModel, RowDiffsMatchAFreshBuildThroughRandomChanges)
{
    MessagesListModel model;
    // Checks the model's own signals and indexes while it changes, and aborts on the first
    // inconsistency. Equal contents alone would not reveal a wrongly announced insert or removal.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A model that reset itself on each call would pass the comparison too. The count, which has
    // to stay 0, rules that out.
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });

    // The fixed seed repeats the same sequence in every run, so the step and op printed on a
    // failure are enough to reproduce it.
    QRandomGenerator random(42);
    QList<MessageState> messages;
    int next = 0;
    qint64 oldest = dayTime(10).toMSecsSinceEpoch();
    // Arrivals only move `newest` forward and older pages only move `oldest` back, so the list
    // stays in time order without sorting.
    qint64 newest = oldest;
    const auto make = [&](qint64 at) {
        // The counter is never turned back, so the id of a deleted message is not used again.
        const QString id = QStringLiteral("m%1").arg(next++);
        const bool mine = random.bounded(2) == 0;
        // TEXT is listed twice to make it twice as likely. EDIT is included because it gives no
        // row, so some changes have no row of their own to show.
        const MessageType types[] = { MessageType::TEXT, MessageType::TEXT, MessageType::QUOTE,
                                      MessageType::FILE, MessageType::EDIT };
        MessageState m = textMessage(id, mine ? kOwnId : "bob", QDateTime::fromMSecsSinceEpoch(at),
                                     QStringLiteral("text %1").arg(next), types[random.bounded(5)]);
        m.status = MessageStatus(random.bounded(5));
        return m;
    };
    MessageEntriesInput input = personChat({});
    for (int step = 0; step < 1000; ++step) {
        // An empty list allows only arrivals, since edits, receipts and the divider pick a message
        // by a random index.
        const int op = messages.isEmpty() ? 0 : int(random.bounded(6));
        if (op == 0) { // arrivals
            for (int n = 1 + int(random.bounded(3)); n > 0; --n) {
                // Gaps of up to six hours make the messages cross midnight often, so separators
                // come and go with them.
                newest += qint64(random.bounded(6 * 3600)) * 1000;
                messages << make(newest);
            }
        } else if (op == 1) { // an older page
            QList<MessageState> page;
            for (int n = 0; n < 20; ++n) {
                oldest -= qint64(random.bounded(4 * 3600)) * 1000;
                // Each message is older than the one made before it, so prepending leaves the page
                // oldest first, ready to go in front of the list.
                page.prepend(make(oldest));
            }
            messages = page + messages;
        } else if (op == 2) { // an edit
            MessageState &m = messages[random.bounded(messages.size())];
            m.content = m.content.value_or(QString()) + QStringLiteral(" (edited)");
            m.isEdited = true;
        } else if (op == 3) { // a receipt
            MessageState &m = messages[random.bounded(messages.size())];
            m = m.upgradeStatus(MessageStatus::READ);
        } else if (op == 4) { // deletions; many while the chat is long, so that it stays small
            // Long lists lose 25 messages at once, short ones 1 to 3. The loop also ends when the
            // list runs empty.
            const int deletions = messages.size() > 100 ? 25 : 1 + int(random.bounded(3));
            for (int n = deletions; n > 0 && !messages.isEmpty(); --n)
                messages.removeAt(random.bounded(messages.size()));
        } else { // the divider comes or goes, the layout flips
            // The id stays in the input for later steps, so the message it names may be deleted
            // meanwhile, or may be an EDIT without a row. The width applies to the whole chat, so
            // a flip can change the shape of many rows at once.
            input.dividerBeforeId = messages[random.bounded(messages.size())].id;
            input.availableWidth = random.bounded(2) ? 800 : 1000;
        }
        input.messages = listOf(messages);
        const std::vector<MessageEntry> entries = buildMessageEntries(input);
        model.setEntries(entries);
        MessagesListModel fresh;
        fresh.setEntries(entries);
        // An ASSERT, as each step starts from the rows the last one left and would only repeat the
        // first difference.
        ASSERT_EQ(contentsOf(model), contentsOf(fresh)) << "step " << step << " op " << op;
    }
    EXPECT_EQ(resets, 0);
}

TEST(MessagesListModel, EditsNameTheRolesThatChanged)
{
    MessagesListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<MessageState> messages { textMessage("a", kOwnId, dayTime(17)),
                                   textMessage("b", kOwnId, dayTime(17, 1)) };
    MessageEntriesInput input = personChat(messages);
    model.setEntries(buildMessageEntries(input));
    QList<QList<int>> changes;
    int inserted = 0;
    int removed = 0;
    // Connected after the first setEntries, so the rows of the initial fill are not counted.
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&changes](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                         changes << roles;
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&inserted] { ++inserted; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&removed] { ++removed; });
    // PENDING is only the starting point for upgradeStatus. The model never gets it; it sees the
    // row go straight from its first status to RECEIVED.
    messages[0].status = MessageStatus::PENDING;
    messages[0] = messages[0].upgradeStatus(MessageStatus::RECEIVED);
    input.messages = listOf(messages);
    model.setEntries(buildMessageEntries(input));
    // One signal with one role: the second message is unchanged and must not be announced, and the
    // edited row must not be removed and inserted again.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0], QList<int>({ MessagesListModel::StatusRole }));
    EXPECT_EQ(inserted + removed, 0);
}

TEST(MessagesListModel, AJumpLandsOnItsMessageWithRowsLeftOut)
{
    QList<MessageState> messages;
    for (int i = 0; i < 40; ++i) {
        // Of every four messages the second is an EDIT and the third a VIDEO, which leaves 20 of
        // 40 with a row. The days 10 to 13 add separators, so a message's index in the list says
        // nothing about its row.
        const MessageType type = i % 4 == 1 ? MessageType::EDIT
            : i % 4 == 2                    ? MessageType::VIDEO
                                            : MessageType::TEXT;
        messages << textMessage(QStringLiteral("m%1").arg(i), "bob", dayTime(10 + i / 10, i), "x",
                                type);
    }
    MessagesListModel model;
    model.setEntries(buildMessageEntries(personChat(messages)));
    for (const MessageState &m : messages) {
        const int row = model.rowOfMessage(m.id);
        if (m.type != MessageType::TEXT) {
            // A message without a row gives -1 rather than the row of a neighbour.
            EXPECT_EQ(row, -1) << m.id.toStdString();
            continue;
        }
        ASSERT_GE(row, 0) << m.id.toStdString();
        EXPECT_EQ(model.data(model.index(row), MessagesListModel::EntryIdRole).toString(), m.id);
    }
    // m39 is the newest message and a TEXT (39 % 4 is 3). Its row is 0, so the model counts from
    // the newest, while buildMessageEntries returns the oldest first.
    EXPECT_EQ(model.rowOfMessage("m39"), 0);
}

} // namespace
} // namespace vx
