/*
 * Checks what the channel profile and the user's own profile send when their route is left, and
 * when they send nothing. The plain tests pass input structs to the decision functions and compare
 * the results. The fixture tests build a connector over a store and a navigator: they set the
 * state, push the route, build the connector with that route's id and run the event loop so that
 * coroutine results can arrive. The test then acts and usually pops the route, which is what
 * triggers saving. Callbacks write short strings into log, so both the content and the order of
 * the calls are compared as text.
 */
#include "profile_test_support.h"
#include "redux_fixture.h"
#include "ui/connectors/channel_profile_connectors.h"
#include "ui/connectors/own_profile_connectors.h"
#include "ui/connectors/screen_factory.h"
#include "viewer_root.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx {

namespace {

using test::anyRoute;

// The path is a by-value parameter, so the coroutine frame owns a copy. A coroutine lambda that
// captured the path would read it from the closure object, which can be gone once the coroutine
// resumes.
QCoro::Task<std::optional<QString>> directoryOf(std::optional<QString> path)
{
    co_return path;
}

// The admin equals the serverId that open() puts into the state; tests about someone else's
// channel change it to "bob". The picture is known by avatarId alone, without bytes.
ChannelState newsChannel()
{
    ChannelState c;
    c.id = QStringLiteral("news");
    c.alias = QStringLiteral("News");
    c.description = QStringLiteral("Daily");
    c.category = QStringLiteral("cat1");
    c.languageCode = QStringLiteral("en");
    c.avatarId = QStringLiteral("av1");
    c.admin = QStringLiteral("me");
    c.type = ChannelType::COMMON;
    return c;
}

} // namespace

TEST(ChannelProfile, TheMainActionFollowsOwnershipSubscriptionAndExistence)
{
    struct Case
    {
        bool own, subscribed, existing;
        ChannelMainAction action;
    };
    // Ownership comes first: an own channel gives Delete even when it is neither subscribed nor
    // existing. For other channels a subscription gives Unsubscribe, and without one existence
    // decides between Subscribe and None.
    const Case cases[] = {
        { true, true, true, ChannelMainAction::Delete },
        { true, false, false, ChannelMainAction::Delete },
        { false, true, true, ChannelMainAction::Unsubscribe },
        { false, false, true, ChannelMainAction::Subscribe },
        { false, false, false, ChannelMainAction::None },
    };
    for (const Case &c : cases)
        EXPECT_EQ(channelMainAction(c.own, c.subscribed, c.existing), c.action)
            << c.own << c.subscribed << c.existing;
    // Groups are counted from the right, so the first may be short, as the 1 here. 999 and 1000
    // lie on either side of the first separator.
    EXPECT_EQ(groupedByThousands(1234567), QStringLiteral("1'234'567"));
    EXPECT_EQ(groupedByThousands(999), QStringLiteral("999"));
    EXPECT_EQ(groupedByThousands(1000), QStringLiteral("1'000"));
}

TEST(ChannelProfile, WhatLeavingAnOwnChannelSends)
{
    const ChannelState c = [] {
        ChannelState channel = newsChannel();
        channel.avatar = QByteArray("pic");
        return channel;
    }();
    // Builds new inputs on each call, so one case cannot leak into the next. hasChanges is true
    // throughout, so where nothing is sent, something other than that flag must have decided it.
    const auto base = [&c] {
        return ChannelSaveInputs { .channel = c,
                                   .isExisting = true,
                                   .isOwn = true,
                                   .hasChanges = true,
                                   .selectedCategory = QStringLiteral("cat1"),
                                   .selectedLanguage = QStringLiteral("en") };
    };
    struct Case
    {
        const char *name;
        std::function<void(ChannelSaveInputs &)> change;
        bool sends;
    };
    // The blank description is trimmed inside its lambda, so channelSaveEdit sees an empty string
    // rather than three spaces. The emptied name and the blank description both count as nothing
    // to send.
    const Case cases[] = {
        // Equal bytes in another array are no change.
        { "the same picture", [](ChannelSaveInputs &in) { in.newAvatar = QByteArray("pic"); },
          false },
        { "a new picture", [](ChannelSaveInputs &in) { in.newAvatar = QByteArray("new"); }, true },
        { "a removed picture", [](ChannelSaveInputs &in) { in.newAvatar.reset(); }, false },
        { "a new name",
          [](ChannelSaveInputs &in) { in.editedAlias = QStringLiteral("Daily news"); }, true },
        { "an emptied name", [](ChannelSaveInputs &in) { in.editedAlias = QString(); }, false },
        { "a blank description",
          [](ChannelSaveInputs &in) { in.editedDescription = QStringLiteral("   ").trimmed(); },
          false },
        { "another category",
          [](ChannelSaveInputs &in) { in.selectedCategory = QStringLiteral("cat2"); }, true },
        { "someone else's channel",
          [](ChannelSaveInputs &in) {
              // The alias is changed as well, because a new name alone would be sent. The refusal
              // therefore comes from isOwn; the deleted channel below does the same with
              // isExisting.
              in.isOwn = false;
              in.editedAlias = QStringLiteral("X");
          },
          false },
        { "a deleted channel",
          [](ChannelSaveInputs &in) {
              in.isExisting = false;
              in.editedAlias = QStringLiteral("X");
          },
          false },
    };
    for (const Case &k : cases) {
        ChannelSaveInputs in = base();
        k.change(in);
        EXPECT_EQ(channelSaveEdit(in).has_value(), k.sends) << k.name;
    }
    // The edit is a whole ChannelState, not a list of differences. Only the alias is new here;
    // without a new avatar the bytes "pic" stay, and the description stays "Daily".
    ChannelSaveInputs renamed = base();
    renamed.editedAlias = QStringLiteral("Daily news");
    renamed.newAvatar.reset();
    const ChannelState edited = *channelSaveEdit(renamed);
    EXPECT_EQ(edited.alias, QStringLiteral("Daily news"));
    EXPECT_EQ(edited.avatar, QByteArray("pic"));
    EXPECT_EQ(edited.description, QStringLiteral("Daily"));
}

class ChannelProfileTest : public test::StoreFixture
{
protected:
    ChannelProfileTest()
    {
        // Needed before open(), which pushes its routes by name.
        navigator.setRouteFactory(&anyRoute);
        QDir().mkpath(dir.filePath(QStringLiteral("avatars")));
    }
    ChannelProfileState::Inputs inputs()
    {
        ChannelProfileState::Inputs d;
        d.dialogs = dialogs;
        d.avatarCachePath = dir.filePath(QStringLiteral("avatars"));
        d.channelsWebViewUrl = QStringLiteral("https://c.example/");
        // Maps ids to the titles shown: "cat1" appears as "One", while the id is what an edit
        // carries. The lambda captures nothing, so its coroutine does not depend on the closure
        // staying alive.
        d.sources.filters = [](QString) -> QCoro::Task<std::optional<ChannelFilterParams>> {
            ChannelFilterParams p;
            p.categories.insert(QStringLiteral("cat1"), QStringLiteral("One"));
            p.categories.insert(QStringLiteral("cat2"), QStringLiteral("Two"));
            p.languages.insert(QStringLiteral("en"), QStringLiteral("English"));
            co_return p;
        };
        d.callbacks.editChannel = [this](ChannelState c) {
            // A missing alias or category is logged as an empty string, so the entry keeps its two
            // places.
            log.append(QStringLiteral("edit(%1,%2)")
                           .arg(c.alias.value_or(QString()), c.category.value_or(QString())));
        };
        d.callbacks.run = [this](ChannelMainAction a, ChannelState, std::function<void()> done) {
            // The action is logged as its enumerator's number: the tests below expect 1 for
            // deleting an own channel and 2 for leaving a subscribed one.
            log.append(QStringLiteral("run(%1)").arg(int(a)));
            // Completion is reported at once, within the call. The check is needed because calling
            // an empty std::function throws.
            if (done)
                done();
        };
        d.callbacks.showSelectableList = [this](SelectableListParams p) {
            log.append(QStringLiteral("list(%1,%2)").arg(p.title, p.options.join(',')));
            // Moved only after the log line has read the title and options; the other order would
            // log moved-from values.
            lastList = std::move(p);
        };
        return d;
    }
    // Puts the channel into the user's own list, the subscriptions, both or neither. The state
    // must be set before the connector is built, so that the connector starts from it.
    void open(ChannelState channel, bool mine, bool subscribed)
    {
        AppState state;
        state.user.serverId = QStringLiteral("me");
        state.user.alias = QStringLiteral("Me");
        if (mine)
            state.channelList.my.append(ChannelRef(channel));
        if (subscribed)
            state.channelList.subscriptions.append(ChannelRef(channel));
        setState(state);
        // A page below the profile, so that popping the profile has somewhere to return to.
        navigator.pushNamed(QStringLiteral("/channelFeed"));
        routeId = navigator.pushNamed(QStringLiteral("/channelProfile"), channel);
        connector = std::make_unique<ChannelProfileConnector>(&store, channel, &navigator, routeId,
                                                              inputs());
        // Lets pending coroutine results, such as the filters, arrive before the test looks at the
        // profile.
        QCoreApplication::processEvents();
    }
    ChannelProfileState &profile() { return *connector->profile(); }

    QTemporaryDir dir;
    Navigator navigator;
    quint64 routeId = 0;
    QStringList log;
    std::optional<SelectableListParams> lastList;
    std::shared_ptr<test::RecordingProfileDialogs> dialogs
        = std::make_shared<test::RecordingProfileDialogs>(false);
    // Declared last and so destroyed first, while the navigator, the log and the dialogs it was
    // given still exist.
    std::unique_ptr<ChannelProfileConnector> connector;
};

TEST_F(ChannelProfileTest, LeavingAnUntouchedOwnChannelSendsNothingThoughItsPictureCameFromTheCache)
{
    // The cache file is named after the channel's avatarId, "av1", with .jpg added.
    QFile cached(dir.filePath(QStringLiteral("avatars/av1.jpg")));
    ASSERT_TRUE(cached.open(QIODevice::WriteOnly));
    cached.write("cached");
    // Closing flushes the bytes to disk before open() builds the profile that reads them.
    cached.close();
    open(newsChannel(), true, false);
    EXPECT_TRUE(profile().isEditable());
    EXPECT_EQ(profile().header()->avatar(), QByteArray("cached"));
    EXPECT_EQ(profile().categoryTitle(), QStringLiteral("One"));
    // The editor opened and closed without typing: no edit either.
    profile().toggleDescriptionEditing(true);
    profile().toggleDescriptionEditing(false);
    navigator.pop();
    // The header shows "cached" although the channel itself has no avatar bytes. That difference
    // comes from loading and must not count as the user's change.
    EXPECT_TRUE(log.isEmpty()) << log.join(' ').toStdString();
}

TEST_F(ChannelProfileTest, ACategoryChosenFromTheListIsSavedOnLeaving)
{
    open(newsChannel(), true, false);
    profile().chooseCategory();
    ASSERT_TRUE(lastList);
    EXPECT_EQ(log, QStringList { QStringLiteral("list(Category,One,Two)") });
    // "cat1" is the channel's category and "One" is the first option, hence index 0.
    EXPECT_EQ(lastList->selected, 0);
    // Plays the part of the list screen: choosing index 1 reaches the profile through the
    // parameters it handed over, and its title changes to "Two".
    SelectableListState list(*lastList);
    list.choose(1);
    EXPECT_EQ(profile().categoryTitle(), QStringLiteral("Two"));
    navigator.pop();
    // Leaving sends the id "cat2", not the title, and the alias goes along unchanged.
    EXPECT_EQ(log.last(), QStringLiteral("edit(News,cat2)"));
}

TEST_F(ChannelProfileTest, TheDescriptionEditorCutsAndSavesTheTrimmedText)
{
    open(newsChannel(), true, false);
    profile().toggleDescriptionEditing(true);
    EXPECT_EQ(profile().descriptionText(), QStringLiteral("Daily"));
    // The limit applies as soon as the text is set: 200 characters come back as 180 while the
    // editor is still open.
    profile().setDescriptionText(QString(200, QLatin1Char('a')));
    EXPECT_EQ(profile().descriptionText().size(), 180);
    profile().setDescriptionText(QStringLiteral("  Weekly  "));
    // Closing the editor is what takes the text over, without the spaces around it.
    profile().toggleDescriptionEditing(false);
    EXPECT_EQ(profile().description(), QStringLiteral("Weekly"));
}

TEST_F(ChannelProfileTest, DeletingNeedsTheHoldWhileSubscribedAndThenSavesNothing)
{
    open(newsChannel(), true, true);
    // A pending rename that leaving would otherwise send. Without it, the last check could not
    // tell a suppressed save from having nothing to save.
    profile().onChangeAlias(QStringLiteral("Renamed"));
    // The argument says whether the button was held. A short press on a subscribed channel shows
    // the hint and runs nothing.
    profile().deleteChannel(false);
    EXPECT_EQ(dialogs->toasts, QStringList { QStringLiteral("Hold to delete") });
    EXPECT_TRUE(log.isEmpty());
    profile().deleteChannel(true);
    EXPECT_EQ(log, QStringList { QStringLiteral("run(1)") });
    navigator.pop();
    // Still the single run entry: after the deletion the rename is dropped, so no edit follows it.
    EXPECT_EQ(log.size(), 1);
}

TEST_F(ChannelProfileTest, SomeoneElsesChannelJoinsOrLeavesAndSharesItsLink)
{
    ChannelState channel = newsChannel();
    channel.admin = QStringLiteral("bob");
    channel.description.reset();
    open(channel, false, true);
    EXPECT_FALSE(profile().isEditable());
    EXPECT_FALSE(profile().showsDescription());
    profile().runMain();
    EXPECT_EQ(log, QStringList { QStringLiteral("run(2)") });
    profile().copyLink();
    // The link is channelsWebViewUrl followed by the id "news", not by the alias "News".
    EXPECT_EQ(dialogs->copied, QStringList { QStringLiteral("https://c.example/news") });
    profile().share();
    EXPECT_EQ(dialogs->shared, QStringList { QStringLiteral("news") });
    // "Search post" has no screen; someone else's channel has no delete either.
    EXPECT_TRUE(profile().topButtons().isEmpty());
}

TEST_F(ChannelProfileTest, AChannelMarkedDeletedOffersNothing)
{
    ChannelState channel = newsChannel();
    channel.admin = QStringLiteral("bob");
    channel.isDeleted = true;
    open(channel, false, false);
    EXPECT_FALSE(profile().isExisting());
    EXPECT_EQ(profile().mainAction(), ChannelMainAction::None);
    EXPECT_EQ(profile().info(), QStringLiteral("The channel has been deleted"));
    // The copy and share calls are made anyway, to show that the profile itself ignores them for a
    // deleted channel and does not rely on hidden buttons.
    profile().copyId();
    profile().copyLink();
    profile().share();
    EXPECT_TRUE(dialogs->copied.isEmpty());
    EXPECT_TRUE(dialogs->shared.isEmpty());
}

TEST(OwnProfile, WhatLeavingTheOwnProfileSends)
{
    const CarouselItemEntity kept { QStringLiteral("/d/avatar1.jpg"), QByteArray("old") };
    const CarouselItemEntity fresh { QStringLiteral("/d/avatar2.jpg"), QByteArray("new") };
    // The defaults describe an account whose alias is "Ann" and whose avatar is kept, so each
    // check below changes just what it is about.
    const auto in = [&](std::optional<CarouselItemEntity> chosen, QString alias = "Ann") {
        return OwnProfileSaveInputs { .hasChanges = true,
                                      .chosen = chosen,
                                      .accountAvatar = QByteArray("old"),
                                      .accountAvatarPath = kept.path,
                                      .alias = alias,
                                      .accountAlias = QStringLiteral("Ann"),
                                      .newPath = chosen ? chosen->path : QString() };
    };
    // A default plan means nothing to do: the chosen page holds the bytes the account already has.
    EXPECT_EQ(ownProfileSavePlan(in(kept)), OwnProfileSavePlan {});
    // The empty page for an account with an avatar: deleted, and its file goes with it once the
    // service agreed.
    EXPECT_EQ(ownProfileSavePlan(in(std::nullopt)),
              (OwnProfileSavePlan { .deleteAvatar = true, .deletePath = kept.path }));
    // The whole plan is compared, so this also shows that replacing a picture asks for no deletion
    // of the old file.
    EXPECT_EQ(ownProfileSavePlan(in(fresh)),
              (OwnProfileSavePlan { .upload = std::pair(QByteArray("new"), fresh.path) }));
    // An empty alias is dropped rather than sent as an empty name.
    EXPECT_EQ(ownProfileSavePlan(in(kept, "")), OwnProfileSavePlan {});
    EXPECT_EQ(ownProfileSavePlan(in(kept, "Anna")),
              (OwnProfileSavePlan { .alias = QStringLiteral("Anna") }));
    // A new picture and a new alias together still send nothing when hasChanges is false.
    OwnProfileSaveInputs untouched = in(fresh, "Anna");
    untouched.hasChanges = false;
    EXPECT_EQ(ownProfileSavePlan(untouched), OwnProfileSavePlan {});
}

class OwnProfileTest : public test::StoreFixture
{
protected:
    OwnProfileTest()
    {
        navigator.setRouteFactory(&anyRoute);
        // The panel's first page, which a pop never takes.
        navigator.pushNamed(QStringLiteral("/idleScreen"));
    }
    OwnProfileCallbacks callbacks()
    {
        OwnProfileCallbacks c;
        c.updateAlias = [this](QString alias) {
            log.append(QStringLiteral("alias(") + alias + ')');
        };
        c.uploadAvatar = [this](QByteArray bytes, QString path) {
            // Only the file name is logged, since the temporary directory has a different path on
            // each run.
            log.append(QStringLiteral("upload(%1,%2)")
                           .arg(QString::fromLatin1(bytes), QFileInfo(path).fileName()));
        };
        c.deleteAvatar = [this](std::optional<QString> path) {
            // The dash marks a deletion without a file.
            log.append(QStringLiteral("deleteAvatar(%1)")
                           .arg(path ? QFileInfo(*path).fileName() : QStringLiteral("-")));
        };
        return c;
    }
    void writeAvatar(const QString &name, const QByteArray &bytes)
    {
        // The file closes and flushes when it goes out of scope, so the bytes are on disk before a
        // profile reads the directory.
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // With directoryKnown false the directory coroutine yields nullopt, as when the avatar folder
    // cannot be told.
    void openProfile(std::optional<QByteArray> avatar, bool directoryKnown = true)
    {
        AppState state;
        state.user.serverId = QStringLiteral("me");
        state.user.alias = QStringLiteral("Ann");
        state.user.avatar = avatar;
        setState(state);
        routeId = navigator.pushNamed(QStringLiteral("/userProfile"));
        UserProfileState::Inputs d;
        d.callbacks = callbacks();
        const std::optional<QString> path
            = directoryKnown ? std::optional(dir.path()) : std::nullopt;
        d.directory = [path] {
            return directoryOf(path);
        };
        d.avatarsOf = &getAllUsedAvatarsData;
        // A fixed name instead of a generated one, so the expected log entry is known. It differs
        // from the avatar1000.jpg that tests write themselves.
        d.newFileName = [](QString directory) {
            return QDir(directory).filePath(QStringLiteral("avatar2000.jpg"));
        };
        connector = std::make_unique<UserProfileConnector>(&store, &navigator, routeId, d);
        // Attached before the event loop runs, so pages that arrive later are checked as well. In
        // Fatal mode a broken model signal or index aborts the test program.
        tester = std::make_unique<QAbstractItemModelTester>(
            connector->profile()->pages(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        QCoreApplication::processEvents();
    }
    UserProfileState &profile() { return *connector->profile(); }

    QTemporaryDir dir;
    Navigator navigator;
    quint64 routeId = 0;
    QStringList log;
    std::unique_ptr<UserProfileConnector> connector;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(OwnProfileTest, WithoutAnAvatarTheEmptyPageIsChosenAndLeavingSendsNothing)
{
    openProfile(std::nullopt);
    EXPECT_EQ(profile().pages()->rowCount(), 1);
    EXPECT_EQ(profile().selectedIndex(), 0);
    // Choosing the page that is already selected is not a change.
    profile().selectPage(0);
    EXPECT_FALSE(profile().hasChanges());
    navigator.pop();
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(OwnProfileTest, ANewPictureTouchesNoFileUntilTheServiceTookIt)
{
    writeAvatar(QStringLiteral("avatar1000.jpg"), "old");
    openProfile(QByteArray("old"));
    // One page for the stored picture and one empty page, which comes last.
    EXPECT_EQ(profile().pages()->rowCount(), 2);
    EXPECT_TRUE(profile().isEditable());
    profile().onChangeAvatar(QByteArray("new"));
    EXPECT_EQ(profile().selectedIndex(), 0);
    // Still two: the new picture takes the old one's place instead of adding a page.
    EXPECT_EQ(profile().pages()->rowCount(), 2);
    // The old file stays while the upload may still be refused; the new one is written by it.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("avatar1000.jpg"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("avatar2000.jpg"))));
    navigator.pop();
    EXPECT_EQ(log, QStringList { QStringLiteral("upload(new,avatar2000.jpg)") });
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("avatar1000.jpg"))));
}

TEST_F(OwnProfileTest, RemovingTheAvatarLeavesItsFileToTheDeletion)
{
    writeAvatar(QStringLiteral("avatar1000.jpg"), "old");
    openProfile(QByteArray("old"));
    profile().onChangeAvatar(std::nullopt);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("avatar1000.jpg"))));
    // The alias is emptied too, yet the log holds only the deletion: an empty name is not sent.
    profile().onChangeAlias(QString());
    navigator.pop();
    EXPECT_EQ(log, QStringList { QStringLiteral("deleteAvatar(avatar1000.jpg)") });
}

TEST_F(OwnProfileTest, ADoubleTapOnAPageWithAPictureOpensItInTheViewer)
{
    writeAvatar(QStringLiteral("avatar1000.jpg"), "old");
    openProfile(QByteArray("old"));
    test::ViewerRoot viewer;
    // Page 0 is the picture and page 1 the empty page, so this opens nothing.
    profile().openPage(1);
    EXPECT_FALSE(viewer.shown()) << "the empty page has no picture";
    profile().openPage(0);
    const MediaViewerParams *params = viewer.shown();
    ASSERT_TRUE(params);
    ASSERT_EQ(params->mediaFiles.size(), 1);
    // The id is the user's serverId with "-avatar" added, and the file name is the alias with
    // .jpg.
    EXPECT_EQ(params->mediaFiles[0].id, QStringLiteral("me-avatar"));
    EXPECT_EQ(params->mediaFiles[0].name, QStringLiteral("Ann.jpg"));
    EXPECT_EQ(params->subFolder, QStringLiteral("avatars"));
    EXPECT_EQ(params->imageBytes, QByteArray("old"));
}

TEST_F(OwnProfileTest, NothingIsEditableBeforeTheDirectoryIsKnown)
{
    openProfile(QByteArray("old"), false);
    EXPECT_FALSE(profile().isEditable());
    EXPECT_FALSE(profile().header()->editable());
    // Calling the setter directly shows that the state refuses the change itself, whatever the
    // header offers.
    profile().onChangeAvatar(QByteArray("new"));
    EXPECT_FALSE(profile().hasChanges());
}

// Reuses the directory, navigator, log and callbacks of the base, so both screens are checked
// against the same log format.
class ProfileEditorTest : public OwnProfileTest
{
protected:
    void openEditor(std::optional<QByteArray> avatar, QString avatarId = {})
    {
        AppState state;
        state.user.serverId = QStringLiteral("me");
        state.user.personalId = QStringLiteral("ann-7");
        state.user.alias = QStringLiteral("Ann");
        state.user.avatar = avatar;
        state.user.avatarId = avatarId;
        setState(state);
        routeId = navigator.pushNamed(QStringLiteral("/editProfile"));
        ProfileEditorState::Inputs d;
        d.callbacks = callbacks();
        const QString path = dir.path();
        d.directory = [path] {
            return directoryOf(path);
        };
        d.avatarsOf = &getAllUsedAvatarsData;
        d.newFileName = [](QString directory) {
            return QDir(directory).filePath(QStringLiteral("avatar2000.jpg"));
        };
        // Only logs the id and supplies no picture, so an avatar seen after restoring is the
        // editor's own doing.
        d.restoreAvatar = [this](QString id) -> QCoro::Task<> {
            log.append(QStringLiteral("restore(") + id + ')');
            co_return;
        };
        // When a test opens a second editor, the new connector is built before the assignment
        // destroys the old one.
        editor = std::make_unique<ProfileEditorConnector>(&store, &navigator, routeId, d);
        QCoreApplication::processEvents();
    }
    std::unique_ptr<ProfileEditorConnector> editor;
};

TEST_F(ProfileEditorTest, TheAliasIsCutTrimmedAndSentOnlyWhenChanged)
{
    openEditor(std::nullopt);
    // One character over the limit: 51 go in and 50 remain.
    editor->editor()->setFieldText(QString(51, QLatin1Char('x')));
    EXPECT_EQ(editor->editor()->fieldText().size(), 50);
    editor->editor()->setFieldText(QStringLiteral("  Anna  "));
    navigator.pop();
    EXPECT_EQ(log, QStringList { QStringLiteral("alias(Anna)") });
    // Cleared so that the second round is judged on its own entries.
    log.clear();
    openEditor(std::nullopt);
    // Trimmed, this equals the account's alias, so the spaces alone are no change.
    editor->editor()->setFieldText(QStringLiteral(" Ann "));
    navigator.pop();
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(ProfileEditorTest, RemovingPassesTheAvatarFileAndRestoringBeforeLeavingSendsNothing)
{
    writeAvatar(QStringLiteral("avatar1000.jpg"), "old");
    openEditor(QByteArray("old"), QStringLiteral("av1"));
    editor->editor()->removeAvatar();
    navigator.pop();
    EXPECT_EQ(log, QStringList { QStringLiteral("deleteAvatar(avatar1000.jpg)") });
    log.clear();
    // The callback only logs, so avatar1000.jpg is still on disk and the second round starts from
    // the same avatar as the first.
    openEditor(QByteArray("old"), QStringLiteral("av1"));
    editor->editor()->removeAvatar();
    editor->editor()->restoreAvatar();
    // Restoring runs through a coroutine; the event loop gives it a chance to finish before the
    // avatar is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor->editor()->hasAvatar());
    navigator.pop();
    // The restore call stands alone: the removal before it leaves no deletion to send.
    EXPECT_EQ(log, QStringList { QStringLiteral("restore(av1)") });
}

TEST_F(ProfileEditorTest, ATapOnTheAvatarOpensItInTheViewerWhenThereIsOne)
{
    test::ViewerRoot viewer;
    openEditor(std::nullopt);
    editor->editor()->openAvatar();
    EXPECT_FALSE(viewer.shown());
    // No avatar file is written here, so the bytes the viewer shows come from the user state.
    openEditor(QByteArray("old"));
    editor->editor()->openAvatar();
    const MediaViewerParams *params = viewer.shown();
    ASSERT_TRUE(params);
    EXPECT_EQ(params->mediaFiles[0].id, QStringLiteral("me-avatar"));
    EXPECT_EQ(params->mediaFiles[0].name, QStringLiteral("Ann.jpg"));
    // Empty here, whereas the own profile's page passes "avatars".
    EXPECT_EQ(params->subFolder, QString());
    EXPECT_EQ(params->imageBytes, QByteArray("old"));
}

TEST_F(ProfileEditorTest, APickedImageIsUploadedUnderAFreshName)
{
    openEditor(QByteArray("old"));
    editor->editor()->onPicked(QByteArray("new"));
    navigator.pop();
    // The name comes from newFileName, and no deletion of the previous avatar is sent with the
    // upload.
    EXPECT_EQ(log, QStringList { QStringLiteral("upload(new,avatar2000.jpg)") });
}

} // namespace vx
