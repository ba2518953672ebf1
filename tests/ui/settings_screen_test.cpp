/*
 * Loads the settings, backup and deletion pages from QML resources into one window, works them
 * with synthetic clicks and key presses, and checks what arrives in the store, the navigator and
 * the toast list. The fixture first fills the store with a user and default settings. A test then
 * typically builds a connector on that store, passes it to the page as an initial property and
 * parents it to the page, so that loading the next page deletes both. Setting changes go from a
 * control through its connector to the updater, which dispatches them. Pictures are saved along
 * the way but not compared with anything.
 */
#include "action_fixture.h"

#include "../db/fake_secret_store.h"

#include "actions/backup/backup_actions.h"
#include "actions/settings/settings_actions.h"
#include "actions/startup/startup_values.h"
#include "app/settings_screens.h"
#include "context/chat_backgrounds.h"
#include "db/dao/service_dao.h"
#include "l10n/s.h"
#include "modules/service_registry.h"
#include "redux/reducers/common_reducers.h"
#include "redux/reducers/settings_reducers.h"
#include "services/theme_switcher.h"
#include "ui/connectors/backup_connectors.h"
#include "ui/connectors/settings_connectors.h"
#include "ui/elements/theme.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// In a static build nothing else refers to these plugin classes, so the linker would drop them and
// the QML imports of their modules would fail at run time.
Q_IMPORT_QML_PLUGIN(Vantrelux_ElementsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_ConnectorsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_DialogsPlugin)
Q_IMPORT_QML_PLUGIN(Vantrelux_SettingsPlugin)

namespace vx::test {

namespace {

// Accepts every name and uses it as the page too, so a push in these tests does not depend on the
// routes of the application. The argument is moved through unchanged, and the result is never
// empty.
std::optional<Route> anyRoute(const QString &name, std::any argument)
{
    Route route;
    route.name = name;
    route.page = name;
    route.argument = std::move(argument);
    return route;
}

// For example, "SettingsPage.qml" becomes qrc:/Vantrelux/Settings/SettingsPage.qml. The name is
// read as Latin-1.
QUrl settingsFile(const char *name)
{
    return QUrl(QStringLiteral("qrc:/Vantrelux/Settings/") + QLatin1String(name));
}

// Types the text into the window's focused item, one key at a time.
void typeText(QWindow &window, const QString &text)
{
    // toLatin1 gives 0 for a character outside Latin-1, so the text passed in has to stay within
    // plain keyboard characters.
    for (const QChar c : text)
        QTest::keyClick(&window, c.toLatin1());
}

// Walks the visual tree depth first, a parent before its children, and appends to the list without
// clearing it. It follows childItems rather than QObject children, because items made by views and
// repeaters hang in the visual tree. isVisible also takes the ancestors into account, so
// everything under a hidden item is left out.
void collect(QQuickItem *root, const QString &name, QList<QQuickItem *> &found)
{
    if (root->objectName() == name && root->isVisible())
        found << root;
    for (QQuickItem *child : root->childItems())
        collect(child, name, found);
}

// Turns a write made by a connector into a dispatched action, so a control under test changes the
// store by the action and not by a direct edit of the state. The store pointer is borrowed and
// must stay valid for as long as connectors can write.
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

} // namespace

// The settings screens offscreen on the real store with the packaged tree, in a light and a
// dark theme.
class SettingsScreenTest : public ActionTest, public ::testing::WithParamInterface<bool>
{
protected:
    // The order matters: the theme is started before its background colour is read for the window,
    // and the services are registered before settings are loaded and pages made. A failed ASSERT
    // here makes GoogleTest skip the test body, but TearDown still runs.
    void SetUp() override
    {
        ActionTest::SetUp();
        Theme::instance()->start(GetParam() ? 1 : 0);
        ServiceRegistry::instance().registerSingleton<SettingsShell>(
            std::make_shared<WindowSettingsShell>());
        // The empty deleter keeps the registry from deleting the Theme singleton, which it does
        // not own, when the last shared pointer goes away.
        ServiceRegistry::instance().registerSingleton<ThemeSwitcher>(
            std::shared_ptr<ThemeSwitcher>(Theme::instance(), [](ThemeSwitcher *) {}));
        ServiceRegistry::instance().registerSingleton<SecretStore>(
            std::make_shared<FakeSecretStore>());
        store->setToast([this](const QString &text) { toasts << text; });
        // Changes a copy of the user state and dispatches it whole, so the fields not named here
        // keep their values. The personal id set here is the one the profile and backup pages are
        // later checked against.
        UserState own = store->state().user;
        own.alias = QStringLiteral("Ada Lovelace");
        own.personalId = QStringLiteral("ADA-1815");
        store->dispatch(SetUserReducer({ .user = own }));
        // An empty JSON object means there are no saved values to read, so every test starts from
        // the same settings whatever ran before it.
        SettingsItems items
            = await(loadSettingsItems(Json::object(), "en", QStringLiteral("ADA-1815")));
        store->dispatch(SetUserSettingsReducer({ .data = std::move(items) }));
        engine.addImportPath(QStringLiteral("qrc:/"));
        nested.setRouteFactory(&anyRoute);
        // Puts one route at the bottom of the stack, so the depth checks have a base to count from
        // and a page that closes does not empty the navigator.
        nested.pushNamed(QStringLiteral("/idleScreen"));
        updater = std::make_shared<StoreUpdater>(store.get());
        window.resize(700, 640);
        window.setColor(Theme::instance()->scaffoldBackground());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Items get active focus, and with it key presses, only in an active window. Being exposed
        // is not enough for the tests that type.
        window.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // The page goes first, together with the connectors parented to it, while the store they point
    // to is still there. The theme is a process-wide singleton, so it is set back to light for
    // whatever runs next.
    void TearDown() override
    {
        delete screen;
        Theme::instance()->start(0);
        ActionTest::TearDown();
    }
    QString theme() const { return GetParam() ? QStringLiteral("dark") : QStringLiteral("light"); }

    // Replaces the current page. The old one is deleted first, which also deletes its connectors,
    // so pointers to items or connectors of an earlier page must not be used after this call.
    // Properties are set before the component completes, so bindings find their connector from the
    // start. Returns null, with the QML errors in the test output, if the page can't be made.
    QQuickItem *show(const QUrl &file, const QVariantMap &properties, QSizeF size = {})
    {
        delete screen;
        screen = nullptr;
        QQmlComponent component(&engine, file);
        QObject *made = component.createWithInitialProperties(properties);
        screen = qobject_cast<QQuickItem *>(made);
        EXPECT_TRUE(screen) << component.errorString().toStdString();
        if (!screen)
            return nullptr;
        // Sets the visual parent only. It does not pass ownership, which is why the fixture
        // deletes the page itself.
        screen->setParentItem(window.contentItem());
        // The default QSizeF is invalid and so counts as empty: a call without a size fills the
        // window. A test that needs a taller page must therefore resize the window before calling
        // show.
        if (size.isEmpty())
            screen->setSize(window.size());
        else
            screen->setSize(size);
        // Runs the event loop for a moment, so that layout and delegates can settle before a test
        // looks for items.
        QTest::qWait(50);
        return screen;
    }
    // Gives the first visible match in the whole window, or null. A hidden item counts as missing,
    // so the tests use a null result to check that something is not on screen.
    QQuickItem *item(const QString &name) const
    {
        QList<QQuickItem *> found;
        collect(window.contentItem(), name, found);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Presses the centre of the item, mapped to window coordinates, so the item must lie inside
    // the window. The ASSERT on a null target leaves this function only; the calling test carries
    // on with a recorded failure.
    void click(QQuickItem *target)
    {
        ASSERT_TRUE(target);
        QTest::mouseClick(
            &window, Qt::LeftButton, {},
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    // Writes to a "screens" folder below the working directory, for example
    // settings_search_dark.png. The theme suffix keeps the two runs of a test from overwriting
    // each other. What is checked is that the file could be saved.
    void grab(const QString &name)
    {
        QTest::qWait(50);
        const QString dir = QDir::current().absoluteFilePath(QStringLiteral("screens"));
        QDir().mkpath(dir);
        EXPECT_TRUE(window.grabWindow().save(dir + QLatin1Char('/') + name + QLatin1Char('_')
                                             + theme() + QStringLiteral(".png")));
    }
    // The connector comes back without an owner: the caller parents it to the page or holds it in
    // a smart pointer. Without a key it lists what the search found instead of a fixed page.
    SettingsListConnector *page(std::optional<QString> key)
    {
        return new SettingsListConnector(store.get(), updater, &nested,
                                         SettingsListConnector::Inputs { .key = std::move(key) });
    }
    // An unknown key gives a JSON null, so a comparison with an expected value fails instead of
    // reading through a null pointer.
    Json stateValue(const char *key) const
    {
        const SettingsItemState *found = store->state().settings.item(QString::fromLatin1(key));
        return found ? found->value : Json();
    }

    // Members are destroyed in reverse order, so the engine, declared first, outlives the window.
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem *screen = nullptr;
    Navigator nested;
    std::shared_ptr<StoreUpdater> updater;
    QStringList toasts;
};

TEST_P(SettingsScreenTest, TopLevelAndSearch)
{
    auto *top = new SettingsTopLevelConnector(store.get(), updater, &nested);
    ASSERT_TRUE(show(settingsFile("SettingsTopLevel.qml"),
                     { { "connector", QVariant::fromValue<QObject *>(top) } }, QSizeF(330, 640)));
    // The page exists only after show, so the connector can't be parented earlier. From here on it
    // is deleted with the page.
    top->setParent(screen);
    ASSERT_TRUE(item(QStringLiteral("settingsRow_node_advancedSettings")));
    ASSERT_TRUE(item(QStringLiteral("profileAlias")));
    EXPECT_EQ(item(QStringLiteral("profileId"))->property("text").toString(),
              QStringLiteral("ADA-1815"));
    grab(QStringLiteral("settings_top_level"));

    // Typing in the field reaches the store after the pause; the list shows the nodes found.
    QQuickItem *field = item(QStringLiteral("settingsSearchInput"));
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    typeText(window, QStringLiteral("Sent"));
    // The filter is stored in lower case: "Sent" typed into the field becomes "sent" in the state.
    advance(std::chrono::milliseconds(300));
    EXPECT_EQ(store->state().settings.searchFilter, QStringLiteral("sent"));
    EXPECT_FALSE(item(QStringLiteral("settingsRow_node_advancedSettings")));
    EXPECT_TRUE(item(QStringLiteral("settingsRow_node_notifications")));
    grab(QStringLiteral("settings_search"));
    // The selection follows the filter with a further delay, so it is checked after another 100
    // ms.
    advance(std::chrono::milliseconds(100));
    EXPECT_EQ(store->state().settings.selectedKey, QStringLiteral("notifications"));
    // A 51st character is refused.
    typeText(window, QString(60, QLatin1Char('x')));
    // "Sent" already fills 4 places, so 46 of the 60 typed letters fit and the other 14 are
    // dropped.
    EXPECT_EQ(field->property("text").toString().size(), 50);
    // The page the search opened shows the match, marked; the column stays (leaving it would
    // clear the search).
    std::unique_ptr<QQuickItem> column(screen);
    // The smart pointer takes over the column and screen is set to null, because show would
    // otherwise delete it. Hiding it keeps item from finding rows of the column instead of rows of
    // the new page.
    column->setVisible(false);
    screen = nullptr;
    SettingsListConnector *found = page(std::nullopt);
    ASSERT_TRUE(show(settingsFile("SettingsPage.qml"),
                     { { "connector", QVariant::fromValue<QObject *>(found) } }));
    found->setParent(screen);
    EXPECT_TRUE(item(QStringLiteral("settingsRow_check_enableSendingSound")));
    grab(QStringLiteral("settings_search_page"));
}

// German from the option page: the texts on screen follow at once.
TEST_P(SettingsScreenTest, LanguageRedrawsTheScreen)
{
    auto *top = new SettingsTopLevelConnector(store.get(), updater, &nested);
    ASSERT_TRUE(show(settingsFile("SettingsTopLevel.qml"),
                     { { "connector", QVariant::fromValue<QObject *>(top) } }, QSizeF(330, 640)));
    top->setParent(screen);
    QQuickItem *hint = item(QStringLiteral("settingsSearchHint"));
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->property("text").toString(), QStringLiteral("Search"));
    // This connector is never given to a page, so the test owns it. It shares the store with the
    // visible column, and that is the link by which the choice reaches the screen.
    std::unique_ptr<SettingsListConnector> language(page(QStringLiteral("language")));
    language->chooseOption(int(language->optionTitles().indexOf(QStringLiteral("Deutsch"))));
    // The same hint item is read before and after, which proves that its text changed in place and
    // the page was not loaded again.
    ASSERT_TRUE(pumpUntil([hint] { return hint->property("text") == QStringLiteral("Suchen"); }));
    // Loads English again so that German does not stay in effect after the test.
    S::load(l10n::Locale(QStringLiteral("en"), QString()));
}

TEST_P(SettingsScreenTest, PagesOfEachControl)
{
    struct Case
    {
        const char *key;
        const char *picture;
    };
    // Switched on before the pages are made, so the pictures are taken with the access code in
    // use.
    store->dispatch(UpdateUserSettingsItemReducer({ .key = "useAccessCode", .value = true }));
    const std::vector<Case> cases = {
        { "advancedSettings", "settings_nodes" }, { "appearance", "settings_appearance" },
        { "privacy", "settings_privacy" },        { "backup", "settings_backup" },
        { "language", "settings_options" },       { "account", "settings_text" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        SettingsListConnector *list = page(QString::fromLatin1(c.key));
        ASSERT_TRUE(show(settingsFile("SettingsPage.qml"),
                         { { "connector", QVariant::fromValue<QObject *>(list) } }));
        list->setParent(screen);
        grab(QString::fromLatin1(c.picture));
    }
}

TEST_P(SettingsScreenTest, ControlsChangeTheirSettings)
{
    // The page takes its size from the window. At this height the lower rows are inside it, where
    // the mouse can reach them.
    window.resize(700, 1400);
    SettingsListConnector *list = page(QStringLiteral("appearance"));
    ASSERT_TRUE(show(settingsFile("SettingsPage.qml"),
                     { { "connector", QVariant::fromValue<QObject *>(list) } }));
    list->setParent(screen);
    // The large emoji switch.
    QQuickItem *row = item(QStringLiteral("settingsRow_check_showLargeEmoji"));
    ASSERT_TRUE(row);
    QList<QQuickItem *> switches;
    // The switch has the same object name in every row of its kind, so the search starts at the
    // row. Exactly one hit shows that the right one is clicked.
    collect(row, QStringLiteral("rowSwitch"), switches);
    ASSERT_EQ(switches.size(), 1);
    click(switches.first());
    ASSERT_TRUE(pumpUntil([this] { return stateValue("showLargeEmoji") == false; }));
    // The radio of the dark theme.
    QQuickItem *dark = item(QStringLiteral("settingsRow_radio_theme_2"));
    ASSERT_TRUE(dark);
    QList<QQuickItem *> marks;
    collect(dark, QStringLiteral("radioMark"), marks);
    ASSERT_EQ(marks.size(), 1);
    click(marks.first());
    // The 2 in the row's name is not the stored value: choosing settingsRow_radio_theme_2 stores
    // 1, the same number that starts Theme in dark.
    ASSERT_TRUE(pumpUntil([this] { return stateValue("theme") == 1; }));
    EXPECT_TRUE(Theme::instance()->dark());
    // The fourth colour of the Gradient tab.
    click(item(QStringLiteral("colorTab2")));
    QTest::qWait(30);
    // Swatch names count from 0, so colorSwatch3 is the fourth. The short wait before it lets the
    // swatches of the chosen tab appear.
    click(item(QStringLiteral("colorSwatch3")));
    ASSERT_TRUE(pumpUntil([this] { return stateValue("primaryColor") == 0xFF4C70AD; }));
    EXPECT_TRUE(Theme::instance()->gradient());
    Theme::instance()->start(GetParam() ? 1 : 0);
}

// A new item carries the dot until it is tapped: the tap marks it seen, then acts as the row
// does (a node opens after its ripple, a switch flips); the keyboard acts on rows the same way.
TEST_P(SettingsScreenTest, NewItemsCarryTheDotAndKeysActOnRows)
{
    window.resize(700, 1400);
    // One id is a bare key and the other has the "settings/" prefix. The dot checks below cover
    // both forms.
    store->dispatch(
        SetHighlightReducer({ .ids = { QStringLiteral("appearance"),
                                       QStringLiteral("settings/showChannelMetaContact") } }));
    SettingsListConnector *top = page(QStringLiteral("advancedSettings"));
    ASSERT_TRUE(show(settingsFile("SettingsPage.qml"),
                     { { "connector", QVariant::fromValue<QObject *>(top) } }));
    top->setParent(screen);
    // Counts the visible dots inside one row. The result is 0 for a row without a dot and also for
    // a row that is not on screen.
    const auto dotOf = [this](const char *row) {
        QList<QQuickItem *> dots;
        if (QQuickItem *found = item(QString::fromLatin1(row)))
            collect(found, QStringLiteral("highlighterDot"), dots);
        return dots.size();
    };
    EXPECT_EQ(dotOf("settingsRow_node_appearance"), 1);
    EXPECT_EQ(dotOf("settingsRow_node_privacy"), 0);
    grab(QStringLiteral("settings_new_item"));
    const qsizetype before = nested.depth();
    click(item(QStringLiteral("settingsRow_node_appearance")));
    // The node opens after its ripple.
    advance(std::chrono::milliseconds(149));
    EXPECT_EQ(nested.depth(), before);
    // The delay is pinned to 150 ms: after 149 the depth is unchanged, and one more millisecond
    // opens the node.
    advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(pumpUntil([&] { return nested.depth() == before + 1; }));

    // A highlighted switch flips on a tap anywhere on its row and loses its dot.
    SettingsListConnector *chats = page(QStringLiteral("chatsSettings"));
    ASSERT_TRUE(show(settingsFile("SettingsPage.qml"),
                     { { "connector", QVariant::fromValue<QObject *>(chats) } }));
    chats->setParent(screen);
    QQuickItem *meta = item(QStringLiteral("settingsRow_check_showChannelMetaContact"));
    ASSERT_TRUE(meta);
    EXPECT_EQ(dotOf("settingsRow_check_showChannelMetaContact"), 1);
    // Kept so that the test needs no fixed default: the tap must give a different value, and Space
    // later must bring this one back.
    const Json was = stateValue("showChannelMetaContact");
    // Presses near the left edge, 40 pixels in, rather than on the switch itself, to show that the
    // whole row reacts.
    QTest::mouseClick(&window, Qt::LeftButton, {},
                      meta->mapToScene(QPointF(40, meta->height() / 2)).toPoint());
    ASSERT_TRUE(pumpUntil([&] { return stateValue("showChannelMetaContact") != was; }));
    // The seen mark is held apart from the setting, so it gets its own wait. The pause after it
    // lets the page redraw without the dot.
    ASSERT_TRUE(pumpUntil([&] {
        return !store->state().highlight.contains(QStringLiteral("showChannelMetaContact"));
    }));
    QTest::qWait(30);
    EXPECT_EQ(dotOf("settingsRow_check_showChannelMetaContact"), 0);

    // By keys: Space on the focused switch flips it back; a radio option takes Return.
    meta->forceActiveFocus();
    QTest::keyClick(&window, Qt::Key_Space);
    ASSERT_TRUE(pumpUntil([&] { return stateValue("showChannelMetaContact") == was; }));
    SettingsListConnector *appearance = page(QStringLiteral("appearance"));
    // This deletes the chats page, so meta must not be used below this point.
    ASSERT_TRUE(show(settingsFile("SettingsPage.qml"),
                     { { "connector", QVariant::fromValue<QObject *>(appearance) } }));
    appearance->setParent(screen);
    QQuickItem *dark = item(QStringLiteral("settingsRow_radio_theme_2"));
    ASSERT_TRUE(dark);
    EXPECT_TRUE(dark->activeFocusOnTab());
    dark->forceActiveFocus();
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return stateValue("theme") == Json(1); }));
    // Choosing the dark option switched the singleton, so the theme of this run is put back for
    // the pages that follow.
    Theme::instance()->start(GetParam() ? 1 : 0);

    // The focused slider steps to the next stop on Right and back on Left.
    store->dispatch(UpdateUserSettingsItemReducer({ .key = "useAccessCode", .value = true }));
    // The slider moves between fixed stops, not by a constant step: from 60 Right goes to 300, and
    // Left returns to 60. The value is set before the page is made, so the slider starts on a
    // known stop.
    store->dispatch(UpdateUserSettingsItemReducer({ .key = "lockDuration", .value = 60.0 }));
    SettingsListConnector *privacy = page(QStringLiteral("privacy"));
    ASSERT_TRUE(show(settingsFile("SettingsPage.qml"),
                     { { "connector", QVariant::fromValue<QObject *>(privacy) } }));
    privacy->setParent(screen);
    QQuickItem *slider = item(QStringLiteral("sliderItem"));
    ASSERT_TRUE(slider);
    slider->forceActiveFocus();
    QTest::keyClick(&window, Qt::Key_Right);
    ASSERT_TRUE(pumpUntil([&] { return stateValue("lockDuration") == Json(300.0); }));
    QTest::keyClick(&window, Qt::Key_Left);
    ASSERT_TRUE(pumpUntil([&] { return stateValue("lockDuration") == Json(60.0); }));

    // An option page takes Return on the focused option, stores it and closes.
    nested.pushNamed(QStringLiteral("/settings"));
    const qsizetype withPage = nested.depth();
    SettingsListConnector *schedule = page(QStringLiteral("backupSchedule"));
    ASSERT_TRUE(show(settingsFile("SettingsPage.qml"),
                     { { "connector", QVariant::fromValue<QObject *>(schedule) } }));
    schedule->setParent(screen);
    QQuickItem *daily = item(QStringLiteral("option_1"));
    ASSERT_TRUE(daily);
    daily->forceActiveFocus();
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(nested.depth(), withPage - 1);
}

TEST_P(SettingsScreenTest, ChatBackgroundRow)
{
    window.resize(700, 1400);
    SettingsListConnector *list = page(QStringLiteral("appearance"));
    ASSERT_TRUE(show(settingsFile("SettingsPage.qml"),
                     { { "connector", QVariant::fromValue<QObject *>(list) } }));
    list->setParent(screen);
    QQuickItem *row = item(QStringLiteral("chatBackgroundItem"));
    ASSERT_TRUE(row);
    EXPECT_FALSE(item(QStringLiteral("chatBackgroundDelete")));
    // The picture is made and encoded in memory, so the test needs no image file. The buffer has
    // to be open for writing before save can fill it.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // Takes the connector the row already uses instead of making a second one, so the delete
    // button must react to a change in its own object.
    auto *background = row->property("background").value<ChatBackgroundConnector *>();
    ASSERT_TRUE(background);
    ASSERT_TRUE(background->store(bytes));
    QTest::qWait(30);
    EXPECT_TRUE(item(QStringLiteral("chatBackgroundDelete")));
    grab(QStringLiteral("settings_chat_background"));
}

TEST_P(SettingsScreenTest, BackupCreator)
{
    window.resize(700, 900);
    struct Case
    {
        const char *picture;
        BackupCreatorParams params;
        bool running;
    };
    const std::vector<Case> cases = {
        { "backup_creator", {}, false },
        { "backup_creator_scheduled",
          { .title = QStringLiteral("Confirm"), .period = "week" },
          false },
        { "backup_creator_running", {}, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.picture);
        const quint64 id = nested.pushNamed(QStringLiteral("/createBackup"), c.params);
        auto *creator = new BackupCreatorConnector(store.get(), &nested, id, c.params);
        ASSERT_TRUE(show(settingsFile("BackupCreator.qml"),
                         { { "connector", QVariant::fromValue<QObject *>(creator) } }));
        creator->setParent(screen);
        // The expiry row is for a backup without a period. The scheduled case passes "week", so
        // the row must be missing there and present in the other two.
        EXPECT_EQ(item(QStringLiteral("expiryRow")) != nullptr, !c.params.period.has_value());
        EXPECT_EQ(item(QStringLiteral("backupServerId"))->property("text").toString(),
                  QStringLiteral("ADA-1815"));
        if (c.running) {
            // Progress: the service never answers, so the page stays at its percentage.
            gateway.fail("POST", QStringLiteral("/api/server/backup"), Fault::hang());
            screen->setProperty("passwordText", QStringLiteral("pass"));
            screen->setProperty("repeatText", QStringLiteral("pass"));
            // The passwords, the period and the seen information are all in place before the
            // click. An unmet condition would end in a toast, as in the other cases, and the
            // backup would not start.
            creator->pickPeriod(0, 1, 0);
            creator->acceptPeriod();
            creator->markInfoSeen();
            click(item(QStringLiteral("backupButton")));
            ASSERT_TRUE(pumpUntil([creator] { return creator->progress() >= 0; }));
            EXPECT_TRUE(item(QStringLiteral("backupProgress")));
            EXPECT_FALSE(item(QStringLiteral("passwordField")));
            QTest::qWait(800);
        } else {
            // The button names the first unmet condition.
            click(item(QStringLiteral("backupButton")));
            // With no toast yet the index is -1, for which value returns an empty string, so the
            // check fails without reading outside the list. Both fields are still empty on a new
            // page, so the password message comes first.
            EXPECT_EQ(toasts.value(toasts.size() - 1),
                      QStringLiteral("Password can't be empty, or contain only spaces"));
        }
        grab(QString::fromLatin1(c.picture));
    }
}

TEST_P(SettingsScreenTest, DeletionDialogs)
{
    setConnected(true);
    // The user's server and account ids are stored before the backup action runs, and the backup
    // is made before the dialog, so the dialog has a date to load.
    await(ServiceDAO().updateFields(
        QStringLiteral("user"),
        Json { { "serverId", kServerId.toStdString() }, { "userId", kUserId.toStdString() } }));
    run(CreateBackupAction({ .password = QStringLiteral("pass") }));
    auto *backup = new BackupDateConnector(store.get());
    ASSERT_TRUE(show(settingsFile("DeleteBackupDialog.qml"),
                     { { "backup", QVariant::fromValue<QObject *>(backup) } }, QSizeF(460, 320)));
    backup->setParent(screen);
    ASSERT_TRUE(pumpUntil([backup] { return !backup->isLoading(); }));
    QTest::qWait(30);
    EXPECT_TRUE(item(QStringLiteral("deleteBackupDialogDate")));
    EXPECT_TRUE(item(QStringLiteral("deleteBackupDialogQuestion")));
    grab(QStringLiteral("backup_deletion_dialog"));

    int exits = 0;
    // A new connector is needed because the first one belongs to the earlier dialog and is deleted
    // with it by the next show.
    auto *dates = new BackupDateConnector(store.get());
    // The exit callback only counts its calls, so the test can tell whether an exit was asked for
    // without ending the process.
    auto *deletion = new LocalDeletionConnector(store.get(), [&exits](int) { ++exits; });
    ASSERT_TRUE(show(settingsFile("DeleteLocallyDialog.qml"),
                     { { "backup", QVariant::fromValue<QObject *>(dates) },
                       { "deletion", QVariant::fromValue<QObject *>(deletion) } },
                     QSizeF(460, 560)));
    dates->setParent(screen);
    deletion->setParent(screen);
    ASSERT_TRUE(pumpUntil([dates] { return !dates->isLoading(); }));
    QTest::qWait(30);
    EXPECT_TRUE(item(QStringLiteral("deleteLocallyDate")));
    EXPECT_FALSE(item(QStringLiteral("deleteLocallyWarning")));
    // A short press only says to hold.
    click(item(QStringLiteral("dialogMainArea")));
    EXPECT_EQ(toasts.value(toasts.size() - 1), QStringLiteral("Hold to delete"));
    EXPECT_FALSE(deletion->deleting());
    // A press that is too short must leave the data alone: the database file is still there and,
    // below, no exit was requested.
    EXPECT_TRUE(QFile::exists(QDir(database->directory()).filePath("vantrelux_database.db")));
    grab(QStringLiteral("local_deletion_dialog"));
    EXPECT_EQ(exits, 0);
}

// Runs every test of the fixture twice. The flag picks the theme in SetUp and the picture suffix,
// and the name function makes the test names end in Light or Dark instead of 0 or 1.
INSTANTIATE_TEST_SUITE_P(Themes, SettingsScreenTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Dark" : "Light"; });

} // namespace vx::test
