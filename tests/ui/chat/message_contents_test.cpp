// The contents of the message types other than text, files, media and voice, headless: the rules
// each view draws by, the content view of a table of prepared messages of every type, and the
// stickers' files.
#include "content_fixture.h"
#include "l10n/s.h"
#include "ui/connectors/message_contents.h"
#include "ui/connectors/messages_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

// A sticker is named by JSON in the message text or, failing that, by the "files" entry of the
// metadata. The ids must be plain names because a sticker's file is looked up under its id in a
// folder, so a separator or a dot name could lead out of it.
TEST(StickerData, IsReadFromTheTextOrTheFilesAndRefusedWhenItIsNoPlainName)
{
    struct Case
    {
        const char *name;
        QString content;
        Json metadata;
        std::optional<StickerRef> expected;
    };
    // In this form the key is the sticker's id and the value its pack: "s-7" belongs to "pack-2".
    const Json files { { "files", { { "s-7", "pack-2" } } } };
    // An absent pack id and an empty one are different: without "packId" the text is refused,
    // while "" is kept as it is. The checks on ids hold for both sources, as the path in files
    // shows.
    const Case cases[] = {
        { "text", R"({"id":"s-1","packId":"pack-1"})", Json::object(),
          StickerRef { "s-1", "pack-1" } },
        { "files of an older version", "", files, StickerRef { "s-7", "pack-2" } },
        { "the text wins over files", R"({"id":"s-1","packId":"p"})", files,
          StickerRef { "s-1", "p" } },
        { "no pack id in the text", R"({"id":"s-1"})", Json::object(), std::nullopt },
        { "no id", R"({"packId":"p"})", Json::object(), std::nullopt },
        { "no JSON", "sticker", Json::object(), std::nullopt },
        { "nothing at all", "", Json::object(), std::nullopt },
        { "empty files", "", Json { { "files", Json::object() } }, std::nullopt },
        { "a path as id", R"({"id":"../../secrets","packId":"p"})", Json::object(), std::nullopt },
        { "a separator in the id", R"({"id":"a/b","packId":"p"})", Json::object(), std::nullopt },
        { "a dot id", R"({"id":".","packId":"p"})", Json::object(), std::nullopt },
        { "an empty id", R"({"id":"","packId":"p"})", Json::object(), std::nullopt },
        { "a path as pack id", R"({"id":"s","packId":"../x"})", Json::object(), std::nullopt },
        { "a path in files", "", Json { { "files", { { "../s", "p" } } } }, std::nullopt },
        { "an empty pack id is kept", R"({"id":"s","packId":""})", Json::object(),
          StickerRef { "s", "" } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(retrieveStickerData(c.content, c.metadata), c.expected) << c.name;
}

TEST(MessageTypes, ReplyAndForwardTypes)
{
    // The last argument tells whether EMOJI may be reported as a type of its own. With false it is
    // read as TEXT, like a missing or an unknown type name.
    EXPECT_EQ(retrieveType(Json { { "replyType", "STICKER" } }, "replyType", false),
              MessageType::STICKER);
    EXPECT_EQ(retrieveType(Json { { "replyType", "NOPE" } }, "replyType", false),
              MessageType::TEXT);
    EXPECT_EQ(retrieveType(Json::object(), "replyType", false), MessageType::TEXT);
    EXPECT_EQ(retrieveType(Json { { "replyType", "EMOJI" } }, "replyType", false),
              MessageType::TEXT);
    EXPECT_EQ(retrieveType(Json { { "replyType", "EMOJI" } }, "replyType", true),
              MessageType::EMOJI);

    struct Case
    {
        const char *name;
        Json metadata;
        MessageType expected;
    };
    const Json image = Json::array({ { { "id", "f" }, { "mediaType", "IMAGE" } } });
    const Json voice = Json::array({ { { "id", "v" }, { "mediaType", "VOICE" } } });
    // The order of the rules shows where several apply. A quote wins over media files and over
    // "mediaType". Next comes the type of the media files: VOICE stays VOICE, while IMAGE becomes
    // MEDIA. With an empty list "mediaType" decides, so the file message is a FILE. With none of
    // these the message is TEXT.
    const Case cases[] = {
        { "quote and media files: a quote",
          { { "quote", "q" }, { "mediaFiles", image }, { "mediaType", "MEDIA" } },
          MessageType::QUOTE },
        { "media files by their type", { { "mediaFiles", voice } }, MessageType::VOICE },
        { "pictures are media", { { "mediaFiles", image } }, MessageType::MEDIA },
        { "a file message",
          { { "mediaFiles", Json::array() }, { "mediaType", "FILE" } },
          MessageType::FILE },
        { "a sticker", { { "mediaType", "STICKER" } }, MessageType::STICKER },
        { "a channel link", { { "mediaType", "LINK_CHANNEL" } }, MessageType::LINK_CHANNEL },
        { "nothing", Json::object(), MessageType::TEXT },
    };
    for (const Case &c : cases)
        EXPECT_EQ(forwardedType(c.metadata), c.expected) << c.name;
}

TEST(CallRecords, ArrowsAndTheirColours)
{
    struct Case
    {
        bool mine;
        // Three states: no value stands for a record that doesn't say whether the call succeeded,
        // which must not be drawn as a failed one.
        std::optional<bool> successful;
        CallMark expected;
    };
    // The two inputs work separately: who called picks the arrow, and the outcome picks the
    // colour. The colours for success and failure differ between own and foreign calls, while an
    // unknown outcome is neutral for both.
    const Case cases[] = {
        { true, true, { "arrow_top_right_16", CallMarkColor::LightPrimary } },
        { true, false, { "arrow_top_right_16", CallMarkColor::Secondary } },
        { false, true, { "arrow_bottom_left_16", CallMarkColor::Success } },
        { false, false, { "arrow_bottom_left_16", CallMarkColor::Error } },
        // A record without "isSuccessfull" still draws.
        { false, std::nullopt, { "arrow_bottom_left_16", CallMarkColor::Neutral } },
        { true, std::nullopt, { "arrow_top_right_16", CallMarkColor::Neutral } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(callMark(c.mine, c.successful), c.expected)
            << c.mine << " " << c.successful.value_or(-1);
    EXPECT_EQ(callTypeOf(Json { { "callType", "AUDIO" } }), CallType::AUDIO);
    // Of the types tried here only AUDIO gives an audio call; a screen share and a record without
    // a type both count as video.
    EXPECT_EQ(callTypeOf(Json { { "callType", "SCREEN_SHARE" } }), CallType::VIDEO);
    EXPECT_EQ(callTypeOf(Json::object()), CallType::VIDEO);
}

TEST(ServiceMessages, WidthRadiusAndMarginsByLayout)
{
    struct Case
    {
        const char *name;
        Json metadata;
        // The width available to the row, not that of the message; the width to draw with is in
        // the expected look.
        double width;
        // Fields not named in a case keep the defaults of ServiceLook and are compared too, so
        // each case also states what must stay unset.
        ServiceLook expected;
    };
    // Only an explicit false makes a pill. Metadata without the key gives a band, as the cases
    // with an empty object show.
    const Json pill { { "fullWidth", false } };
    // At 1000 both kinds are 680 wide, and only the pill is rounded and moved in by 50. At 900 the
    // pill is 674 wide. At 800 neither has a width of its own: both span the row with a margin of
    // 15 at the sides, and the band becomes rounded as well. The colour is written as a long long
    // because 4294901760 is above the largest 32-bit signed number; it must come out as the
    // unsigned 0xffff0000.
    const Case cases[] = {
        { "pill at 1000",
          pill,
          1000,
          { .width = 680, .radius = 16, .leftOffset = 50, .centred = false } },
        { "pill at 900", pill, 900, { .width = 674, .radius = 16, .centred = false } },
        { "pill at 800 spans the row",
          pill,
          800,
          { .radius = 16, .sideMargin = 15, .centred = false } },
        { "band at 1000 is square", Json::object(), 1000, { .width = 680 } },
        { "band at 800 is rounded", Json::object(), 800, { .radius = 16, .sideMargin = 15 } },
        { "coloured",
          Json { { "color", 4294901760LL } },
          1000,
          { .width = 680, .color = 0xffff0000u } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(serviceLook(c.metadata, c.width), c.expected) << c.name;
}

TEST(Stickers, BoxesByRatio)
{
    // A missing or empty file gives the ratio 2: 0.3025 of the width.
    const StickerBox wide = stickerBox(2, 1000);
    // A wide sticker is sized from the row: 1000 * 0.3025 = 302.5, and the height is that divided
    // by the ratio, 302.5 / 2 = 151.25. The product may be off in its last digits, hence the
    // comparison with a tolerance.
    EXPECT_DOUBLE_EQ(wide.width, 302.5);
    EXPECT_DOUBLE_EQ(wide.height, 151.25);
    // Square and tall stickers don't follow the 0.3025 of the width. Their height is 150 and the
    // width is the height times the ratio: 150 * 1 = 150 here and 150 * 0.5 = 75 below.
    EXPECT_EQ(stickerBox(1, 1000), (StickerBox { 150, 150 }));
    EXPECT_EQ(stickerBox(0.5, 1000), (StickerBox { 75, 150 }));
}

// Turns one message into the map a row would be drawn from, without a list model. The contacts and
// the user are members, so a test can change them between two calls of viewOf() and see the
// effect.
class ContentViews : public ::testing::Test
{
protected:
    // The caller passes the kind because the view depends on it as well as on the message's type.
    // Here mine only picks the shape of the entry; it isn't worked out from the message's author.
    QVariantMap viewOf(const MessageState &message, bool mine = false,
                       MessageEntry::Kind kind = MessageEntry::Kind::Placeholder) const
    {
        const MessageEntry entry { .kind = kind,
                                   .id = message.id,
                                   .message = MessageRef(message),
                                   .shape
                                   = mine ? RenderShape::MINE_LONG : RenderShape::FOREIGN_LONG };
        return contentViewOf(entry, contacts, user);
    }

    // The personal id differs from the id the user is known by on the server, so a test can tell
    // which of the two a view shows.
    UserState user = [] {
        UserState u = ownUser();
        u.personalId = QStringLiteral("ME-1");
        return u;
    }();
    // Bob is the only contact and has an alias. Other authors, such as "zed", can't be found here
    // and are shown by their id.
    ContactListState contacts = [] {
        ContactState bob = chatContact("bob", ContactType::PERSON);
        bob.alias = QStringLiteral("Bob Stone");
        return contactsWith({ bob }, bob);
    }();
};

TEST_F(ContentViews, OneMessageOfEveryType)
{
    struct Case
    {
        const char *name;
        MessageState message;
        // Decides between drawings of one and the same message: the emoji message gives no content
        // view as Text and the view "emoji" as Placeholder.
        MessageEntry::Kind kind;
        // Empty stands for a message that has no content view, because its text bubble or another
        // part of the chat draws it.
        QString view;
        // Values the view must carry.
        QVariantMap carries;
    };
    const QString sticker = R"({"id":"s-1","packId":"pack-1"})";
    // A few rules are easy to miss in the table. A bad sticker id still gives the view "sticker",
    // with "stickerValid" false. A forward names its content in "innerView", which is empty for
    // plain text. The sticker reply is of kind Text and yet has the view "quote", while a text
    // reply has none. Line breaks in a quote become spaces, so "line one\nline two" is shown as
    // "line one line two". The author "me" is shown as "Me", and "bob" by his alias.
    const Case cases[] = {
        { "text",
          typedMessage("1", "bob", MessageType::TEXT, "hi"),
          MessageEntry::Kind::Text,
          "",
          {} },
        { "file (drawn elsewhere)",
          typedMessage("2", "bob", MessageType::FILE, "f"),
          MessageEntry::Kind::Placeholder,
          "",
          {} },
        { "sticker",
          typedMessage("3", "bob", MessageType::STICKER, sticker),
          MessageEntry::Kind::Placeholder,
          "sticker",
          { { "stickerValid", true }, { "stickerId", "s-1" }, { "packId", "pack-1" } } },
        { "sticker with a bad id",
          typedMessage("4", "bob", MessageType::STICKER, R"({"id":"../x","packId":"p"})"),
          MessageEntry::Kind::Placeholder,
          "sticker",
          { { "stickerValid", false } } },
        { "emoji as text",
          typedMessage("5", "bob", MessageType::EMOJI, "🙂"),
          MessageEntry::Kind::Text,
          "",
          {} },
        { "emoji large",
          typedMessage("6", "bob", MessageType::EMOJI, "🙂"),
          MessageEntry::Kind::Placeholder,
          "emoji",
          { { "text", "🙂" } } },
        { "missed call",
          typedMessage("7", "bob", MessageType::CALL, "Missed call",
                       { { "callType", "SCREEN_SHARE" },
                         { "isSuccessfull", false },
                         { "subtext", "2 min" } }),
          MessageEntry::Kind::Placeholder,
          "call",
          { { "text", "Missed call" },
            { "callType", "VIDEO" },
            { "arrow", "arrow_bottom_left_16" },
            { "arrowColor", int(CallMarkColor::Error) },
            { "subtext", "2 min" } } },
        { "call without success flag",
          typedMessage("8", "bob", MessageType::CALL, "Call", { { "callType", "AUDIO" } }),
          MessageEntry::Kind::Placeholder,
          "call",
          { { "callType", "AUDIO" }, { "arrowColor", int(CallMarkColor::Neutral) } } },
        { "forward from a contact",
          typedMessage("9", "bob", MessageType::FORWARD, "old news",
                       { { "forward", { { "from", "bob" } } } }),
          MessageEntry::Kind::Placeholder,
          "forward",
          { { "prefix", S::forwardFrom() },
            { "alias", "Bob Stone" },
            { "innerView", "" },
            { "text", "old news" } } },
        { "forward without a from",
          typedMessage("10", "bob", MessageType::FORWARD, "x", { { "forward", Json::object() } }),
          MessageEntry::Kind::Placeholder,
          "forward",
          { { "prefix", S::forwardMessage() }, { "alias", "" } } },
        { "forward without forward entry",
          typedMessage("11", "bob", MessageType::FORWARD, "x"),
          MessageEntry::Kind::Placeholder,
          "forward",
          { { "prefix", S::forwardMessage() } } },
        { "forward of a stranger's message",
          typedMessage("12", "bob", MessageType::FORWARD, "x",
                       { { "forward", { { "from", "zed" } } } }),
          MessageEntry::Kind::Placeholder,
          "forward",
          { { "alias", "zed" } } },
        { "forward of a reply with media",
          typedMessage(
              "13", "bob", MessageType::FORWARD, "answer",
              { { "quote", "question" }, { "author", "me" }, { "mediaFiles", Json::array() } }),
          MessageEntry::Kind::Placeholder,
          "forward",
          { { "innerView", "" }, { "quote", "question" }, { "quoteAuthor", "Me" } } },
        { "forward of a sticker",
          typedMessage("14", "bob", MessageType::FORWARD, sticker, { { "mediaType", "STICKER" } }),
          MessageEntry::Kind::Placeholder,
          "forward",
          { { "innerView", "sticker" }, { "stickerId", "s-1" } } },
        { "forward of a channel link",
          typedMessage("15", "bob", MessageType::FORWARD, "chan-1",
                       { { "mediaType", "LINK_CHANNEL" } }),
          MessageEntry::Kind::Placeholder,
          "forward",
          { { "innerView", "linkChannel" }, { "innerId", "chan-1" } } },
        { "channel link",
          typedMessage("16", "bob", MessageType::LINK_CHANNEL, "chan-1"),
          MessageEntry::Kind::Placeholder,
          "linkChannel",
          { { "innerId", "chan-1" } } },
        { "contact link",
          typedMessage("17", "bob", MessageType::LINK_CONTACT, "zed"),
          MessageEntry::Kind::Placeholder,
          "linkContact",
          { { "innerId", "zed" } } },
        { "text reply stays a text bubble",
          typedMessage("18", "bob", MessageType::QUOTE, "yes", { { "replyType", "TEXT" } }),
          MessageEntry::Kind::Text,
          "",
          {} },
        { "sticker reply",
          typedMessage("19", "bob", MessageType::QUOTE, sticker,
                       { { "replyType", "STICKER" },
                         { "quote", "line one\nline two" },
                         { "author", "bob" },
                         { "messageId", "m-1" } }),
          MessageEntry::Kind::Text,
          "quote",
          { { "innerView", "sticker" },
            { "stickerId", "s-1" },
            { "quote", "line one line two" },
            { "quoteAuthor", "Bob Stone" },
            { "messageId", "m-1" } } },
        { "service line",
          typedMessage("20", "bob", MessageType::SERVICE, "Bob joined"),
          MessageEntry::Kind::Service,
          "notice",
          { { "text", "Bob joined" } } },
        { "own id without content",
          typedMessage("21", "", MessageType::OWN_ID, ""),
          MessageEntry::Kind::Placeholder,
          "ownId",
          { { "ownId", "ME-1" } } },
        { "own id",
          typedMessage("22", "", MessageType::OWN_ID, "ID-9"),
          MessageEntry::Kind::Placeholder,
          "ownId",
          { { "ownId", "ID-9" } } },
    };
    for (const Case &c : cases) {
        // All messages of the table are drawn as foreign ones, which is why the missed call
        // expects the arrow that points down to the left.
        const QVariantMap view = viewOf(c.message, false, c.kind);
        // A missing key also reads as an empty string, so a case without a view passes whether the
        // map is empty or just lacks "view".
        EXPECT_EQ(view.value("view").toString(), c.view) << c.name;
        // Only the listed values are compared. A view may carry more, and a new key doesn't break
        // the table.
        for (auto it = c.carries.begin(); it != c.carries.end(); ++it)
            EXPECT_EQ(view.value(it.key()), it.value()) << c.name << ": " << it.key().toStdString();
    }
}

TEST_F(ContentViews, OwnCallsPointUpAndTheOwnIdFallsBackToTheServerId)
{
    // The flag sets the shape to an own one; together with the success flag this must give the
    // upward arrow and the colour for own calls that went through.
    const QVariantMap own = viewOf(typedMessage("c", kOwnId, MessageType::CALL, "Outgoing call",
                                                { { "isSuccessfull", true } }),
                                   true);
    EXPECT_EQ(own.value("arrow").toString(), "arrow_top_right_16");
    EXPECT_EQ(own.value("arrowColor").toInt(), int(CallMarkColor::LightPrimary));
    // The same kind of message with empty content showed "ME-1" while the personal id was set.
    // Without it the server id is the last resort. The fixture is built anew for each test, so the
    // change stays here.
    user.personalId.reset();
    EXPECT_EQ(viewOf(typedMessage("o", "", MessageType::OWN_ID, "")).value("ownId"), kOwnId);
}

// Files are looked up by the bare sticker id in the folder given to MessageContents. What the view
// learns is whether the file is usable and its ratio of width to height.
TEST(StickerFiles, ExistOnlyWhenNotEmptyAndUnderTheirPlainName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage wide(200, 100, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    // Saved without an extension, because the file's name is the id itself. The format must then
    // be given, as Qt can't tell it from the name.
    ASSERT_TRUE(wide.save(dir.filePath("wide"), "PNG"));
    QImage tall(50, 100, QImage::Format_ARGB32);
    tall.fill(Qt::blue);
    ASSERT_TRUE(tall.save(dir.filePath("tall"), "PNG"));
    QFile empty(dir.filePath("empty"));
    // Opening for writing creates the file and closing leaves it at zero bytes: present on disk,
    // but not a sticker that can be drawn.
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    // Notes each action as a line of text instead of carrying it out, so the tests can check what
    // was asked for and in which order.
    auto actions = std::make_shared<RecordingContentActions>();
    MessageContents contents(nullptr, actions, nullptr, dir.path());
    struct Case
    {
        const char *id;
        bool exists;
        double ratio;
    };
    // The pictures give 200 / 100 = 2.0 and 50 / 100 = 0.5. A file that can't be used reports the
    // ratio 2, so the row has a size before the sticker is there. The last two ids aren't plain
    // names and behave like missing files here, but no fetch is asked for.
    const Case cases[] = {
        { "wide", true, 2.0 },     { "tall", true, 0.5 },     { "empty", false, 2.0 },
        { "missing", false, 2.0 }, { "../wide", false, 2.0 }, { "", false, 2.0 },
    };
    for (const Case &c : cases) {
        const QVariantMap file = contents.stickerFile(QString::fromLatin1(c.id));
        EXPECT_EQ(file.value("exists").toBool(), c.exists) << c.id;
        EXPECT_DOUBLE_EQ(file.value("ratio").toDouble(), c.ratio) << c.id;
    }

    // Each missing file with a plain name was asked for once, a bad id never.
    EXPECT_EQ(actions->calls, QStringList({ "sticker file empty", "sticker file missing" }));
    // Emptied so that the next check sees only what the pack calls do.
    actions->calls.clear();

    // The pack opens only with a pack id and a file that is not empty.
    contents.openStickerPack("wide", "pack-1");
    contents.openStickerPack("wide", "");
    contents.openStickerPack("empty", "pack-1");
    contents.openStickerPack("missing", "pack-1");
    // The three refused calls leave no trace at all: they open no pack, and they don't ask for the
    // missing or empty file again either.
    EXPECT_EQ(actions->calls, QStringList({ "pack pack-1" }));
}

TEST(StickerFiles, AMissingFileIsFetchedOnceAndAFailedFetchShowsTheError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto actions = std::make_shared<RecordingContentActions>();
    MessageContents contents(nullptr, actions, nullptr, dir.path());
    // Asked while the view checks again: one fetch at a time.
    contents.stickerFile("coming");
    contents.stickerFile("coming");
    contents.stickerFile("gone");
    // Two requests for "coming" and one for "gone" make two fetches, since the second request
    // found the first still open. The ASSERT also guards the indexing below.
    ASSERT_EQ(actions->stickerLoads.size(), 2);
    // Each entry is the callback that ends one fetch, in the order of the requests: the first
    // belongs to "coming", the second to "gone". No file is written in either case, so "coming" is
    // still missing although its fetch succeeded.
    actions->stickerLoads[0](true);
    actions->stickerLoads[1](false);
    EXPECT_TRUE(contents.stickerFile("gone").value("failed").toBool());
    // This look is itself the third request in the list below: the fetch had succeeded, the file
    // isn't there, so it is asked for again. The look at "gone" just before it adds nothing,
    // because a failed fetch isn't repeated.
    EXPECT_FALSE(contents.stickerFile("coming").value("failed").toBool());
    // A fetch that will bring the file may be asked again while it is missing; a failed one not.
    EXPECT_EQ(actions->calls,
              QStringList({ "sticker file coming", "sticker file gone", "sticker file coming" }));
}

TEST(OwnId, CopiesAndSaysSo)
{
    auto actions = std::make_shared<RecordingContentActions>();
    MessageContents contents(nullptr, actions, nullptr, {});
    contents.copyOwnId("ME-1");
    // An empty id is ignored altogether: the list below holds neither a second copy nor a second
    // toast.
    contents.copyOwnId("");
    EXPECT_EQ(actions->calls, QStringList({ "copy ME-1", "toast " + S::copyVXid() }));
}

// The list's rows carry the content view; a forward's author alias follows the contact list.
TEST(MessagesListModel, AForwardsAuthorFollowsTheContacts)
{
    MessagesListModel model;
    // Watches the model during the whole test and aborts it when the signals and the rows of the
    // model don't fit together.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const ContactState bob = chatContact("bob", ContactType::PERSON);
    const QList<MessageState> messages {
        typedMessage("f", "bob", MessageType::FORWARD, "x",
                     { { "forward", { { "from", "carol" } } } }),
        typedMessage("t", "bob", MessageType::TEXT, "plain"),
    };
    // Carol, the author of the forwarded message, is left out of the contact list, so at first
    // there is no alias to show for her.
    MessageEntriesInput input { .messages = listOf(messages),
                                .user = ownUser(),
                                .contactList = contactsWith({ bob }, bob),
                                .availableWidth = 1000,
                                .now = dayTime(17) };
    // The model gets the authors apart from the entries. That is what lets the later call change
    // an alias without building the rows again.
    model.setAuthors(input.contactList, input.user);
    model.setEntries(buildMessageEntries(input));
    const int row = model.rowOfMessage("f");
    ASSERT_GE(row, 0);
    // Asks the model afresh at each call, so a view read after the contacts changed can't be an
    // old copy.
    const auto viewAt = [&](int r) {
        return model.data(model.index(r), MessagesListModel::ContentViewRole).toMap();
    };
    EXPECT_EQ(viewAt(row).value("alias").toString(), "carol");
    // The text message is drawn by its bubble, so its row carries an empty map and not a view with
    // empty values.
    EXPECT_TRUE(viewAt(model.rowOfMessage("t")).isEmpty());

    // Created only now, so the signals from filling the model aren't counted and what it records
    // comes from the second setAuthors().
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    ContactState carol = chatContact("carol", ContactType::PERSON);
    carol.alias = QStringLiteral("Carol");
    model.setAuthors(contactsWith({ bob, carol }, bob), input.user);
    bool named = false;
    // A dataChanged signal carries the first index, the last index and the list of roles. Only a
    // signal that starts at the forward's row and names the content role counts; one with an empty
    // role list, which in Qt means that any role may have changed, would not satisfy this check.
    for (const QList<QVariant> &args : changed)
        named = named
            || (args[0].toModelIndex().row() == row
                && args[2].value<QList<int>>().contains(MessagesListModel::ContentViewRole));
    EXPECT_TRUE(named);
    // The signal alone isn't enough: the data behind it must have changed from the id "carol" to
    // the alias "Carol", with the entries left as they were.
    EXPECT_EQ(viewAt(row).value("alias").toString(), "Carol");
}

} // namespace
} // namespace vx
