// The channel screens offscreen, each with its connector on a prepared state: what they show and
// what a tap sets off, with pictures in a light and a dark theme.
#include "app_context/app_context_holder.h"
#include "context/media_helpers.h"
#include "modules/service_registry.h"
#include "qml_root.h"
#include "recording_channel_dispatcher.h"
#include "redux/reducers/common_reducers.h"
#include "redux_fixture.h"
#include "system/version.h"
#include "ui/channels/channel_avatar_picker.h"
#include "ui/connectors/channel_connectors.h"
#include "ui/connectors/screen_factory.h"
#include "ui/elements/theme.h"
#include "viewer_root.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::RecordingChannelDispatcher;

// Searches depth first, the item itself before its children, and returns the first match.
// isVisible() is also false when a parent is hidden, so nullptr means either absent or not shown;
// an item of zero height still counts as visible.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name && root->isVisible())
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

// Adds to the list it is given without clearing it, in tree order, and goes on below a match, so
// nested items of the same name are found too.
void collect(QQuickItem *root, const QString &name, QList<QQuickItem *> &found)
{
    if (root->objectName() == name && root->isVisible())
        found << root;
    for (QQuickItem *child : root->childItems())
        collect(child, name, found);
}

// The admin is "other", so a test that sets the user to "me" looks at the channel as somebody who
// does not own it. The type keeps its default unless the test changes it.
ChannelState channel(const QString &id, const QString &alias, qint64 subscribers, qint64 posts = 0,
                     int unread = 0)
{
    ChannelState c;
    c.id = id;
    c.alias = alias;
    c.description = QStringLiteral("News, notes and pictures from ") + alias;
    c.admin = QStringLiteral("other");
    c.color = 0xff5b8edcu;
    c.subscribersCount = subscribers;
    c.postsCount = posts;
    c.unreadCount = unread;
    return c;
}

// Finishes without suspending and ignores its argument. The order counts: chooseCategory(1) in the
// creator test means "art", and the language key "de" is looked up here as "German".
QCoro::Task<std::optional<ChannelFilterParams>> filterParams(QString)
{
    co_return ChannelFilterParams { .categories
                                    = { { QStringLiteral("news"), QStringLiteral("News") },
                                        { QStringLiteral("art"), QStringLiteral("Art") } },
                                    .languages
                                    = { { QStringLiteral("en"), QStringLiteral("English") },
                                        { QStringLiteral("de"), QStringLiteral("German") } } };
}

// Stands in for the file dialog: it answers at once with the files the test has put in, whatever
// the flag says.
class Chooser : public ImageChooser
{
public:
    QStringList files;
    QCoro::Task<QStringList> chooseImages(bool) override { co_return files; }
};

// Each test prepares a state, makes a connector on the fixture's store and hands it to show().
// Nothing is loaded, since the dispatcher only records; the tests look up items by object name and
// check what was recorded.
class ChannelScreensTest : public test::StoreFixture
{
protected:
    // The theme and the service registry are shared by the whole process, so both are set up here
    // and put back in the destructor. The window must be shown before a screen can be exposed,
    // clicked or grabbed.
    ChannelScreensTest()
    {
        Theme::instance()->start(0);
        engine.addImportPath(QStringLiteral("qrc:/"));
        const QString cache = home.filePath(QStringLiteral("cache"));
        context->setSystemPaths({ home.path(), home.path(), cache, cache + "/images/avatars" });
        // QImage::save does not create folders, so picture() needs this one to exist.
        QDir().mkpath(cache + QStringLiteral("/images/thumb"));
        QDir().mkpath(cache + QStringLiteral("/images/avatars"));
        ServiceRegistry::instance().registerSingleton(context);
        window.resize(520, 720);
        window.show();
    }
    ~ChannelScreensTest() override
    {
        // The screen goes first, while the window and the engine, which are members, still exist.
        // Its connector is its child and goes with it.
        delete screen;
        ServiceRegistry::instance().reset();
        Theme::instance()->start(0);
    }
    // Replaces the current screen by the given QML file from the Channels module. The connector
    // must be a new one for each call, because the screen takes ownership of it and the next call
    // deletes both.
    void show(const char *file, ConnectorBase *connector)
    {
        delete screen;
        QQmlComponent component(
            &engine, QUrl(QStringLiteral("qrc:/Vantrelux/Channels/") + QLatin1String(file)));
        screen = test::createRoot<QQuickItem>(
            component,
            { { QStringLiteral("connector"), QVariant::fromValue<QObject *>(connector) } });
        connector->setParent(screen);
        // Without a parent item in the window the screen would not be drawn. Nothing ties its size
        // to the window, so a test that resizes the window must set the screen's size again.
        screen->setParentItem(window.contentItem());
        screen->setSize(window.size());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);
    }
    // Returns nullptr for an item that is absent or hidden, which lets the tests check with
    // EXPECT_FALSE that something is not shown.
    QQuickItem *item(const char *name) const { return findItem(screen, QString::fromLatin1(name)); }
    QList<QQuickItem *> items(const char *name) const
    {
        QList<QQuickItem *> found;
        collect(screen, QString::fromLatin1(name), found);
        return found;
    }
    // Clicks the middle of the item in window coordinates, so the item must lie inside the window
    // with nothing over it. The assertion leaves only this method; the calling test goes on.
    void click(QQuickItem *target, Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_TRUE(target);
        QTest::mouseClick(
            &window, button, {},
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    // Saves two pictures to "screens" under the working directory, for instance
    // channels_my_light.png and channels_my_dark.png. It ends on theme 0 again, so the test
    // continues in the light theme; the waits let the bindings and the scene follow each switch.
    void grabBoth(const QString &name)
    {
        const QString dir = QDir::current().absoluteFilePath(QStringLiteral("screens"));
        QDir().mkpath(dir);
        QTest::qWait(50);
        EXPECT_TRUE(window.grabWindow().save(dir + QLatin1Char('/') + name + "_light.png"));
        Theme::instance()->setThemeIndex(1);
        QTest::qWait(50);
        EXPECT_TRUE(window.grabWindow().save(dir + QLatin1Char('/') + name + "_dark.png"));
        Theme::instance()->setThemeIndex(0);
        QTest::qWait(20);
    }
    // Writes a thumbnail to images/thumb under the name of the media id, so picture("m1", ...)
    // gives the file for the media entry "m1". It must be there before the screen is shown. The
    // returned path also serves as a picked file in the editor test.
    QString picture(const QString &name, QColor color)
    {
        const QString path = context->systemPaths().cachePath + QStringLiteral("/images/thumb/")
            + name + QStringLiteral(".jpg");
        QImage image(400, 260, QImage::Format_RGB32);
        image.fill(color);
        // Draws a darker line on each twentieth row, 13 in all from 0 to 240, so that scaling and
        // cropping can be seen in the saved pictures.
        for (int y = 0; y < 260; y += 20)
            for (int x = 0; x < 400; ++x)
                image.setPixelColor(x, y, color.darker(130));
        EXPECT_TRUE(image.save(path, "JPEG"));
        return path;
    }

    // Declared before the members that work with its paths, so the folder is removed only after
    // they are gone.
    QTemporaryDir home;
    std::shared_ptr<AppContextHolder> context
        = std::make_shared<AppContextHolder>(Version(QStringLiteral("1.0.0")), QStringLiteral("1"),
                                             QStringLiteral("vantrelux"), QStringLiteral("device"));
    std::shared_ptr<RecordingChannelDispatcher> dispatcher
        = std::make_shared<RecordingChannelDispatcher>();
    QQmlEngine engine;
    QQuickWindow window;
    // Owned by the fixture: show() and the destructor delete it, and deleting nullptr before the
    // first show() does nothing.
    QQuickItem *screen = nullptr;
};

TEST_F(ChannelScreensTest, TheFactoryNamesTheChannelScreens)
{
    // The source lookup needs no more than the store, so the other fields of the context keep
    // their defaults.
    ScreenFactory factory(ScreenContext { .store = &store });
    EXPECT_EQ(factory.source(QStringLiteral("ChannelsConnector")),
              QUrl(QStringLiteral("qrc:/Vantrelux/Channels/Channels.qml")));
    EXPECT_EQ(factory.source(QStringLiteral("ChannelFeedConnector")),
              QUrl(QStringLiteral("qrc:/Vantrelux/Channels/ChannelFeed.qml")));
    // The screen file is not always named after its connector: this one leads to PostEditor.qml.
    EXPECT_EQ(factory.source(QStringLiteral("CreatePostConnector")),
              QUrl(QStringLiteral("qrc:/Vantrelux/Channels/PostEditor.qml")));
}

TEST_F(ChannelScreensTest, TheTabsShowTheirListsTheCatalogueFooterAndTheCreateButton)
{
    AppState state;
    const ChannelState followed
        = channel(QStringLiteral("s1"), QStringLiteral("City news"), 1234567, 312, 3);
    // Only the full catalogue contains the draft, so its mark can be looked for once the second
    // tab is open.
    ChannelState draft = channel(QStringLiteral("d1"), QStringLiteral("My draft"), 0);
    draft.type = ChannelType::DRAFT;
    state.channelList.subscriptions
        = { ChannelRef(followed),
            ChannelRef(channel(QStringLiteral("s2"), QStringLiteral("Garden tips"), 88, 41)) };
    state.channelList.all = ChannelList {
        ChannelRef(followed),
        ChannelRef(channel(QStringLiteral("a2"), QStringLiteral("Photo walks"), 5120, 97)),
        ChannelRef(draft)
    };
    state.channelList.channelsPageSize = 20;
    setState(state);
    // A plain pointer on purpose: show() gives the connector to the screen, and the test may use
    // it as long as that screen stands.
    auto *connector = new ChannelsConnector(&store, dispatcher, filterParams);
    show("Channels.qml", connector);
    EXPECT_EQ(dispatcher->count(QStringLiteral("LoadLocalChannels")), 1) << "set-up loads";
    QList<QQuickItem *> subscribedTiles;
    // Searches below the tab's own item, so that tiles on the other pages do not count.
    collect(item("subscribedTab"), QStringLiteral("channelTile"), subscribedTiles);
    EXPECT_EQ(subscribedTiles.size(), 2);
    ASSERT_TRUE(item("unreadBadge"));
    EXPECT_FALSE(item("createChannelButton"));
    // Each tab's title actions: finding a channel to join, to view; the filter.
    EXPECT_TRUE(item("icon_plus_rounded_24"));
    EXPECT_FALSE(item("icon_search_24"));
    grabBoth(QStringLiteral("channels_subscribed"));

    click(item("channelsTab1"));
    // Gives the change of page time to finish before the title icons are checked, as items on the
    // way out could still be visible.
    QTest::qWait(300);
    EXPECT_EQ(connector->currentTab(), 1);
    EXPECT_TRUE(item("icon_search_24"));
    EXPECT_TRUE(item("icon_filter_24"));
    EXPECT_FALSE(item("icon_plus_rounded_24"));
    connector->toggleFilter();
    QTest::qWait(250);
    ASSERT_TRUE(item("channelFilterBar"));
    EXPECT_GT(item("channelFilterBar")->height(), 80);
    ASSERT_TRUE(item("draftMark"));
    // The dispatcher never calls back, so the test plays the loader: it completes the reload, then
    // reports that there is no further page. The footer text must follow from that. last() throws
    // if one of the two was never asked for.
    auto &reload = dispatcher->last<ReloadChannelsAction>(QStringLiteral("ReloadChannels"));
    reload.onComplete();
    dispatcher->last<LoadChannelsPageAction>(QStringLiteral("LoadChannelsPage")).onNoMore();
    QTest::qWait(50);
    ASSERT_TRUE(item("catalogueFooterText"));
    EXPECT_EQ(item("catalogueFooterText")->property("text").toString(),
              QStringLiteral("No more channels"));
    grabBoth(QStringLiteral("channels_all_filter"));

    click(item("channelsTab2"));
    QTest::qWait(300);
    // A closed bar is still found, with a height of 0, so the height is checked and not its
    // absence.
    EXPECT_FALSE(item("channelFilterBar")->height() > 0);
    ASSERT_TRUE(item("createChannelButton"));
    // None of the prepared channels belongs on the third tab, so the text for an empty list stands
    // there.
    ASSERT_TRUE(item("emptyTexts"));
    EXPECT_FALSE(item("icon_search_24"));
    EXPECT_FALSE(item("icon_plus_rounded_24"));
    grabBoth(QStringLiteral("channels_my"));
}

TEST_F(ChannelScreensTest, TheCatalogueShowsAProgressIndicatorUntilItsFirstPage)
{
    setState(AppState {});
    // No source for the filter values is given; the catalogue must ask for its first page without
    // one.
    auto *connector = new ChannelsConnector(&store, dispatcher, {});
    show("Channels.qml", connector);
    click(item("channelsTab1"));
    QTest::qWait(300);
    EXPECT_TRUE(item("catalogueLoading"));
    EXPECT_FALSE(item("catalogue"));
    // The request is recorded but never answered, which keeps the indicator up. Exactly one
    // request is expected, so showing the tab must not ask twice.
    EXPECT_EQ(dispatcher->count(QStringLiteral("LoadChannelsPage")), 1);
}

TEST_F(ChannelScreensTest, TheFeedShowsTextAndPicturePostsWithReactions)
{
    AppState state;
    // Differs from the channel's admin "other", which is why the button for a new post must be
    // missing further down.
    state.user.serverId = QStringLiteral("me");
    const ChannelState c = channel(QStringLiteral("c1"), QStringLiteral("City news"), 1234567);
    state.channelList.selectedChannel = ChannelRef(c);
    state.channelList.subscriptions = { ChannelRef(c) };
    picture(QStringLiteral("m1"), QColor(0x4a90d9));
    picture(QStringLiteral("m2"), QColor(0xd98c4a));
    PostList posts;
    // Only p0 carries pictures and only p1 a link. The counters differ by post, 1200 to 1203 views
    // and 10 to 13 likes, so a mixed-up row can be seen in the picture.
    for (int i = 0; i < 4; ++i) {
        PostState p;
        p.id = QStringLiteral("p") + QString::number(i);
        p.channelId = c.id;
        p.header = QStringLiteral("Post number ") + QString::number(i + 1);
        p.content = i == 1 ? QStringLiteral("The bridge opens again on Monday, see "
                                            "https://city.example/bridge for the times.")
                           : QStringLiteral("A short note.");
        p.createDate = QDateTime(QDate(2026, 12, 1 + i), QTime(9, 30));
        p.viewsCount = 1200 + i;
        p.likesCount = 10 + i;
        p.localStatus = PostStatus::READ;
        if (i == 0) {
            OrderedMap<MediaFile> media;
            media.insert(QStringLiteral("m1"),
                         MediaFile { .id = QStringLiteral("m1"), .name = QStringLiteral("a.jpg") });
            media.insert(QStringLiteral("m2"),
                         MediaFile { .id = QStringLiteral("m2"), .name = QStringLiteral("b.jpg") });
            p.media = media;
        }
        posts << PostRef(p);
    }
    // The entry under the channel's id marks its posts as loaded. Without one the feed shows its
    // loading indicator, as the test of the deleted channel checks.
    state.channelList.posts = { { c.id, posts } };
    // The user's own reactions are kept apart from the post: this id makes the liked icon appear
    // on p0.
    state.channelList.likesCache = { QStringLiteral("p0") };
    setState(state);
    auto *connector = new ChannelFeedConnector(&store, dispatcher, nullptr);
    show("ChannelFeed.qml", connector);
    EXPECT_FALSE(item("postsLoading"));
    // Only a lower bound, as the list need not create views for posts outside the window. The two
    // collage items both belong to p0.
    EXPECT_GE(items("postView").size(), 2);
    EXPECT_EQ(items("collageItem").size(), 2);
    EXPECT_TRUE(item("likedIcon"));
    EXPECT_FALSE(item("createPostButton")) << "not the owner";
    ASSERT_TRUE(item("feedSubscribers"));
    EXPECT_EQ(item("feedSubscribers")->property("text").toString(),
              QStringLiteral("Subscribers: 1'234'567"));
    grabBoth(QStringLiteral("channel_feed"));

    QList<QQuickItem *> likes = items("likeButton");
    ASSERT_FALSE(likes.isEmpty());
    click(likes.first());
    EXPECT_EQ(dispatcher->count(QStringLiteral("PostReaction")), 1);
    // A secondary click on a post opens its menu: Copy and Share for a subscriber.
    QQuickItem *card = nullptr;
    // Takes a card whose middle is at least 80 below the top and 40 above the bottom of the
    // window, so that the click lands on the card and not on what borders the feed. There is no
    // break, so the last such card is used.
    for (QQuickItem *candidate : items("postCard")) {
        const QPointF centre
            = candidate->mapToScene(QPointF(candidate->width() / 2, candidate->height() / 2));
        if (centre.y() > 80 && centre.y() < window.height() - 40)
            card = candidate;
    }
    ASSERT_TRUE(card);
    click(card, Qt::RightButton);
    // The menu is reached through a property of its holder and its rows through the window's
    // content item, since an open popup is not placed below the screen's item.
    QObject *menu = item("postMenu")->property("menu").value<QObject *>();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("visible").toBool(); }));
    QList<QQuickItem *> menuRows;
    collect(window.contentItem(), QStringLiteral("menuRow"), menuRows);
    EXPECT_EQ(menuRows.size(), 2);
    // Closes the menu, which would otherwise take the next click.
    QTest::keyClick(&window, Qt::Key_Escape);
    QQuickItem *list = item("postList");
    ASSERT_TRUE(list);
    // The lower edge of p0 in the list's own coordinates, so it equals the list's height when the
    // post ends at the bottom. If p0 has no visible item the result is -1, which cannot match that
    // height.
    const auto newestBottom = [&] {
        QQuickItem *newest = item("post_p0");
        return newest ? newest->mapToItem(list, QPointF(0, newest->height())).y() : -1.0;
    };
    // A tap on the second picture opens the viewer over the window with the post's pictures,
    // from that one. The feed stays where it was, also in a window lower than the post.
    window.resize(520, 330);
    screen->setSize(window.size());
    QTest::qWait(100);
    const double bottomBeforeTap = newestBottom();
    {
        // Lives in its own block so that the viewer is gone before the position of the feed is
        // measured again.
        test::ViewerRoot viewer;
        // The second collage item is "m2", so the viewer must start there and yet receive both
        // pictures in the post's order.
        click(items("collageItem").at(1));
        const MediaViewerParams *shown = viewer.shown();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->initialMediaId, QStringLiteral("m2"));
        ASSERT_EQ(shown->mediaFiles.size(), 2);
        EXPECT_EQ(shown->mediaFiles[0].id, QStringLiteral("m1"));
        EXPECT_EQ(shown->subFolder, QString());
    }
    QTest::qWait(100);
    EXPECT_NEAR(newestBottom(), bottomBeforeTap, 1);
    window.resize(520, 720);
    screen->setSize(window.size());
    QTest::qWait(100);
    // The window grows and shrinks again, as around the media viewer: the newest post still
    // ends at the bottom of the feed.
    const double bottomBefore = newestBottom();
    EXPECT_NEAR(bottomBefore, list->height(), 1);
    // Goes to 1100 and back to 720, as keeping the bottom edge while growing does not imply
    // keeping it while shrinking.
    for (const QSize size : { QSize(520, 1100), QSize(520, 720) }) {
        window.resize(size);
        screen->setSize(window.size());
        QTest::qWait(100);
        EXPECT_NEAR(newestBottom(), list->height(), 1) << size.height();
    }
    // The newest post grows (here its text, as a picture does once its size is known), also while
    // the feed is hidden under the viewer: it still ends at the bottom of the feed, its reactions
    // in view.
    for (const bool hidden : { false, true }) {
        if (hidden)
            screen->setVisible(false);
        // Works on a copy of the state and hands it back through setState(), so the feed learns of
        // the change as it would from a reducer.
        AppState grown = store.state();
        PostList list = grown.channelList.posts.first().second;
        // Copies the post and wraps the copy in a new reference under the same id, so the list
        // sees p0 change rather than a new post arrive. The second round starts from the text the
        // first one left and makes it longer still.
        PostState first = *list.first();
        first.content
            = first.content.value_or(QString()) + QStringLiteral("\nWith\nfour\nmore lines.");
        list.first() = PostRef(first);
        grown.channelList.posts = { { c.id, list } };
        setState(grown);
        QTest::qWait(150);
        // Must come before the measurement, because item() and newestBottom() find visible items
        // only. In the round that never hid the screen it changes nothing.
        screen->setVisible(true);
        QTest::qWait(150);
        EXPECT_NEAR(newestBottom(), item("postList")->height(), 1) << hidden;
    }
    // Visible posts are collected for their counters (all of them are read).
    clock.advance(std::chrono::seconds(2));
    // The two seconds pass on the fixture's clock; this short real wait only lets the event loop
    // run what has become due.
    QTest::qWait(20);
    EXPECT_GE(dispatcher->count(QStringLiteral("RefreshPosts")), 1);
}

TEST_F(ChannelScreensTest, TheFeedWaitsForItsPostsAndShowsADeletedChannel)
{
    AppState state;
    ChannelState c = channel(QStringLiteral("c1"), QStringLiteral("Old news"), 3);
    c.isDeleted = true;
    state.channelList.selectedChannel = ChannelRef(c);
    setState(state);
    auto *connector = new ChannelFeedConnector(&store, dispatcher, nullptr);
    show("ChannelFeed.qml", connector);
    // The state has a selected channel but no entry for its posts, so the feed waits while the
    // notice already stands.
    EXPECT_TRUE(item("postsLoading"));
    EXPECT_TRUE(item("deletedNotice"));
    EXPECT_FALSE(item("createPostButton"));
    // The selection cleared while the feed is still shown.
    store.dispatch(UnselectChannelReducer {});
    QTest::qWait(20);
    // The connector outlives the selection, so it must report that there is no channel instead of
    // keeping the old one.
    EXPECT_FALSE(connector->hasChannel());
}

// A voice message that plays or is paused puts its bar above the channel list and above the
// feed, pushing the content down; it goes once the playback stops.
TEST_F(ChannelScreensTest, TheVoicePlayerBarStandsAboveTheListAndTheFeed)
{
    AppState state;
    const ChannelState c = channel(QStringLiteral("c1"), QStringLiteral("City news"), 12);
    state.channelList.selectedChannel = ChannelRef(c);
    state.channelList.subscriptions = { ChannelRef(c) };
    // An empty list under the channel's id still counts as an entry, so the feed has its list even
    // without a post.
    state.channelList.posts = { { c.id, PostList {} } };
    // PAUSED is enough for the bar to stand; only stopping takes it away.
    state.common.playerState = AudioPlayerStatus::PAUSED;
    state.common.audioId = QStringLiteral("voice-1.m4a");
    state.common.audioPath = home.filePath(QStringLiteral("cache/audio/voice-1.m4a"));
    setState(state);
    // For each screen, the item that must begin below the bar and a function that makes its
    // connector. It is a function because show() takes ownership, so the connector may only be
    // made when its screen is due.
    const struct
    {
        const char *file;
        const char *content;
        std::function<ConnectorBase *()> make;
    } screens[] = {
        { "Channels.qml", "channelPages",
          [&] {
              return new ChannelsConnector(&store, dispatcher, filterParams);
          } },
        { "ChannelFeed.qml", "postList",
          [&] {
              return new ChannelFeedConnector(&store, dispatcher, nullptr);
          } },
    };
    for (const auto &entry : screens) {
        SCOPED_TRACE(entry.file);
        // The round before stopped the player in the shared store, so the paused state is put back
        // before the next screen.
        setState(state);
        show(entry.file, entry.make());
        QQuickItem *bar = item("audioPlayerBar");
        QQuickItem *content = item(entry.content);
        ASSERT_TRUE(bar && content);
        EXPECT_EQ(bar->height(), 50);
        // Compares the edges in window coordinates, since the two items may have different
        // parents.
        EXPECT_GE(content->mapToScene({ 0, 0 }).y(), bar->mapToScene({ 0, bar->height() }).y());
        // Goes to the real store, not to the recording dispatcher, so the bar reacts to the state
        // itself.
        store.dispatch(StopPlayerReducer {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !item("audioPlayerBar"); }));
    }
}

TEST_F(ChannelScreensTest, ThePostEditorOffersCreateOnceTheFieldsAllowIt)
{
    const QString first = picture(QStringLiteral("pick1"), QColor(0x6ab04c));
    const QString second = picture(QStringLiteral("pick2"), QColor(0xeb4d4b));
    auto chooser = std::make_shared<Chooser>();
    chooser->files = { first, second };
    // The last argument turns a chosen file into the data to attach. This one answers at once,
    // with the same name for both pictures but each with its own source path.
    auto *connector = new CreatePostConnector(
        &store, dispatcher, chooser, [](QString source) -> QCoro::Task<std::optional<FileData>> {
            co_return FileData(QStringLiteral("IMG_1.jpg"), source, MediaType::IMAGE);
        });
    show("PostEditor.qml", connector);
    EXPECT_FALSE(item("createPostConfirm"));
    QQuickItem *title = item("postTitle");
    ASSERT_TRUE(title);
    // The input inside each editor field has the same object name, so it is searched for below its
    // own field and not from the screen.
    title->findChild<QQuickItem *>(QStringLiteral("editorInput"))
        ->setProperty("text", QString(150, u'T'));
    // A title is cut to 100 characters: 150 go in, and both the value returned here and the text
    // left in the input must have 100.
    EXPECT_EQ(connector->setTitle(QString(150, u'T')).size(), 100);
    EXPECT_EQ(title->findChild<QQuickItem *>(QStringLiteral("editorInput"))
                  ->property("text")
                  .toString()
                  .size(),
              100);
    // Replaces the cut title with a real one, so the button below appears for fields filled in as
    // a user would.
    title->findChild<QQuickItem *>(QStringLiteral("editorInput"))
        ->setProperty("text", QStringLiteral("Bridge reopens"));
    item("postContent")
        ->findChild<QQuickItem *>(QStringLiteral("editorInput"))
        ->setProperty("text", QStringLiteral("From Monday the bridge is open again."));
    // Runs the whole chain: the chooser returns two files, each is turned into file data, and two
    // attached pictures appear.
    connector->attachImages();
    QTest::qWait(50);
    EXPECT_EQ(items("attachedPicture").size(), 2);
    ASSERT_TRUE(item("createPostConfirm"));
    grabBoth(QStringLiteral("post_editor"));
    click(item("createPostConfirm"));
    EXPECT_EQ(dispatcher->count(QStringLiteral("CreatePost")), 1);
}

TEST_F(ChannelScreensTest, TheChannelCreatorTakesItsFieldsAndCreates)
{
    AppState state;
    SettingsItemState language;
    language.key = QStringLiteral("language");
    // The creator takes its language from this setting, and the title "German" comes from the
    // filter values for "de".
    language.value = "de";
    state.settings.data = { { language.key, language } };
    setState(state);
    auto *connector = new ChannelCreatorConnector(&store, dispatcher, filterParams);
    window.resize(460, 700);
    show("ChannelCreator.qml", connector);
    EXPECT_EQ(connector->languageTitle(), QStringLiteral("German"));
    item("channelAlias")
        ->findChild<QQuickItem *>(QStringLiteral("editorInput"))
        ->setProperty("text", QStringLiteral("Garden tips"));
    QTest::qWait(20);
    EXPECT_EQ(connector->initials(), QStringLiteral("GT"));
    EXPECT_FALSE(connector->canCreate()) << "no category yet";
    // The second category of filterParams, "art", which the recorded action must carry at the end.
    connector->chooseCategory(1);
    QTest::qWait(20);
    grabBoth(QStringLiteral("channel_creator"));

    // The avatar offers the gallery; the editor's result becomes the avatar, which "Remove"
    // takes away again.
    click(item("creatorAvatar"));
    QObject *menu = item("avatarMenu")->property("menu").value<QObject *>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("visible").toBool(); }));
    QList<QQuickItem *> rows;
    collect(window.contentItem(), QStringLiteral("menuRow"), rows);
    EXPECT_EQ(rows.size(), 1);
    QTest::keyClick(&window, Qt::Key_Escape);
    // Waits until the menu is really closed, as a menu still closing could take the clicks that
    // follow.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }));
    auto *picker = screen->findChild<ChannelAvatarPicker *>();
    ASSERT_TRUE(picker);
    QImage picked(64, 64, QImage::Format_RGB32);
    picked.fill(Qt::darkCyan);
    QByteArray png;
    // Writes straight into png, which therefore holds the encoded picture once save() returns.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picked.save(&buffer, "PNG");
    // Hands over the bytes as the result of the avatar editor, so no file dialog and no editor
    // window are needed.
    picker->take(png);
    EXPECT_TRUE(connector->hasAvatar());
    QTest::qWait(20);
    // The caption next to the avatar tells what a click on it does; with an avatar set it takes
    // the avatar away.
    EXPECT_EQ(item("avatarText")->property("text").toString(), QStringLiteral("Remove"));
    click(item("avatarText"));
    EXPECT_FALSE(connector->hasAvatar());
    // The alias and the category are still set, and an avatar is not required, so the button must
    // create the channel.
    click(item("createChannelConfirm"));
    ASSERT_EQ(dispatcher->count(QStringLiteral("CreateChannel")), 1);
    EXPECT_EQ(dispatcher->last<CreateChannelAction>(QStringLiteral("CreateChannel")).category,
              QStringLiteral("art"));
}

} // namespace
} // namespace vx
