// vantrelux-test-gateway --port N: the test gateway on loopback, to try the program locally.
#include "test_gateway.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantrelux-test-gateway"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A local stand-in for the Vantrelux gateway."));
    parser.addHelpOption();
    QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any)."),
                            QStringLiteral("N"), QStringLiteral("8080"));
    parser.addOption(port);
    // Handles --help and unknown options itself by ending the process.
    parser.process(app);

    bool ok = false;
    const uint number = parser.value(port).toUInt(&ok);
    // Checked before the cast to quint16, which would turn 65536 into 0 and so silently pick any
    // port. Texts such as "abc" or "-1" fail in toUInt.
    if (!ok || number > 65535) {
        std::fprintf(stderr, "Not a port: %s\n", qPrintable(parser.value(port)));
        return 2;
    }
    vx::gateway::TestGateway gateway;
    try {
        // Throws when the port cannot be bound; that exits with 1, a bad argument with 2.
        gateway.listen(quint16(number));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("Test gateway on %s (start the program with --gateway %s)\n",
                qPrintable(gateway.url().toString()), qPrintable(gateway.url().toString()));
    // Piped output is buffered, and exec() blocks, so a waiting script would not see the address
    // without this.
    std::fflush(stdout);
    return app.exec();
}
