/*
 * Carries a changed setting to the database row, the state and whatever else depends on it.
 * UpdateSettingsAction looks the key up in a table of pre-hooks, which can do side work through
 * the store or the SettingsShell and can stop the storing. What passes is merged into the row,
 * then put into the state, and the post-hook follows. The two code settings go round twice: their
 * hooks start a secured step, and the code actions later come back with skipPreHook set to store
 * the hash and the flag. The locale and smiley actions work on the same settings items.
 */
#include "actions/settings/settings_actions.h"

#include "actions/backup/backup_actions.h"
#include "actions/lock/app_lock_actions.h"
#include "actions/settings/settings_shell.h"
#include "context/asset_files.h"
#include "context/contact_functions.h"
#include "context/smiles_loader.h"
#include "db/access_codes.h"
#include "db/dao/service_dao.h"
#include "l10n/s.h"
#include "l10n/text_lookup.h"
#include "redux/reducers/contact_list_reducers.h"
#include "redux/reducers/settings_reducers.h"
#include "redux/store.h"
#include "redux/store_ref.h"
#include "services/navigator_keys.h"
#include "services/services.h"
#include "system/logger.h"
#include "utils/clock.h"

#include <QRegularExpression>

namespace vx {

namespace {

const QString kSettingsRow = QStringLiteral("settings");

enum class Expected { Boolean, Text, Number };

// Number means a JSON integer: 3 passes, while 3.0 and "3" do not.
bool hasType(const Json &value, Expected expected)
{
    switch (expected) {
    case Expected::Boolean:
        return value.is_boolean();
    case Expected::Text:
        return value.is_string();
    case Expected::Number:
        return value.is_number_integer();
    }
    return false;
}

// The value must hold a string, or get throws. The hooks that call this are listed with
// Expected::Text, so reduce() has checked the type before.
QString text(const Json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

// Writes the database row and nothing else. A caller that wants the change seen in the running
// program also dispatches UpdateUserSettingsItemReducer.
QCoro::Task<> mergeSetting(QString key, Json value)
{
    Json fields = Json::object();
    fields[key.toStdString()] = std::move(value);
    co_await ServiceDAO().updateFields(kSettingsRow, std::move(fields));
}

// Copies the contacts out of their refs, because the list reducer is given values.
QList<ContactState> allContacts(const ContactListState &list)
{
    QList<ContactState> contacts;
    for (const ContactRef &contact : list.allContacts())
        contacts.append(*contact);
    return contacts;
}

} // namespace

const QList<quint32> &primaryColors()
{
    static const QList<quint32> colors = {
        0xB3376C, 0xAD5D30, 0x436134, 0x00637B, 0x832737, 0x423880, // palette 1
        0xAD5F77, 0xCC8061, 0x486B67, 0x4D5A74, 0x714950, 0x825996, // palette 2
        0xB8287A, 0xC54B42, 0x3E8160, 0x4C70AD, 0x9A2E2E, 0x752689, // palette 3
    };
    return colors;
}

std::optional<int> primaryColorPosition(qint64 value)
{
    // Takes 32-bit values with a full alpha byte. The range is tested first, as the cast to
    // quint32 would otherwise drop the higher bits. Example: 0xFF436134 has the top byte 0xFF, the
    // mask leaves 0x436134, and the result is position 2; 0x00436134 is refused for its alpha.
    if (value < 0 || value > 0xFFFFFFFFLL || (quint32(value) >> 24) != 0xFF)
        return std::nullopt;
    const int position = int(primaryColors().indexOf(quint32(value) & 0xFFFFFF));
    return position < 0 ? std::nullopt : std::optional(position);
}

namespace {

// What a hook of a key is given: the action for its logs, its store, key and value, and the
// settings' screens where the window provides them.
struct HookCall
{
    // Not owned. It stays valid while the hook runs, because the action's reduce() awaits the
    // hook.
    UpdateSettingsAction *action = nullptr;
    StoreRef store;
    QString key;
    Json value;
    // Null when no shell is registered; the hooks test it before use.
    std::shared_ptr<SettingsShell> shell;
};

// A hook runs before its key's value is stored; false: the value is not stored.
using PreHook = QCoro::Task<bool> (*)(HookCall);

// Serves both "useAccessCode" and "accessCode". It returns false either way: the flag may change
// only together with the code, and UpdateAccessCodeAction stores the two of them with this hook
// skipped.
QCoro::Task<bool> accessCodeHook(HookCall call)
{
    const StoreRef &store = call.store;
    const Json &value = call.value;
    if (value.get<bool>()) {
        store->dispatch(
            PushNamedSecuredAction({ .routeName = QStringLiteral("/changeAccessCode") }));
    } else {
        // Switching off is secured work, and the code is dropped in its success callback. That
        // callback may run long after this coroutine has ended, so it captures a copy of the
        // StoreRef and locks it before use.
        store->dispatch(HandleSecuredAction(SecuredWork { .onSuccess = [store] {
            if (AppStore *alive = store.lock()) {
                alive->dispatch(UpdateAccessCodeAction({ .code = std::nullopt }));
                alive->showToast(l10n::text(l10n::Key::accessCodeReset));
            }
        } }));
    }
    co_return false;
}

QCoro::Task<bool> parentControlCodeHook(HookCall call)
{
    const StoreRef &store = call.store;
    const Json &value = call.value;
    const bool on = value.get<bool>();
    // Unlike the access code, both directions pass through the secured action here: setting a new
    // code opens its screen from the success callback, and switching off clears the code there.
    // The value is read into "on" beforehand, because the callback can't rely on this coroutine's
    // frame.
    store->dispatch(HandleParentSecuredAction(SecuredWork { .onSuccess = [store, on] {
        if (on) {
            if (const auto keys = optionalService<NavigatorKeys>(); keys && keys->root())
                keys->root()->pushNamed(QStringLiteral("/changeParentControlCode"));
            return;
        }
        if (AppStore *alive = store.lock()) {
            alive->dispatch(UpdateParentControlCodeAction({ .code = std::nullopt }));
            alive->showToast(l10n::text(l10n::Key::parentControlCodeReset));
        }
    } }));
    co_return false;
}

QCoro::Task<bool> languageHook(HookCall call)
{
    const StoreRef &store = call.store;
    const Json &value = call.value;
    const QString language = text(value);
    // Loaded before the other steps, since the channels' alias below is taken from the localized
    // texts and has to come out in the new language.
    S::load(l10n::Locale(language, QString()));
    UpdateSettingsLocaleAction retitle { .languageCode = language };
    // Awaited, so the settings items carry their new titles before the language itself is stored.
    co_await store->dispatchFuture(std::move(retitle));
    const std::optional<ContactRef> meta = store->state().contactList.findById(
        QString::fromLatin1(ContactListState::kChannelMetaContact));
    if (meta) {
        // A copy is renamed and sent through the reducer; the contact held by the state is not
        // touched directly. The alias is stored text, so it would otherwise stay in the old
        // language.
        ContactState renamed = **meta;
        renamed.alias = l10n::text(l10n::Key::drawerChannels);
        store->dispatch(UpdateContactReducer({ .contact = renamed }));
    }
    co_return true;
}

QCoro::Task<bool> backupCreateHook(HookCall call)
{
    const StoreRef &store = call.store;
    const std::shared_ptr<SettingsShell> &shell = call.shell;
    if (shell) {
        // Completion puts the present time into the state item "backupDelete" through the reducer.
        // Going through UpdateSettingsAction would run that key's hook, which opens the delete
        // confirmation and stores nothing.
        shell->openBackupCreator(BackupCreatorParams { .onComplete = [store] {
            if (AppStore *alive = store.lock())
                alive->dispatch(UpdateUserSettingsItemReducer(
                    { .key = QStringLiteral("backupDelete"), .value = Clock::instance().nowMs() }));
        } });
    }
    co_return true;
}

// Only "never" is stored from here, after the schedule has been cleared by an action without a
// password. For another period the backup screen opens with that period and the hook returns
// false, so merely choosing it in the list leaves the setting as it was.
QCoro::Task<bool> backupScheduleHook(HookCall call)
{
    const StoreRef &store = call.store;
    const Json &value = call.value;
    const std::shared_ptr<SettingsShell> &shell = call.shell;
    const QString period = text(value);
    if (period == QLatin1String("never")) {
        ConfigureBackupScheduleAction forget { .password = std::nullopt };
        co_await store->dispatchFuture(std::move(forget));
        co_return true;
    }
    if (shell) {
        shell->openBackupCreator(BackupCreatorParams {
            .title = l10n::text(l10n::Key::confirmButton), .period = period, .onComplete = [] {
            } });
    }
    co_return false;
}

QCoro::Task<bool> backupDeleteHook(HookCall call)
{
    if (call.shell)
        call.shell->showDeleteBackupConfirmation();
    co_return false;
}

QCoro::Task<bool> invisibleModeHook(HookCall call)
{
    const StoreRef &store = call.store;
    const Json &value = call.value;
    // The requests can end after the store is gone (an abort at shutdown).
    const std::weak_ptr<AppStore> alive = optionalService<AppStore>();
    // Holds the store weakly: an error reported after the store is gone is dropped, and the
    // handler doesn't keep the store alive.
    const auto onError = [alive](std::exception_ptr error, const QStringList &stack) {
        if (const std::shared_ptr<AppStore> current = alive.lock())
            logErrorInterceptor(current->logger(), QStringLiteral("UpdateSettingsAction"), error,
                                stack);
    };
    // The setting says what the contacts see: it changes only when the service took both
    // the status and the notice.
    const bool taken = co_await sendSelfOnlineStatus(onError, value.get<bool>(), store->state());
    if (!taken)
        store->showNoConnection();
    co_return taken;
}

// Changes the dark bit of the theme index and leaves the colour position alone; primaryColorHook
// does the reverse.
QCoro::Task<bool> themeHook(HookCall call)
{
    const Json &value = call.value;
    const std::shared_ptr<SettingsShell> &shell = call.shell;
    if (shell) {
        const qint64 requested = value.get<qint64>();
        // A value of 0 or more gives its lowest bit, so 0 is light and 1 is dark. A negative value
        // follows the system's present mode.
        const int dark = requested > -1 ? int(requested & 1) : (shell->systemIsDark() ? 1 : 0);
        // Clearing the lowest bit keeps the colour part. Example: index 7 is position 3 in dark;
        // with dark = 0 it becomes 6, which is position 3 in light.
        shell->setThemeIndex((shell->themeIndex() & ~1) + dark);
    }
    co_return true;
}

QCoro::Task<bool> primaryColorHook(HookCall call)
{
    UpdateSettingsAction *action = call.action;
    const Json &value = call.value;
    const std::shared_ptr<SettingsShell> &shell = call.shell;
    const std::optional<int> position = primaryColorPosition(value.get<qint64>());
    if (!position) {
        action->logger().w(QStringLiteral("primaryColor %1 is none of the theme colours; ignored")
                               .arg(value.get<qint64>()));
        co_return false;
    }
    // The position is doubled and the present dark bit added. Example: position 4 chosen while
    // index 7 is in use gives 2 × 4 + 1 = 9, so the theme stays dark.
    if (shell)
        shell->setThemeIndex(2 * *position + (shell->themeIndex() & 1));
    co_return true;
}

// Opens the device dialog and returns false, so "mediaDevices" itself is not stored. The choice is
// kept under the four underscore keys, written by the callbacks when the dialog reports it.
QCoro::Task<bool> mediaDevicesHook(HookCall call)
{
    const StoreRef &store = call.store;
    const std::shared_ptr<SettingsShell> &shell = call.shell;
    if (shell) {
        // Builds one callback for a pair of keys, so that output and input share the same storing
        // code.
        const auto chosen = [store](QString primaryKey, QString secondaryKey) {
            return [store, primaryKey, secondaryKey](AudioDeviceChoice choice) {
                // The coroutine lambda captures nothing and takes its data as parameters by value.
                // Parameters are copied into the coroutine's frame, while captures would live in
                // the closure object, which is gone after this statement although the coroutine
                // may still wait for the database.
                [](StoreRef store, QString primaryKey, QString secondaryKey,
                   AudioDeviceChoice choice) -> QCoro::Task<> {
                    co_await mergeSetting(primaryKey, choice.primary.toStdString());
                    Json secondary
                        = choice.secondary ? Json(choice.secondary->toStdString()) : Json(nullptr);
                    co_await mergeSetting(secondaryKey, secondary);
                    store->dispatch(UpdateUserSettingsItemReducer(
                        { .key = primaryKey, .value = choice.primary.toStdString() }));
                    if (choice.secondary)
                        store->dispatch(UpdateUserSettingsItemReducer(
                            { .key = secondaryKey, .value = std::move(secondary) }));
                }(store, primaryKey, secondaryKey, std::move(choice));
            };
        };
        shell->showAudioDevices(
            chosen(QStringLiteral("_audioOutputPrimary"), QStringLiteral("_audioOutputSecondary")),
            chosen(QStringLiteral("_audioInputPrimary"), QStringLiteral("_audioInputSecondary")));
    }
    co_return false;
}

QCoro::Task<bool> settingsListHook(HookCall call)
{
    const QString &key = call.key;
    const std::shared_ptr<SettingsShell> &shell = call.shell;
    if (shell) {
        // The hook is listed for two keys, and whatever isn't "blackList" opens the dialog for
        // "deleteLocally". A third key listed with this hook would need a branch of its own.
        if (key == QLatin1String("blackList"))
            shell->showBlackList();
        else
            shell->showDeleteLocally();
    }
    co_return false;
}

QCoro::Task<bool> stickersHook(HookCall call)
{
    const std::shared_ptr<SettingsShell> &shell = call.shell;
    if (shell)
        shell->showStickersManager();
    co_return true;
}

// The table asks for no type here, so the hook tests it: a value that is not a boolean switches
// the notifications off, yet is still stored as given.
QCoro::Task<bool> incomingMessagePopupHook(HookCall call)
{
    const Json &value = call.value;
    const std::shared_ptr<SettingsShell> &shell = call.shell;
    if (shell)
        shell->initToastNotifications(value.is_boolean() && value.get<bool>());
    co_return true;
}

// Treats a value that isn't a boolean as off, like the popup hook. The shell's call is awaited
// before the value is stored, so an exception from it leaves the setting unchanged.
QCoro::Task<bool> launchOnStartupHook(HookCall call)
{
    const Json &value = call.value;
    const std::shared_ptr<SettingsShell> &shell = call.shell;
    if (shell)
        co_await shell->setLaunchOnStartup(value.is_boolean() && value.get<bool>());
    co_return true;
}

// The tray icon and minimising on closing go together: no minimising without a tray icon.
QCoro::Task<bool> trayIconHook(HookCall call)
{
    const StoreRef &store = call.store;
    const Json &value = call.value;
    if (value.get<bool>())
        co_return true;
    // The partner setting goes first. Switching the icon off while minimising is on writes
    // minimizeOnClosing = false and then, back in reduce(), showTrayIcon = false, so the row does
    // not pass through a state with minimising on and no icon.
    co_await mergeSetting(QStringLiteral("minimizeOnClosing"), false);
    store->dispatch(UpdateUserSettingsItemReducer(
        { .key = QStringLiteral("minimizeOnClosing"), .value = false }));
    co_return true;
}

// The mirror of trayIconHook: switching minimising on first switches the tray icon on, and
// switching it off needs nothing more.
QCoro::Task<bool> minimizeOnClosingHook(HookCall call)
{
    const StoreRef &store = call.store;
    const Json &value = call.value;
    if (!value.get<bool>())
        co_return true;
    co_await mergeSetting(QStringLiteral("showTrayIcon"), true);
    store->dispatch(
        UpdateUserSettingsItemReducer({ .key = QStringLiteral("showTrayIcon"), .value = true }));
    co_return true;
}

// What a key's change runs before its value is stored, and the type the hook reads; a key
// without an entry is stored as given.
struct SettingHook
{
    // None: the hook gets a value of whatever type and must test it before reading.
    std::optional<Expected> type;
    // Null for a key that is only checked for its type and then stored.
    PreHook run = nullptr;
};

// Built on the first call and shared from then on. A hook that reads its value with get must be
// listed with the matching type, because reduce() makes that check before it runs the hook.
const QHash<QString, SettingHook> &settingHooks()
{
    static const QHash<QString, SettingHook> hooks = {
        { QStringLiteral("useAccessCode"), { Expected::Boolean, &accessCodeHook } },
        { QStringLiteral("accessCode"), { Expected::Boolean, &accessCodeHook } },
        { QStringLiteral("useParentControlCode"), { Expected::Boolean, &parentControlCodeHook } },
        { QStringLiteral("parentControlCode"), { Expected::Boolean, &parentControlCodeHook } },
        { QStringLiteral("language"), { Expected::Text, &languageHook } },
        { QStringLiteral("backupCreate"), { std::nullopt, &backupCreateHook } },
        { QStringLiteral("backupSchedule"), { Expected::Text, &backupScheduleHook } },
        { QStringLiteral("backupDelete"), { std::nullopt, &backupDeleteHook } },
        { QStringLiteral("invisibleMode"), { Expected::Boolean, &invisibleModeHook } },
        { QStringLiteral("theme"), { Expected::Number, &themeHook } },
        { QStringLiteral("primaryColor"), { Expected::Number, &primaryColorHook } },
        { QStringLiteral("mediaDevices"), { std::nullopt, &mediaDevicesHook } },
        { QStringLiteral("blackList"), { std::nullopt, &settingsListHook } },
        { QStringLiteral("deleteLocally"), { std::nullopt, &settingsListHook } },
        { QStringLiteral("stickers"), { std::nullopt, &stickersHook } },
        { QStringLiteral("enableIncomingMessagePopup"),
          { std::nullopt, &incomingMessagePopupHook } },
        { QStringLiteral("launchOnStartup"), { std::nullopt, &launchOnStartupHook } },
        { QStringLiteral("showTrayIcon"), { Expected::Boolean, &trayIconHook } },
        { QStringLiteral("minimizeOnClosing"), { Expected::Boolean, &minimizeOnClosingHook } },
        // Read by the post-hook.
        { QStringLiteral("_sortSmilesByLastUse"), { Expected::Boolean, nullptr } },
    };
    return hooks;
}

// Runs after both the row and the state hold the new value, so what it reads from the state is
// already up to date.
QCoro::Task<> postHook(StoreRef store, QString key, Json value)
{
    if (key == QLatin1String("showChannelMetaContact")
        || key == QLatin1String("useParentControlCode")) {
        // Sends the contacts already in the state through the list reducer again. The contacts
        // don't change, but the list is worked out anew after a setting that concerns it has
        // changed.
        store->dispatch(
            UpdateContactListReducer({ .contacts = allContacts(store->state().contactList) }));
        co_return;
    }
    const auto smiles = optionalService<SmilesLoader>();
    if (!smiles)
        co_return;
    // A reference into the store's state. Nothing is awaited or dispatched between here and its
    // last use, and a step added in between could replace the state under it.
    const SettingsState &settings = store->state().settings;
    const auto lastUsed = [&settings] {
        const SettingsItemState *item = settings.item(QStringLiteral("_lastUsedSmiles"));
        return item ? item->listValues() : QStringList();
    };
    if (key == QLatin1String("_sortSmilesByLastUse")) {
        if (value.is_boolean() && value.get<bool>())
            smiles->sort(lastUsed());
        else
            smiles->resetToDefault();
    } else if (key == QLatin1String("_lastUsedSmiles")
               && settings.getValue<bool>(QStringLiteral("_sortSmilesByLastUse")).value_or(false)) {
        // A newly used smiley reorders the list only while sorting by last use is on; a missing
        // setting counts as off.
        smiles->sort(lastUsed());
    }
}

} // namespace

// Works through dispatched reducers and returns no state of its own.
QCoro::Task<std::optional<AppState>> UpdateSettingsAction::reduce()
{
    // The hooks read the value; a store without them (the code actions, the backup screen)
    // takes it as given.
    const auto hook = settingHooks().constFind(key);
    // skipPreHook passes over the type check as well as the hook. The code actions need this: they
    // store a hash or null under "accessCode", whose entry asks for a boolean.
    if (!skipPreHook && hook != settingHooks().constEnd()) {
        // Checked before the hook is started and before anything is written, so a refused value
        // leaves the row, the state and the screens as they were.
        if (hook->type && !hasType(value, *hook->type)) {
            throw ArgumentError(QStringLiteral("The setting %1 takes no value of type %2")
                                    .arg(key, QString::fromLatin1(value.type_name())));
        }
        if (hook->run) {
            // Key and value are copied, not moved, since both are needed again below when the hook
            // lets the value pass.
            HookCall call { .action = this,
                            .store = &store(),
                            .key = key,
                            .value = value,
                            .shell = optionalService<SettingsShell>() };
            const bool stored = co_await hook->run(std::move(call));
            // False ends the whole action: no row, no state change and no post-hook.
            if (!stored)
                co_return std::nullopt;
        }
    }
    // The row comes before the state: if the write throws, the running program doesn't show a
    // setting that was not saved. The post-hook comes last because it reads the state.
    co_await mergeSetting(key, value);
    store().dispatch(UpdateUserSettingsItemReducer({ .key = key, .value = value }));
    co_await postHook(&store(), key, value);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> UpdateSettingsLocaleAction::reduce()
{
    const Json titles = co_await loadSettingsTitles(languageCode);
    // Works on a copy of the items, which replaces the old list in a single dispatch at the end.
    QList<std::pair<QString, SettingsItemState>> items = settings().data;
    // Gives none for a missing or non-string entry, which is how a title that the language lacks
    // keeps its old text.
    const auto optionalText = [](const Json &map, const char *name) -> std::optional<QString> {
        const auto it = map.find(name);
        if (it == map.end() || !it->is_string())
            return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    for (auto &[key, item] : items) {
        const auto found = titles.find(key.toStdString());
        if (found == titles.end() || !found->is_object())
            continue;
        if (auto header = optionalText(*found, "header"))
            item.header = header;
        if (auto title = optionalText(*found, "title"))
            item.title = title;
        if (auto subTitle = optionalText(*found, "subTitle"))
            item.subTitle = subTitle;
        if (const auto keys = found->find("keys"); keys != found->end() && keys->is_array()) {
            // An entry that is not a string still takes its place as an empty title, so the
            // positions hold: ["A", null, "C"] gives three titles with "C" at index 2.
            QStringList values;
            for (const Json &entry : *keys)
                values.append(entry.is_string() ? QString::fromStdString(entry.get<std::string>())
                                                : QString());
            item.valuesTitles = values;
        }
    }
    store().dispatch(SetUserSettingsReducer({ .data = std::move(items) }));
    // The shell is told after the new titles are in the state, so menus and screens that draw
    // themselves again can find them there.
    if (const auto shell = optionalService<SettingsShell>()) {
        shell->resetTrayMenu();
        shell->textsChanged();
    }
    co_return std::nullopt;
}

namespace {

// Stores a code and its use flag for both kinds of code. The parameters are taken by value,
// because they must outlast the waits inside.
QCoro::Task<> updateCode(StoreRef store, QString codeKey, QString flagKey,
                         std::optional<QString> code)
{
    Json stored = nullptr;
    // Without a code, null is stored under the code's key. With one, only the hash goes into the
    // setting, not the typed text.
    if (code)
        stored = (co_await access_codes::hash(*code)).toStdString();
    // The pre-hooks of these keys would start the secured step again and return false, so neither
    // value would ever be stored without skipPreHook.
    UpdateSettingsAction storeCode { .key = codeKey, .value = stored, .skipPreHook = true };
    co_await store->dispatchFuture(std::move(storeCode));
    // Sent after the code has been stored, so the flag isn't switched on ahead of the hash it
    // stands for. It follows from the code alone: true with one, false without.
    store->dispatch(
        UpdateSettingsAction({ .key = flagKey, .value = code.has_value(), .skipPreHook = true }));
}

} // namespace

QCoro::Task<std::optional<AppState>> UpdateAccessCodeAction::reduce()
{
    co_await updateCode(&store(), access_codes::kAccessCode, QStringLiteral("useAccessCode"), code);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> UpdateParentControlCodeAction::reduce()
{
    // skipPreHook leaves the post-hook in force: storing "useParentControlCode" also sends the
    // contact list through its reducer again.
    co_await updateCode(&store(), access_codes::kParentControlCode,
                        QStringLiteral("useParentControlCode"), code);
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppState>> AddLastUsedSmileAction::reduce()
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    const SettingsItemState *item = settings().item(QStringLiteral("_lastUsedSmiles"));
    // The new code goes first and its older entry is left out below, so it appears once. Example:
    // the list 5, 7, 9 and the code 7 give 7, 5, 9.
    QStringList list { code };
    for (const QString &entry : item ? item->listValues() : QStringList()) {
        // The pattern is not anchored: one digit anywhere in an entry is enough to keep it. The
        // new code itself is not tested.
        if (entry != code && digits.match(entry).hasMatch())
            list.append(entry);
    }
    Json encoded = Json::array();
    for (const QString &entry : list)
        encoded.push_back(entry.toStdString());
    // The value is the JSON text of the array, a string such as ["7","5","9"], not a JSON array.
    // The key has no pre-hook, so it is stored in this form.
    UpdateSettingsAction update { .key = QStringLiteral("_lastUsedSmiles"),
                                  .value = encoded.dump() };
    // The post-hook of this update sorts the smileys again when sorting by last use is on.
    co_await store().dispatchFuture(std::move(update));
    co_return std::nullopt;
}

} // namespace vx
