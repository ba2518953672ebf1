/*
 * Checks the rules and state objects behind contact avatars, contact rows and highlighted
 * controls, without loading any QML. Avatar tests write JPEG files into a temporary cache and hand
 * the avatar state a request callback, so a test decides when a missing picture is answered and
 * with which contact ids. Row tests compare texts, colours and heights with fixed inputs.
 * Highlighter tests change the store's highlight ids and record the order in which a tap reports
 * "seen" and runs its own action.
 */
#include "app_context/app_context_holder.h"
#include "context/avatar_files.h"
#include "model/contact_color.h"
#include "redux_fixture.h"
#include "ui/connectors/avatar_connectors.h"
#include "ui/elements/avatar_rules.h"
#include "ui/elements/contact_avatar.h"
#include "ui/elements/contact_rows.h"
#include "ui/elements/highlighter.h"
#include "ui/elements/theme.h"

#include "fake_clock.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vx {

namespace {

using namespace avatar_rules;

// Builds a contact of type PERSON; tests that need a group or an invitation change the type
// afterwards. The avatar id is not a plain field here but goes in through the info JSON, and an
// empty one leaves the info untouched, which gives a contact without a picture.
ContactState person(const QString &serverId, const QString &alias,
                    const QString &avatarId = QString())
{
    ContactState contact;
    contact.serverId = serverId;
    contact.alias = alias;
    contact.type = ContactType::PERSON;
    if (!avatarId.isEmpty())
        contact = contact.withInfo(Json { { "avatarId", avatarId.toStdString() } });
    return contact;
}

// A context holder whose avatars directory is a temporary one.
struct AvatarCache
{
    // Deleted with its files when the cache goes out of scope, so every test starts with an empty
    // cache. Declared before context, it is destroyed after this struct has let go of its
    // reference.
    QTemporaryDir dir;
    std::shared_ptr<AppContextHolder> context
        = std::make_shared<AppContextHolder>(Version(QStringLiteral("3.2.1")), QStringLiteral("1"),
                                             QStringLiteral("vantrelux"), QStringLiteral("device"));

    AvatarCache()
    {
        const QString avatars = dir.filePath(QStringLiteral("images/avatars"));
        // Creates the parent "images" too; QImage::save() makes no directories, so write() would
        // fail without this.
        QDir().mkpath(avatars);
        context->setSystemPaths({ dir.path(), dir.path(), dir.path(), avatars });
    }
    // Puts a red square picture where the avatar lookup expects it, named after the avatar id with
    // ".jpg", and returns the path for comparison with imagePath(). A test makes a picture
    // "missing" simply by not calling this.
    QString write(const QString &avatarId, int width = 200)
    {
        QImage image(width, width, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = context->systemPaths().avatarsPath + u'/' + avatarId + ".jpg";
        image.save(path, "JPEG");
        return path;
    }
};

} // namespace

// Pure geometry and text rules, worked out for an avatar of side 60 or 50. Rectangles are x, y,
// width and height; corner radii start at the top left and end at the bottom left, as the tiles
// below show.
TEST(AvatarRules, CompositeBadgeAndMarks)
{
    const double s = 60;
    // Tiles: 2 halves, 3 as two left and one tall right, 4 and more a grid.
    EXPECT_TRUE(compositeTiles(1, s).isEmpty());
    // The left half has outer corners only at its top left and bottom left: 60 / 2 = 30 for the
    // first and 60 * 0.06 = 3.6 for the second, the small corner of the avatar's outline.
    EXPECT_EQ(compositeTiles(2, s), (QList<QRectF> { { 0, 0, 30, 60 }, { 30, 0, 30, 60 } }));
    EXPECT_EQ(compositeTiles(3, s),
              (QList<QRectF> { { 0, 0, 30, 30 }, { 0, 30, 30, 30 }, { 30, 0, 30, 60 } }));
    const QList<QRectF> grid {
        { 0, 0, 30, 30 }, { 0, 30, 30, 30 }, { 30, 0, 30, 30 }, { 30, 30, 30, 30 }
    };
    EXPECT_EQ(compositeTiles(4, s), grid);
    // More members add no tiles: nine give the same four as four do.
    EXPECT_EQ(compositeTiles(9, s), grid);
    // The badge lies exactly over the fourth tile.
    EXPECT_EQ(moreBadgeRect(s), grid.at(3));
    // The tiles keep the avatar's outline: each outer corner its own radius.
    EXPECT_EQ(tileRadii(compositeTiles(2, s).at(0), s), (CornerRadii { 30, 0, 0, 60 * 0.06 }));
    // The tall right tile touches both right corners, so these get 30 and the inner left ones stay
    // square.
    EXPECT_EQ(tileRadii(compositeTiles(3, s).at(2), s), (CornerRadii { 0, 30, 30, 0 }));
    EXPECT_EQ(tileRadii(grid.at(1), s), (CornerRadii { 0, 0, 0, 60 * 0.06 }));

    // The badge covers the fourth tile, so three members remain in sight and it counts the rest: 5
    // - 3 gives "+2", 102 - 3 gives "+99". From 103 on the number is held at 99. Four members fill
    // the four tiles and need no badge.
    const struct
    {
        int members;
        const char *badge;
    } badges[] = { { 0, "" },      { 4, "" },      { 5, "+2" },    { 6, "+3" },
                   { 102, "+99" }, { 103, "+99" }, { 1000, "+99" } };
    for (const auto &b : badges)
        EXPECT_EQ(membersAmountToStr(b.members), QLatin1String(b.badge)) << b.members;

    // A picture of the group's own wins over the composite and the badge.
    EXPECT_TRUE(showsComposite(false, 2));
    // One member is not enough for a composite; two are the least.
    EXPECT_FALSE(showsComposite(false, 1));
    EXPECT_FALSE(showsComposite(true, 5));
    EXPECT_TRUE(showsMoreBadge(false, 5));
    EXPECT_FALSE(showsMoreBadge(false, 4));
    EXPECT_FALSE(showsMoreBadge(true, 50));

    // A third of the size, 60 / 3 = 20, for a second argument of 0 or 1; with 2 the text is half
    // as large.
    EXPECT_EQ(defaultAvatarTextSize(60, 0), 20);
    EXPECT_EQ(defaultAvatarTextSize(60, 1), 20);
    EXPECT_EQ(defaultAvatarTextSize(60, 2), 10);
    // Half the size, 50 / 2 = 25, on three corners and 50 * 0.06 = 3 at the bottom left.
    EXPECT_EQ(defaultBorderRadius(50), (CornerRadii { 25, 25, 25, 3 }));

    // Crowns: owners green, moderators orange, other roles none.
    const struct
    {
        // Each UNKNOWN_ owner or moderator gets the same crown as its plain counterpart. An absent
        // type gives no mark, just as a type without a crown does.
        std::optional<MemberType> type;
        std::optional<MemberMark> mark;
    } marks[] = {
        { MemberType::OWNER, MemberMark { 0xFF21B490, QStringLiteral("crown_king_solid_20") } },
        { MemberType::UNKNOWN_OWNER,
          MemberMark { 0xFF21B490, QStringLiteral("crown_king_solid_20") } },
        { MemberType::MODERATOR,
          MemberMark { 0xFFE3A062, QStringLiteral("crown_queen_solid_20") } },
        { MemberType::UNKNOWN_MODERATOR,
          MemberMark { 0xFFE3A062, QStringLiteral("crown_queen_solid_20") } },
        { MemberType::MEMBER, std::nullopt },
        { MemberType::INVITED, std::nullopt },
        { MemberType::UNKNOWN_INVITED, std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const auto &m : marks)
        EXPECT_EQ(memberMark(m.type), m.mark);
    // Takes the role as text, unlike memberMark(), and agrees with it: a role without a crown, or
    // an empty one, draws nothing.
    EXPECT_TRUE(Avatars::canDrawMemberStatus(QStringLiteral("OWNER")));
    EXPECT_FALSE(Avatars::canDrawMemberStatus(QStringLiteral("MEMBER")));
    EXPECT_FALSE(Avatars::canDrawMemberStatus(QString()));

    // The online dot: s/5 across, 2 from the right edge, on the bottom.
    EXPECT_EQ(onlineDot(50), QRectF(38, 40, 10, 10));
    // A square of 16 in the bottom right corner: 50 - 16 = 34 for both x and y.
    EXPECT_EQ(memberMarkRect(50), QRectF(34, 34, 16, 16));
    // The limit is inclusive: 50 still uses the thumbnail, 51 the full picture.
    EXPECT_TRUE(Avatars::usesThumbnail(50));
    EXPECT_FALSE(Avatars::usesThumbnail(51));
}

// Walks the avatar state through its stages: Set when a picture is found, None when the initials
// are shown, Waiting while a request is open. The request counter runs on through the whole test,
// so each expected number includes the earlier requests.
TEST(ContactAvatar, FindsOrAsksForTheCachedPicture)
{
    AvatarCache cache;
    const QString cached = cache.write(QStringLiteral("a1"));
    int requests = 0;
    // Holds the completion of the latest request only; a new request replaces it. Calling it plays
    // the part of the finished download, at a moment the test chooses.
    ContactAvatarState::Completion answer;
    const auto request = [&](ContactAvatarState::Completion onComplete) {
        ++requests;
        answer = std::move(onComplete);
    };

    // A cached file is shown at once and nothing is asked.
    ContactAvatarState found(cache.context,
                             { .contact = person("p1", "Ann Lee", "a1"), .size = 80 }, request);
    EXPECT_EQ(found.stage(), ContactAvatarState::Stage::Set);
    EXPECT_EQ(found.imagePath(), cached);
    EXPECT_EQ(requests, 0);

    // No avatar id: the initials on the contact's colour, the same colour every time.
    ContactAvatarState plain(cache.context, { .contact = person("p2", "bob the builder") },
                             request);
    EXPECT_EQ(plain.stage(), ContactAvatarState::Stage::None);
    // The first letters of the first two words, in capitals; "builder" is left out.
    EXPECT_EQ(plain.initials(), QStringLiteral("BT"));
    // Derived from the contact's server id, not from its alias, so a renamed contact keeps its
    // colour.
    EXPECT_EQ(plain.color(), QColor::fromRgba(randomContactColor(QStringLiteral("p2"))));
    EXPECT_EQ(requests, 0);

    // An id that is no safe file name: the placeholder, and nothing is asked or read.
    for (const char *hostile : { "../../etc/passwd", "a/b", "..", "/abs" }) {
        // These ids hold path separators or nothing but dots. Refusal shows as stage None with an
        // empty path at construction, and the request count after the loop proves that none of the
        // four was passed on.
        ContactAvatarState refused(cache.context,
                                   { .contact = person("p3", "Eve", QString::fromLatin1(hostile)) },
                                   request);
        EXPECT_EQ(refused.stage(), ContactAvatarState::Stage::None) << hostile;
        EXPECT_TRUE(refused.imagePath().isEmpty());
    }
    EXPECT_EQ(requests, 0);

    // A missing file is asked for; the answer with the contact's id shows it.
    {
        ContactAvatarState waiting(cache.context, { .contact = person("p4", "Dan", "d4") },
                                   request);
        EXPECT_EQ(waiting.stage(), ContactAvatarState::Stage::Waiting);
        EXPECT_EQ(requests, 1);
        // Written before the answer is given: the answer carries contact ids and no path, so the
        // state has to find the file on its own once it is told.
        const QString written = cache.write(QStringLiteral("d4"));
        QSignalSpy changed(&waiting, &ContactAvatarState::changed);
        // The list names the contact "p4", not the avatar id "d4".
        answer({ QStringLiteral("p4") });
        EXPECT_EQ(waiting.stage(), ContactAvatarState::Stage::Set);
        EXPECT_EQ(waiting.imagePath(), written);
        // Going from Waiting to Set is announced once, though both stage and path change.
        EXPECT_EQ(changed.count(), 1);

        // New inputs with another missing id: the old picture stays until the answer, which
        // lacks the contact: then the initials.
        waiting.update({ .contact = person("p4", "Dan", "d5") });
        // The update has replaced the stored completion, so the next answer belongs to "d5".
        EXPECT_EQ(requests, 2);
        EXPECT_EQ(waiting.imagePath(), written);
        answer({ QStringLiteral("someone-else") });
        EXPECT_EQ(waiting.stage(), ContactAvatarState::Stage::None);
        // The picture kept during the wait is dropped now, even though its file still exists.
        EXPECT_TRUE(waiting.imagePath().isEmpty());

        waiting.update({ .contact = person("p4", "Dan", "d6") });
        // Leaves a third request open on purpose: its completion outlives the state object, which
        // ends with this block, and is called after it.
        EXPECT_EQ(requests, 3);
    }
    // An answer after the view is gone is ignored.
    answer({ QStringLiteral("p4") });
}

// Uses the same picture at sizes 51 and 50, the two sides of the thumbnail limit. The file is in
// the cache before either state is built, so an empty request callback will do.
TEST(ContactAvatar, SmallAvatarsUseTheirThumbnail)
{
    AvatarCache cache;
    // Written 300 wide, so that the width read back at the end tells a scaled thumbnail from the
    // original.
    cache.write(QStringLiteral("t1"), 300);
    ContactAvatarState large(
        cache.context,
        { .contact = person("p1", "Ann", "t1"), .size = 51, .avatarId = QStringLiteral("t1") }, {});
    EXPECT_TRUE(large.thumbnailPath().isEmpty());
    ContactAvatarState small(
        cache.context,
        { .contact = person("p1", "Ann", "t1"), .size = 50, .avatarId = QStringLiteral("t1") }, {});
    // The thumbnail may be there at once or be made later and announced by changed(). Waiting is
    // right only in the second case: if the path were already set, the wait could run its full
    // five seconds for a signal that has passed.
    if (small.thumbnailPath().isEmpty()) {
        QSignalSpy changed(&small, &ContactAvatarState::changed);
        ASSERT_TRUE(changed.wait(5000));
    }
    EXPECT_TRUE(QFile::exists(small.thumbnailPath()));
    EXPECT_EQ(QImage(small.thumbnailPath()).width(), kAvatarThumbWidth);
}

// Covers the three kinds of member tile: a cached picture, a picture whose file is missing, and
// initials. Five members are passed so that the count and the number of tiles differ.
TEST(ContactAvatar, CompositeMembers)
{
    AvatarCache cache;
    const QString cached = cache.write(QStringLiteral("m1"));
    ContactState group = person("g1", "Team");
    group.type = ContactType::GROUP;
    ContactState withFile = person("m1", "Ann Lee", "m1");
    // A colour set on the contact is used for its tile as it is.
    withFile.color = 0xFF112233;
    ContactState missingFile = person("m2", "Bob", "m2");
    ContactState initialsOnly = person("m3", "carl dee eve");
    QList<ContactState> members { withFile, missingFile, initialsOnly, person("m4", "D"),
                                  person("m5", "E") };
    ContactAvatarState avatar(cache.context, { .contact = group, .members = members, .size = 60 },
                              {});
    // Counts all members, while members() below returns tiles for the first four only, in the
    // order given.
    EXPECT_EQ(avatar.memberCount(), 5);
    const QVariantList tiles = avatar.members();
    ASSERT_EQ(tiles.size(), 4);
    const QVariantMap first = tiles.at(0).toMap();
    EXPECT_EQ(first.value("filePath").toString(), cached);
    EXPECT_EQ(first.value("color").value<QColor>(), QColor::fromRgba(0xFF112233));
    // Says that the member has an avatar id, not that the file exists: it is true for the missing
    // file in the next tile as well.
    EXPECT_TRUE(first.value("picture").toBool());
    // A member with an avatar id whose file is missing: an empty tile, no initials.
    EXPECT_TRUE(tiles.at(1).toMap().value("picture").toBool());
    EXPECT_FALSE(QFile::exists(tiles.at(1).toMap().value("filePath").toString()));
    // Without an avatar id: the initials of the first two words.
    EXPECT_FALSE(tiles.at(2).toMap().value("picture").toBool());
    // "carl dee eve" gives "CD": capitals from the first two words, the third ignored.
    EXPECT_EQ(tiles.at(2).toMap().value("initials").toString(), QStringLiteral("CD"));
}

// Runs the real connector, with a store and its own request action, in place of the lambda used
// above.
TEST(ContactAvatarConnector, AsksOnlyForItsContact)
{
    AvatarCache cache;
    // The logs go to the temporary directory too and disappear with it.
    auto logs = std::make_shared<LoggerFactory>(cache.dir.path());
    AppStore store(logs->getLogger(Module::STATE));
    ContactAvatarConnector connector(&store, cache.context,
                                     { .contact = person("p9", "Zed", "z9") });
    // The file is missing, so the connector's action was asked. No stored row holds the picture
    // (there is no database here): the answer lacks the contact, and the initials stay.
    ContactAvatarState *avatar = connector.avatar();
    // The answer arrives through the event loop, which qWait() keeps running. The loop ends as
    // soon as the stage is None and gives up after 100 * 20 ms, about two seconds, so that a lost
    // answer fails the next check instead of hanging.
    for (int i = 0; i < 100 && avatar->stage() != ContactAvatarState::Stage::None; ++i)
        QTest::qWait(20);
    EXPECT_EQ(avatar->stage(), ContactAvatarState::Stage::None);
    EXPECT_TRUE(avatar->imagePath().isEmpty());
    // A single word gives a single letter.
    EXPECT_EQ(avatar->initials(), QStringLiteral("Z"));
}

TEST(ContactRows, ColoursOpacityAndHeights)
{
    // The theme is one shared instance, so the test starts it itself and takes the expected
    // colours from that same instance.
    Theme::instance()->start(0);
    EXPECT_EQ(ContactRows::backgroundColor(false), QColor(Qt::transparent));
    EXPECT_EQ(ContactRows::backgroundColor(true),
              Theme::instance()->colorScheme().inverseSurface());
    EXPECT_EQ(ContactRows::primaryBackgroundColor(false), QColor(Qt::transparent));
    const QColor primary = ContactRows::primaryBackgroundColor(true);
    // rgb() leaves the alpha out, so the base colour is compared here and the opacity on its own
    // below. The tolerance is there because QColor stores alpha as a 16-bit integer and does not
    // return 0.2 exactly.
    EXPECT_EQ(primary.rgb(), Theme::instance()->primaryColor().rgb());
    EXPECT_NEAR(primary.alphaF(), 0.2, 0.01);
    EXPECT_EQ(ContactRows::enabledOpacity(true), 1.0);
    EXPECT_EQ(ContactRows::enabledOpacity(false), 0.2);
    // A call-back row: 50 to 120; a chat row: 60 to 130.
    EXPECT_EQ(ContactRows::maxHeight(40), 120);
    // Both results are the argument plus 80: 40 gives 120 and 50 gives 130.
    EXPECT_EQ(ContactRows::maxHeight(50), 130);
}

// Checks the four optional lines of a contact row, each of which is empty when it does not apply,
// and then the tap signal.
TEST(SelectableContact, LinesOfTheRow)
{
    ContactState group = person("g1", "Team");
    group.type = ContactType::GROUP;
    // The number in "Members: 3" comes from this array in the info JSON; no member contacts are
    // passed to the row.
    group = group.withInfo(Json { { "members", { "a", "b", "c" } } });
    ContactState sent = person("i1", "Ivy");
    sent.type = ContactType::INVITE_SENT;
    ContactState received = person("i2", "Ian");
    received.type = ContactType::INVITE_RECEIVED;
    ContactState online = person("p1", "Oli");
    online.onlineStatus = OnlineStatusType::ONLINE;
    ContactState offline = person("p2", "Ola");
    offline.onlineStatus = OnlineStatusType::OFFLINE;
    ContactState typing = person("p3", "Tia");
    typing.extendedStatus.type = ExtendedStatusType::TYPING_PERSON;
    // Each case gives the row's inputs and the text expected in every line; {} stands for an empty
    // line. The two offline cases differ only in showOffline: without it, and with no last visit
    // known, the status stays empty. The role cases use an online contact to show that role and
    // status appear side by side.
    const struct
    {
        const char *name;
        SelectableContactState::Inputs inputs;
        QString role;
        QString invite;
        QString status;
        QString members;
    } cases[] = {
        { "group", { .contact = group }, {}, {}, {}, QStringLiteral("Members: 3") },
        { "sent invitation",
          { .contact = sent },
          {},
          QStringLiteral("You have sent an invite"),
          {},
          {} },
        { "received invitation",
          { .contact = received },
          {},
          QStringLiteral("You have been invited"),
          {},
          {} },
        { "online", { .contact = online }, {}, {}, QStringLiteral("Online"), {} },
        { "offline shown",
          { .contact = offline, .showOffline = true },
          {},
          {},
          QStringLiteral("User offline"),
          {} },
        { "offline without a last visit", { .contact = offline }, {}, {}, {}, {} },
        { "typing", { .contact = typing }, {}, {}, QStringLiteral("typing"), {} },
        { "owner",
          { .contact = online, .memberStatus = MemberType::OWNER },
          QStringLiteral("Owner"),
          {},
          QStringLiteral("Online"),
          {} },
        { "moderator",
          { .contact = online, .memberStatus = MemberType::UNKNOWN_MODERATOR },
          QStringLiteral("Moderator"),
          {},
          QStringLiteral("Online"),
          {} },
        { "invited",
          { .contact = online, .memberStatus = MemberType::INVITED },
          QStringLiteral("Invited"),
          {},
          QStringLiteral("Online"),
          {} },
        { "member",
          { .contact = online, .memberStatus = MemberType::MEMBER },
          {},
          {},
          QStringLiteral("Online"),
          {} },
    };
    for (const auto &c : cases) {
        // Names the failing case, since the expectations in the loop carry no message of their
        // own.
        SCOPED_TRACE(c.name);
        SelectableContactState row(c.inputs, nullptr);
        EXPECT_EQ(row.roleText(), c.role);
        EXPECT_EQ(row.inviteText(), c.invite);
        EXPECT_EQ(row.statusText(), c.status);
        EXPECT_EQ(row.membersText(), c.members);
    }
    SelectableContactState member({ .contact = online, .memberStatus = MemberType::MEMBER },
                                  nullptr);
    // A plain member counts as having a role to show although there is no text for it, so callers
    // cannot take one answer from the other.
    EXPECT_TRUE(member.showsRole());
    EXPECT_TRUE(member.roleText().isEmpty());

    // Taps report their position, and only while enabled.
    SelectableContactState enabled({ .contact = online }, nullptr);
    QSignalSpy taps(&enabled, &SelectableContactState::tapped);
    enabled.tap({ 12, 7 });
    // An assertion, because the next line reads the first recorded signal.
    ASSERT_EQ(taps.count(), 1);
    EXPECT_EQ(taps.at(0).at(0).toPointF(), QPointF(12, 7));
    // isEnabled is true unless set: the row above left it out and still reported its tap.
    SelectableContactState disabled({ .contact = online, .isEnabled = false }, nullptr);
    QSignalSpy ignored(&disabled, &SelectableContactState::tapped);
    disabled.tap({ 1, 1 });
    EXPECT_EQ(ignored.count(), 0);
}

// The pulse follows the sine of half a turn per cycle: 0 at the start, 1 in the middle, and sin(pi
// / 4), about 0.71, at a quarter.
TEST(Highlighter, PulseOfTwoSeconds)
{
    EXPECT_EQ(HighlighterPulse::progress(0), 0);
    // An exact comparison on purpose: the sine of a double pi is about 1.2e-16, not 0, so the end
    // of a cycle has to give the same clean 0 as its start.
    EXPECT_EQ(HighlighterPulse::progress(1), 0);
    EXPECT_DOUBLE_EQ(HighlighterPulse::progress(0.5), 1);
    // At the peak, where progress is 1, the spread is 2.5 and the blur 0.5.
    EXPECT_DOUBLE_EQ(HighlighterPulse::spreadRadius(0.5), 2.5);
    EXPECT_DOUBLE_EQ(HighlighterPulse::blurRadius(0.5), 0.5);
    EXPECT_NEAR(HighlighterPulse::progress(0.25), std::sin(std::numbers::pi / 4), 1e-9);
    // Each cycle starts again at 0; it does not run backwards.
    EXPECT_DOUBLE_EQ(HighlighterPulse::progress(1.25), HighlighterPulse::progress(0.25));
}

// Builds connectors whose two effects, marking as seen and acting, are written into one list, so
// that a test can check their order as well as their number.
class HighlighterConnectorTest : public test::StoreFixture
{
protected:
    void highlight(QStringList ids)
    {
        // Works on a copy of the current state, so everything but the highlight ids stays as it
        // was.
        AppState state = store.state();
        state.highlight.highlightIds = std::move(ids);
        // Published to the subscribers, as a change of the running program is.
        store.dispatch(test::ReplaceStateReducer({ .replacement = std::move(state) }));
    }
    // The callback and the signal handler both capture the fixture, so a connector must not
    // outlive its test. The id and the ripple setting are in place before the caller can tap.
    std::unique_ptr<HighlighterConnector> make(const QString &id, bool ripple = false)
    {
        auto connector = std::make_unique<HighlighterConnector>(
            &store, QStringLiteral("3.2.1"),
            [this](QString key, QString value) { events << "seen " + key + " " + value; });
        connector->setHighlightId(id);
        connector->setProperty("rippleOnTap", ripple);
        QObject::connect(connector.get(), &HighlighterConnector::activated,
                         [this, id] { events << "tap " + id; });
        return connector;
    }
    // "seen <id> <version>" from the callback and "tap <id>" from the activated signal, in order
    // of arrival.
    QStringList events;
};

// Covers matching of ids, the order of effects on a tap, and the return to a plain control when
// the ids are dropped.
TEST_F(HighlighterConnectorTest, StatesAndTaps)
{
    highlight({ QStringLiteral("drawer/faq"), QStringLiteral("settings/faq") });
    const struct
    {
        const char *id;
        // An id matches a whole part of a path: "drawer/faq" lights both "drawer" and "faq". A
        // mere beginning such as "draw" does not match, nor does an empty id.
        bool highlighted;
    } cases[] = { { "drawer", true },        { "settings", true }, { "faq", true },
                  { "nativeCamera", false }, { "draw", false },    { "", false } };
    for (const auto &c : cases)
        EXPECT_EQ(make(QString::fromLatin1(c.id))->highlighted(), c.highlighted) << c.id;

    // A highlighted control: marked as seen first, then its own action.
    auto faq = make(QStringLiteral("faq"));
    faq->tap();
    EXPECT_EQ(events, (QStringList { "seen faq 3.2.1", "tap faq" }));

    // The store drops the ids: the control is plain again and a tap only acts.
    events.clear();
    // Created after the first tap, so it counts only what the change of the ids publishes.
    QSignalSpy published(faq.get(), &HighlighterConnector::viewModelChanged);
    highlight({});
    EXPECT_EQ(published.count(), 1);
    EXPECT_FALSE(faq->highlighted());
    faq->tap();
    EXPECT_EQ(events, QStringList { "tap faq" });
}

// With the ripple on, a tap acts only after a delay, which the fake clock steps through without
// real waiting.
TEST_F(HighlighterConnectorTest, RippleActs150MsAfterTheTap)
{
    test::FakeClock clock;
    highlight({ QStringLiteral("drawer/faq") });
    auto drawer = make(QStringLiteral("drawer"), true);
    drawer->tap();
    // The state changes before the delay ends: the handler of the tap's time still runs.
    highlight({});
    // Stops one millisecond short: 149 must do nothing, and 149 + 1 = 150 must run both effects.
    clock.advance(std::chrono::milliseconds(149));
    EXPECT_TRUE(events.isEmpty());
    clock.advance(std::chrono::milliseconds(1));
    // "seen" is still reported although the id is no longer highlighted: what the tap does was
    // settled when it happened.
    EXPECT_EQ(events, (QStringList { "seen drawer 3.2.1", "tap drawer" }));
}

} // namespace vx
