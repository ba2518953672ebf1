/*
 * Tests the reducers for the audio player, window layout, remote configuration, stickers,
 * highlights and settings, plus the conversions that settings items do on their values. Tests with
 * a store dispatch in sequence, so a step builds on the state that earlier ones left. A
 * notification counter shows whether a dispatch counted as a change. Tests of plain settings items
 * and of the slider need no store and call the functions directly.
 */
#include "redux/reducers/common_reducers.h"
#include "redux/reducers/settings_reducers.h"
#include "redux/state/settings_slider.h"
#include "redux_fixture.h"
#include "utils/uuid.h"

namespace vx {
namespace {

using CommonReducersTest = test::StoreFixture;

TEST_F(CommonReducersTest, Player)
{
    // A start without a path is ignored, so the player has nothing to pause either and neither
    // dispatch notifies.
    store.dispatch(StartPlayerReducer({ .audioId = QStringLiteral("a1"), .audioPath = QString() }));
    EXPECT_EQ(notifications, 0);
    store.dispatch(PauseResumePlayerReducer());
    EXPECT_EQ(notifications, 0);
    store.dispatch(StartPlayerReducer(
        { .audioId = QStringLiteral("a1"), .audioPath = QStringLiteral("/a.m4a") }));
    // One reducer does both directions: the first call pauses, the second resumes.
    store.dispatch(PauseResumePlayerReducer());
    EXPECT_EQ(store.state().common.playerState, AudioPlayerStatus::PAUSED);
    store.dispatch(PauseResumePlayerReducer());
    EXPECT_EQ(store.state().common.playerState, AudioPlayerStatus::PLAYED);
    store.dispatch(StopPlayerReducer());
    EXPECT_EQ(store.state().common.audioId, QString());
    EXPECT_EQ(store.state().common.playerState, AudioPlayerStatus::STOPPED);
}

TEST_F(CommonReducersTest, LayoutAndConfig)
{
    // A layout without navPanelWidth is refused as a whole, which is why its height of 600 is
    // missing at the end.
    store.dispatch(UpdateLayoutSettingsReducer(
        { .layout = Json { { "windowWidth", 800 }, { "windowHeight", 600 } } }));
    EXPECT_EQ(notifications, 0);
    store.dispatch(UpdateLayoutSettingsReducer(
        { .layout = Json { { "navPanelWidth", 300 }, { "windowWidth", 800 } } }));
    // Merged into the held layout and not put in its place: the panel width goes from 300 to 310
    // while the window width of 800 remains.
    store.dispatch(UpdateLayoutSettingsReducer({ .layout = Json { { "navPanelWidth", 310 } } }));
    const LayoutSettingsState &layout = store.state().common.layoutSettings;
    EXPECT_EQ(layout.navPanelWidth(), 310);
    EXPECT_EQ(layout.windowWidth(), 800);
    EXPECT_EQ(layout.windowHeight(), std::nullopt);

    EXPECT_EQ(store.state().common.remoteConfig->fileSizeLimitMb, 50);
    store.dispatch(SetConfigReducer({ .config = std::nullopt }));
    // The two accepted layouts make 2. A configuration that is not set is ignored and adds no
    // notification.
    EXPECT_EQ(notifications, 2);
    Config config;
    config.fileSizeLimitMb = 10;
    store.dispatch(SetConfigReducer({ .config = config }));
    EXPECT_EQ(store.state().common.remoteConfig->fileSizeLimitMb, 10);
    // Replacing the file limit leaves the call settings at their defaults.
    EXPECT_EQ(store.state().common.remoteConfig->rtc, Rtc());
}

TEST_F(CommonReducersTest, RemoteConfigurationKeepsItsDefaults)
{
    const Config &initial = *store.state().common.remoteConfig;
    EXPECT_EQ(initial, Config::defaults());
    EXPECT_EQ(initial.channelsWebViewUrl, Config::defaultChannelsWebViewUrl());
    EXPECT_EQ(initial.rtc, Rtc());

    // The expected result of the last case: two fields differ and the rest keep their defaults,
    // also where the JSON holds empty objects.
    Rtc ownRtc;
    ownRtc.advancedCallMembersLimit = 3;
    ownRtc.videoConstraints.width = 320;
    // fetched is the JSON text to parse; the fields after it are what the store must hold once it
    // has been applied.
    struct FetchCase
    {
        const char *name;
        const char *fetched;
        int fileSizeLimitMb;
        QString channelsWebViewUrl;
        Rtc rtc;
    };
    // A missing key and an explicit null must both end in the default, so the limit is 50 wherever
    // the text does not give one.
    const FetchCase cases[] = {
        { "an empty configuration", "{}", 50, Config::defaultChannelsWebViewUrl(), Rtc() },
        { "only a file limit", R"({"fileSizeLimitMb": 10})", 10,
          Config::defaultChannelsWebViewUrl(), Rtc() },
        { "nulls", R"({"rtc": null, "channelsWebViewUrl": null})", 50,
          Config::defaultChannelsWebViewUrl(), Rtc() },
        { "own values",
          R"({"channelsWebViewUrl": "https://c.example/", "rtc": {"advancedCallMembersLimit": 3,
              "videoConstraints": {"width": 320}, "pcConfiguration": {}, "pcConstraints": {}}})",
          50, QStringLiteral("https://c.example/"), ownRtc },
    };
    for (const FetchCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Goes back to the initial state, so a value set by one case cannot pass for a default in
        // the next.
        setState(AppState::initialState());
        store.dispatch(SetConfigReducer(
            { .config = json::read<Config>(Json::parse(std::string(c.fetched))) }));
        const Config &held = *store.state().common.remoteConfig;
        EXPECT_EQ(held.fileSizeLimitMb, c.fileSizeLimitMb);
        EXPECT_EQ(held.channelsWebViewUrl, c.channelsWebViewUrl);
        EXPECT_EQ(held.rtc, c.rtc);
        // No case sends these two, so they must stay unset and empty.
        EXPECT_FALSE(held.iceServers);
        EXPECT_TRUE(held.intentUsers.isEmpty());
    }
}

TEST_F(CommonReducersTest, StickersAndHighlights)
{
    const QString first = uuidV1();
    const QString second = uuidV1();
    // No entry is marked as lead. The lead sticker then becomes the first one listed, not the UUID
    // created first nor the entry whose id happens to read "lead". The order of the list is kept.
    const Json data = Json::array({ Json { { "id", second.toStdString() }, { "lead", false } },
                                    Json { { "id", "lead" }, { "lead", false } },
                                    Json { { "id", first.toStdString() }, { "lead", false } } });
    const StickerPackState pack = StickerPackState::fromStickersData(QStringLiteral("p"), data);
    EXPECT_EQ(pack.leadSticker, second);
    EXPECT_EQ(pack.stickers, QStringList({ second, QStringLiteral("lead"), first }));

    store.dispatch(AddStickersReducer({ .packId = QStringLiteral("p"), .stickers = { "a", "b" } }));
    // b is already in the pack and is not added twice: a, b and then b, c, d give a, b, c, d. The
    // lead stays with a from the first call.
    store.dispatch(
        AddStickersReducer({ .packId = QStringLiteral("p"), .stickers = { "b", "c", "d" } }));
    const StickerPackState *added = store.state().user.stickerPack(QStringLiteral("p"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->stickers, QStringList({ "a", "b", "c", "d" }));
    EXPECT_EQ(added->leadSticker, QStringLiteral("a"));
    // The two additions above have notified, so the counter is cleared to see whether an empty
    // addition does.
    notifications = 0;
    store.dispatch(AddStickersReducer({ .packId = QStringLiteral("q"), .stickers = {} }));
    EXPECT_EQ(notifications, 0);

    // An id with a slash is split, so its parts are highlighted separately. Deleting by the same
    // joined id takes settings away again and leaves faq.
    store.dispatch(SetHighlightReducer({ .ids = { "settings/functional", "faq" } }));
    EXPECT_TRUE(store.state().highlight.contains(QStringLiteral("settings")));
    EXPECT_TRUE(store.state().highlight.contains(QStringLiteral("functional")));
    store.dispatch(DeleteHighlightItemReducer({ .id = QStringLiteral("settings/functional") }));
    EXPECT_FALSE(store.state().highlight.contains(QStringLiteral("settings")));
    EXPECT_TRUE(store.state().highlight.contains(QStringLiteral("faq")));
}

// Leaves keys and titles unset; tests that need them fill them in afterwards.
SettingsItemState item(const QString &key, ItemType type, Json value)
{
    SettingsItemState i;
    i.key = key;
    i.type = type;
    i.value = std::move(value);
    return i;
}

TEST(SettingsStateTest, ValuesAndTitles)
{
    SettingsState settings;
    // The fallback is used for a missing item, for a null value and for one of another type, such
    // as the text "yes" read as bool. Just the last step, with a real true, gives the stored
    // value.
    EXPECT_EQ(settings.getValue<bool>(QStringLiteral("minimizeOnClosing"), false), false);
    settings.data = { { QStringLiteral("minimizeOnClosing"),
                        item("minimizeOnClosing", ItemType::CHECK, Json()) } };
    EXPECT_EQ(settings.getValue<bool>(QStringLiteral("minimizeOnClosing"), false), false);
    settings.data[0].second.value = "yes";
    EXPECT_EQ(settings.getValue<bool>(QStringLiteral("minimizeOnClosing"), false), false);
    settings.data[0].second.value = true;
    EXPECT_EQ(settings.getValue<bool>(QStringLiteral("minimizeOnClosing"), false), true);

    struct Case
    {
        Json value;
        bool expected;
    };
    // Conversion follows the kind of value and does not read text as a number: 0 is false, but "0"
    // is text and therefore true. Null is false, and 2.5 is true.
    for (const Case &c : { Case { 0, false }, Case { "0", true }, Case { Json(), false },
                           Case { "", false }, Case { 2.5, true } }) {
        EXPECT_EQ(item("k", ItemType::CHECK, c.value).valueToBool(), c.expected) << c.value.dump();
    }

    EXPECT_EQ(item("l", ItemType::LIST, Json()).listValues(), QStringList());
    // A list is stored as JSON text inside a string value and parsed on reading. The same kind of
    // text in a CHECK item gives no values.
    EXPECT_EQ(item("l", ItemType::LIST, R"(["a","b"])").listValues(), QStringList({ "a", "b" }));
    EXPECT_EQ(item("c", ItemType::CHECK, R"(["a"])").listValues(), QStringList());

    // de_CH is not among the keys, so the part before the underscore is looked up: de is the
    // second key and yields the second title. Keys and titles are paired by position.
    SettingsItemState language = item("language", ItemType::SELECT, "de_CH");
    language.keys = { "en", "de" };
    language.valuesTitles = QStringList { "English", "Deutsch" };
    EXPECT_EQ(language.getValueTitle(), QStringLiteral("Deutsch"));
    // A key holding "_" is an option of its own, not the one before it.
    language.keys = { "pt", "pt_BR" };
    language.valuesTitles = QStringList { "Português", "Português (Brasil)" };
    // The full key is tried first, so pt_BR gets its own title. pt_PT has no key and falls back to
    // pt.
    EXPECT_EQ(language.withValue("pt_BR").getValueTitle(), QStringLiteral("Português (Brasil)"));
    EXPECT_EQ(language.withValue("pt_PT").getValueTitle(), QStringLiteral("Português"));
}

// Keys 12, 14, 16, 18: a tie goes to the lower stop; beyond the ends the end stop.
TEST(SettingsItem, SliderSnapsToItsStops)
{
    SettingsItemState slider;
    slider.type = ItemType::SLIDE;
    slider.keys = { "12", "14", "16", "18" };
    // 13 is 1 away from both 12 and 14 and goes down. 13.01 is 0.99 from 14 and 1.01 from 12, so
    // it goes up. 15.5 is nearer to 16 than to 14.
    const std::vector<std::pair<double, double>> cases = { { 13, 12 }, { 13.01, 14 }, { 18, 18 },
                                                           { 12, 12 }, { 15.5, 16 },  { 11, 12 },
                                                           { 30, 18 } };
    for (const auto &[x, expected] : cases) {
        SCOPED_TRACE(x);
        EXPECT_EQ(roundToSliderPoints(slider, x), expected);
    }
    // Without stops there is nothing to snap to, and the value comes back unchanged.
    slider.keys.clear();
    EXPECT_EQ(roundToSliderPoints(slider, 7.5), 7.5);
}

using SettingsReducersTest = test::StoreFixture;

TEST_F(SettingsReducersTest, ItemsAndView)
{
    store.dispatch(SetUserSettingsReducer(
        { .data = { { QStringLiteral("theme"), item("theme", ItemType::RADIO, 1) } } }));
    // A null value does not overwrite the stored 1, yet the dispatch still notifies, which gives 2
    // together with the first one.
    store.dispatch(
        UpdateUserSettingsItemReducer({ .key = QStringLiteral("theme"), .value = Json() }));
    EXPECT_EQ(store.state().settings.getValue<int>(QStringLiteral("theme")), 1);
    EXPECT_EQ(notifications, 2);
    // 0 is a value like others and must not be taken for a missing one.
    store.dispatch(UpdateUserSettingsItemReducer({ .key = QStringLiteral("theme"), .value = 0 }));
    store.dispatch(
        UpdateUserSettingsItemReducer({ .key = QStringLiteral("audioInput"), .value = "mic" }));
    EXPECT_EQ(store.state().settings.getValue<int>(QStringLiteral("theme")), 0);
    // Updating an unknown key adds an item that carries the value alone, so readers must expect a
    // type that is not set and no keys.
    const SettingsItemState *added = store.state().settings.item(QStringLiteral("audioInput"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->type, std::nullopt);
    EXPECT_TRUE(added->keys.isEmpty());
    EXPECT_EQ(added->value, "mic");

    store.dispatch(SetSettingsViewReducer(
        { .selectedKey = QStringLiteral("privacy"), .searchFilter = QStringLiteral("lock") }));
    // An unset field means keep what is there, so one part of the view can be changed without
    // knowing the other.
    store.dispatch(
        SetSettingsViewReducer({ .selectedKey = std::nullopt, .searchFilter = std::nullopt }));
    EXPECT_EQ(store.state().settings.selectedKey, QStringLiteral("privacy"));
    EXPECT_EQ(store.state().settings.searchFilter, QStringLiteral("lock"));
}

} // namespace
} // namespace vx
