// One person at the program's window works through the settings by the keyboard alone: the
// theme to dark and the language to German (the window follows at once), a backup schedule
// with a password (kept in a real Secret Service, gnome-keyring, on the test's private bus),
// then the deletion of the local data by a long press, after which the HOME holds none of the
// account's files and the credential store none of its entries; a fresh start restores the
// account from the backup and the chats are back.
#include "window_e2e_fixture.h"

#include "private_bus.h"

#include "model/dto/contact_do.h"
#include "utils/vantrelux_crypto_utils.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDirIterator>
#include <QStandardPaths>

#include <iostream>

namespace vx::test {
namespace {

using StringMap = QMap<QString, QString>;

// gnome-keyring's Secret Service on a bus, with an unlocked default collection; its files lie
// in a folder of its own, outside the person's HOME.
class PrivateKeyring
{
public:
    ~PrivateKeyring()
    {
        if (_daemon.state() != QProcess::NotRunning) {
            _daemon.terminate();
            if (!_daemon.waitForFinished(5000))
                _daemon.kill();
            _daemon.waitForFinished();
        }
    }

    // Empty when the service answers with a default collection; otherwise why not.
    QString start(const QString &busAddress, QDBusConnection bus)
    {
        _bus = bus;
        if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
            return QStringLiteral("gnome-keyring-daemon is not installed");
        if (!_home.isValid())
            return QStringLiteral("no folder for the keyring");
        const QString runtime = _home.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        env.insert(QStringLiteral("HOME"), _home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), _home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        _daemon.setProcessEnvironment(env);
        _daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The login collection is made and unlocked with the password read from its input.
        _daemon.start(QStringLiteral("gnome-keyring-daemon"),
                      { QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                        QStringLiteral("--components=secrets") });
        if (!_daemon.waitForStarted(10000))
            return QStringLiteral("gnome-keyring-daemon did not start");
        _daemon.write("e2e-keyring");
        _daemon.closeWriteChannel();
        const bool up = pumpUntil([this] { return hasDefaultCollection(); }, 20s);
        return up ? QString() : QStringLiteral("the keyring gave no default collection");
    }

    // The labels of every item of every collection.
    QStringList items()
    {
        QDBusMessage search = QDBusMessage::createMethodCall(
            kService, QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
        search << QVariant::fromValue(StringMap());
        const QDBusMessage reply = _bus.call(search, QDBus::Block, 10000);
        QStringList labels;
        if (reply.type() != QDBusMessage::ReplyMessage) {
            labels << QStringLiteral("(no answer: %1)").arg(reply.errorMessage());
            return labels;
        }
        for (const QVariant &found : reply.arguments()) {
            const auto paths = qdbus_cast<QList<QDBusObjectPath>>(found);
            for (const QDBusObjectPath &path : paths)
                labels << label(path.path());
        }
        return labels;
    }

private:
    static inline const QString kService = QStringLiteral("org.freedesktop.secrets");

    bool hasDefaultCollection()
    {
        QDBusMessage alias = QDBusMessage::createMethodCall(
            kService, QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
        alias << QStringLiteral("default");
        const QDBusMessage reply = _bus.call(alias, QDBus::Block, 2000);
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            && reply.arguments().first().value<QDBusObjectPath>().path() != QLatin1String("/");
    }
    QString label(const QString &item)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            kService, item, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << QStringLiteral("org.freedesktop.Secret.Item") << QStringLiteral("Label");
        const QDBusMessage reply = _bus.call(get, QDBus::Block, 5000);
        return reply.arguments().isEmpty()
            ? item
            : reply.arguments().first().value<QDBusVariant>().variant().toString();
    }

    QTemporaryDir _home;
    QProcess _daemon;
    QDBusConnection _bus { QString() };
};

class SettingsEndToEnd : public WindowEndToEnd
{
protected:
    QString ownServerId()
    {
        auto db = Database::open(mainDatabaseOf(home.path()), true);
        const auto rows = db->query({ QStringLiteral("SELECT data FROM service WHERE id = ?"),
                                      { QStringLiteral("user") } });
        if (rows.empty() || !rows.front().value(u"data").isText())
            fail("no account on the HOME");
        const Json user = Json::parse(rows.front().value(u"data").text().toStdString());
        return QString::fromStdString(user.value("serverId", std::string()));
    }

    // A chat with Bea, as an accepted invitation leaves it.
    void addChat()
    {
        insertContact(
            acceptedPerson(kBea, QStringLiteral("Bea"), VantreluxCryptoUtils::generateKey()));
    }
    bool hasChatWithBea()
    {
        auto db = Database::open(mainDatabaseOf(home.path()), true);
        return !db->query({ QStringLiteral("SELECT serverId FROM contacts WHERE serverId = ?"),
                            { kBea } })
                    .empty();
    }
    Json storedSettings()
    {
        auto db = Database::open(mainDatabaseOf(home.path()), true);
        const auto rows = db->query({ QStringLiteral("SELECT data FROM service WHERE id = ?"),
                                      { QStringLiteral("settings") } });
        if (rows.empty() || !rows.front().value(u"data").isText())
            return Json::object();
        return Json::parse(rows.front().value(u"data").text().toStdString());
    }

    // The window's pixels along the middle line of a named item, its edges left out.
    QList<QRgb> strip(const QString &item)
    {
        readOutput();
        const QPoint centre = report->items.value(item);
        const QRect window = geometry(report->window);
        const QImage image = grab(report->window);
        QList<QRgb> pixels;
        // The row lies in the middle of the right panel, which reaches the window's right edge.
        const int from = std::max(10, 2 * centre.x() - window.width() + 40);
        for (int x = from; x < window.width() - 40; x += 2) {
            if (image.rect().contains(x, centre.y()))
                pixels << image.pixel(x, centre.y());
        }
        return pixels;
    }
    int lightness(const QPoint &at) { return pixel(report->window, at).lightness(); }

    // Every file left under the HOME, relative to it.
    QStringList filesOfHome()
    {
        QStringList files;
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(home.path()).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    const QString kBea = QStringLiteral("server-bea");
    const QString kPassword = QStringLiteral("backup-pass-42");
    PrivateBus bus;
    PrivateKeyring keyring;
};

TEST_F(SettingsEndToEnd, ByKeysThemeLanguageBackupThenDeletionAndRestore)
{
    qDBusRegisterMetaType<StringMap>();
    startDisplay();
    if (const QString failure = bus.start(); !failure.isEmpty())
        fail(failure.toStdString());
    if (const QString failure = keyring.start(bus.address(), bus.connect(QStringLiteral("test")));
        !failure.isEmpty())
        GTEST_SKIP() << "No Secret Service for the credential store: " << failure.toStdString();
    sessionBus = bus.address();
    registerByDriver();
    const QString serverId = ownServerId();
    ASSERT_FALSE(serverId.isEmpty());
    addChat();
    ASSERT_TRUE(keyring.items().isEmpty()) << keyring.items().join(", ").toStdString();

    startProgram();
    const ScreenReport split = waitForScreen(
        QStringLiteral("/splitView"), { QStringLiteral("chatTile"), QStringLiteral("navItem2") });
    click(split, QStringLiteral("navItem2"));
    waitForReport(
        QStringLiteral("/splitView"),
        [](const ScreenReport &shown) {
            return shown.panel == QLatin1String("/settings")
                && shown.items.contains(QStringLiteral("settingsRow_node_appearance"));
        },
        "with the settings on the right panel");
    activate(*report);

    // From here on the keyboard alone. Appearance: the theme to dark, the window follows.
    enter(QStringLiteral("settingsRow_node_appearance"));
    waitForItems({ QStringLiteral("settingsRow_radio_theme_2"),
                   QStringLiteral("settingsRow_node_language") });
    const QRect window = geometry(report->window);
    const QPoint background(window.width() - 6, window.height() / 2);
    const int lightBefore = lightness(background);
    tabTo(QStringLiteral("settingsRow_radio_theme_2"));
    keys({ QStringLiteral("space") });
    if (!pumpUntil([&] { return lightness(background) < 90; }, 20s))
        fail("the window stayed light: lightness " + std::to_string(lightBefore) + " → "
             + std::to_string(lightness(background)));
    EXPECT_GT(lightBefore, 150);
    EXPECT_EQ(storedSettings().value("theme", Json()), Json(1));

    // The language, on its option page: German; the rows are drawn anew in German at once.
    const QList<QRgb> english = strip(QStringLiteral("settingsRow_node_language"));
    enter(QStringLiteral("settingsRow_node_language"));
    waitForItems({ QStringLiteral("option_4") });
    enter(QStringLiteral("option_4"));
    waitForItems({ QStringLiteral("settingsRow_node_language"),
                   QStringLiteral("settingsRow_radio_theme_2") });
    if (!pumpUntil([&] { return storedSettings().value("language", Json()) == Json("de"); }, 20s))
        fail("German was not stored: " + storedSettings().dump());
    pumpFor(1s);
    const QList<QRgb> german = strip(QStringLiteral("settingsRow_node_language"));
    ASSERT_EQ(english.size(), german.size());
    int changed = 0;
    for (qsizetype i = 0; i < english.size(); ++i)
        changed += english[i] != german[i] ? 1 : 0;
    EXPECT_GT(changed, 20) << "the row's texts look as before";

    // A daily backup with a password: the schedule's option opens the backup creator.
    keys({ QStringLiteral("Escape") });
    waitForItems({ QStringLiteral("settingsRow_node_backup") });
    enter(QStringLiteral("settingsRow_node_backup"));
    waitForItems({ QStringLiteral("settingsRow_node_backupSchedule") });
    enter(QStringLiteral("settingsRow_node_backupSchedule"));
    waitForItems({ QStringLiteral("option_1") });
    enter(QStringLiteral("option_1"));
    waitForReport(
        QStringLiteral("/splitView"),
        [](const ScreenReport &shown) {
            return shown.panel == QLatin1String("/createBackup")
                && shown.items.contains(QStringLiteral("passwordField"));
        },
        "with the backup creator");
    EXPECT_FALSE(report->items.contains(QStringLiteral("expiryRow")));
    tabTo(QStringLiteral("passwordField"));
    type(*report, kPassword);
    tabTo(QStringLiteral("repeatField"));
    type(*report, kPassword);
    enter(QStringLiteral("backupButton"));
    if (!pumpUntil([&] { return gateway.model().service().backup(serverId) != nullptr; }, 60s))
        fail("no backup reached the service");
    waitForReport(
        QStringLiteral("/splitView"),
        [](const ScreenReport &shown) { return shown.panel == QLatin1String("/settings"); },
        "closing the backup creator");
    if (!pumpUntil([&] { return storedSettings().value("backupSchedule", Json()) == "day"; }, 20s))
        fail("the schedule was not stored: " + storedSettings().dump());
    const QStringList kept = keyring.items();
    EXPECT_EQ(kept.size(), 1) << kept.join(", ").toStdString();

    // The local data: by a long press on Remove, after which the program ends by itself.
    keys({ QStringLiteral("Escape") });
    waitForItems({ QStringLiteral("settingsRow_node_privacy") });
    enter(QStringLiteral("settingsRow_node_privacy"));
    waitForItems({ QStringLiteral("settingsRow_node_deleteLocally") });
    enter(QStringLiteral("settingsRow_node_deleteLocally"));
    const ScreenReport dialog
        = waitForItems({ QStringLiteral("deleteLocallyDialog"), QStringLiteral("deleteLocallyDate"),
                         QStringLiteral("dialogMainArea") });
    const QPoint remove = dialog.items.value(QStringLiteral("dialogMainArea"));
    xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), dialog.window,
              QString::number(remove.x()), QString::number(remove.y()), QStringLiteral("mousedown"),
              QStringLiteral("1") });
    pumpFor(1500ms);
    xdotool({ QStringLiteral("mouseup"), QStringLiteral("1") });
    if (!pumpUntil([&] { return program->state() == QProcess::NotRunning; }, 60s))
        fail("the program did not end after the deletion");
    readOutput();
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0) << output.right(5000).toStdString();

    // What is left: no database, log, picture, preference or any file of the program's folders.
    // The virtual desktop's own files (its window manager's log, the display's cookie) and the
    // graphics stack's shader caches hold nothing of the account.
    const QStringList left = filesOfHome();
    std::cout << "Left under the HOME after the deletion:" << std::endl;
    for (const QString &file : left)
        std::cout << "  " << file.toStdString() << std::endl;
    for (const QString &file : left) {
        if (file.startsWith(QLatin1String(".cache/openbox/"))
            || file == QLatin1String("Xauthority"))
            continue;
        EXPECT_FALSE(file.contains(QLatin1String("antrelux"), Qt::CaseInsensitive)
                     || file.contains(QLatin1String(".db")) || file.endsWith(QLatin1String(".log"))
                     || file.endsWith(QLatin1String("db.version")))
            << file.toStdString();
    }
    const QStringList after = keyring.items();
    EXPECT_TRUE(after.isEmpty()) << after.join(", ").toStdString();

    // A fresh start offers the restore; the backup brings the account and its chats back.
    startProgram();
    const ScreenReport choice
        = waitForScreen(QStringLiteral("/startupChoise"), { QStringLiteral("restoreButton") });
    click(choice, QStringLiteral("restoreButton"));
    const ScreenReport restore = waitForScreen(
        QStringLiteral("/restore"), { QStringLiteral("idField"), QStringLiteral("passwordField") });
    click(restore, QStringLiteral("idField"));
    type(restore, serverId);
    click(restore, QStringLiteral("passwordField"));
    type(restore, kPassword);
    const ScreenReport filled
        = waitForScreen(QStringLiteral("/restore"), { QStringLiteral("loadButton") });
    click(filled, QStringLiteral("loadButton"));
    waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("chatTile") });
    EXPECT_EQ(ownServerId(), serverId);
    EXPECT_TRUE(hasChatWithBea());
    endProgram();
}

} // namespace
} // namespace vx::test
