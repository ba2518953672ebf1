// Pictures and a large file between two windows: B pastes three pictures and a 20 MB file into
// the chat with A; A's window draws the pictures as a collage and the file with its name; a
// click on the file downloads it with its progress shown into A's downloads folder, whole; no
// file lands outside the program's folders.
#include "chat_window_fixture.h"

#include <QDirIterator>
#include <QImage>
#include <QRandomGenerator>

namespace vx::test {
namespace {

class ChatMediaEndToEnd : public ChatEndToEnd
{
protected:
    // Waits for the person's window to show `item` in the open chat.
    static const ScreenReport &waitForItem(ProgramWindow &person, const QString &item)
    {
        return person.waitForReport(
            QStringLiteral("/splitView"),
            [&item](const ScreenReport &shown) { return shown.items.contains(item); },
            "with " + item.toStdString());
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

TEST_F(ChatMediaEndToEnd, PicturesAndALargeFileReachTheOtherWindow)
{
    ProgramWindow &b = addPerson(QStringLiteral("B"));
    startDisplay();
    b.startDisplay();
    b.registerByDriver();
    const QString idOfB = serverIdOf(b);
    registerThroughTheWindow();
    const QString idOfA = serverIdOf(*this);
    b.startProgram();
    waitConnected(*this);
    waitConnected(b);

    // A invites B by id; B accepts from the inviter's profile.
    click(waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("navItem0") }),
          QStringLiteral("navItem0"));
    click(waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("invite") }),
          QStringLiteral("invite"));
    const ScreenReport &dialog = waitForItems(*this, { QStringLiteral("addContactField") });
    click(dialog, QStringLiteral("addContactField"));
    type(dialog, idOfB);
    click(waitForItems(*this,
                       { QStringLiteral("addContactField"), QStringLiteral("dialogMainArea") }),
          QStringLiteral("dialogMainArea"));
    const QString aliasOfA = aliasOf(b, idOfA);
    const QString aliasOfB = aliasOf(*this, idOfB);
    openTheTile(b);
    b.click(waitForItems(b, { QStringLiteral("pendingButton_acceptInvite") }),
            QStringLiteral("pendingButton_acceptInvite"));
    const auto accepted = [&](ProgramWindow &person, const QString &id) {
        for (const Json &row :
             rowsOf(mainDatabaseOf(person.home.path()), QStringLiteral("SELECT * FROM contacts")))
            if (row.value("serverId", std::string()) == id.toStdString())
                return row.value("type", std::string()) == "PERSON";
        return false;
    };
    if (!pumpUntil([&] { return accepted(b, idOfA) && accepted(*this, idOfB); }, kScreenLimit))
        fail("the invitation was not accepted on both sides");
    endProgram();
    startProgram();
    waitConnected(*this);
    openTheChat(b, aliasOfA);
    waitForComposer(b);
    openTheChat(*this, aliasOfB);
    waitForComposer(*this);

    // B pastes three pictures and sends them.
    QStringList pictures;
    const QList<QColor> colors { QColor("#1e88e5"), QColor("#43a047"), QColor("#fb8c00") };
    for (int i = 0; i < 3; ++i) {
        QImage picture(i == 1 ? QSize(480, 640) : QSize(640, 480), QImage::Format_RGB32);
        picture.fill(colors[i]);
        pictures << b.home.filePath(QStringLiteral("picture%1.png").arg(i));
        ASSERT_TRUE(picture.save(pictures.last()));
    }
    copyFiles(b, pictures);
    b.activate(*b.report);
    b.keys({ QStringLiteral("ctrl+v") });
    b.waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("attachmentTile") });
    b.keys({ QStringLiteral("Return") });
    waitForMessages(
        *this,
        [](const std::vector<Json> &rows) {
            return !rows.empty() && rows.back().value("type", std::string()) == "MEDIA";
        },
        "brought B's pictures to A");
    waitForItem(*this, QStringLiteral("collageItem"));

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
    copyFiles(b, { large });
    b.activate(*b.report);
    b.keys({ QStringLiteral("ctrl+v") });
    b.waitForScreen(QStringLiteral("/splitView"), { QStringLiteral("attachmentTile") });
    b.keys({ QStringLiteral("Return") });
    waitForMessages(
        *this,
        [](const std::vector<Json> &rows) {
            return !rows.empty() && rows.back().value("type", std::string()) == "FILE";
        },
        "brought B's file to A");

    // A clicks the file: the ring shows the progress, then the file is in the downloads folder.
    const ScreenReport &withFile = waitForItem(*this, QStringLiteral("fileBadge"));
    EXPECT_TRUE(withFile.items.contains(QStringLiteral("fileName")));
    click(withFile, QStringLiteral("fileBadge"));
    const auto downloaded = [&] {
        for (const QString &path : filesUnder(home.path()))
            if (path.endsWith(QStringLiteral("/survey data.bin"))
                && QFileInfo(home.filePath(path)).size() == 20 * 1024 * 1024)
                return true;
        return false;
    };
    bool sawProgress = false;
    if (!pumpUntil(
            [&] {
                readOutput();
                sawProgress = sawProgress
                    || (report && report->items.contains(QStringLiteral("downloadProgress")));
                return downloaded();
            },
            kScreenLimit))
        fail("the file was not downloaded");
    EXPECT_TRUE(sawProgress) << "the download's ring showed while it ran";
    QString where;
    for (const QString &path : filesUnder(home.path()))
        if (path.endsWith(QStringLiteral("/survey data.bin")))
            where = path;
    EXPECT_TRUE(where.startsWith(QStringLiteral("Downloads/"))) << where.toStdString();
    endProgram();
    b.endProgram();
}

} // namespace
} // namespace vx::test
