/*
 * Checks how contacts are found by id, who counts as an active chat, which media files a message
 * carries, and how going online or offline is announced. The first three are plain functions, fed
 * with values built in the test. The online status functions return before their requests are
 * made, so those tests run the event loop until the test gateway has logged the requests and then
 * compare them. Failures passed to the error callback are collected in calls.log, which has to
 * stay empty when all goes well.
 */
#include "api_fixture.h"

#include "context/contact_functions.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// A null `info` leaves the contact without any info, while an empty object is stored as such; the
// group rows below need both. Each call makes a new object, so two contacts with the same id can
// still be told apart by isSameObject().
ContactRef contactOf(const QString &id, std::optional<ContactType> type, Json info = nullptr)
{
    ContactState contact;
    contact.serverId = id;
    contact.alias = id + QStringLiteral(" alias");
    contact.type = type;
    if (!info.is_null())
        contact.info = Shared<Json>(std::move(info));
    return ContactRef(std::move(contact));
}

// The alias differs from the "me alias" that contactOf() would give, which shows whether a contact
// was made from the own account or taken from the list.
UserState me()
{
    UserState user;
    user.serverId = QStringLiteral("me");
    user.alias = QStringLiteral("Myself");
    return user;
}

TEST(ContactFunctions, ContactsByIdsInTheOrderOfTheIds)
{
    const ContactRef alice = contactOf(QStringLiteral("alice"), ContactType::PERSON);
    // Same id but another type and another object: the lookup must return the first of the two.
    const ContactRef aliceAgain = contactOf(QStringLiteral("alice"), ContactType::BLOCKED);
    const ContactRef group = contactOf(QStringLiteral("group"), ContactType::GROUP);
    const ContactList all { group, alice, aliceAgain };

    // The result has one entry per id, in the order asked for and not in that of the stored list,
    // which has the group first. An id that is not found still takes its place, so the positions
    // of ids and contacts match.
    const QList<ContactRef> found
        = buildContactsByIds(me(), all,
                             { QStringLiteral("ghost"), QStringLiteral("me"),
                               QStringLiteral("alice"), QStringLiteral("group") });
    // The checks below index four entries, so a wrong size has to end the test here.
    ASSERT_EQ(found.size(), 4);
    EXPECT_EQ(found[0]->serverId, QStringLiteral("ghost"));
    EXPECT_EQ(found[0]->type, ContactType::TEMPORARY) << "an id found nowhere is a placeholder";
    EXPECT_EQ(found[1]->serverId, QStringLiteral("me"));
    EXPECT_EQ(found[1]->alias, QStringLiteral("Myself")) << "the own account as a contact";
    EXPECT_EQ(found[1]->type, ContactType::PERSON);
    EXPECT_TRUE(found[2].isSameObject(alice)) << "the first stored contact of that id";
    EXPECT_TRUE(found[3].isSameObject(group));

    // A stored contact with the own id comes before the own account.
    const ContactRef storedMe = contactOf(QStringLiteral("me"), ContactType::PERSON);
    // The alias is not needed to tell the two apart: being the same object proves that the stored
    // contact was used.
    const auto own = buildContactsByIds(me(), ContactList { storedMe }, { QStringLiteral("me") });
    ASSERT_EQ(own.size(), 1);
    EXPECT_TRUE(own[0].isSameObject(storedMe));
    EXPECT_TRUE(buildContactsByIds(me(), all, {}).isEmpty());
}

// A person is always active. A group is active only if its info has a list of members that
// contains the own id; a missing info, a missing list or a plain text "me" does not count. The
// other types are inactive even when the own id is among the members, as the archived group and
// the group invitation show.
TEST(ContactFunctions, ActiveChatsAreTheUsersToWriteTo)
{
    const struct
    {
        const char *name;
        std::optional<ContactType> type;
        Json info;
        bool active;
    } cases[] = {
        { "person", ContactType::PERSON, nullptr, true },
        { "group with me", ContactType::GROUP, Json { { "members", { "bob", "me" } } }, true },
        { "group without me", ContactType::GROUP, Json { { "members", { "bob" } } }, false },
        { "group without members", ContactType::GROUP, Json::object(), false },
        { "group without info", ContactType::GROUP, nullptr, false },
        { "members not a list", ContactType::GROUP, Json { { "members", "me" } }, false },
        { "archived group with me", ContactType::GROUP_ARCHIVED, Json { { "members", { "me" } } },
          false },
        { "sent invitation", ContactType::INVITE_SENT, nullptr, false },
        { "received invitation", ContactType::INVITE_RECEIVED, nullptr, false },
        { "group invitation", ContactType::INVITE_GROUP, Json { { "members", { "me" } } }, false },
        { "blocked", ContactType::BLOCKED, nullptr, false },
        { "static", ContactType::STATIC, nullptr, false },
        { "meta", ContactType::META, nullptr, false },
        { "temporary", ContactType::TEMPORARY, nullptr, false },
        { "no type", std::nullopt, nullptr, false },
    };
    // The handler is made once for the own user and then applied to each contact, the way a filter
    // over a list would use it.
    const auto isActive = selectActiveChatByUserHandler(me());
    for (const auto &c : cases)
        EXPECT_EQ(isActive(*contactOf(QStringLiteral("x"), c.type, c.info)), c.active) << c.name;
}

// An entry with these three fields can be read. One that has only an id cannot, and then the
// message has no files at all, as the row "file without a name" shows.
Json mediaFile(const char *id)
{
    return Json { { "id", id }, { "name", std::string(id) + ".jpg" }, { "mediaType", "IMAGE" } };
}

// The result can be a list, an empty list or nothing. FILE, MEDIA and FORWARD messages read
// "mediaFiles" and give nothing if it is missing or unreadable. A QUOTE gives a list in each row
// here, built from its own files if it is a media reply, followed by the quoted ones if the quoted
// type is exactly "MEDIA": own f1 and f2 with quoted q1 make f1, f2, q1.
TEST(ContactFunctions, MediaFilesOfAMessage)
{
    const Json own = Json::array({ mediaFile("f1"), mediaFile("f2") });
    const Json quoted = Json::array({ mediaFile("q1") });
    // Stands for std::nullopt in the table, so that {} is left to mean a list that is present but
    // empty.
    const QStringList none { QStringLiteral("none") };
    const struct
    {
        const char *name;
        std::optional<MessageType> type;
        Json metadata;
        // Ids of the files, or {"none"} for none.
        QStringList ids;
    } cases[] = {
        { "file", MessageType::FILE, { { "mediaFiles", own } }, { "f1", "f2" } },
        { "media", MessageType::MEDIA, { { "mediaFiles", quoted } }, { "q1" } },
        { "forward", MessageType::FORWARD, { { "mediaFiles", own } }, { "f1", "f2" } },
        { "file without files", MessageType::FILE, Json::object(), none },
        { "null files", MessageType::MEDIA, { { "mediaFiles", nullptr } }, none },
        { "unreadable files", MessageType::MEDIA, { { "mediaFiles", "f1" } }, none },
        { "file without a name",
          MessageType::FILE,
          { { "mediaFiles", Json::array({ Json { { "id", "f1" } } }) } },
          none },
        { "media reply quoting media",
          MessageType::QUOTE,
          { { "replyType", "MEDIA" },
            { "mediaFiles", own },
            { "quotedMediaFiles", quoted },
            { "quotedMessageType", "MEDIA" } },
          { "f1", "f2", "q1" } },
        { "text reply quoting media",
          MessageType::QUOTE,
          { { "quotedMediaFiles", quoted }, { "quotedMessageType", "MEDIA" } },
          { "q1" } },
        { "text reply with stray files", MessageType::QUOTE, { { "mediaFiles", own } }, {} },
        { "plain quote", MessageType::QUOTE, Json::object(), {} },
        { "quote of a file",
          MessageType::QUOTE,
          { { "quotedMediaFiles", quoted }, { "quotedMessageType", "FILE" } },
          {} },
        { "quote without the quoted type",
          MessageType::QUOTE,
          { { "quotedMediaFiles", quoted } },
          {} },
        { "quoted type in lower case",
          MessageType::QUOTE,
          { { "quotedMediaFiles", quoted }, { "quotedMessageType", "media" } },
          {} },
        { "text", MessageType::TEXT, { { "mediaFiles", own } }, none },
        { "image", MessageType::IMAGE, { { "mediaFiles", own } }, none },
        { "no type", std::nullopt, { { "mediaFiles", own } }, none },
    };
    for (const auto &c : cases) {
        MessageState message;
        message.id = QStringLiteral("m");
        message.type = c.type;
        // A message keeps its metadata as text, so each row also goes through the parsing and not
        // just through the choice of files.
        message.metadata = json::text(c.metadata, JsonTextForm::Compact);
        const auto files = retrieveMediaFilesFromMessage(message);
        if (c.ids == none) {
            EXPECT_EQ(files, std::nullopt) << c.name;
            continue;
        }
        // Guards the dereference below.
        ASSERT_TRUE(files.has_value()) << c.name;
        QStringList ids;
        for (const MediaFile &file : *files)
            ids << file.id;
        EXPECT_EQ(ids, c.ids) << c.name;
    }
}

class OnlineStatusTest : public test::ApiTest
{
protected:
    static constexpr const char *kStatusPath = "/api/server/contacts/status";
    static constexpr const char *kNotifyPath = "/api/server/contacts/notification/status";

    // Persons and blocked contacts are told, in list order; the others are not.
    static AppState stateWithContacts()
    {
        AppState state;
        state.contactList.contacts = ContactList {
            contactOf(QStringLiteral("bob"), ContactType::PERSON),
            contactOf(QStringLiteral("invitee"), ContactType::INVITE_SENT),
            contactOf(QStringLiteral("dave"), ContactType::BLOCKED),
            contactOf(QStringLiteral("group"), ContactType::GROUP),
            contactOf(QStringLiteral("carol"), ContactType::PERSON),
        };
        return state;
    }
    // Sums the three requests that a switch in either direction can make, so 0 means that nothing
    // was sent at all.
    int requestCount() const
    {
        return int(gateway.requests("PUT", kStatusPath).size()
                   + gateway.requests("DELETE", kStatusPath).size()
                   + gateway.requests("POST", kNotifyPath).size());
    }
    // Waits for both requests of one switch.
    bool waitForSwitch(const char *method)
    {
        // Both counts must be exactly 1, so the gateway's log has to be cleared before a further
        // switch is waited for.
        return test::pumpUntil([this, method] {
            return gateway.count(method, kStatusPath) == 1
                && gateway.count("POST", kNotifyPath) == 1;
        });
    }
    // Only meaningful after waitForSwitch(), since before that there may be no logged request to
    // read.
    Json notification() const { return gateway.requests("POST", kNotifyPath).value(0).json(); }
};

TEST_F(OnlineStatusTest, GoingOnlineAndOfflineTellsTheServiceAndTheContacts)
{
    const struct
    {
        bool offline;
        const char *method;
        const char *status;
    } cases[] = {
        { false, "PUT", "ONLINE" },
        { true, "DELETE", "OFFLINE" },
    };
    for (const auto &c : cases) {
        // Both rounds post to the same notification path. Without clearing, the second one would
        // count 2 there and the wait would never succeed.
        gateway.clearLog();
        switchSelfOnlineStatus(calls.failure(), c.offline, stateWithContacts());
        EXPECT_EQ(requestCount(), 0) << "returns before the requests are made";
        ASSERT_TRUE(waitForSwitch(c.method)) << c.status;
        // Of the five contacts only three are told, and they keep the order of the list: bob,
        // dave, carol.
        EXPECT_EQ(notification(),
                  (Json { { "status", c.status }, { "contactIds", { "bob", "dave", "carol" } } }));
        EXPECT_TRUE(calls.log.isEmpty()) << calls.log.join(u',').toStdString();
    }
}

// The mode silences the ordinary switch in both directions, while sendSelfOnlineStatus() sends
// without regard to it.
TEST_F(OnlineStatusTest, InvisibleModeSendsNothingUnlessItIsTheChangeItself)
{
    settings.values[QStringLiteral("invisibleMode")] = true;
    switchSelfOnlineStatus(calls.failure(), true, stateWithContacts());
    switchSelfOnlineStatus(calls.failure(), false, stateWithContacts());
    // There is no event to wait for when nothing should happen, so the loop runs for 200 ms to
    // give an unwanted request the time to show up.
    test::pumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(requestCount(), 0);

    // Switching the mode off goes online at once.
    sendSelfOnlineStatus(calls.failure(), false, stateWithContacts());
    // The setting is still true at this point, so the requests prove that the mode was not
    // consulted.
    ASSERT_TRUE(waitForSwitch("PUT"));
    EXPECT_EQ(notification()["status"], "ONLINE");

    // A mode that is not a truth value counts as off.
    gateway.clearLog();
    // A text is not converted: "yes" leaves the mode off and the switch is sent.
    settings.values[QStringLiteral("invisibleMode")] = QStringLiteral("yes");
    switchSelfOnlineStatus(calls.failure(), true, stateWithContacts());
    ASSERT_TRUE(waitForSwitch("DELETE"));
}

TEST_F(OnlineStatusTest, FailedRequestsReachTheErrorCallback)
{
    // Both requests fail, and two entries are expected: the failure of one neither prevents the
    // other nor hides its error.
    gateway.fail("PUT", QString::fromLatin1(kStatusPath), test::Fault::logical(40000));
    gateway.fail("POST", QString::fromLatin1(kNotifyPath), test::Fault::logical(40000));
    switchSelfOnlineStatus(calls.failure(), false, stateWithContacts());
    ASSERT_TRUE(test::pumpUntil([this] { return calls.log.size() == 2; }))
        << calls.log.join(u',').toStdString();
    for (const QString &entry : calls.log)
        EXPECT_TRUE(entry.startsWith(QStringLiteral("failure:"))) << entry.toStdString();
}

} // namespace
} // namespace vx
