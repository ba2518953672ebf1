// The channel connectors headless: what each callback sets off, the order of the channel load,
// the catalogue's paging and filter, and the feed's paging, reports and flags.
#include "modules/service_registry.h"
#include "recording_channel_dispatcher.h"
#include "redux_fixture.h"
#include "services/navigator_keys.h"
#include "test_util.h"
#include "ui/connectors/channel_connectors.h"
#include "ui/connectors/navigating_channel_screens.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::RecordingChannelDispatcher;

// Tests the logic behind the channel list and the channel feed without a window. Each test puts a
// prepared state into the store, builds a connector on it and calls what the screen would call; a
// recording dispatcher notes the resulting actions by name. The tests then play the other side by
// running the recorded callbacks, or by holding and releasing an action, and look at the connector
// again. Delays pass only when the fixture's clock is advanced, and settle lets pending coroutines
// go on. The dispatcher lives as long as the test, so its counts keep growing when a test prepares
// a second connector.
ChannelState channel(const QString &id, const QString &admin = QStringLiteral("someone"))
{
    ChannelState c;
    c.id = id;
    c.alias = QStringLiteral("Channel ") + id;
    c.admin = admin;
    c.color = 0xff336699u;
    return c;
}

// Posts are unread unless a test says otherwise, since unread ones are what the feed reports as
// viewed. They all get the same date, so their order comes from the list they are put in.
PostState post(const QString &id, const QString &channelId, PostStatus status = PostStatus::UNREAD)
{
    PostState p;
    p.id = id;
    p.channelId = channelId;
    p.header = QStringLiteral("Title ") + id;
    p.content = QStringLiteral("Text of ") + id;
    p.createDate = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    p.localStatus = status;
    return p;
}

ChannelList refs(const QList<ChannelState> &channels)
{
    ChannelList list;
    for (const ChannelState &c : channels)
        list << ChannelRef(c);
    return list;
}

SettingsItemState setting(const QString &key, Json value)
{
    SettingsItemState item;
    item.key = key;
    item.value = std::move(value);
    return item;
}

// Stands for a source that has no filter parameters to offer. It ends at once with an empty
// result.
QCoro::Task<std::optional<ChannelFilterParams>> noParams(QString)
{
    co_return std::nullopt;
}

using test::settle;

// One dispatcher is shared by everything a test builds, so actions of an earlier connector are
// still recorded when a later one is checked.
class ChannelConnectorsTest : public test::StoreFixture
{
protected:
    std::shared_ptr<RecordingChannelDispatcher> dispatcher
        = std::make_shared<RecordingChannelDispatcher>();
};

// Every member of ChannelsActions sets off its one action with what it was given; a completion
// left out is still callable.
TEST_F(ChannelConnectorsTest, ChannelsActionsSetOffTheirActions)
{
    const ChannelsActions actions = ChannelsActions::of(dispatcher);
    const ChannelFilter filter { .category = QStringLiteral("news"), .languageCode = std::nullopt };
    // Each case pairs the name of the expected action with a call that sets it off and a check
    // that reads the recorded action afterwards.
    struct Case
    {
        const char *action;
        std::function<void()> call;
        std::function<void()> check;
    };
    const std::vector<Case> cases {
        { "LoadChannelsPage", [&] { actions.loadChannelsPage(filter, {}, {}, {}); },
          [&] {
              auto &a
                  = dispatcher->last<LoadChannelsPageAction>(QStringLiteral("LoadChannelsPage"));
              EXPECT_EQ(a.filter, filter);
              // The completions were passed as {}. Calling an empty std::function throws, so these
              // calls pass only if something callable was put in their place.
              a.onComplete();
              a.onFailure();
              a.onNoMore();
          } },
        { "ReloadChannels", [&] { actions.reloadChannels(std::nullopt, {}, {}); },
          [&] {
              auto &a = dispatcher->last<ReloadChannelsAction>(QStringLiteral("ReloadChannels"));
              // No filter at all arrives as a default one, which equals an action without category
              // and language.
              EXPECT_EQ(a.filter, ChannelFilter {});
              a.onComplete();
              a.onFailure();
          } },
        { "RefreshLocalChannels",
          [&] { actions.refreshChannels({ channel(QStringLiteral("c1")) }, {}, {}); },
          [&] {
              auto &a = dispatcher->last<RefreshLocalChannelsAction>(
                  QStringLiteral("RefreshLocalChannels"));
              // Here the caller's own list is passed on. LoadAndRefresh below sends the same
              // action with this field unset, so the two cases stay distinguishable.
              ASSERT_TRUE(a.subscriptions);
              EXPECT_EQ(a.subscriptions->size(), 1);
              a.onComplete();
              a.onFailure();
          } },
        { "SelectChannel", [&] { actions.selectChannel(channel(QStringLiteral("c2"))); },
          [&] {
              EXPECT_EQ(
                  dispatcher->last<SelectChannelAction>(QStringLiteral("SelectChannel")).channel.id,
                  QStringLiteral("c2"));
          } },
        { "SubscribeChannel", [&] { actions.subscribeChannel(channel(QStringLiteral("c3"))); },
          [&] {
              auto &a
                  = dispatcher->last<SubscribeChannelAction>(QStringLiteral("SubscribeChannel"));
              ASSERT_TRUE(a.channel);
              EXPECT_EQ(a.channel->id, QStringLiteral("c3"));
              // The list always passes a completion.
              ASSERT_TRUE(bool(a.onComplete));
              a.onComplete();
          } },
        { "AddTemporaryChannel",
          [&] { actions.addTemporaryChannel(channel(QStringLiteral("c4"))); },
          [&] {
              auto &r = dispatcher->last<AddTemporaryChannelReducer>(
                  QStringLiteral("AddTemporaryChannel"));
              ASSERT_EQ(r.channels.size(), 1);
              EXPECT_EQ(r.channels[0].id, QStringLiteral("c4"));
          } },
        { "UpdateChannelsAvatars",
          [&] { actions.updateChannelAvatar(channel(QStringLiteral("c5"))); },
          [&] {
              auto &r = dispatcher->last<UpdateChannelsAvatarsAction>(
                  QStringLiteral("UpdateChannelsAvatars"));
              ASSERT_EQ(r.channels.size(), 1);
              EXPECT_EQ(r.channels[0].id, QStringLiteral("c5"));
          } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        const int before = int(dispatcher->runs.size());
        c.call();
        // Exactly one more run: a member that dispatched twice, or not at all, stops the test
        // before its check reads a wrong action.
        ASSERT_EQ(dispatcher->runs.size(), before + 1);
        EXPECT_EQ(dispatcher->runs.last().name, QString::fromLatin1(c.action));
        c.check();
    }
}

TEST_F(ChannelConnectorsTest, LoadAndRefreshRunsTheRefreshOnlyAfterTheLoadAndEndsAfterBoth)
{
    // A held action is recorded but does not finish until it is released. Holding both makes each
    // stage of the sequence visible.
    dispatcher->hold(QStringLiteral("LoadLocalChannels"));
    dispatcher->hold(QStringLiteral("RefreshLocalChannels"));
    bool ended = false;
    // The coroutine gets its values as parameters and captures nothing. Parameters are kept in the
    // coroutine's frame, while captures would belong to the lambda object, which is gone after
    // this statement although the coroutine is still suspended.
    [](ChannelsActions actions, bool *ended) -> QCoro::Task<> {
        co_await actions.loadAndRefreshChannels();
        *ended = true;
    }(ChannelsActions::of(dispatcher), &ended);
    settle();
    // The load is still running, so the refresh must not have been started.
    EXPECT_EQ(dispatcher->names(), QStringList { QStringLiteral("LoadLocalChannels") });
    dispatcher->release(QStringLiteral("LoadLocalChannels"));
    settle();
    ASSERT_EQ(dispatcher->names(),
              (QStringList { QStringLiteral("LoadLocalChannels"),
                             QStringLiteral("RefreshLocalChannels") }));
    auto &refresh
        = dispatcher->last<RefreshLocalChannelsAction>(QStringLiteral("RefreshLocalChannels"));
    EXPECT_FALSE(refresh.subscriptions);
    // Starting the refresh is not the end: the outer task waits for its release as well.
    EXPECT_FALSE(ended);
    dispatcher->release(QStringLiteral("RefreshLocalChannels"));
    settle();
    EXPECT_TRUE(ended);
}

TEST_F(ChannelConnectorsTest, AudioPlayerActionsDispatchThePlayerReducers)
{
    const AudioPlayerActions player = AudioPlayerActions::of(dispatcher);
    player.start(QStringLiteral("a1"), QStringLiteral("/tmp/a.m4a"));
    player.pauseResume();
    player.stop();
    EXPECT_EQ(dispatcher->names(),
              (QStringList { QStringLiteral("StartPlayer"), QStringLiteral("PauseResumePlayer"),
                             QStringLiteral("StopPlayer") }));
    const auto &start = dispatcher->last<StartPlayerReducer>(QStringLiteral("StartPlayer"));
    EXPECT_EQ(start.audioId, QStringLiteral("a1"));
    EXPECT_EQ(start.audioPath, QStringLiteral("/tmp/a.m4a"));
}

TEST(ChannelForms, FilterLanguageIsTheSettingUpToItsFirstUnderscore)
{
    // The cut is at the first underscore, so "zh_Hant_TW" gives "zh" and not "zh_Hant". Without an
    // underscore the text stays whole, and an empty one stays empty.
    EXPECT_EQ(filterLanguageOf(QStringLiteral("pt_BR")), QStringLiteral("pt"));
    EXPECT_EQ(filterLanguageOf(QStringLiteral("de")), QStringLiteral("de"));
    EXPECT_EQ(filterLanguageOf(QStringLiteral("zh_Hant_TW")), QStringLiteral("zh"));
    EXPECT_EQ(filterLanguageOf(QString()), QString());
}

TEST(ChannelForms, TextsAreCutByCodePointsNeverInsideASurrogatePair)
{
    // One code point that takes two UTF-16 units, so QString counts each smile as two.
    const QString smile = QString::fromUtf8("\U0001F600");
    struct Case
    {
        QString text;
        int limit;
        QString cut;
    };
    // The mixed case shows the difference best: "ab", a smile and "cd" cut to 3 keeps a, b and the
    // smile, which is four units. Cutting at three units would leave half of the pair behind.
    const std::vector<Case> cases {
        { QStringLiteral("abcdef"), 4, QStringLiteral("abcd") },
        { QStringLiteral("abc"), 4, QStringLiteral("abc") },
        { QString(), 4, QString() },
        // Four code points, eight UTF-16 units: nothing is cut.
        { smile.repeated(4), 4, smile.repeated(4) },
        { smile.repeated(5), 4, smile.repeated(4) },
        { QStringLiteral("ab") + smile + QStringLiteral("cd"), 3, QStringLiteral("ab") + smile },
        // An unpaired high surrogate counts as one.
        { QString(QChar(0xd83d)) + QStringLiteral("xyz"), 2, QString(QChar(0xd83d)) + "x" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(cutToCodePoints(c.text, c.limit), c.cut);
    }
}

TEST(ChannelForms, PagingWantsAPageNearTheEndOncePerLength)
{
    struct Case
    {
        // The row last seen, counted from 0, or nothing when it is not known. Next to it stand the
        // number of loaded entries and the length at which a page was last asked for.
        std::optional<int> last;
        qsizetype length;
        qsizetype requested;
        bool wants;
    };
    // A page is wanted when the end is near and this length has not been asked for. Of 50 entries,
    // row 21 leaves 29 and asks, while row 10 leaves 40 and does not. With an unknown row the page
    // is wanted even though the length was asked for already.
    const std::vector<Case> cases {
        { 19, 20, 0, true }, // a first page of 20 shown whole
        { 9, 10, 0, true }, // a feed of 10 posts
        { 0, 0, 0, false }, // nothing loaded, nothing requested again
        { 19, 20, 20, false }, // asked at this length already
        { 10, 50, 0, false }, // far from the end
        { 21, 50, 0, true }, // within 30 of it
        { std::nullopt, 5, 5, true },
    };
    for (const Case &c : cases) {
        // The -1 serves the trace text only; wantsPage gets the optional itself.
        SCOPED_TRACE(testing::Message() << c.last.value_or(-1) << " " << c.length);
        EXPECT_EQ(channel_load::wantsPage(c.last, c.length, c.requested), c.wants);
    }
}

class ChannelsScreenLogicTest : public ChannelConnectorsTest
{
protected:
    // May be called several times in a test: it replaces the state and the connector, while the
    // dispatcher and its records stay. An absent all means that the catalogue was not loaded yet,
    // which is different from an empty list.
    void prepare(const QString &language, std::optional<ChannelList> all, ChannelList subscribed)
    {
        AppState state;
        state.settings.data = { { QStringLiteral("language"),
                                  setting(QStringLiteral("language"), language.toStdString()) } };
        state.channelList.all = std::move(all);
        state.channelList.subscriptions = std::move(subscribed);
        state.channelList.channelsPageSize = 20;
        setState(state);
        // Built after the state is set, because the filter takes its language from the settings
        // before start is called. The function given here notes each language it is asked for and
        // answers with params, if the test has set them.
        connector = std::make_unique<ChannelsConnector>(
            &store, dispatcher,
            [this](QString lang) -> QCoro::Task<std::optional<ChannelFilterParams>> {
                asked << lang;
                return params ? fixed(*params) : noParams(lang);
            });
    }
    // Takes its argument by value, so the coroutine owns a copy and does not depend on the
    // caller's variable.
    static QCoro::Task<std::optional<ChannelFilterParams>> fixed(ChannelFilterParams p)
    {
        co_return p;
    }
    // Gives the ids all0, all1 and so on, so a list of any length has no duplicates.
    static ChannelList many(int count)
    {
        QList<ChannelState> list;
        for (int i = 0; i < count; ++i)
            list << channel(QStringLiteral("all") + QString::number(i));
        return refs(list);
    }

    std::optional<ChannelFilterParams> params;
    QStringList asked;
    std::unique_ptr<ChannelsConnector> connector;
};

TEST_F(ChannelsScreenLogicTest, TheFilterStartsWithTheSettingsLanguageAndEveryCategory)
{
    // Checked with and without a region part. The filter is read before start, and start must ask
    // for the parameters with the short code "pt", not with the setting "pt_BR".
    for (const auto &[setting, code] : { std::pair { "pt_BR", "pt" }, std::pair { "de", "de" } }) {
        prepare(QString::fromLatin1(setting), std::nullopt, {});
        EXPECT_EQ(connector->filter().languageCode, QString::fromLatin1(code));
        // No category stands for all of them.
        EXPECT_FALSE(connector->filter().category);
        connector->start();
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_EQ(asked.last(), QString::fromLatin1(code));
    }
}

TEST_F(ChannelsScreenLogicTest, StartLoadsTheChannelsThenReloadsTheCatalogue)
{
    prepare(QStringLiteral("de"), std::nullopt, {});
    connector->start();
    settle();
    // Nothing is held here, so one settle runs through the whole chain. The order shows that the
    // own channels come first and the catalogue after them.
    EXPECT_EQ(
        dispatcher->names(),
        (QStringList { QStringLiteral("LoadLocalChannels"), QStringLiteral("RefreshLocalChannels"),
                       QStringLiteral("ReloadChannels") }));
    auto &reload = dispatcher->last<ReloadChannelsAction>(QStringLiteral("ReloadChannels"));
    EXPECT_EQ(reload.filter.languageCode, QStringLiteral("de"));
    // The recorded callbacks are run by hand, one after the other on the same action, to see which
    // status each of them leaves.
    reload.onComplete();
    EXPECT_EQ(connector->loadStatus(), channel_load::kIdle);
    reload.onFailure();
    EXPECT_EQ(connector->loadStatus(), channel_load::kFailed);
}

TEST_F(ChannelsScreenLogicTest, AFollowedChannelIsMarkedOnlyOnTheAllTab)
{
    const ChannelState followed = channel(QStringLiteral("f1"));
    // The same channel is in the catalogue and among the subscriptions, while "x" is in the
    // catalogue only.
    prepare(QStringLiteral("en"), refs({ followed, channel(QStringLiteral("x")) }),
            refs({ followed }));
    const ChannelRowsModel *all = connector->rows(ChannelsConnector::All);
    ASSERT_EQ(all->rowCount(), 2);
    EXPECT_EQ(all->rows()[0].aliasColor, ChannelsConnector::kSubscribedAliasColor);
    // An invalid colour means that the row carries no mark of its own.
    EXPECT_FALSE(all->rows()[1].aliasColor.isValid());
    const ChannelRowsModel *subscribed = connector->rows(ChannelsConnector::Subscribed);
    ASSERT_EQ(subscribed->rowCount(), 1);
    // Every row of this tab is a followed channel, so the mark is left out here.
    EXPECT_FALSE(subscribed->rows()[0].aliasColor.isValid());
}

TEST_F(ChannelsScreenLogicTest, OpeningTheAllTabBeforeTheCatalogueAsksForItsFirstPage)
{
    prepare(QStringLiteral("en"), std::nullopt, {});
    // Asked before any tab was tapped, so both answers hold for the tab the connector starts on.
    EXPECT_TRUE(connector->animatesTo(1));
    EXPECT_FALSE(connector->animatesTo(2));
    connector->tapTab(ChannelsConnector::All);
    ASSERT_EQ(dispatcher->count(QStringLiteral("LoadChannelsPage")), 1);
    dispatcher->last<LoadChannelsPageAction>(QStringLiteral("LoadChannelsPage")).onComplete();
    EXPECT_EQ(connector->loadStatus(), channel_load::kIdle);
    // With the catalogue there, the tab asks nothing of its own.
    connector->tapTab(ChannelsConnector::My);
    // A new connector on a state that has a catalogue of three. The recorded count goes on from
    // before, so the 1 expected below is still the earlier request.
    prepare(QStringLiteral("en"), many(3), {});
    connector->tapTab(ChannelsConnector::All);
    EXPECT_EQ(dispatcher->count(QStringLiteral("LoadChannelsPage")), 1);
}

TEST_F(ChannelsScreenLogicTest, LeavingTheAllTabHidesTheFilterBarWhichStaysOpenForDrags)
{
    prepare(QStringLiteral("en"), many(3), {});
    connector->tapTab(ChannelsConnector::All);
    connector->toggleFilter();
    // Two values are kept apart: filterOpen is what the user chose with the action, filterShown is
    // whether the bar is visible now. Leaving the tab clears the second and keeps the first.
    EXPECT_TRUE(connector->filterShown());
    EXPECT_TRUE(connector->filterOpen());
    connector->tapTab(ChannelsConnector::Subscribed);
    EXPECT_FALSE(connector->filterShown());
    EXPECT_TRUE(connector->filterOpen());
    connector->tapTab(ChannelsConnector::All);
    EXPECT_FALSE(connector->filterShown());
    // While the filter is open, a drag of more than 5 brings the bar back and one of -12 hides it
    // again. Coming back to the tab is not enough to show it.
    connector->catalogueDragged(4); // not more than 5
    EXPECT_FALSE(connector->filterShown());
    connector->catalogueDragged(12);
    EXPECT_TRUE(connector->filterShown());
    connector->catalogueDragged(-12);
    EXPECT_FALSE(connector->filterShown());
    // Closed with the action: drags no longer open it.
    connector->toggleFilter();
    // Before these two toggles the bar was hidden but still open. Had a toggle just flipped
    // filterOpen, two of them would leave it open; ending closed means that the first one brought
    // the hidden bar back.
    connector->toggleFilter();
    EXPECT_FALSE(connector->filterOpen());
    connector->catalogueDragged(12);
    EXPECT_FALSE(connector->filterShown());
}

TEST_F(ChannelsScreenLogicTest, TheCatalogueAsksForThePageAfterItsFirstLayoutOncePerLength)
{
    prepare(QStringLiteral("en"), many(20), {});
    // -1 stands for a list with no row laid out yet, which must not ask for a page.
    connector->catalogueScrolled(-1);
    EXPECT_EQ(dispatcher->count(QStringLiteral("LoadChannelsPage")), 0);
    // Row 12 of 20 is near enough to the end, so the next page is asked for at once, without a
    // delay.
    connector->catalogueScrolled(12);
    ASSERT_EQ(dispatcher->count(QStringLiteral("LoadChannelsPage")), 1);
    EXPECT_EQ(connector->loadStatus(), channel_load::kLoading);
    auto &page = dispatcher->last<LoadChannelsPageAction>(QStringLiteral("LoadChannelsPage"));
    page.onFailure();
    EXPECT_EQ(connector->loadStatus(), channel_load::kFailed);
    // The same length after a failure asks nothing again.
    connector->catalogueScrolled(19);
    EXPECT_EQ(dispatcher->count(QStringLiteral("LoadChannelsPage")), 1);
    prepare(QStringLiteral("en"), many(25), {});
    // The last of now 25 entries. This adds a second request, and last returns the newer of the
    // two.
    connector->catalogueScrolled(24);
    auto &next = dispatcher->last<LoadChannelsPageAction>(QStringLiteral("LoadChannelsPage"));
    next.onNoMore();
    EXPECT_EQ(connector->loadStatus(), channel_load::kNoMore);
}

TEST_F(ChannelsScreenLogicTest, ChoosingAFilterReloadsFromTheFirstPage)
{
    // Set before start, because the function given to the connector reads params when it is
    // called.
    params = ChannelFilterParams { .categories
                                   = { { QStringLiteral("news"), QStringLiteral("News") } },
                                   .languages
                                   = { { QStringLiteral("de"), QStringLiteral("German") },
                                       { QStringLiteral("en"), QStringLiteral("English") } } };
    prepare(QStringLiteral("ru"), many(40), {});
    connector->start();
    settle();
    // "All" is put in front of the given entries, so index 0 stands for no restriction and the
    // entry at list position n is chosen with n + 1.
    EXPECT_EQ(connector->categoryTitles(),
              (QStringList { QStringLiteral("All"), QStringLiteral("News") }));
    EXPECT_EQ(connector->languageTitles(),
              (QStringList { QStringLiteral("All"), QStringLiteral("German"),
                             QStringLiteral("English") }));
    // "ru" is not listed: the row shows "All" while the code is still sent.
    EXPECT_EQ(connector->languageTitle(), QStringLiteral("All"));
    EXPECT_EQ(connector->filter().languageCode, QStringLiteral("ru"));
    // Asking for a page at length 40 gives the remembered length a value, so the return to 0 after
    // the reload can be seen.
    connector->catalogueScrolled(39);
    // Index 1 is the first real category, "news". The language of the filter stays as it was,
    // although it is not among the listed ones.
    connector->chooseCategory(1);
    EXPECT_EQ(connector->filter().category, QStringLiteral("news"));
    EXPECT_EQ(connector->filter().languageCode, QStringLiteral("ru"));
    // The spy has to exist before the completion runs, as it sees only signals sent after it was
    // made.
    QSignalSpy top(connector.get(), &ChannelsConnector::scrollCatalogueToTop);
    // start recorded a reload of its own, so the last one is the one set off by the choice.
    auto &reload = dispatcher->last<ReloadChannelsAction>(QStringLiteral("ReloadChannels"));
    EXPECT_EQ(reload.filter.category, QStringLiteral("news"));
    reload.onComplete();
    EXPECT_EQ(top.count(), 1);
    // The catalogue begins again at its first page, so the length asked for earlier must not block
    // the paging of the new list.
    EXPECT_EQ(connector->requestedAllCount(), 0);
    connector->chooseCategory(0);
    EXPECT_FALSE(connector->filter().category);
    connector->chooseLanguage(1);
    EXPECT_EQ(connector->filter().languageCode, QStringLiteral("de"));
    // The category was taken back with index 0 before, and choosing a language does not bring it
    // back.
    EXPECT_FALSE(connector->filter().category);
    EXPECT_EQ(connector->languageTitle(), QStringLiteral("German"));
}

TEST_F(ChannelsScreenLogicTest, ATapSelectsItsChannelAfter150MsEvenWhenAnotherTapFollows)
{
    prepare(QStringLiteral("en"), std::nullopt,
            refs({ channel(QStringLiteral("s1")), channel(QStringLiteral("s2")) }));
    // On the clock of this test the first tap comes at 0 ms and the second at 100 ms. They are due
    // at 150 and 250 ms, so the second neither replaces nor delays the first.
    connector->tapChannel(ChannelsConnector::Subscribed, 0);
    clock.advance(std::chrono::milliseconds(100));
    connector->tapChannel(ChannelsConnector::Subscribed, 1);
    EXPECT_EQ(dispatcher->count(QStringLiteral("SelectChannel")), 0);
    // 100 + 50 = 150 ms: the first tap is due, the second has waited just 50 ms.
    clock.advance(std::chrono::milliseconds(50));
    ASSERT_EQ(dispatcher->count(QStringLiteral("SelectChannel")), 1);
    EXPECT_EQ(dispatcher->last<SelectChannelAction>(QStringLiteral("SelectChannel")).channel.id,
              QStringLiteral("s1"));
    clock.advance(std::chrono::milliseconds(100));
    ASSERT_EQ(dispatcher->count(QStringLiteral("SelectChannel")), 2);
    EXPECT_EQ(dispatcher->last<SelectChannelAction>(QStringLiteral("SelectChannel")).channel.id,
              QStringLiteral("s2"));
}

TEST_F(ChannelsScreenLogicTest, PullingDownRefreshesTheTabsChannelsAndAlwaysEnds)
{
    prepare(QStringLiteral("en"), std::nullopt, refs({ channel(QStringLiteral("s1")) }));
    QSignalSpy ended(connector.get(), &ChannelsConnector::refreshEnded);
    // The refresh gets the channels of the pulled tab as a list, one here, and does not leave the
    // field unset.
    connector->refresh(ChannelsConnector::Subscribed);
    auto &refresh
        = dispatcher->last<RefreshLocalChannelsAction>(QStringLiteral("RefreshLocalChannels"));
    ASSERT_TRUE(refresh.subscriptions);
    EXPECT_EQ(refresh.subscriptions->size(), 1);
    // Failing has to end the pull as well, otherwise the indicator would stay. The second argument
    // of the signal tells success from failure.
    refresh.onFailure();
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended[0][1].toBool(), false);
}

class ChannelFeedLogicTest : public ChannelConnectorsTest
{
protected:
    // By default the channel belongs to someone else, is followed and not deleted, and its posts
    // are loaded. The posts get the ids p0, p1 and so on, in the order of the rows.
    void prepare(int posts, bool own = false, bool subscribed = true, bool deleted = false,
                 bool withEntry = true)
    {
        AppState state;
        state.user.serverId = QStringLiteral("me");
        // The user's id is "me", so making "me" the admin is what makes the user the owner.
        ChannelState c
            = channel(QStringLiteral("c1"), own ? QStringLiteral("me") : QStringLiteral("other"));
        c.isDeleted = deleted;
        c.subscribersCount = 1234567;
        state.channelList.selectedChannel = ChannelRef(c);
        if (subscribed)
            state.channelList.subscriptions = refs({ c });
        // Without the entry the posts count as not loaded. With it and a count of 0 they are
        // loaded, but there are none.
        if (withEntry) {
            PostList list;
            for (int i = 0; i < posts; ++i)
                list << PostRef(post(QStringLiteral("p") + QString::number(i), c.id));
            state.channelList.posts = { { c.id, list } };
        }
        setState(state);
        // A second prepare destroys the feed made before, and a feed that goes away dispatches an
        // action of its own, as the test on leaving shows.
        feed = std::make_unique<ChannelFeedConnector>(&store, dispatcher, nullptr);
    }
    std::unique_ptr<ChannelFeedConnector> feed;
};

TEST_F(ChannelFeedLogicTest, FeedPostsTakeTheReactionCachesAndAreAbsentWithoutAnEntry)
{
    ChannelListState channels;
    // Neither a selected channel nor posts: the result is absent.
    EXPECT_FALSE(feedPosts(channels));
    channels.selectedChannel = ChannelRef(channel(QStringLiteral("c1")));
    EXPECT_FALSE(feedPosts(channels)) << "no entry is no list, not an empty one";
    channels.posts
        = { { QStringLiteral("c1"),
              { PostRef(post(QStringLiteral("a"), QStringLiteral("c1"))),
                PostRef(post(QStringLiteral("b"), QStringLiteral("c1"), PostStatus::LIKED)),
                PostRef(post(QStringLiteral("c"), QStringLiteral("c1"), PostStatus::READ)) } } };
    // Post a is in both caches and ends as liked, so the likes win. Post b is in neither and keeps
    // its stored status. Post c is only among the dislikes, which replaces its stored "read".
    channels.likesCache = { QStringLiteral("a") };
    channels.dislikesCache = { QStringLiteral("a"), QStringLiteral("c") };
    const auto posts = feedPosts(channels);
    ASSERT_TRUE(posts);
    ASSERT_EQ(posts->size(), 3);
    EXPECT_EQ(posts->at(0).localStatus, PostStatus::LIKED);
    EXPECT_EQ(posts->at(1).localStatus, PostStatus::LIKED);
    EXPECT_EQ(posts->at(2).localStatus, PostStatus::DISLIKED);
}

TEST_F(ChannelFeedLogicTest, OwnerAndSubscriptionAreComputedFromTheState)
{
    struct Case
    {
        // What goes into prepare; the next four are what the feed must then show.
        bool own, subscribed, deleted;
        bool subscribeShown, unsubscribeShown, createPostShown, reactions;
    };
    // Read as rules, the rows say: subscribing is offered to a stranger on a living channel,
    // unsubscribing to a subscriber who is not the owner, even after deletion, creating posts to
    // the owner of a living channel, and reactions wherever the channel is not deleted.
    const std::vector<Case> cases {
        { false, false, false, true, false, false, true },
        { false, true, false, false, true, false, true },
        { true, false, false, false, false, true, true },
        { true, true, false, false, false, true, true },
        // A deleted channel: still the unsubscribe bell for a subscriber, no reactions.
        { false, true, true, false, true, false, false },
        { false, false, true, false, false, false, false },
        { true, false, true, false, false, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.own << c.subscribed << c.deleted);
        prepare(2, c.own, c.subscribed, c.deleted);
        EXPECT_EQ(feed->isOwner(), c.own);
        EXPECT_EQ(feed->isSubscribed(), c.subscribed);
        EXPECT_EQ(feed->subscribeShown(), c.subscribeShown);
        EXPECT_EQ(feed->unsubscribeShown(), c.unsubscribeShown);
        EXPECT_EQ(feed->createPostShown(), c.createPostShown);
        EXPECT_EQ(feed->reactionsShown(), c.reactions);
        const QVariantList actions = feed->postActions(0);
        // An owner has one action more than the others.
        EXPECT_EQ(actions.size(), c.own ? 3 : 2);
    }
}

TEST_F(ChannelFeedLogicTest, ClearingTheSelectionWhileShownLeavesAnEmptyFeed)
{
    prepare(3);
    ASSERT_TRUE(feed->hasChannel());
    // Goes to the store itself and not to the recording dispatcher, so the state changes under the
    // living feed.
    store.dispatch(UnselectChannelReducer {});
    EXPECT_FALSE(feed->hasChannel());
    EXPECT_FALSE(feed->postsLoaded());
    EXPECT_EQ(feed->postRows()->rowCount(), 0);
    EXPECT_FALSE(feed->subscribeShown());
    // These calls would have been valid a moment ago, when there were three posts. A view may
    // still send them late, and without a channel they must do nothing.
    feed->postsScrolled(5);
    feed->postVisible(0, 1.0);
    feed->like(0);
    feed->subscribe();
    // Longer than the 200 ms of the paging and the 2 seconds of the view reports, so a timer left
    // running would show up in the counts.
    clock.advance(std::chrono::seconds(3));
    EXPECT_EQ(dispatcher->count(QStringLiteral("LoadPostPages")), 0);
    EXPECT_EQ(dispatcher->count(QStringLiteral("PostReaction")), 0);
    EXPECT_EQ(dispatcher->count(QStringLiteral("SubscribeChannel")), 0);
}

TEST_F(ChannelFeedLogicTest, TheFeedAsksForOlderPostsOncePerCountAfter200Ms)
{
    prepare(10);
    feed->postsScrolled(9);
    // A second scroll within the delay at the same number of posts adds no second request.
    feed->postsScrolled(10);
    EXPECT_EQ(dispatcher->count(QStringLiteral("LoadPostPages")), 0);
    clock.advance(std::chrono::milliseconds(200));
    ASSERT_EQ(dispatcher->count(QStringLiteral("LoadPostPages")), 1);
    EXPECT_EQ(feed->loadStatus(), channel_load::kLoading);
    auto &load = dispatcher->last<LoadPostPagesAction>(QStringLiteral("LoadPostPages"));
    EXPECT_EQ(load.channel.id, QStringLiteral("c1"));
    load.onNoMorePosts();
    EXPECT_EQ(feed->loadStatus(), channel_load::kNoMore);
    // The number of posts is still 10, so scrolling again asks nothing, even after more than the
    // delay.
    feed->postsScrolled(10);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(dispatcher->count(QStringLiteral("LoadPostPages")), 1);

    prepare(0);
    feed->postsScrolled(0);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(dispatcher->count(QStringLiteral("LoadPostPages")), 1) << "no posts ask nothing";
    // The last argument leaves out the channel's entry, so the three posts are not put into the
    // state.
    prepare(3, false, true, false, false);
    feed->postsScrolled(0);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(dispatcher->count(QStringLiteral("LoadPostPages")), 1) << "no list, no paging";
}

TEST_F(ChannelFeedLogicTest, SeenPostsAreReportedInTensAtOnceElseTwoSecondsAfterTheLast)
{
    prepare(12);
    // Nine posts are one short of a full ten, so they wait for the timer.
    for (int row = 0; row < 9; ++row)
        feed->postVisible(row, 0.5);
    // A post that goes out of view stays counted: the report below still has nine.
    feed->postVisible(3, 0.0);
    // One millisecond short of two seconds nothing may be sent; the next step reaches the limit
    // exactly.
    clock.advance(std::chrono::milliseconds(1999));
    EXPECT_EQ(dispatcher->count(QStringLiteral("ViewPosts")), 0);
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(dispatcher->count(QStringLiteral("ViewPosts")), 1);
    EXPECT_EQ(dispatcher->last<ViewPostsAction>(QStringLiteral("ViewPosts")).postsToUpdate.size(),
              9);
    // Unread posts are reported as viewed, not refreshed as well.
    EXPECT_EQ(dispatcher->count(QStringLiteral("RefreshPosts")), 0);

    prepare(12);
    for (int row = 0; row < 10; ++row)
        feed->postVisible(row, 1.0);
    // Ten make a full batch, so the report goes out without the clock being moved.
    settle();
    // The first report of nine is included in this count.
    ASSERT_EQ(dispatcher->count(QStringLiteral("ViewPosts")), 2);
    EXPECT_EQ(dispatcher->last<ViewPostsAction>(QStringLiteral("ViewPosts")).postsToUpdate.size(),
              10);
}

TEST_F(ChannelFeedLogicTest, TheOwnerReportsNoViewsButRefreshesCounters)
{
    prepare(3, true);
    // For the owner there is no collection of viewed posts at all, rather than an empty one.
    EXPECT_FALSE(feed->viewedPosts());
    feed->postVisible(0, 1.0);
    feed->postVisible(1, 1.0);
    clock.advance(std::chrono::seconds(2));
    settle();
    EXPECT_EQ(dispatcher->count(QStringLiteral("ViewPosts")), 0);
    // The two visible posts still lead to one refresh of their counters, after the same two
    // seconds.
    ASSERT_EQ(dispatcher->count(QStringLiteral("RefreshPosts")), 1);
    EXPECT_EQ(
        dispatcher->last<RefreshPostsAction>(QStringLiteral("RefreshPosts")).postsToUpdate.size(),
        2);
}

TEST_F(ChannelFeedLogicTest, ADeletedChannelReportsNothing)
{
    // The user follows this channel and does not own it; deletion alone is what stops the reports.
    prepare(3, false, true, true);
    feed->postVisible(0, 1.0);
    clock.advance(std::chrono::seconds(3));
    settle();
    EXPECT_EQ(dispatcher->count(QStringLiteral("ViewPosts")), 0);
    EXPECT_EQ(dispatcher->count(QStringLiteral("RefreshPosts")), 0);
}

TEST_F(ChannelFeedLogicTest, ReportsRunOneAtATimeInTheOrderOfTheirFlushes)
{
    // Held from the start, so the first report stays unfinished while the second is already due.
    dispatcher->hold(QStringLiteral("ViewPosts"));
    prepare(25);
    // Twenty visible posts fill two batches of ten. Both are due at once, without waiting for the
    // clock.
    for (int row = 0; row < 20; ++row)
        feed->postVisible(row, 1.0);
    settle();
    // The second ten wait for the first report's end.
    EXPECT_EQ(dispatcher->count(QStringLiteral("ViewPosts")), 1);
    dispatcher->release(QStringLiteral("ViewPosts"));
    settle();
    EXPECT_EQ(dispatcher->count(QStringLiteral("ViewPosts")), 2);
}

TEST_F(ChannelFeedLogicTest, LeavingTheFeedReportsThePendingViewsAndClearsTheSelection)
{
    prepare(5);
    feed->postVisible(0, 1.0);
    feed->postVisible(1, 1.0);
    // Destroying the feed sends the two waiting posts at once: neither the clock is moved nor
    // settle called before the check.
    feed.reset();
    ASSERT_EQ(dispatcher->count(QStringLiteral("ViewPosts")), 1);
    EXPECT_EQ(dispatcher->last<ViewPostsAction>(QStringLiteral("ViewPosts")).postsToUpdate.size(),
              2);
    EXPECT_EQ(dispatcher->count(QStringLiteral("UnselectChannel")), 1);
    // The collectors' timers went with the feed: nothing fires into it later.
    const int before = int(dispatcher->runs.size());
    clock.advance(std::chrono::seconds(5));
    settle();
    // No timer may fire once its feed is gone, and no action may be added after the two recorded
    // on leaving.
    EXPECT_EQ(dispatcher->runs.size(), before);
}

TEST_F(ChannelFeedLogicTest, LikingAndTheSubscriptionGoThroughTheirActions)
{
    prepare(2, false, false);
    feed->like(1);
    ASSERT_EQ(dispatcher->count(QStringLiteral("PostReaction")), 1);
    auto &reaction = dispatcher->last<PostReactionAction>(QStringLiteral("PostReaction"));
    // Rows count from 0, so row 1 is the post p1.
    EXPECT_EQ(reaction.post.id, QStringLiteral("p1"));
    EXPECT_EQ(reaction.reaction, PostStatus::LIKED);

    EXPECT_TRUE(feed->subscribeShown());
    feed->subscribe();
    EXPECT_FALSE(feed->subscribeShown()) << "the bells hide while the request runs";
    // A second call while the first request runs is ignored, so a double click subscribes once.
    feed->subscribe();
    ASSERT_EQ(dispatcher->count(QStringLiteral("SubscribeChannel")), 1);
    dispatcher->last<SubscribeChannelAction>(QStringLiteral("SubscribeChannel")).onComplete();
    // The completion ends the waiting. The state in the store still has no subscription, so the
    // bell to subscribe comes back.
    EXPECT_TRUE(feed->subscribeShown());
}

TEST_F(ChannelFeedLogicTest, SharingCopiesThePostsWebAddress)
{
    prepare(2);
    // The address is put together from the base, "post/" and the id. The base brings its own slash
    // at the end.
    EXPECT_EQ(
        ChannelFeedConnector::postLink(QStringLiteral("https://ch.example/"), QStringLiteral("p9")),
        QStringLiteral("https://ch.example/post/p9"));
    QClipboard *clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(clipboard);
    feed->runPostAction(1, QStringLiteral("share"));
    // The base comes from the remote configuration in the store, so the expected text is built
    // from the same value.
    EXPECT_EQ(clipboard->text(),
              store.state().common.remoteConfig->channelsWebViewUrl + QStringLiteral("post/p1"));
    feed->runPostAction(0, QStringLiteral("copy"));
    EXPECT_EQ(clipboard->text(), QStringLiteral("Text of p0"));
    // Only the owner removes.
    feed->runPostAction(0, QStringLiteral("remove"));
    EXPECT_EQ(dispatcher->count(QStringLiteral("DeletePost")), 0);
    // The same call as before, now as the owner: this time the post is deleted.
    prepare(2, true);
    feed->runPostAction(0, QStringLiteral("remove"));
    EXPECT_EQ(dispatcher->count(QStringLiteral("DeletePost")), 1);
}

// Offers a nested navigator for the right panel and no root navigator, so a screen that went to
// the root would find nothing to open on.
class PanelKeys : public NavigatorKeys
{
public:
    Navigator *root() override { return nullptr; }
    Navigator *nested() override { return &panel; }
    Navigator panel;
};

TEST(NavigatingChannelScreens, TheFeedOpensAndThePostEditorClosesOnTheRightPanel)
{
    NavigatingChannelScreens screens;
    screens.openChannelFeed(); // no navigators yet: nothing happens
    auto keys = std::make_shared<PanelKeys>();
    // Accepts every route name and uses the name as the page too, so no real screens are needed to
    // follow the navigation.
    keys->panel.setRouteFactory([](const QString &name, std::any) -> std::optional<Route> {
        Route route;
        route.name = name;
        route.page = name;
        return route;
    });
    keys->panel.pushNamed(QStringLiteral("/channelList"));
    ServiceRegistry::instance().registerSingleton<NavigatorKeys>(keys);
    // The same object now finds the navigators registered after it was made, so it looks them up
    // on each call.
    screens.openChannelFeed();
    EXPECT_TRUE(keys->panel.isCurrent(QStringLiteral("/channelFeed")));
    // The editor lies on top of the feed, so closing it must uncover the feed and not the channel
    // list below.
    keys->panel.pushNamed(QStringLiteral("/createPost"));
    screens.closePostEditor();
    EXPECT_TRUE(keys->panel.isCurrent(QStringLiteral("/channelFeed")));
    // The registry is shared by the whole process, so the keys of this test are taken out before
    // another test looks for them.
    ServiceRegistry::instance().reset();
}

} // namespace
} // namespace vx
