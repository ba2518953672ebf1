/*
 * Checks how the profile header offers and carries out edits of the name and the picture. Each
 * test builds a ProfileHeaderState over a fake restore source, feeds it inputs, runs commands as
 * the menu would and then compares two things: the header's own state and what it reported to the
 * screen through its action handlers. Restoring is asynchronous, so those tests set the fake's
 * answers first, run the command and process events before they look at the result.
 */
#include "ui/connectors/profile_header_state.h"

#include "viewer_root.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QTest>

#include <gtest/gtest.h>

namespace vx {

namespace {

// A service that answers when the test says so.
class ManualRestoreSource : public AvatarRestoreSource
{
public:
    // A coroutine that finishes with whatever lookup holds at the time of the call, so the answer
    // has to be set before the restore command runs. The recorded prefix tells whether the header
    // asked for a user or a group chat.
    QCoro::Task<std::optional<std::optional<QString>>> avatarIdOf(QString id, bool group) override
    {
        lookups.append((group ? QStringLiteral("chat:") : QStringLiteral("user:")) + id);
        co_return lookup;
    }
    QCoro::Task<std::optional<QByteArray>> download(QString avatarId) override
    {
        downloads.append(avatarId);
        co_return bytes;
    }
    // Two levels with different meanings: an empty outer optional is a failed look-up, an outer
    // value with an empty inner one is an answer that there is no picture, and a full one carries
    // the avatar id.
    std::optional<std::optional<QString>> lookup;
    std::optional<QByteArray> bytes;
    QStringList lookups;
    QStringList downloads;
};

struct Reported
{
    // Receives each text the header reports while the name is edited, including the empty one, in
    // order.
    QStringList aliases;
    struct Avatar
    {
        std::optional<QByteArray> bytes;
        std::optional<QString> id;
        bool isDeleted;
        bool isRestored;
    };
    QList<Avatar> avatars;
};

// The handlers write into the passed record by reference, so a test can read it at any time after
// a command without asking the header.
ProfileHeaderActions reporting(Reported &r)
{
    return { .onChangeAliasHandler = [&r](QString alias) { r.aliases.append(alias); },
             .onChangeAvatarHandler =
                 [&r](std::optional<QByteArray> bytes, std::optional<QString> id, bool d, bool rs) {
                     r.avatars.append({ bytes, id, d, rs });
                 } };
}

class ProfileHeaderTest : public ::testing::Test
{
protected:
    // Replaces the header with a fresh one, but what earlier headers reported stays in the record.
    // Without actions the header is read-only; without an editor it has neither a picker nor an
    // opener of its own. Hooks and actions are set before the inputs, so a report caused by the
    // first fill would be caught.
    void make(bool withActions, std::optional<QByteArray> avatar, bool canDelete = true,
              bool canRestore = true, bool withEditor = true)
    {
        header = std::make_unique<ProfileHeaderState>(source);
        if (withEditor)
            header->setHooks(
                { .pickAvatar = [this] { ++picks; }, .openViewer = {}, .onExpand = {} });
        if (withActions)
            header->setActions(reporting(reported));
        header->setInputs({ .id = QStringLiteral("bob-personal"),
                            .alias = QStringLiteral("Bob Stone"),
                            .avatar = avatar,
                            .avatarId = std::nullopt,
                            .canDeleteAvatar = canDelete,
                            .canRestoreAvatar = canRestore });
    }

    std::shared_ptr<ManualRestoreSource> source = std::make_shared<ManualRestoreSource>();
    std::unique_ptr<ProfileHeaderState> header;
    Reported reported;
    int picks = 0;
};

const QString G = ProfileHeaderState::kGallery;
const QString Rm = ProfileHeaderState::kRemoveAvatar;
const QString Rs = ProfileHeaderState::kRestoreAvatar;

} // namespace

TEST_F(ProfileHeaderTest, CommandsFollowTheSituation)
{
    struct Case
    {
        const char *name;
        bool actions;
        bool avatar;
        bool canDelete;
        bool canRestore;
        QStringList commands;
        int topGroups;
    };
    const Case cases[] = {
        { "read-only", false, false, true, true, {}, 0 },
        { "read-only with picture", false, true, true, true, {}, 0 },
        { "no picture", true, false, true, true, { G, Rs }, 2 },
        { "picture, removable", true, true, true, true, { G, Rm }, 2 },
        { "picture, not removable", true, true, false, true, { G, Rs }, 2 },
        { "nothing to remove or restore", true, true, false, false, { G }, 2 },
    };
    // Remove and restore exclude each other. A picture that may be deleted gives remove; otherwise
    // restore is offered if it is allowed, so a picture that may not be deleted still shows
    // restore. Without actions even the gallery is missing, along with both groups of top buttons.
    for (const Case &c : cases) {
        make(c.actions, c.avatar ? std::optional<QByteArray>("img") : std::nullopt, c.canDelete,
             c.canRestore);
        EXPECT_EQ(header->avatarCommandIds(), c.commands) << c.name;
        EXPECT_EQ(header->topButtons().size(), c.topGroups) << c.name;
        EXPECT_EQ(header->editable(), c.actions) << c.name;
    }
}

// A tap on the picture opens it in the viewer over the window only with a picture, an avatar id
// and the header enabled; without a screen's own opener the root navigator's viewer shows it.
TEST_F(ProfileHeaderTest, ATapOnThePictureOpensTheViewerOnlyWhenItMay)
{
    // Has to exist before the tap, because the headers in this test have no opener and fall back
    // to the root navigator.
    test::ViewerRoot viewer;
    struct Case
    {
        const char *name;
        bool avatar;
        bool avatarId;
        bool enabled;
        bool opens;
    };
    const Case cases[] = {
        { "picture, id, enabled", true, true, true, true },
        { "no picture", false, true, true, false },
        { "no avatar id", true, false, true, false },
        { "disabled", true, true, false, false },
    };
    for (const Case &c : cases) {
        // Built without actions on purpose: viewing the picture does not depend on being allowed
        // to edit it.
        make(false, c.avatar ? std::optional<QByteArray>("img") : std::nullopt, true, true, false);
        // setInputs() takes the whole set, so the current inputs are copied, changed in two fields
        // and handed back.
        ProfileHeaderInputs in = header->inputs();
        in.avatarId = c.avatarId ? std::optional<QString>(QStringLiteral("av1")) : std::nullopt;
        in.isEnabled = c.enabled;
        header->setInputs(in);
        header->tapAvatar();
        const MediaViewerParams *params = viewer.shown();
        EXPECT_EQ(params != nullptr, c.opens) << c.name;
        if (params) {
            ASSERT_EQ(params->mediaFiles.size(), 1);
            EXPECT_EQ(params->mediaFiles[0].id, QStringLiteral("av1"));
            // The file name comes from the alias with ".jpg" added, and the picture itself travels
            // as bytes in the parameters.
            EXPECT_EQ(params->mediaFiles[0].name, QStringLiteral("Bob Stone.jpg"));
            EXPECT_EQ(params->subFolder, QStringLiteral("avatars"));
            EXPECT_EQ(params->imageBytes, QByteArray("img"));
            // Closes the viewer again; otherwise the next case, which expects none, would find
            // this one.
            viewer.root.pop();
        }
    }
}

TEST_F(ProfileHeaderTest, TheFirstFillIsNoEdit)
{
    make(true, std::nullopt);
    EXPECT_EQ(header->fieldText(), QStringLiteral("Bob Stone"));
    // make() has already filled the field once. Passing equal inputs again must not count as
    // typing either, or the screen would believe the user changed the name.
    header->setInputs(header->inputs());
    EXPECT_TRUE(reported.aliases.isEmpty());
}

TEST_F(ProfileHeaderTest, EditingTheNameReportsEveryTextAndKeepsAName)
{
    make(true, std::nullopt);
    header->runCommand(ProfileHeaderState::kEditAlias);
    EXPECT_TRUE(header->aliasEditing());
    // The report is trimmed: " Bobby " arrives as "Bobby". The empty text that follows is reported
    // too, although confirming it does not change the name.
    header->setFieldText(QStringLiteral(" Bobby "));
    header->setFieldText(QString());
    header->toggleAliasEditing(false);
    // Emptied and confirmed: the name stays, the field is filled again.
    EXPECT_EQ(header->alias(), QStringLiteral("Bob Stone"));
    EXPECT_EQ(header->fieldText(), QStringLiteral("Bob Stone"));
    EXPECT_EQ(reported.aliases, (QStringList { QStringLiteral("Bobby"), QString() }));

    header->toggleAliasEditing(true);
    const QString fifty(50, QLatin1Char('x'));
    header->setFieldText(fifty);
    // 51 characters, one more than the field accepts. The field stays at the 50 it had, and the
    // confirmed alias and the last report are the same 50.
    header->setFieldText(fifty + QLatin1Char('y'));
    EXPECT_EQ(header->fieldText(), fifty);
    header->toggleAliasEditing(false);
    EXPECT_EQ(header->alias(), fifty);
    EXPECT_EQ(reported.aliases.last(), fifty);
}

TEST_F(ProfileHeaderTest, AReadOnlyHeaderTakesNoEdit)
{
    make(false, QByteArray("img"));
    header->toggleAliasEditing(true);
    // Calls the command directly, although a read-only header does not offer it: the refusal has
    // to sit in the header and not only in the menu.
    header->runCommand(Rm);
    EXPECT_FALSE(header->aliasEditing());
    EXPECT_TRUE(header->hasAvatar());
    EXPECT_TRUE(reported.avatars.isEmpty());
}

TEST_F(ProfileHeaderTest, PickRemoveAndRestore)
{
    make(true, QByteArray("old"));
    // The command only starts the picker, counted by the hook. The chosen picture comes back
    // separately through uploadAvatar().
    header->runCommand(G);
    EXPECT_EQ(picks, 1);
    header->uploadAvatar("new");
    EXPECT_EQ(header->avatarBytes(), QByteArray("new"));

    header->runCommand(Rm);
    EXPECT_FALSE(header->hasAvatar());
    EXPECT_EQ(header->avatarCommandIds(), (QStringList { G, Rs }));

    // Filled on both levels, so the restore goes on from the look-up to the download of "av-7".
    source->lookup = std::optional<QString>(QStringLiteral("av-7"));
    source->bytes = QByteArray("served");
    header->runCommand(Rs);
    // Lets the restore coroutine run to its end before the results are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(source->lookups, QStringList { QStringLiteral("user:bob-personal") });
    EXPECT_EQ(source->downloads, QStringList { QStringLiteral("av-7") });
    EXPECT_EQ(header->avatarBytes(), QByteArray("served"));
    // Restored: offered again only after a removal or a new picture.
    EXPECT_TRUE(header->isRestored());
    EXPECT_FALSE(header->isRestoring());

    // One report for each step in order: upload, removal, restore. The removal carries no bytes
    // and has the deleted flag set, which the restore clears again by reporting the served picture
    // with its id.
    ASSERT_EQ(reported.avatars.size(), 3);
    EXPECT_EQ(reported.avatars[0].bytes, QByteArray("new"));
    EXPECT_FALSE(reported.avatars[0].isDeleted);
    EXPECT_EQ(reported.avatars[1].bytes, std::nullopt);
    EXPECT_TRUE(reported.avatars[1].isDeleted);
    EXPECT_EQ(reported.avatars[2].bytes, QByteArray("served"));
    EXPECT_EQ(reported.avatars[2].id, QStringLiteral("av-7"));
    EXPECT_TRUE(reported.avatars[2].isRestored);
}

TEST_F(ProfileHeaderTest, ARestoreWithoutAPictureOnTheServiceTellsTheScreen)
{
    make(true, QByteArray("old"));
    header->runCommand(Rm);
    // An empty inner optional inside a set outer one: the service answered and has no picture.
    // Assigning std::nullopt here would empty the outer level and turn this into the failed
    // look-up.
    source->lookup = std::optional<QString>();
    header->runCommand(Rs);
    QCoreApplication::processEvents();
    ASSERT_EQ(reported.avatars.size(), 2);
    // The removal is taken back: the screen would otherwise delete the picture on leaving.
    EXPECT_FALSE(reported.avatars[1].isDeleted);
    EXPECT_TRUE(reported.avatars[1].isRestored);
    // The picture from before the removal is back, in line with the report that nothing is
    // deleted.
    EXPECT_EQ(header->avatarBytes(), QByteArray("old"));
}

TEST_F(ProfileHeaderTest, AFailedLookUpOffersTheRestoreAgain)
{
    make(true, std::nullopt);
    // The failure leaves nothing for the screen to act on, so no report is made, and the restore
    // command has to come back for another try.
    source->lookup = std::nullopt;
    header->runCommand(Rs);
    QCoreApplication::processEvents();
    EXPECT_FALSE(header->isRestoring());
    EXPECT_TRUE(header->avatarCommandIds().contains(Rs));
    EXPECT_TRUE(reported.avatars.isEmpty());
}

TEST_F(ProfileHeaderTest, WithoutAnEditorThereIsNoGallery)
{
    // There is no picture either, so restore is the only command left.
    make(true, std::nullopt, true, true, false);
    EXPECT_EQ(header->avatarCommandIds(), QStringList { Rs });
}

} // namespace vx
