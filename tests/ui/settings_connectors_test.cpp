/*
 * Drives the settings and backup connectors against a store and database, while a recording shell,
 * a hand-over picker and a fake secret store take the place of windows and system services. A test
 * calls a connector method; the change passes through the updater into the store as an action, and
 * the test then reads back the store, the settings row, the navigator's routes or the fakes. The
 * fixture registers its fakes, loads the settings tree and opens one base route before a test
 * builds a page. Storing is asynchronous, so checks on stored values first pump the event loop.
 * The backup fixture adds a connection and the user's ids on top of the same set-up.
 */
#include "action_fixture.h"

#include "../db/fake_secret_store.h"

#include "actions/backup/backup_actions.h"
#include "actions/backup/local_data_deletion.h"
#include "actions/settings/settings_actions.h"
#include "actions/startup/startup_values.h"
#include "app/settings_screens.h"
#include "context/chat_backgrounds.h"
#include "db/dao/service_dao.h"
#include "db/service_secrets.h"
#include "l10n/s.h"
#include "modules/service_registry.h"
#include "redux/reducers/common_reducers.h"
#include "redux/reducers/settings_reducers.h"
#include "services/theme_switcher.h"
#include "ui/connectors/backup_connectors.h"
#include "ui/connectors/chat_background_connector.h"
#include "ui/connectors/profile_frame.h"
#include "ui/connectors/settings_connectors.h"
#include "ui/elements/theme.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>

namespace vx::test {

namespace {

// Turns a connector's change into a store action. It holds the store by plain pointer, so the
// store has to outlive it, and it returns without waiting for the value to be stored; tests pump
// the loop before they read the row.
class StoreUpdater : public SettingsUpdater
{
public:
    explicit StoreUpdater(AppStore *store)
        : _store(store)
    {
    }
    void updateSetting(const QString &key, const nlohmann::ordered_json &value) override
    {
        _store->dispatch(UpdateSettingsAction({ .key = key, .value = value }));
    }

private:
    AppStore *_store;
};

// Records what the settings hooks open; the theme goes to the real theme.
class RecordingShell : public WindowSettingsShell
{
public:
    void showDeleteLocally() override { calls << QStringLiteral("deleteLocally"); }
    void showDeleteBackupConfirmation() override { calls << QStringLiteral("deleteBackup"); }
    void openBackupCreator(BackupCreatorParams params) override
    {
        calls << QStringLiteral("backupCreator");
        // The parameters are kept before the route is pushed, so a test that waits for `creator`
        // can go on to open a creator with the same values.
        creator = std::move(params);
        // As the window's shell does: on the right panel, at once.
        if (panel)
            panel->pushNamed(QStringLiteral("/createBackup"));
    }
    QStringList calls;
    std::optional<BackupCreatorParams> creator;
    // Null unless a test sets it. While null, opening the creator is only recorded and no route
    // appears, which leaves the test to push the route itself.
    Navigator *panel = nullptr;
};

// Stands for the file chooser and photo editor: keeps the crop ratio asked for and hands over the
// prepared bytes (none: the person cancelled).
class HandingPicker : public ProfileImagePicker
{
public:
    void pickAvatar(std::function<void(QByteArray)>) override { }
    // The ratio is recorded first, so a cancelled pick still shows what was asked for. Holding
    // back takes precedence over handing over. Without it the callback runs before this method
    // returns, so a caller must be ready for its result inside its own call.
    void pickBackground(double ratio, std::function<void(QByteArray)> onPicked) override
    {
        ratios << ratio;
        if (holdBack)
            pending = std::move(onPicked);
        else if (!edited.isEmpty())
            onPicked(edited);
    }
    QList<double> ratios;
    QByteArray edited;
    // Keeps the hand-over for later, as an editor still open does.
    bool holdBack = false;
    std::function<void(QByteArray)> pending;
};

// Accepts whatever name it is given, so a push does not depend on the application's route table.
// The argument is passed on untouched, which lets tests cast it back to the parameter type the
// connector sent.
std::optional<Route> anyRoute(const QString &name, std::any argument)
{
    Route route;
    route.name = name;
    route.page = name;
    route.argument = std::move(argument);
    return route;
}

} // namespace

// The settings screens' connectors on the real store, actions and database, with the packaged
// settings tree.
class SettingsConnectorsTest : public ActionTest
{
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        shell = std::make_shared<RecordingShell>();
        ServiceRegistry::instance().registerSingleton<SettingsShell>(shell);
        // The registry wants a shared pointer, but the theme is one instance shared by the whole
        // process. The empty deleter keeps the registry from destroying it when the last reference
        // goes.
        ServiceRegistry::instance().registerSingleton<ThemeSwitcher>(
            std::shared_ptr<ThemeSwitcher>(Theme::instance(), [](ThemeSwitcher *) {}));
        secrets = std::make_shared<FakeSecretStore>();
        ServiceRegistry::instance().registerSingleton<SecretStore>(secrets);
        // The theme outlives a single test, so it is set to a known index here and again in
        // TearDown; otherwise the dark theme chosen by one test would carry over to the next.
        Theme::instance()->start(0);
        store->setToast([this](const QString &text) { toasts << text; });
        // The tree has to be in the store before a test builds a page, because pages take their
        // rows from the store's items.
        SettingsItems items = await(loadSettingsItems(Json::object(), "en", std::nullopt));
        store->dispatch(SetUserSettingsReducer({ .data = std::move(items) }));
        nested.setRouteFactory(&anyRoute);
        // This base route is why depths in the tests start at 1: a test that opens one page and
        // sees it close expects to be back at depth 1.
        nested.pushNamed(QStringLiteral("/idleScreen"));
        updater = std::make_shared<StoreUpdater>(store.get());
    }
    void TearDown() override
    {
        Theme::instance()->start(0);
        // The texts are global too. The test that switches to German would otherwise leave later
        // tests comparing against German titles.
        S::load(l10n::Locale(QStringLiteral("en"), QString()));
        ActionTest::TearDown();
    }

    // Builds a page as the panel would, for the given key or, without one, for the store's
    // selection. The callback captures the fixture and counts reported changes, so a test can tell
    // a tap that changed something from one that was ignored.
    std::unique_ptr<SettingsListConnector> page(std::optional<QString> key)
    {
        return std::make_unique<SettingsListConnector>(
            store.get(), updater, &nested,
            SettingsListConnector::Inputs { .key = std::move(key), .onChanged = [this] {
                                               ++changes;
                                           } });
    }
    // Gives one key per row, not per item: an item drawn as a header with options, or with a
    // subtitle, repeats its key. Tests on such pages therefore ask whether a key is contained
    // instead of comparing the whole list.
    QStringList rowKeys(const SettingsListConnector &list) const
    {
        QStringList keys;
        for (const settings_list::Row &row : list.rows()->rows())
            keys << row.item.key;
        return keys;
    }
    QStringList routeNames() const
    {
        QStringList names;
        for (const Route &route : nested.routes())
            names << route.name;
        return names;
    }
    // Reads the row from the database and not from the store, so a match here proves that the
    // value was persisted. A row that does not exist yet reads as an empty object, and `value(key,
    // Json())` on it gives null.
    Json storedRow()
    {
        return await(ServiceDAO().retrieveEntityMapById(QStringLiteral("settings")))
            .value_or(Json::object());
    }
    Json stateValue(const char *key) const
    {
        // A missing item reads as a null value, so a mistyped key fails the comparison instead of
        // dereferencing a null pointer.
        const SettingsItemState *item = store->state().settings.item(QString::fromLatin1(key));
        return item ? item->value : Json();
    }
    // Lets the dispatched settings action store its value.
    void settle()
    {
        // The predicate never holds, so this pumps for the full 60 ms. Tests that expect a value
        // not to change need such a fixed wait, as there is no event they could wait for.
        pumpUntil([] { return false; }, std::chrono::milliseconds(60));
    }

    std::shared_ptr<RecordingShell> shell;
    std::shared_ptr<FakeSecretStore> secrets;
    std::shared_ptr<StoreUpdater> updater;
    Navigator nested;
    QStringList toasts;
    int changes = 0;
};

TEST_F(SettingsConnectorsTest, TopLevelAndPagesShowTheTree)
{
    SettingsTopLevelConnector top(store.get(), updater, &nested);
    EXPECT_EQ(rowKeys(*top.list()), QStringList { "advancedSettings" });
    EXPECT_FALSE(top.list()->showsItem());
    // A page without a key shows the store's selected key.
    const auto general = page(std::nullopt);
    EXPECT_EQ(rowKeys(*general),
              (QStringList { "appearance", "notifications", "privacy", "chatsSettings", "backup",
                             "desktop", "account" }));
    EXPECT_TRUE(general->showsItem());
    // Private items never show; "lockDuration" waits for the access code.
    const auto privacy = page(QStringLiteral("privacy"));
    EXPECT_FALSE(rowKeys(*privacy).contains(QStringLiteral("accessCode")));
    EXPECT_FALSE(rowKeys(*privacy).contains(QStringLiteral("lockDuration")));
    // The page already exists when the code is switched on, so the next check also proves that a
    // live list follows the store and does not keep the rows it was built with.
    store->dispatch(UpdateUserSettingsItemReducer({ .key = "useAccessCode", .value = true }));
    EXPECT_TRUE(rowKeys(*privacy).contains(QStringLiteral("lockDuration")));
}

TEST_F(SettingsConnectorsTest, SearchReachesTheStoreAfterTypingPausesAndMovesTheSelection)
{
    SettingsTopLevelConnector top(store.get(), updater, &nested);
    top.typeSearch(QStringLiteral("  SENT"));
    top.typeSearch(QStringLiteral("  SENT MESSAGES "));
    // Typing restarts a 300 ms wait. At 299 ms the filter is still unset, and one millisecond
    // later only the last text arrives, trimmed and in lower case; the first text never reaches
    // the store.
    advance(std::chrono::milliseconds(299));
    EXPECT_FALSE(store->state().settings.searchFilter);
    advance(std::chrono::milliseconds(1));
    EXPECT_EQ(store->state().settings.searchFilter, QStringLiteral("sent messages"));
    EXPECT_EQ(store->state().settings.selectedKey, QStringLiteral("advancedSettings"));
    // The top level lists the node holding the match, wherever it lies; 100 ms later the page
    // opens on it.
    EXPECT_EQ(rowKeys(*top.list()), QStringList { "notifications" });
    // Two delays follow each other: 300 ms until the filter is stored, then 100 ms until the page
    // opens. The selection checked above is still the old one because only the first has passed.
    advance(std::chrono::milliseconds(100));
    EXPECT_EQ(routeNames(), (QStringList { "/idleScreen", "/settings" }));
    EXPECT_EQ(store->state().settings.selectedKey, QStringLiteral("notifications"));
    const auto matches = page(std::nullopt);
    EXPECT_EQ(rowKeys(*matches), QStringList { "enableSendingSound" });
    EXPECT_EQ(matches->rows()->rows().first().highlight, QStringLiteral("sent messages"));

    // A search for nothing changes neither the route nor the selection.
    top.typeSearch(QStringLiteral("zzz"));
    // 400 ms covers both the typing pause and the page delay, so an unwanted route or selection
    // would have shown up by now.
    advance(std::chrono::milliseconds(400));
    EXPECT_TRUE(rowKeys(*top.list()).isEmpty());
    EXPECT_EQ(store->state().settings.selectedKey, QStringLiteral("notifications"));
    EXPECT_EQ(nested.depth(), 2);
}

TEST_F(SettingsConnectorsTest, LeavingTheColumnResetsSearchAndSelection)
{
    {
        // The inner scope ends the connector's life, and its destruction does the resetting. The
        // checks have to stand outside the braces to see it.
        SettingsTopLevelConnector top(store.get(), updater, &nested);
        top.setSearchFilter(QStringLiteral("theme"));
        top.selectKey(QStringLiteral("appearance"));
    }
    EXPECT_EQ(store->state().settings.searchFilter, QString());
    EXPECT_EQ(store->state().settings.selectedKey, QStringLiteral("advancedSettings"));
}

TEST_F(SettingsConnectorsTest, NodeTapsOpenTheirPages)
{
    SettingsTopLevelConnector top(store.get(), updater, &nested);
    // Builds a stack of four routes with two above the conversation. After the tap three remain,
    // so both were closed and one new page was pushed.
    nested.pushNamed(QStringLiteral("/conversation"));
    nested.pushNamed(QStringLiteral("/settings"), SettingsParams {});
    nested.pushNamed(QStringLiteral("/createBackup"), BackupCreatorParams {});
    // A top-level node goes back to the conversation, then opens its page.
    top.list()->tapNode(QStringLiteral("advancedSettings"));
    EXPECT_EQ(routeNames(), (QStringList { "/idleScreen", "/conversation", "/settings" }));
    EXPECT_EQ(store->state().settings.selectedKey, QStringLiteral("advancedSettings"));

    const auto general = page(std::nullopt);
    general->tapNode(QStringLiteral("appearance"));
    // Unlike a top-level tap, a tap inside a page closes nothing: the new page goes on top of the
    // three routes already there.
    ASSERT_EQ(nested.depth(), 4);
    // The pointer form of `any_cast` gives null when the argument has another type, so the
    // assertion below fails cleanly. The pointer looks into the top route, which is why it is
    // fetched again after the next push.
    const auto *params = std::any_cast<SettingsParams>(&nested.top()->argument);
    ASSERT_TRUE(params);
    EXPECT_EQ(params->key, QStringLiteral("appearance"));
    // The store's selection stays the top node's.
    EXPECT_EQ(store->state().settings.selectedKey, QStringLiteral("advancedSettings"));

    const auto appearance = page(QStringLiteral("appearance"));
    appearance->tapNode(QStringLiteral("language"));
    params = std::any_cast<SettingsParams>(&nested.top()->argument);
    ASSERT_TRUE(params);
    EXPECT_EQ(params->key, QStringLiteral("language"));
    EXPECT_EQ(page(QStringLiteral("language"))->pageKind(), QStringLiteral("options"));

    // An action without a path sends true through its hook.
    const auto privacy = page(QStringLiteral("privacy"));
    // Earlier taps on pages may have been counted too, so the test compares with the count just
    // before the tap instead of a fixed number.
    const int before = changes;
    privacy->tapNode(QStringLiteral("deleteLocally"));
    settle();
    EXPECT_EQ(shell->calls, QStringList { "deleteLocally" });
    EXPECT_EQ(changes, before + 1);
}

// Each change reaches the store, the settings row and what the setting drives.
TEST_F(SettingsConnectorsTest, ChangesTakeEffect)
{
    const auto appearance = page(QStringLiteral("appearance"));
    // Dark theme.
    appearance->chooseRadio(QStringLiteral("theme"), 2);
    settle();
    // `chooseRadio` takes the position of the option, not its value: position 2 is the third
    // option and stores 1, since the options' values begin at -1.
    EXPECT_EQ(stateValue("theme"), 1);
    EXPECT_EQ(storedRow().value("theme", Json()), 1);
    EXPECT_TRUE(Theme::instance()->dark());
    // The stored option takes no tap.
    const int before = changes;
    appearance->chooseRadio(QStringLiteral("theme"), 2);
    // No pumping is needed here: the change callback would have run within the tap, and the count
    // shows that the tap stopped before it.
    EXPECT_EQ(changes, before);

    // A gradient colour keeps the dark side and stores its own colour.
    appearance->chooseColor(QStringLiteral("primaryColor"), 2, 3);
    settle();
    EXPECT_EQ(stateValue("primaryColor"), 0xFF4C70AD);
    // The colour's index is doubled and 1 is added for the dark side, giving 31 here. A colour
    // change that forgot the dark side would give 30.
    EXPECT_EQ(Theme::instance()->themeIndex(), 2 * 15 + 1);
    EXPECT_EQ(appearance->colorSelection(QStringLiteral("primaryColor")), (QVariantList { 2, 3 }));

    // German, from the option page: the texts and the tree's titles follow.
    nested.pushNamed(QStringLiteral("/settings"), SettingsParams { .key = "language" });
    const auto language = page(QStringLiteral("language"));
    // The position is looked up by title so that the test does not depend on the order of
    // languages. An unknown title gives -1, which the assertion stops before it is used as a
    // position.
    const int german = int(language->optionTitles().indexOf(QStringLiteral("Deutsch")));
    ASSERT_GE(german, 0);
    language->chooseOption(german);
    // Waits for the state instead of a fixed time, because a language change also loads texts and
    // rebuilds titles. The German text checks below rely on that having finished.
    ASSERT_TRUE(pumpUntil([this] { return stateValue("language") == "de"; }));
    EXPECT_EQ(S::search(), QStringLiteral("Suchen"));
    EXPECT_EQ(store->state().settings.item(QStringLiteral("appearance"))->title,
              QStringLiteral("Darstellung"));
    // Choosing closed the option page.
    EXPECT_EQ(nested.depth(), 1);

    // Sounds and notifications are stored switches.
    const auto notifications = page(QStringLiteral("notifications"));
    notifications->toggleCheck(QStringLiteral("enableReceivingSound"));
    notifications->changeItem(QStringLiteral("enableIncomingMessagePopup"), false);
    settle();
    EXPECT_EQ(storedRow().value("enableReceivingSound", Json()), false);
    EXPECT_EQ(stateValue("enableIncomingMessagePopup"), false);

    // The lock's slider stores a stop.
    store->dispatch(UpdateUserSettingsItemReducer({ .key = "useAccessCode", .value = true }));
    // Built after the access code is switched on, since the "lockDuration" row is hidden until
    // then.
    const auto privacy = page(QStringLiteral("privacy"));
    // A released slider snaps to the nearest stop. 700 lies 400 above 300 and 200 below 900, so
    // 900 is stored.
    privacy->releaseSlider(QStringLiteral("lockDuration"), 700);
    settle();
    EXPECT_EQ(stateValue("lockDuration"), 900.0);
    // The label follows the same snapping while dragging: 100 is nearest to 60, so it reads "60"
    // although nothing has been stored.
    EXPECT_EQ(privacy->snapLabel(QStringLiteral("lockDuration"), 100), QStringLiteral("60"));

    // The keyboard steps from stop to stop (-1, 60, 300, 900, 1800, 3600) and stops at the ends.
    const struct
    {
        double from;
        int direction;
        double to;
    } steps[] = { { 60, 1, 300 },   { 60, -1, -1 },   { -1, -1, -1 }, { 3600, 1, 3600 },
                  { 700, 1, 1800 }, { 700, -1, 300 }, { 13.5, 1, 60 } };
    // A position between stops is snapped first and then moved. 700 snaps to 900, so one step up
    // gives 1800 and one down 300; 13.5 is nearer to -1 than to 60, so one step up gives 60.
    for (const auto &step : steps)
        EXPECT_EQ(privacy->stepSlider(QStringLiteral("lockDuration"), step.from, step.direction),
                  step.to)
            << step.from << " " << step.direction;
}

TEST_F(SettingsConnectorsTest, FilteredOptionStoresTheValueOfItsTitle)
{
    // The filter narrows the option page to two titles, so positions on the page no longer match
    // positions in the full list of languages.
    store->dispatch(SetSettingsViewReducer({ .searchFilter = QStringLiteral("portugu") }));
    nested.pushNamed(QStringLiteral("/settings"), SettingsParams { .key = "language" });
    const auto language = page(QStringLiteral("language"));
    ASSERT_EQ(language->optionTitles(), (QStringList { "Português", "Português (Brasil)" }));
    // Position 1 is the second title still shown. Using it directly on the full list would store
    // another language; the title has to lead back to the value "pt_BR".
    language->chooseOption(1);
    ASSERT_TRUE(pumpUntil([this] { return stateValue("language") == "pt_BR"; }));
    EXPECT_EQ(nested.depth(), 1);
}

TEST_F(SettingsConnectorsTest, MessageListEditing)
{
    SettingsItemState list;
    list.key = QStringLiteral("busyMessages");
    list.type = ItemType::LIST;
    list.title = QStringLiteral("Messages");
    // The value is a string that holds JSON text, not a JSON array. The final check on the stored
    // row compares against the same form.
    list.value = "[]";
    QList<std::pair<QString, SettingsItemState>> data = store->state().settings.data;
    data.append({ list.key, list });
    // The reducer replaces the whole item list, so the new item is appended to a copy of the
    // current data; sending it alone would drop the packaged tree.
    store->dispatch(SetUserSettingsReducer({ .data = data }));
    const auto messages = page(QStringLiteral("busyMessages"));
    ASSERT_EQ(messages->pageKind(), QStringLiteral("messages"));
    EXPECT_TRUE(messages->canAddEntry());

    // The default row committed unchanged stores the default text.
    messages->toggleEditing(settings_list::kDefaultRow);
    EXPECT_EQ(messages->editText(), S::busyMessageText());
    messages->commitEditing(messages->editText());
    settle();
    EXPECT_EQ(messages->entries(), QStringList { S::busyMessageText() });
    EXPECT_FALSE(messages->editing());

    // Tapping the row being edited again ends editing without storing.
    messages->toggleEditing(0);
    messages->toggleEditing(0);
    EXPECT_FALSE(messages->editing());
    // Blank text stores nothing.
    messages->toggleEditing(settings_list::kAddRow);
    messages->commitEditing(QStringLiteral("   "));
    settle();
    EXPECT_EQ(messages->entries().size(), 1);
    // Each round waits for storing, because the next entry is put in front of the entries already
    // stored. Starting from the default text, the list grows to "two" in front of it and then
    // "three" in front of both.
    for (const char *text : { "two", "three" }) {
        messages->toggleEditing(settings_list::kAddRow);
        messages->commitEditing(QString::fromLatin1(text));
        settle();
    }
    EXPECT_EQ(messages->entries(), (QStringList { "three", "two", S::busyMessageText() }));
    // Three entries are the limit, so the page stops offering the row for a new one.
    EXPECT_FALSE(messages->canAddEntry());
    messages->deleteEntry(1);
    settle();
    EXPECT_EQ(messages->entries(), (QStringList { "three", S::busyMessageText() }));
    EXPECT_EQ(storedRow().value("busyMessages", Json()),
              Json(settings_list::entriesToJson({ "three", S::busyMessageText() }).toStdString()));
}

TEST_F(SettingsConnectorsTest, ChatBackgroundIsSetReplacedAndDeleted)
{
    const QString directory = database->directory();
    ChatBackgroundConnector row(store.get(), directory);
    EXPECT_FALSE(row.hasBackground());
    QImage picture(40, 20, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it is filled before it is saved.
    picture.fill(Qt::red);
    const QString picked = QDir(home.path()).filePath(QStringLiteral("picked.png"));
    ASSERT_TRUE(picture.save(picked));
    EXPECT_TRUE(row.setFromFile(QUrl::fromLocalFile(picked)));
    EXPECT_TRUE(row.hasBackground());
    EXPECT_EQ(QImage(chat_backgrounds::path(directory)).size(), QSize(40, 20));
    // A second picture replaces the first; bytes of no picture leave it.
    picture = picture.scaled(60, 30);
    ASSERT_TRUE(picture.save(picked));
    EXPECT_TRUE(row.setFromFile(QUrl::fromLocalFile(picked)));
    // The two pictures differ in size, 40 by 20 and 60 by 30, so the size alone tells which of
    // them is on disk.
    EXPECT_EQ(QImage(chat_backgrounds::path(directory)).size(), QSize(60, 30));
    // Bytes are checked to be a picture before the old file is touched; refusing them afterwards
    // would lose the background already set.
    EXPECT_FALSE(row.store(QByteArray("not a picture")));
    EXPECT_EQ(QImage(chat_backgrounds::path(directory)).size(), QSize(60, 30));
    EXPECT_TRUE(row.deleteBackground());
    EXPECT_FALSE(row.hasBackground());
    // With no background left there is nothing to confirm, so the question is not asked and the
    // call returns false.
    EXPECT_FALSE(row.askDelete());
    // A chat's own picture lies under its id made a safe name.
    EXPECT_EQ(QFileInfo(chat_backgrounds::path(directory, QStringLiteral("../x/y"))).dir(),
              QDir(directory));
}

TEST_F(SettingsConnectorsTest, ChatBackgroundIsChosenAndCutToTheWindowsShape)
{
    const QString directory = database->directory();
    // Without a picker the row cannot offer a choice. The three optional parts are thus tested
    // apart: no picker, picker with a window shape, and later a picker without one.
    EXPECT_FALSE(ChatBackgroundConnector(store.get(), directory).canPick());
    auto picker = std::make_shared<HandingPicker>();
    ChatBackgroundConnector row(store.get(), directory, picker, [] { return 1.6; });
    ASSERT_TRUE(row.canPick());
    QSignalSpy changed(&row, &ChatBackgroundConnector::changed);

    // Cancelled in the chooser or the editor: nothing is written.
    row.pick();
    // The picker was asked, with the window's ratio, but had no bytes to give. That tells a
    // cancelled pick from one that never started.
    EXPECT_EQ(picker->ratios, QList<double> { 1.6 });
    EXPECT_FALSE(row.hasBackground());
    EXPECT_EQ(changed.count(), 0);

    QImage picture(16, 10, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // The buffer writes straight into the picker's `edited` bytes, so from here on a pick hands
    // over this PNG. Its 16 by 10 pixels match the ratio 1.6.
    QBuffer buffer(&picker->edited);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    // The file path stays the same when the picture changes, so a view cannot tell from the path
    // that it has to load again. The growing revision tells it.
    const int revision = row.revision();
    row.pick();
    EXPECT_TRUE(row.hasBackground());
    EXPECT_EQ(QImage(chat_backgrounds::path(directory)).size(), QSize(16, 10));
    EXPECT_GT(row.revision(), revision) << "views load the new picture";
    EXPECT_EQ(changed.count(), 1);

    // The row closed while the editor was open: the late hand-over writes nothing.
    ASSERT_TRUE(chat_backgrounds::remove(directory, std::nullopt));
    picker->holdBack = true;
    auto closing = std::make_unique<ChatBackgroundConnector>(store.get(), directory, picker);
    closing->pick();
    EXPECT_EQ(picker->ratios.last(), 1.0) << "without a window's shape the editor cuts a square";
    // The connector goes away while the picker still keeps its callback. That callback must notice
    // this before it uses the connector, or the call below would reach a destroyed object.
    closing.reset();
    ASSERT_TRUE(picker->pending);
    picker->pending(picker->edited);
    EXPECT_FALSE(QFile::exists(chat_backgrounds::path(directory)));
}

TEST(BackupForm, FirstUnmetCondition)
{
    struct Case
    {
        const char *name;
        const char *password;
        const char *repeat;
        bool needsExpiration;
        std::array<int, 3> period;
        bool infoSeen;
        std::optional<l10n::Key> error;
    };
    const std::array<int, 3> fiveMinutes { 0, 0, 1 };
    // The cases fix the order of the checks: blank password, length, repeat, period, information
    // seen. Length is measured without outer spaces, so " abc " counts 3 and fails, while the
    // repeat is compared with them, so "abcd " does not match "abcd".
    const std::vector<Case> cases = {
        { "empty", "", "", false, {}, true, l10n::Key::passwordErrorIsEmpty },
        { "spaces only", "   ", "   ", false, {}, true, l10n::Key::passwordErrorIsEmpty },
        { "three letters in spaces",
          " abc ",
          " abc ",
          false,
          {},
          true,
          l10n::Key::passwordErrorWrongLength },
        { "repeat with a trailing space",
          "abcd",
          "abcd ",
          false,
          {},
          true,
          l10n::Key::passwordErrorMismatch },
        { "no period", "abcd", "abcd", true, {}, true, l10n::Key::backupExpirationPeriodError },
        { "schedule needs no period", "abcd", "abcd", false, {}, true, std::nullopt },
        { "info not seen", "  abcd", "  abcd", true, fiveMinutes, false, l10n::Key::readAllInfo },
        { "all met", "  abcd", "  abcd", true, fiveMinutes, true, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const BackupForm form { .password = QString::fromLatin1(c.password),
                                .repeat = QString::fromLatin1(c.repeat),
                                .needsExpiration = c.needsExpiration,
                                .period = c.period,
                                .infoSeen = c.infoSeen };
        EXPECT_EQ(form.firstError(), c.error);
    }
    EXPECT_EQ((BackupForm { .period = { 0, 0, 1 } }).expirationSeconds(), 300);
    // The third number counts steps of five minutes. 30 days are 2592000 s, 23 hours 82800 s and
    // 12 steps 3600 s, together 2678400 s.
    EXPECT_EQ((BackupForm { .period = { 30, 23, 12 } }).expirationSeconds(), 2678400);
}

TEST(BackupDate, OnlyADateAfterTheEpochIsABackup)
{
    EXPECT_FALSE(hasBackupDate(std::nullopt));
    // Zero is the boundary: a date at the epoch itself means that there is no backup, and one
    // millisecond later already counts as one.
    EXPECT_FALSE(hasBackupDate(QDateTime::fromMSecsSinceEpoch(0)));
    EXPECT_FALSE(hasBackupDate(QDateTime::fromMSecsSinceEpoch(-5)));
    EXPECT_TRUE(hasBackupDate(QDateTime::fromMSecsSinceEpoch(1)));
}

class BackupConnectorsTest : public SettingsConnectorsTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, since the steps below work on the environment it prepares.
        SettingsConnectorsTest::SetUp();
        setConnected(true);
        await(ServiceDAO().updateFields(
            QStringLiteral("user"),
            Json { { "serverId", kServerId.toStdString() }, { "userId", kUserId.toStdString() } }));
    }
    // The creator on its route, as the settings hook opens it.
    std::unique_ptr<BackupCreatorConnector> creator(BackupCreatorParams params)
    {
        // The connector is given the id of its own route, so it can close that route and not
        // whichever one happens to be on top.
        const quint64 id = nested.pushNamed(QStringLiteral("/createBackup"), params);
        auto made = std::make_unique<BackupCreatorConnector>(store.get(), &nested, id, params);
        // Unseen information is the last condition that refuses a backup. Marking it here lets the
        // tests deal with the password and the period alone.
        made->markInfoSeen();
        return made;
    }
};

TEST_F(BackupConnectorsTest, OneOffBackupClosesOnlyOnTheServicesAnswer)
{
    int completions = 0;
    // From here on the local `page` hides the fixture's method of that name, so settings pages
    // cannot be built below this line.
    auto page = creator({ .onComplete = [&completions] {
        ++completions;
    } });
    EXPECT_TRUE(page->needsExpiration());
    EXPECT_EQ(page->serverId(), kServerId);
    // Refused without a period: the toast of the first unmet condition.
    EXPECT_FALSE(page->create(QStringLiteral("pass"), QStringLiteral("pass")));
    EXPECT_EQ(toasts.value(0), QStringLiteral("Backup expiration period has not been stated"));
    // A picked period is only a draft until accepted. Cancelling drops it, so the following accept
    // keeps zero; had the draft survived, the text would show 5 minutes.
    page->pickPeriod(0, 0, 1);
    page->cancelPeriod();
    page->acceptPeriod();
    EXPECT_EQ(page->periodText(), QStringLiteral("0 d. 0 h. 0 min."));
    page->pickPeriod(1, 2, 3);
    page->acceptPeriod();
    // Three steps of five minutes are shown as 15 minutes, the same counting as in the form's
    // seconds.
    EXPECT_EQ(page->periodText(), QStringLiteral("1 d. 2 h. 15 min."));

    // Every byte goes out, the service refuses: the form comes back, the page stays.
    gateway.fail("POST", QStringLiteral("/api/server/backup"), Fault::logical(40000));
    ASSERT_TRUE(page->create(QStringLiteral("pass"), QStringLiteral("pass")));
    // Progress is 0 as soon as the upload starts and -1 when none is running, which is how the
    // page knows whether to show the form.
    EXPECT_EQ(page->progress(), 0);
    ASSERT_TRUE(pumpUntil([&page] { return page->progress() == -1; }));
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(nested.top()->name, QStringLiteral("/createBackup"));

    // The injected failure hits one request only, so the same call now succeeds. The accepted
    // period is still in place, since the refusal did not reset the form.
    ASSERT_TRUE(page->create(QStringLiteral("pass"), QStringLiteral("pass")));
    ASSERT_TRUE(pumpUntil([this] { return nested.top()->name != QLatin1String("/createBackup"); }));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(hasBackupDate(store->state().user.lastBackupDate));
    const auto *backup = gateway.model().service().backup(kServerId);
    ASSERT_TRUE(backup);
}

TEST_F(BackupConnectorsTest, AScheduleChosenOnItsPageOpensTheCreatorOverTheList)
{
    // With the panel set, the shell pushes the creator while the hook is still running, before the
    // option page has been closed.
    shell->panel = &nested;
    nested.pushNamed(QStringLiteral("/settings"));
    const auto list = nested.depth();
    nested.pushNamed(QStringLiteral("/settings"));
    const auto backupPage = page(QStringLiteral("backupSchedule"));
    backupPage->chooseOption(int(backupPage->optionTitles().indexOf(QStringLiteral("Every day"))));
    ASSERT_TRUE(pumpUntil([this] { return shell->creator.has_value(); }));
    // The option page has to go and the creator has to stay: depth 2 for the list plus 1. Closing
    // whatever is on top after the hook would remove the creator instead.
    EXPECT_EQ(nested.depth(), list + 1);
    EXPECT_EQ(nested.top()->name, QStringLiteral("/createBackup"));
}

TEST_F(BackupConnectorsTest, ScheduleIsStoredOnlyOnceTheFirstBackupIsTaken)
{
    // The hook opens the creator and leaves the value.
    const auto backupPage = page(QStringLiteral("backupSchedule"));
    backupPage->chooseOption(int(backupPage->optionTitles().indexOf(QStringLiteral("Every week"))));
    ASSERT_TRUE(pumpUntil([this] { return shell->creator.has_value(); }));
    EXPECT_EQ(stateValue("backupSchedule"), "never");
    // Copied out of the shell, because the creator below needs the same parameters the hook sent,
    // with the callback that stores the schedule.
    BackupCreatorParams params = *shell->creator;
    EXPECT_EQ(params.period, QStringLiteral("week"));

    auto page = creator(params);
    EXPECT_FALSE(page->needsExpiration());
    EXPECT_EQ(page->buttonTitle(), S::confirmButton());
    gateway.fail("POST", QStringLiteral("/api/server/backup"), Fault::logical(40000));
    ASSERT_TRUE(page->create(QStringLiteral("secret"), QStringLiteral("secret")));
    ASSERT_TRUE(pumpUntil([&page] { return page->progress() == -1; }));
    // The refusal is already visible in the progress. The extra wait gives a wrongly stored
    // schedule time to appear before the value is checked.
    settle();
    EXPECT_EQ(stateValue("backupSchedule"), "never");

    ASSERT_TRUE(page->create(QStringLiteral("secret"), QStringLiteral("secret")));
    ASSERT_TRUE(pumpUntil([this] { return stateValue("backupSchedule") == "week"; }));
    EXPECT_EQ(storedRow().value("backupSchedule", Json()), "week");
    EXPECT_EQ(secrets->entries.value(service_secrets::kBackupPasswordEntry),
              QStringLiteral("secret"));
    // The password is in the credential store only.
    EXPECT_EQ(storedRow().dump().find("secret"), std::string::npos);
}

TEST_F(BackupConnectorsTest, BackupDateLoadsAndAFailureOffersARetry)
{
    gateway.fail("GET", QStringLiteral("/api/server/backup/info"), Fault::logical(40000));
    // Loading starts in the constructor, so the failure has to be registered before this line.
    BackupDateConnector failing(store.get());
    EXPECT_TRUE(failing.isLoading());
    EXPECT_FALSE(failing.canDelete());
    ASSERT_TRUE(pumpUntil([&failing] { return !failing.isLoading(); }));
    EXPECT_TRUE(failing.hasError());
    EXPECT_FALSE(failing.deleteBackup());

    // No backup on the service.
    failing.retry();
    // Retrying returns to the loading state at once. The failure is used up by now, so this answer
    // is a valid one that names no backup, which must not count as an error.
    EXPECT_TRUE(failing.isLoading());
    ASSERT_TRUE(pumpUntil([&failing] { return !failing.isLoading(); }));
    EXPECT_FALSE(failing.hasError());
    EXPECT_FALSE(failing.hasBackup());

    run(CreateBackupAction({ .password = QStringLiteral("pass") }));
    BackupDateConnector row(store.get());
    ASSERT_TRUE(pumpUntil([&row] { return !row.isLoading(); }));
    EXPECT_TRUE(row.canDelete());
    EXPECT_FALSE(row.dateText().isEmpty());
    EXPECT_TRUE(row.deleteBackup());
    // `deleteBackup` returning true means only that the deletion was started; the row loses its
    // date once the service has answered.
    ASSERT_TRUE(pumpUntil([&row] { return !row.hasBackup(); }));
    EXPECT_EQ(gateway.model().service().backup(kServerId), nullptr);
}

TEST_F(BackupConnectorsTest, LocalDataDeletionLeavesNothingOfTheAccount)
{
    const QString directory = database->directory();
    ASSERT_TRUE(chat_backgrounds::write(directory, std::nullopt, [] {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return bytes;
    }()));
    QDir(directory).mkpath(QStringLiteral("cache/images/avatars"));
    QFile cached(QDir(directory).filePath(QStringLiteral("cache/images/avatars/a.jpg")));
    ASSERT_TRUE(cached.open(QIODevice::WriteOnly));
    cached.write("x");
    cached.close();
    await(secrets->write(service_secrets::kBackupPasswordEntry, QStringLiteral("pw")));
    await(secrets->write(service_secrets::kSipPasswordEntry, QStringLiteral("sip")));
    // Makes sure that there is something to delete. Without it the empty list at the end would
    // pass even if the action did nothing.
    ASSERT_FALSE(localDataPaths(directory).isEmpty());

    // An unset optional means that the callback never ran, while an empty list means that it ran
    // and nothing failed to be deleted. A plain list could not tell these apart.
    std::optional<QStringList> failed;
    run(DeleteLocalDataAction({ .onDone = [&failed](QStringList list) {
        failed = list;
    } }));
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->isEmpty()) << failed->join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(localDataPaths(directory), QStringList());
    EXPECT_TRUE(secrets->entries.isEmpty());
}

} // namespace vx::test
