/*
 * Manages the autostart entry that makes a desktop session start the program at login. The file
 * itself is the only state: enabling writes it, disabling deletes it, and the query looks whether
 * it exists, all through the same computed path.
 */
#include "app/launch_at_login.h"

#include "system/package_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace vx {

namespace {

// The Exec key quotes its argument: quote, backtick, dollar and backslash are escaped inside (and
// that backslash once more as a value), a percent sign is doubled (it starts a field code).
QString quotedExec(const QString &path)
{
    QString escaped;
    for (const QChar c : path) {
        // Two layers of unescaping are undone here. One backslash becomes four: reading the value
        // halves them to two, and reading the quoted argument leaves one. A dollar sign gets two
        // backslashes before it, which the value reduces to one.
        if (c == QLatin1Char('\\'))
            escaped += QLatin1String("\\\\\\");
        else if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            escaped += QLatin1String("\\\\");
        else if (c == QLatin1Char('%'))
            escaped += QLatin1Char('%');
        escaped += c;
    }
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Desktop entry values are one line.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

LaunchAtLogin::LaunchAtLogin(QString appName, QString packageName, QString executablePath)
    : _appName(std::move(appName))
    , _packageName(std::move(packageName))
    , _executablePath(std::move(executablePath))
{
}

QString LaunchAtLogin::entryPath() const
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG base directory rules call for absolute paths, so a relative value is treated like an
    // unset one.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/") + _packageName + QStringLiteral(".desktop");
}

bool LaunchAtLogin::enable() const
{
    const QString path = entryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves an older entry intact. An earlier write error also makes commit() return false.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=")
        + oneLine(_appName) + QStringLiteral("\nExec=") + oneLine(quotedExec(_executablePath))
        + QStringLiteral("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    file.write(entry.toUtf8());
    return file.commit();
}

bool LaunchAtLogin::disable() const
{
    const QString path = entryPath();
    // A missing entry counts as success, so disabling twice is harmless.
    return !QFileInfo::exists(path) || QFile::remove(path);
}

bool LaunchAtLogin::isEnabled() const
{
    return QFileInfo::exists(entryPath());
}

LaunchAtLogin programLaunchAtLogin()
{
    const PackageInfo package = PackageInfo::current();
    const QString executable
        = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    return LaunchAtLogin(package.appName, package.packageName, executable);
}

} // namespace vx
