/*
 * Exercises the file actions: building file URIs from paths, opening a file or its folder, the
 * standard file buttons, and saving a copy. The tests that need a screen pass in a FakeShell,
 * which answers from preset fields and records each request, then compare those records with the
 * exact expected lists. Coroutines are driven to completion with test::await, while button taps
 * are followed by a pass of the event loop. Tests that touch the disk work below the directories
 * of a ContextDirs fixture.
 */
#include "context/file_actions.h"
#include "context_files_fixture.h"
#include "l10n/s.h"
#include "test_files.h"
#include "test_util.h"

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::readFile;
using test::writeFile;

// Records what the actions ask of the screen; opening fails for the URIs in `failing`.
struct FakeShell : FileShell
{
    QStringList opened;
    QStringList failing;
    bool throwOnFailure = false;
    QStringList toasts;
    // Stays empty unless a test sets it, which makes the save dialog answer as if the user had
    // cancelled.
    std::optional<QString> savePath;
    QStringList dialogs;

    QCoro::Task<bool> openUri(QString uri) override
    {
        // Recorded before the outcome is decided, so failed attempts show up in `opened` too.
        opened.append(uri);
        // A failure can reach the caller in two ways: as an exception when the task is awaited, or
        // as a plain false result.
        if (failing.contains(uri) && throwOnFailure)
            throw std::runtime_error("no handler");
        co_return !failing.contains(uri);
    }
    void toast(QString text) override { toasts.append(text); }
    QCoro::Task<std::optional<QString>> chooseSavePath(QString title, QString proposed) override
    {
        dialogs.append(title + QStringLiteral("|") + proposed);
        co_return savePath;
    }
};

TEST(FileActions, PlatformFileUri)
{
    // Non-ASCII characters are escaped per UTF-8 byte: ä becomes the two bytes C3 A4, € the three
    // bytes E2 82 AC.
    const std::pair<const char *, const char *> cases[] = {
        { "/home/u/My File.pdf", "file:///home/u/My%20File.pdf" },
        { "/tmp/a#b.txt", "file:///tmp/a%23b.txt" },
        { "/tmp/why?.txt", "file:///tmp/why%3F.txt" },
        { "/tmp/#?#", "file:///tmp/%23%3F%23" },
        { "/tmp/100%.txt", "file:///tmp/100%25.txt" },
        { "/tmp/ä€.txt", "file:///tmp/%C3%A4%E2%82%AC.txt" },
    };
    for (const auto &[path, uri] : cases)
        EXPECT_EQ(platformFileUri(QString::fromUtf8(path)), QString::fromUtf8(uri)) << path;

    // Whatever the name, the URI leads back to the file itself.
    const char *const names[] = { "/a/!#$&'()*+,-.:;=?@_~/x", "/tmp/[a] x\\y", "/tmp/%23.txt",
                                  "/tmp/a b#c?d=e&f", "/tmp/{b}\"<c>|^`" };
    for (const char *name : names) {
        const QString path = QString::fromUtf8(name);
        // A literal percent sign must itself be escaped for this round trip: if "%23.txt" were
        // passed through unchanged, decoding would yield "#.txt", a different file.
        const QUrl url(platformFileUri(path));
        EXPECT_TRUE(url.isLocalFile()) << name;
        EXPECT_EQ(url.toLocalFile(), path) << name;
        // An unescaped # or ? would cut the path short and start a fragment or a query.
        EXPECT_TRUE(url.fragment().isEmpty() && url.query().isEmpty()) << name;
    }
}

TEST(FileActions, ShellOpenFileChoosesThePath)
{
    test::ContextDirs dirs;
    const QString folder = dirs.cache() + QStringLiteral("/images");
    const QString existing = folder + QStringLiteral("/photo.jpg");
    writeFile(existing, "jpeg");
    const QString deep = dirs.cache() + QStringLiteral("/video/thumb");
    QDir().mkpath(deep);

    struct Case
    {
        const char *name;
        QString filePath;
        QString opened;
    };
    // An absolute path that exists is opened as it stands; the others are reduced to their last
    // component and placed in `folder`. So "sub/photo.jpg" loses "sub", and "/nowhere/a.pdf"
    // becomes a.pdf in `folder` even though no such file exists there.
    const Case cases[] = {
        { "absolute existing file", existing, existing },
        { "relative path", QStringLiteral("sub/photo.jpg"), folder + QStringLiteral("/photo.jpg") },
        { "absolute, no such file", QStringLiteral("/nowhere/a.pdf"),
          folder + QStringLiteral("/a.pdf") },
        { "traversal goes by its last component", QStringLiteral("../../../etc/passwd"),
          folder + QStringLiteral("/passwd") },
        { "existing directory at any depth", deep, deep },
    };
    for (const Case &c : cases) {
        auto shell = std::make_shared<FakeShell>();
        test::await(shellOpenFile(shell, folder, c.filePath));
        // Comparing the whole list also proves that a successful open isn't followed by a second
        // request for the folder.
        EXPECT_EQ(shell->opened, QStringList { platformFileUri(c.opened) }) << c.name;
        EXPECT_TRUE(shell->toasts.isEmpty()) << c.name;
    }
}

TEST(FileActions, ShellOpenFileFallsBackToTheFolder)
{
    for (const bool throws : { false, true }) {
        auto shell = std::make_shared<FakeShell>();
        shell->throwOnFailure = throws;
        // Only the file's URI fails, so the second request, for the folder, succeeds.
        shell->failing = { platformFileUri(QStringLiteral("/dl/a.xyz")) };
        test::await(shellOpenFile(shell, QStringLiteral("/dl"), QStringLiteral("a.xyz")));
        EXPECT_EQ(shell->opened,
                  (QStringList { platformFileUri(QStringLiteral("/dl/a.xyz")),
                                 platformFileUri(QStringLiteral("/dl")) }))
            << throws;
        // The user is told exactly once, whether the shell threw or returned false.
        EXPECT_EQ(shell->toasts, QStringList { S::noAppForFileType() }) << throws;
    }
}

TEST(FileActions, StdButtons)
{
    test::ContextDirs dirs;
    const QString folder = dirs.cache();
    const QString file = folder + QStringLiteral("/images/p.png");
    writeFile(file, "png");
    auto shell = std::make_shared<FakeShell>();
    const QList<ButtonEntity> buttons = getStdFileButtons(folder, shell, file);
    // Fatal on mismatch, because the lines below index the list.
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0].title, QStringLiteral("Open in system gallery"));
    EXPECT_EQ(buttons[0].asset, QStringLiteral("assets/icons/image_24.svg"));
    EXPECT_EQ(buttons[1].title, QStringLiteral("Open file folder"));
    EXPECT_EQ(buttons[1].asset, QStringLiteral("assets/icons/open_24.svg"));
    EXPECT_EQ(buttons[2].title, QStringLiteral("Save as..."));
    EXPECT_EQ(buttons[2].asset, QStringLiteral("assets/icons/download_24.svg"));

    buttons[0].tap();
    buttons[1].tap();
    buttons[2].tap();
    // Lets work queued by the taps run before the records are checked.
    QCoreApplication::processEvents();
    // The second button opens the directory holding the file, "images", not the `folder` passed
    // in.
    EXPECT_EQ(shell->opened,
              (QStringList { platformFileUri(file),
                             platformFileUri(folder + QStringLiteral("/images")) }));
    // With no `savePath` set the save ends at the dialog; the proposed name is the bare file name.
    EXPECT_EQ(shell->dialogs, QStringList { QStringLiteral("Save to photos|p.png") });
}

TEST(FileActions, SaveFileDialogCopies)
{
    test::ContextDirs dirs;
    const QString source = dirs.cache() + QStringLiteral("/doc.pdf");
    writeFile(source, "the document");
    const QString target = dirs.root.filePath(QStringLiteral("downloads/copy.pdf"));
    QDir().mkpath(dirs.root.filePath(QStringLiteral("downloads")));

    struct Case
    {
        const char *name;
        QString source;
        std::optional<QString> chosen;
        // Null, as produced by {}, means there is no target file beforehand, which differs from an
        // empty file.
        QByteArray targetBefore;
        QByteArray targetAfter;
    };
    const Case cases[] = {
        { "new target", source, target, {}, "the document" },
        { "existing target is replaced", source, target, "older", "the document" },
        { "cancelled", source, std::nullopt, "older", "older" },
        { "missing source leaves the target", dirs.cache() + QStringLiteral("/none.pdf"), target,
          "older", "older" },
    };
    for (const Case &c : cases) {
        // Clears what the previous case left, so each one starts from its own `targetBefore`.
        QFile::remove(target);
        if (!c.targetBefore.isNull())
            writeFile(target, c.targetBefore);
        auto shell = std::make_shared<FakeShell>();
        shell->savePath = c.chosen;
        test::await(saveFileDialog(shell, c.source));
        EXPECT_EQ(readFile(target), c.targetAfter.isNull() ? "<missing>" : c.targetAfter) << c.name;
        // Holds for the cancelled and missing-source cases as well, since both start with an
        // existing copy.pdf.
        EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files),
                  QStringList { QStringLiteral("copy.pdf") })
            << c.name << ": no temporary file left";
    }
}

} // namespace
} // namespace vx
