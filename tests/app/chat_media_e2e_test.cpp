// Pictures, a large file and a voice note between two windows: B pastes three pictures and a
// 20 MB file into the chat with A; A's window draws the pictures as a collage and the file with
// its name; a click on the file downloads it with its progress shown into A's downloads folder,
// whole. Then B's device sends a voice note recorded by the test; A plays it with a click, on a
// null sink, and its position moves, with the player's bar above the chat.
#include "chat_window_fixture.h"
#include "null_sink.h"
#include "peer_driver.h"
#include "test_media.h"

#include <QDirIterator>
#include <QImage>
#include <QRandomGenerator>

namespace vx::test {
namespace {

class ChatMediaEndToEnd : public ChatEndToEnd
{
protected:
    // The pair key the person keeps for the contact `serverId`.
    static QString pairKeyOf(ProgramWindow &person, const QString &serverId)
    {
        for (const Json &row :
             rowsOf(mainDatabaseOf(person.home.path()), QStringLiteral("SELECT * FROM contacts"))) {
            if (row.value("serverId", std::string()) != serverId.toStdString()
                || !row.contains("options") || !row["options"].is_string())
                continue;
            const Json options = Json::parse(row["options"].get<std::string>(), nullptr, false);
            if (options.is_object() && options.contains("key") && options["key"].is_string())
                return QString::fromStdString(options["key"].get<std::string>());
        }
        person.fail("no pair key stored for " + serverId.toStdString());
    }
    // The horizontal centre of a named item in the last report; -1 when it is not shown.
    static int xOf(ProgramWindow &person, const QString &item)
    {
        person.readOutput();
        return person.report && person.report->items.contains(item)
            ? person.report->items.value(item).x()
            : -1;
    }

    // Every file under the HOME, relative to it.
    static QStringList filesUnder(const QString &home)
    {
        QStringList files;
        QDirIterator it(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(home).relativeFilePath(it.next());
        return files;
    }
};

TEST_F(ChatMediaEndToEnd, PicturesALargeFileAndAVoiceNoteReachTheOtherWindow)
{
    // The programs play sound into a sink of their own.
    NullSink sink;
    const QString noSink = sink.start();
    ASSERT_TRUE(noSink.isEmpty()) << noSink.toStdString();
    const auto [b, idOfA, idOfB, aliasOfA, aliasOfB] = twoContactsInTheChat();

    // B pastes three pictures and sends them.
    QStringList pictures;
    const QList<QColor> colors { QColor("#1e88e5"), QColor("#43a047"), QColor("#fb8c00") };
    for (int i = 0; i < 3; ++i) {
        QImage picture(i == 1 ? QSize(480, 640) : QSize(640, 480), QImage::Format_RGB32);
        picture.fill(colors[i]);
        pictures << b.home.filePath(QStringLiteral("picture%1.png").arg(i));
        ASSERT_TRUE(picture.save(pictures.last()));
    }
    pasteAndSend(b, pictures);
    waitForMessages(
        *this,
        [](const std::vector<Json> &rows) {
            return !rows.empty() && rows.back().value("type", std::string()) == "MEDIA";
        },
        "brought B's pictures to A");
    // The thumbnails come after the message: each takes its placeholder's place.
    waitForReport(
        QStringLiteral("/splitView"),
        [](const ScreenReport &shown) {
            return shown.items.contains(QStringLiteral("collageThumbnail"))
                && !shown.items.contains(QStringLiteral("collagePlaceholder"));
        },
        "with the pictures' thumbnails");

    // B pastes a 20 MB file and sends it.
    const QString large = b.home.filePath(QStringLiteral("survey data.bin"));
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (int i = 0; i < 20; ++i) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()),
                                                  block.size() / 4);
            file.write(block);
        }
    }
    pasteAndSend(b, { large });
    waitForMessages(
        *this,
        [](const std::vector<Json> &rows) {
            return !rows.empty() && rows.back().value("type", std::string()) == "FILE";
        },
        "brought B's file to A");

    // A clicks the file: the ring shows the progress, then the file is in the downloads folder.
    // The gateway sends files at 8 MB/s, so the download lasts while the window reports.
    gateway.fail("GET", QStringLiteral("/api/server/file/{id}"), gateway::Fault::throttled(8 << 20),
                 5);
    const ScreenReport &withFile
        = waitForItem(*this, QStringLiteral("/splitView"), QStringLiteral("fileBadge"));
    EXPECT_TRUE(withFile.items.contains(QStringLiteral("fileName")));
    click(withFile, QStringLiteral("fileBadge"));
    const auto downloaded = [&] {
        for (const QString &path : filesUnder(home.path()))
            if (path.endsWith(QStringLiteral("/survey data.bin"))
                && QFileInfo(home.filePath(path)).size() == 20 * 1024 * 1024)
                return true;
        return false;
    };
    const qsizetype before = output.size();
    if (!pumpUntil(
            [&] {
                readOutput();
                return downloaded();
            },
            kScreenLimit))
        fail("the file was not downloaded");
    // Any report since the click, not only the last one read at a time.
    EXPECT_TRUE(output.mid(before).contains(" downloadProgress="))
        << "the download's ring showed while it ran";
    QString where;
    for (const QString &path : filesUnder(home.path()))
        if (path.endsWith(QStringLiteral("/survey data.bin")))
            where = path;
    EXPECT_TRUE(where.startsWith(QStringLiteral("Downloads/"))) << where.toStdString();

    // B's device sends a voice note recorded here (B's window has no microphone to record with).
    b.endProgram();
    const QString recording = b.home.filePath(QStringLiteral("voice note.m4a"));
    const QString made = writeVoiceRecording(recording, 6);
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();
    QTemporaryDir deviceOfB;
    PeerDriver voice(*this, deviceOfB.path(), idOfB, userIdOf(b));
    voice.start(QStringLiteral("voice"), idOfA, pairKeyOf(b, idOfA),
                { QStringLiteral("--target"), recording });
    voice.waitForLine(QStringLiteral("sent"));
    const Json sent = voice.finish();
    ASSERT_FALSE(sent.contains("error")) << sent.dump();
    waitForMessages(
        *this,
        [](const std::vector<Json> &rows) {
            return !rows.empty() && rows.back().value("type", std::string()) == "VOICE";
        },
        "brought B's voice note to A");

    // A's window shows it; once its file is there the play button takes a click, and the
    // playback moves the handle along the slider, with the player's bar above the chat.
    const ScreenReport &withVoice
        = waitForItem(*this, QStringLiteral("/splitView"), QStringLiteral("voicePlayButton"));
    const int start = withVoice.items.value(QStringLiteral("voiceHandle")).x();
    EXPECT_FALSE(withVoice.items.contains(QStringLiteral("audioPlayerBar")));
    click(withVoice, QStringLiteral("voicePlayButton"));
    int barStart = -1;
    if (!pumpUntil(
            [&] {
                if (barStart < 0)
                    barStart = xOf(*this, QStringLiteral("playerBarHandle"));
                return xOf(*this, QStringLiteral("voiceHandle")) > start + 5 && barStart >= 0
                    && xOf(*this, QStringLiteral("playerBarHandle")) > barStart + 5;
            },
            kScreenLimit))
        fail("the voice note's position did not move; it stands at "
             + std::to_string(xOf(*this, QStringLiteral("voiceHandle"))) + " from "
             + std::to_string(start));
    EXPECT_FALSE(sink.sinkInputs().isEmpty()) << "the sound server got the stream";

    // The bar's close stops it: the bar goes and the message is back at its start.
    click(*report, QStringLiteral("playerBarClose"));
    waitForReport(
        QStringLiteral("/splitView"),
        [&](const ScreenReport &shown) {
            return !shown.items.contains(QStringLiteral("audioPlayerBar"))
                && shown.items.value(QStringLiteral("voiceHandle")).x() == start;
        },
        "without the player's bar, the voice note at its start");
    endProgram();
}

} // namespace
} // namespace vx::test
