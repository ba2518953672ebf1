/*
 * Decides whether a file may be opened by holding its extension and its content against one table.
 * Both public functions read that table, so a new row changes the list of extensions and the check
 * together. The check goes from the cheap tests to the costly one: an existing file, a known
 * extension, then the bytes.
 */
#include "system/harmless_files.h"

#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>

namespace vx {

namespace {

struct Expected
{
    QStringList types;
    // Text types are matched exactly: scripts and desktop entries are text/plain too.
    bool exact = false;
};

const QHash<QString, Expected> &expectedTypes()
{
    // Keys are lower case without the dot, as the lookup forms them. The mp4 and m4a rows accept
    // each other's type because they share a container format.
    static const QHash<QString, Expected> table {
        { QStringLiteral("jpg"), { { QStringLiteral("image/jpeg") } } },
        { QStringLiteral("jpeg"), { { QStringLiteral("image/jpeg") } } },
        { QStringLiteral("png"), { { QStringLiteral("image/png") } } },
        { QStringLiteral("gif"), { { QStringLiteral("image/gif") } } },
        { QStringLiteral("webp"), { { QStringLiteral("image/webp") } } },
        { QStringLiteral("bmp"), { { QStringLiteral("image/bmp") } } },
        { QStringLiteral("pdf"), { { QStringLiteral("application/pdf") } } },
        { QStringLiteral("txt"), { { QStringLiteral("text/plain") }, true } },
        { QStringLiteral("mp3"), { { QStringLiteral("audio/mpeg") } } },
        { QStringLiteral("m4a"), { { QStringLiteral("audio/mp4"), QStringLiteral("video/mp4") } } },
        { QStringLiteral("ogg"), { { QStringLiteral("application/ogg") } } },
        { QStringLiteral("opus"), { { QStringLiteral("application/ogg") } } },
        { QStringLiteral("wav"),
          { { QStringLiteral("audio/x-wav"), QStringLiteral("audio/vnd.wave") } } },
        { QStringLiteral("mp4"), { { QStringLiteral("video/mp4"), QStringLiteral("audio/mp4") } } },
        { QStringLiteral("webm"), { { QStringLiteral("video/webm") } } },
        { QStringLiteral("mkv"), { { QStringLiteral("video/x-matroska") } } },
        { QStringLiteral("mov"), { { QStringLiteral("video/quicktime") } } },
        { QStringLiteral("odt"),
          { { QStringLiteral("application/vnd.oasis.opendocument.text") } } },
        { QStringLiteral("ods"),
          { { QStringLiteral("application/vnd.oasis.opendocument.spreadsheet") } } },
        { QStringLiteral("odp"),
          { { QStringLiteral("application/vnd.oasis.opendocument.presentation") } } },
    };
    return table;
}

} // namespace

const QStringList &harmlessExtensions()
{
    static const QStringList extensions = [] {
        QStringList list = expectedTypes().keys();
        // QHash keeps no order, so sorting makes the list the same in each run.
        list.sort();
        return list;
    }();
    return extensions;
}

bool isHarmlessToOpen(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    // The last suffix alone counts: "report.pdf.exe" is looked up as "exe" and refused, "A.PDF" as
    // "pdf".
    const auto expected = expectedTypes().constFind(info.suffix().toLower());
    if (expected == expectedTypes().constEnd())
        return false;
    static const QMimeDatabase database;
    // MatchContent leaves the name out; the default mode would weigh the extension, the very claim
    // under test.
    const QMimeType sniffed = database.mimeTypeForFile(path, QMimeDatabase::MatchContent);
    for (const QString &type : expected->types) {
        // Loose rows also accept a subtype, such as a Vorbis type that inherits application/ogg.
        // Shell scripts inherit text/plain, so exact shuts them out of "txt".
        if (sniffed.name() == type || (!expected->exact && sniffed.inherits(type)))
            return true;
    }
    return false;
}

} // namespace vx
