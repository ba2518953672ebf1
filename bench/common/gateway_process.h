#pragma once

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <stdexcept>

namespace vx::bench {

// Starts the test gateway program with `arguments` ("--port 0" among them) and returns the
// loopback address it says it listens on.
inline QUrl startGateway(QProcess &gateway, const QString &program, const QStringList &arguments)
{
    gateway.setProgram(program);
    gateway.setArguments(arguments);
    gateway.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gateway.start();
    if (!gateway.waitForStarted(10000))
        throw std::runtime_error("the test gateway does not start");
    QByteArray said;
    static const QRegularExpression address(QStringLiteral("http://127\\.0\\.0\\.1:\\d+"));
    QRegularExpressionMatch match;
    while (!(match = address.match(QString::fromUtf8(said))).hasMatch()) {
        if (!gateway.waitForReadyRead(10000))
            throw std::runtime_error("the test gateway tells no address");
        said += gateway.readAllStandardOutput();
    }
    return QUrl(match.captured());
}

} // namespace vx::bench
