/*
 * Runs the settings actions against a fake shell and a fake secret store, then checks the
 * in-memory state, the stored "settings" row and the recorded shell calls. The fixture puts both
 * fakes in the service registry, so a test steers an action by presetting them or the gateway
 * model and then sending a value through update(). State and row are read separately because some
 * tests expect them to differ. Tests that loop over a table share one fixture, so a case either
 * resets what earlier ones left or uses another key. Where a write may land after the action
 * returned, the test pumps until the row shows it.
 */
#include "action_fixture.h"

#include "../db/fake_secret_store.h"

#include "actions/settings/settings_actions.h"
#include "actions/settings/settings_shell.h"
#include "db/access_codes.h"
#include "db/dao/service_dao.h"
#include "l10n/s.h"
#include "modules/service_registry.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/reducers/settings_reducers.h"

namespace vx::test {

namespace {

// Stands in for the real windows and system services. Calls with a side effect are appended to
// `calls` as text, so a test can compare the exact list, while the theme is plain data that a test
// sets and reads directly.
class FakeSettingsShell : public SettingsShell
{
public:
    int themeIndex() const override { return index; }
    void setThemeIndex(int value) override { index = value; }
    bool systemIsDark() const override { return dark; }
    void initToastNotifications(bool enabled) override
    {
        // The flag is formatted as a number, so false is recorded as "toasts:0" and true as
        // "toasts:1"; the expected strings in the tests rely on that.
        calls << QStringLiteral("toasts:%1").arg(enabled);
    }
    void resetTrayMenu() override { calls << QStringLiteral("trayMenu"); }
    QCoro::Task<> setLaunchOnStartup(bool enabled) override
    {
        calls << QStringLiteral("launch:%1").arg(enabled);
        // Makes the function a coroutine, which is what lets it hand back a Task without building
        // one; the call has been recorded by then.
        co_return;
    }
    void showBlackList() override { calls << QStringLiteral("blackList"); }
    void showDeleteLocally() override { calls << QStringLiteral("deleteLocally"); }
    void showStickersManager() override { calls << QStringLiteral("stickers"); }
    void showDeleteBackupConfirmation() override { calls << QStringLiteral("deleteBackup"); }
    void showAudioDevices(std::function<void(AudioDeviceChoice)> onOutput,
                          std::function<void(AudioDeviceChoice)> onInput) override
    {
        calls << QStringLiteral("audioDevices");
        // The callbacks are kept rather than called, so a test can play the user's choice later,
        // at the moment it needs.
        output = std::move(onOutput);
        input = std::move(onInput);
    }
    void openBackupCreator(BackupCreatorParams params) override
    {
        // An absent title or period becomes an empty string. Opening with neither gives
        // "backupCreator::", and a title "Confirm" with the period "day" gives
        // "backupCreator:Confirm:day".
        calls << QStringLiteral("backupCreator:%1:%2")
                     .arg(params.title.value_or(QString()), params.period.value_or(QString()));
    }

    int index = 0;
    bool dark = false;
    QStringList calls;
    std::function<void(AudioDeviceChoice)> output;
    std::function<void(AudioDeviceChoice)> input;
};

} // namespace

class SettingsActionsTest : public ActionTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, so the fakes are registered on top of what it
        // prepared. Both are created anew for each test, which is why `calls` and the secrets
        // start empty.
        ActionTest::SetUp();
        shell = std::make_shared<FakeSettingsShell>();
        ServiceRegistry::instance().registerSingleton<SettingsShell>(shell);
        secrets = std::make_shared<FakeSecretStore>();
        ServiceRegistry::instance().registerSingleton<SecretStore>(secrets);
    }

    // Reads the stored row afresh on each call and turns an absent row into an empty object, so
    // contains() can be asked before anything has been written. The result is a copy: changing it
    // does not touch the database.
    Json row()
    {
        return await(ServiceDAO().retrieveEntityMapById(QStringLiteral("settings")))
            .value_or(Json::object());
    }
    // Looks in the store instead of the database. An unknown key gives a null value, the same as
    // an item that holds null.
    Json stateValue(const QString &key)
    {
        const SettingsItemState *item = store->state().settings.item(key);
        return item ? item->value : Json();
    }
    void update(const QString &key, Json value)
    {
        run(UpdateSettingsAction({ .key = key, .value = std::move(value) }));
    }

    std::shared_ptr<FakeSettingsShell> shell;
    std::shared_ptr<FakeSecretStore> secrets;
};

// The expected indices pair up light and dark: index = 2 * colour + (dark ? 1 : 0). Changing the
// theme keeps the colour, so 4 becomes 5 for dark; changing the colour keeps the brightness, so
// colour 9 chosen at index 3, which is dark, gives 2 * 9 + 1 = 19.
TEST_F(SettingsActionsTest, ThemeAndPrimaryColourSetTheThemeIndex)
{
    struct Case
    {
        const char *name;
        int startIndex;
        bool systemDark;
        const char *key;
        // Wide enough for an opaque ARGB colour: 0xFF4D5A74 does not fit a signed 32-bit integer.
        qint64 value;
        int expectedIndex;
        bool stored;
    };
    // A theme of -1 asks the shell whether the system is dark, while 0 and 1 win over the system,
    // hence the opposite systemDark in those two cases. The last colour has the same RGB part as
    // colour 9 and differs only in its alpha byte, so a match needs the whole ARGB value.
    const std::vector<Case> cases = {
        { "theme follows a dark system", 8, true, "theme", -1, 9, true },
        { "theme follows a light system", 9, false, "theme", -1, 8, true },
        { "theme dark", 4, false, "theme", 1, 5, true },
        { "theme light", 5, true, "theme", 0, 4, true },
        { "colour 9 in a dark theme", 3, false, "primaryColor", 0xFF4D5A74, 19, true },
        { "colour 0 in a light theme", 6, false, "primaryColor", 0xFFB3376C, 0, true },
        { "a colour outside the palette", 7, false, "primaryColor", 0xFF123456, 7, false },
        { "a palette colour that is not opaque", 7, false, "primaryColor", 0x804D5A74, 7, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the key stored by an earlier case would still be in the row, and the two
        // refused colours would look as if they had been stored.
        await(
            ServiceDAO().removeFields(QStringLiteral("settings"), { QString::fromLatin1(c.key) }));
        shell->index = c.startIndex;
        shell->dark = c.systemDark;
        update(QString::fromLatin1(c.key), c.value);
        EXPECT_EQ(shell->index, c.expectedIndex);
        EXPECT_EQ(row().contains(c.key), c.stored);
    }
    EXPECT_TRUE(stateLog().contains(QStringLiteral("is none of the theme colours")));
}

TEST_F(SettingsActionsTest, TrayIconAndMinimisingOnClosingAreCoupled)
{
    struct Case
    {
        const char *key;
        bool value;
        // The other key's value afterwards; none: left as it was (absent).
        std::optional<bool> other;
    };
    // The coupling works in one direction per key. Hiding the tray icon also turns minimising off,
    // and turning minimising on also brings the icon back, so the window can still be reached. The
    // opposite changes leave the other key alone.
    const std::vector<Case> cases = {
        { "showTrayIcon", false, false },
        { "minimizeOnClosing", true, true },
        { "showTrayIcon", true, std::nullopt },
        { "minimizeOnClosing", false, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.value ? " on" : " off"));
        await(ServiceDAO().removeFields(
            QStringLiteral("settings"),
            { QStringLiteral("showTrayIcon"), QStringLiteral("minimizeOnClosing") }));
        const char *other = QLatin1String(c.key) == QLatin1String("showTrayIcon")
            ? "minimizeOnClosing"
            : "showTrayIcon";
        // Puts a marker that is not a bool into the state only. If the action writes the other
        // key, the marker is replaced; if it does not, "unset" survives and the row still lacks
        // the key.
        store->dispatch(
            UpdateUserSettingsItemReducer({ .key = QString::fromLatin1(other), .value = "unset" }));
        update(QString::fromLatin1(c.key), c.value);
        EXPECT_EQ(row()[c.key], c.value);
        if (c.other) {
            EXPECT_EQ(row()[other], *c.other);
            EXPECT_EQ(stateValue(QString::fromLatin1(other)), *c.other);
        } else {
            EXPECT_FALSE(row().contains(other));
            EXPECT_EQ(stateValue(QString::fromLatin1(other)), "unset");
        }
    }
}

TEST_F(SettingsActionsTest, HooksThatOpenADialogOrScreenStoreOnlyWhatTheyShould)
{
    struct Case
    {
        const char *key;
        Json value;
        QString call;
        bool stored;
    };
    // Entries that merely open something are not stored. A schedule of "day" is not stored either:
    // it opens the backup creator with that period, and the row stays without the key. Each key
    // occurs once in the table, so no row clean-up is needed between cases.
    const std::vector<Case> cases = {
        { "blackList", true, QStringLiteral("blackList"), false },
        { "deleteLocally", true, QStringLiteral("deleteLocally"), false },
        { "mediaDevices", true, QStringLiteral("audioDevices"), false },
        { "backupDelete", true, QStringLiteral("deleteBackup"), false },
        { "stickers", true, QStringLiteral("stickers"), true },
        { "backupCreate", true, QStringLiteral("backupCreator::"), true },
        { "backupSchedule", "day", QStringLiteral("backupCreator:Confirm:day"), false },
        { "enableIncomingMessagePopup", false, QStringLiteral("toasts:0"), true },
        { "launchOnStartup", true, QStringLiteral("launch:1"), true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        shell->calls.clear();
        update(QString::fromLatin1(c.key), c.value);
        // Compares the whole list, so a second or an unrelated shell call fails the case too.
        EXPECT_EQ(shell->calls, QStringList { c.call });
        EXPECT_EQ(row().contains(c.key), c.stored);
    }
}

TEST_F(SettingsActionsTest, ScheduleNeverForgetsTheBackupPassword)
{
    // The entry must exist beforehand, or its absence afterwards would prove nothing. Unlike
    // "day", the value "never" is stored at once, with no dialog in between.
    secrets->entries.insert(QStringLiteral("user"), QStringLiteral("pw"));
    update(QStringLiteral("backupSchedule"), "never");
    EXPECT_FALSE(secrets->entries.contains(QStringLiteral("user")));
    EXPECT_EQ(row()["backupSchedule"], "never");
}

// The setting follows what the service took: contacts see the person offline exactly when it
// reads as on. A refusal keeps the old value and says so.
TEST_F(SettingsActionsTest, InvisibleModeChangesOnlyWhenTheServiceTookIt)
{
    std::vector<QString> toasts;
    store->setToast([&toasts](const QString &text) { toasts.push_back(text); });
    const QString hiding = QStringLiteral("/api/server/contacts/status");
    const QString announcing = QStringLiteral("/api/server/contacts/notification/status");
    // Turning the mode on involves two requests, a DELETE that hides the status and a POST that
    // announces it, and a refusal of either must undo the change. Turning it off is tested through
    // the PUT. `method` and `path` name the request that gets the fault, if there is one.
    const struct
    {
        const char *name;
        bool to;
        QByteArray method;
        QString path;
        std::optional<Fault> fault;
        bool changed;
    } cases[] = {
        { "on, accepted", true, "DELETE", hiding, std::nullopt, true },
        { "on, hiding refused", true, "DELETE", hiding, Fault::logical(50000), false },
        { "on, announcing refused", true, "POST", announcing, Fault::logical(50000), false },
        { "off, accepted", false, "PUT", hiding, std::nullopt, true },
        { "off, showing refused", false, "PUT", hiding, Fault::logical(50000), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bool from = !c.to;
        // Brings the setting to the opposite value first. The hook is skipped here, so the
        // service's side is set by hand on the model to agree with it.
        run(UpdateSettingsAction(
            { .key = QStringLiteral("invisibleMode"), .value = from, .skipPreHook = true }));
        gateway.model().contacts().setStatusVisible(kServerId, !from);
        // Toasts, log and faults are cleared after the preparation, so that only the update under
        // test is counted and no fault from the previous case is left.
        toasts.clear();
        gateway.clearLog();
        gateway.clearFaults();
        if (c.fault)
            gateway.fail(c.method, c.path, *c.fault);
        update(QStringLiteral("invisibleMode"), c.to);
        // Shows only that a request has arrived, not that its answer was handled. The pause after
        // it leaves time for the remaining steps and for a toast that should not come.
        ASSERT_TRUE(pumpUntil([&] {
            return gateway.count("POST", announcing) + gateway.count(c.method, c.path) >= 1;
        }));
        pumpFor(50ms);
        // For "on, hiding refused" the start is false and the target true, so row and state must
        // both still read false and exactly one toast must have appeared.
        const bool now = c.changed ? c.to : from;
        EXPECT_EQ(row()["invisibleMode"], now);
        EXPECT_EQ(stateValue(QStringLiteral("invisibleMode")), now);
        EXPECT_EQ(toasts.size(), c.changed ? 0u : 1u);
        if (c.changed) {
            EXPECT_EQ(gateway.model().contacts().isStatusVisible(kServerId), !c.to);
        }
    }
}

TEST_F(SettingsActionsTest, ValueOfTheWrongTypeIsRefused)
{
    struct Case
    {
        const char *key;
        Json value;
    };
    // Valid JSON of a type the key does not take. Null is refused as well, so it cannot be used to
    // clear the theme.
    const std::vector<Case> cases = {
        { "invisibleMode", "yes" },        { "useAccessCode", 1 },    { "language", 7 },
        { "backupSchedule", true },        { "primaryColor", "red" }, { "theme", nullptr },
        { "showTrayIcon", Json::array() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        update(QString::fromLatin1(c.key), c.value);
        EXPECT_FALSE(row().contains(c.key));
    }
    // A refusal is not silent: the seven cases must leave at least seven error entries in the log.
    EXPECT_GE(int(stateLog().count(QStringLiteral("Error in Action UpdateSettingsAction"))),
              int(cases.size()));
}

TEST_F(SettingsActionsTest, OverlappingMergesKeepEveryKey)
{
    std::vector<Pending<void>> pending;
    // All twenty updates are dispatched before the first is waited for. The keys share one row, so
    // if two updates read it, each added its own key and both wrote it back, one key would be
    // lost.
    for (int i = 0; i < 20; ++i) {
        pending.emplace_back(store->dispatchFuture(
            UpdateSettingsAction({ .key = QStringLiteral("key%1").arg(i), .value = i })));
    }
    for (auto &p : pending)
        ASSERT_TRUE(p.wait());
    const Json stored = row();
    // The default of -1 lies outside 0 to 19, so a lost key cannot pass for a stored value, not
    // even for key0, which holds 0.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(stored.value(QStringLiteral("key%1").arg(i).toStdString(), -1), i);
}

TEST_F(SettingsActionsTest, CodesAreStoredAsHashesAndRemovedAsNull)
{
    run(UpdateAccessCodeAction({ .code = QStringLiteral("1234") }));
    // The row may be written after run() has returned. Stopping here on failure also keeps the
    // next line from reading a string out of a value that is not there.
    ASSERT_TRUE(pumpUntil([this] { return row().contains("useAccessCode"); }));
    const QString hash = QString::fromStdString(row()["accessCode"].get<std::string>());
    EXPECT_TRUE(access_codes::isHash(hash));
    // The hash is checked through verify() instead of being compared with a fixed text, so the
    // test does not depend on how the hash is made.
    EXPECT_TRUE(await(access_codes::verify(QStringLiteral("1234"), hash)));
    EXPECT_EQ(row()["useAccessCode"], true);

    run(UpdateAccessCodeAction({ .code = std::nullopt }));
    ASSERT_TRUE(pumpUntil([this] { return row()["useAccessCode"] == false; }));
    EXPECT_TRUE(row()["accessCode"].is_null());
}

TEST_F(SettingsActionsTest, ChosenOutputDeviceWithoutSecondaryKeepsTheStateSecondary)
{
    store->dispatch(UpdateUserSettingsItemReducer(
        { .key = QStringLiteral("_audioOutputSecondary"), .value = "old" }));
    update(QStringLiteral("mediaDevices"), true);
    // Calling an empty std::function throws, so the test stops here if the dialog was never asked
    // for.
    ASSERT_TRUE(shell->output);
    shell->output(AudioDeviceChoice { .primary = QStringLiteral("speaker") });
    // The callback returns nothing to wait on, so the row is polled. The key must be present with
    // a null value, while the state keeps "old": the two are meant to differ here.
    ASSERT_TRUE(pumpUntil([this] { return row().contains("_audioOutputSecondary"); }));
    EXPECT_EQ(row()["_audioOutputPrimary"], "speaker");
    EXPECT_TRUE(row()["_audioOutputSecondary"].is_null());
    EXPECT_EQ(stateValue(QStringLiteral("_audioOutputPrimary")), "speaker");
    EXPECT_EQ(stateValue(QStringLiteral("_audioOutputSecondary")), "old");
}

TEST_F(SettingsActionsTest, LastUsedSmileMovesToTheFront)
{
    // The list is held as JSON text inside a string, not as a JSON array, both in the state and in
    // the row.
    store->dispatch(SetUserSettingsReducer(
        { .data = { { QStringLiteral("_lastUsedSmiles"),
                      SettingsItemState { .key = QStringLiteral("_lastUsedSmiles"),
                                          .type = ItemType::LIST,
                                          .value = R"([":3:", "plain", ":7:", ":12:"])" } } } }));
    run(AddLastUsedSmileAction({ .code = QStringLiteral(":7:") }));
    // ":7:" moves from third place to the front without being doubled, and "plain", which has no
    // colons around it, is dropped. Both sides are parsed so that spacing in the text does not
    // matter.
    EXPECT_EQ(Json::parse(row()["_lastUsedSmiles"].get<std::string>()),
              Json::parse(R"([":7:", ":3:", ":12:"])"));
}

TEST_F(SettingsActionsTest, NewLanguageRetitlesTheTreeAndTheChannelsEntry)
{
    // One key that the new language has a title for and one that it lacks, to show that only the
    // first is retitled.
    SettingsItemState known { .key = QStringLiteral("language"), .title = QStringLiteral("Old") };
    SettingsItemState custom { .key = QStringLiteral("custom"), .title = QStringLiteral("Mine") };
    store->dispatch(
        SetUserSettingsReducer({ .data = { { known.key, known }, { custom.key, custom } } }));
    ContactState channels;
    channels.serverId = QString::fromLatin1(ContactListState::kChannelMetaContact);
    channels.alias = QStringLiteral("Channels");
    channels.type = ContactType::META;
    store->dispatch(AddContactReducer({ .contact = channels }));

    update(QStringLiteral("language"), "ru");

    EXPECT_EQ(row()["language"], "ru");
    EXPECT_EQ(store->state().settings.item(QStringLiteral("language"))->title,
              QStringLiteral("Язык"));
    // A title the new language's map lacks stays.
    EXPECT_EQ(store->state().settings.item(QStringLiteral("custom"))->title,
              QStringLiteral("Mine"));
    EXPECT_EQ(shell->calls, QStringList { QStringLiteral("trayMenu") });
    const auto meta = store->state().contactList.findById(channels.serverId);
    ASSERT_TRUE(meta);
    EXPECT_EQ((*meta)->alias, QStringLiteral("Каналы"));
    // The loaded language is shared by the whole process, so English is put back for the tests
    // that run after this one.
    S::load(l10n::Locale(QStringLiteral("en"), QString()));
}

} // namespace vx::test
