/*
 * Checks the autostart entry that LaunchAtLogin writes: its place, the quoting of its Exec line,
 * and its coming and going with enable and disable. Each test sets XDG_CONFIG_HOME before it makes
 * the object and gets the old value back at the end of its scope.
 */
#include "app/launch_at_login.h"

#include "test_util.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace vx {

namespace {

// Gives the first Exec line whole, or an empty string when the file cannot be opened or has none.
QString execLineOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Exec=")))
            return line;
    return {};
}

// Sets an environment variable for the scope of a test.
class ScopedEnv
{
public:
    // The old state is read in the initialisers, before the body overwrites the variable.
    ScopedEnv(const char *name, const QByteArray &value)
        : _name(name)
        , _had(qEnvironmentVariableIsSet(name))
        , _old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (_had)
            qputenv(_name, _old);
        else
            qunsetenv(_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a literal does.
    const char *_name;
    // An unset variable and an empty one both read as empty, so this decides between restoring and
    // unsetting.
    bool _had;
    QByteArray _old;
};

} // namespace

TEST(LaunchAtLogin, EntryFollowsTheSettingAndQuotesThePath)
{
    test::TempHome home;
    const QString config = home.path() + QStringLiteral("/config");
    ScopedEnv xdg("XDG_CONFIG_HOME", config.toUtf8());
    struct Case
    {
        const char *name;
        QString executable;
        QString exec;
    };
    // Quoting puts a backslash before a special character, then the entry's string escaping
    // doubles each backslash: a dollar gets two in front, and a single backslash becomes four. A
    // percent sign is doubled because alone it starts a field code, and a line break turns into a
    // space, so no second Exec line can begin.
    const Case cases[] = {
        { "plain", QStringLiteral("/opt/vantrelux/vantrelux"),
          QStringLiteral("Exec=\"/opt/vantrelux/vantrelux\"") },
        { "space", QStringLiteral("/home/a b/vantrelux"),
          QStringLiteral("Exec=\"/home/a b/vantrelux\"") },
        { "quote, dollar, backtick, backslash", QStringLiteral("/x/\"$`\\/v"),
          QStringLiteral("Exec=\"/x/\\\\\"\\\\$\\\\`\\\\\\\\/v\"") },
        { "percent", QStringLiteral("/x/100%/v"), QStringLiteral("Exec=\"/x/100%%/v\"") },
        { "line break", QStringLiteral("/x/a\nExec=evil"),
          QStringLiteral("Exec=\"/x/a Exec=evil\"") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LaunchAtLogin launch(QStringLiteral("Vantrelux"), QStringLiteral("vantrelux"),
                                   c.executable);
        EXPECT_EQ(launch.entryPath(), config + QStringLiteral("/autostart/vantrelux.desktop"));
        // All cases share one entry path, so this relies on the disable that ends the previous
        // case.
        EXPECT_FALSE(launch.isEnabled()) << "setting up enables nothing";
        ASSERT_TRUE(launch.enable());
        EXPECT_TRUE(launch.isEnabled());
        EXPECT_EQ(execLineOf(launch.entryPath()), c.exec);
        EXPECT_TRUE(launch.disable());
        EXPECT_FALSE(launch.isEnabled());
        EXPECT_TRUE(launch.disable()) << "nothing to remove is no failure";
    }
}

TEST(LaunchAtLogin, ARelativeConfigHomeIsIgnored)
{
    test::TempHome home;
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/config");
    const LaunchAtLogin launch(QStringLiteral("Vantrelux"), QStringLiteral("vantrelux"),
                               QStringLiteral("/usr/bin/vantrelux"));
    EXPECT_EQ(launch.entryPath(),
              QDir::homePath() + QStringLiteral("/.config/autostart/vantrelux.desktop"));
}

} // namespace vx
