/*
 * Checks where avatar pictures and their thumbnails are written, under which names and with what
 * content. Ids become file names, so one group of tests feeds ids that must be refused and another
 * feeds unusual ones that must be accepted. The rest cover reuse, forced rewriting, scaling and
 * replacement. Each test works in its own ContextDirs, whose file list shows whether anything was
 * written that should not be there.
 */
#include "context/avatar_files.h"
#include "context_files_fixture.h"
#include "test_files.h"
#include "test_util.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::readFile;
using test::writeFile;

// Collects the warnings and errors logged while it lives.
class LogCapture
{
public:
    // The Qt message handler is global to the process, so the former one is kept and put back by
    // the destructor.
    LogCapture() { _previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(_previous); }
    static QStringList &lines()
    {
        // Static because the handler is a plain function without an object. The lines therefore
        // outlive each capture and must be cleared by the user.
        static QStringList captured;
        return captured;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        // The message type is not looked at and the former handler is not called, so captured
        // messages are not printed.
        lines().append(message);
    }
    QtMessageHandler _previous;
};

TEST(AvatarFiles, HostileIdsAreRefusedAndWriteNothing)
{
    test::ContextDirs dirs;
    // Taken before any call, to be compared with the list after all ids have been tried.
    const QStringList before = dirs.files();
    // Covers parent folders, absolute paths, both kinds of separator, dot names, an empty id,
    // outer blanks, a drive prefix and control characters. The explicit length 8 keeps the text
    // after the NUL: 3 + 1 + 4 characters.
    const QString hostile[] = {
        QStringLiteral("../escape"),
        QStringLiteral("../../../../escape"),
        QStringLiteral("/etc/passwd"),
        dirs.root.filePath(QStringLiteral("absolute")),
        QString::fromUtf16(u"nul\0byte", 8),
        QStringLiteral("a/b"),
        QStringLiteral("a\\b"),
        QStringLiteral(".."),
        QStringLiteral("."),
        QString(),
        QStringLiteral(" leading"),
        QStringLiteral("trailing "),
        QStringLiteral("C:drive"),
        QStringLiteral("line\nbreak"),
        QStringLiteral("\x7f"),
    };
    // A valid picture, so that a refusal can only come from the id.
    const QByteArray picture = test::imageBytes(120, 80, "JPG");
    for (const QString &id : hostile) {
        LogCapture log;
        LogCapture::lines().clear();
        EXPECT_EQ(getAvatarThumbName(dirs.context, id, 1000), std::nullopt) << id.toStdString();
        EXPECT_EQ(test::await(getAvatarThumb(dirs.context, id, picture, true)), std::nullopt)
            << id.toStdString();
        EXPECT_EQ(avatarAsImage(dirs.context, id, picture), std::nullopt) << id.toStdString();
        // Three calls were made with this id, and each must log its own refusal.
        ASSERT_EQ(LogCapture::lines().size(), 3) << "one line per refusal: " << id.toStdString();
        EXPECT_TRUE(
            LogCapture::lines().first().startsWith(QStringLiteral("Refused the file name")));
        // The id is part of what is logged, so its line breaks and NULs must not reach the log
        // raw; a break would make one refusal look like two entries.
        EXPECT_FALSE(LogCapture::lines().first().contains(QLatin1Char('\n')));
        EXPECT_FALSE(LogCapture::lines().first().contains(QChar(0)));
    }
    EXPECT_EQ(dirs.files(), before) << "no file written anywhere";
}

TEST(AvatarFiles, OddButSafeIdsStayInTheirFolder)
{
    test::ContextDirs dirs;
    const QString thumbDir = dirs.cache() + QStringLiteral("/images/thumb");
    const QString avatarDir = dirs.context.systemPaths().avatarsPath;
    const QByteArray picture = test::imageBytes(30, 30, "PNG");
    // These lie close to the refused ids: three dots against two, a colon after two letters
    // against one, a blank inside against one at the end.
    for (const char *raw : { "...", "a..b", "-1", ".hidden", "xy:z", "ünï", "id with blanks" }) {
        const QString id = QString::fromUtf8(raw);
        const auto thumb = test::await(getAvatarThumb(dirs.context, id, picture));
        ASSERT_TRUE(thumb) << raw;
        EXPECT_EQ(QFileInfo(*thumb).absolutePath(), thumbDir) << raw;
        // The number in the name is the size of the source picture in bytes, not its width or that
        // of the thumbnail.
        EXPECT_EQ(QFileInfo(*thumb).fileName(),
                  id + QStringLiteral("-") + QString::number(picture.size()));
        const auto avatar = avatarAsImage(dirs.context, id, picture);
        ASSERT_TRUE(avatar) << raw;
        EXPECT_EQ(QFileInfo(*avatar).absolutePath(), avatarDir) << raw;
        EXPECT_EQ(QFileInfo(*avatar).fileName(), id + QStringLiteral(".jpg"));
        // The avatar is stored byte for byte, so this PNG keeps its format under a .jpg name.
        EXPECT_EQ(readFile(*avatar), picture);
    }
}

TEST(AvatarFiles, ThumbNameCarriesTheSize)
{
    test::ContextDirs dirs;
    // The name is composed from the id and the given size alone; no such picture exists here.
    EXPECT_EQ(getAvatarThumbName(dirs.context, QStringLiteral("av1"), 2048),
              dirs.cache() + QStringLiteral("/images/thumb/av1-2048"));
}

TEST(AvatarFiles, ThumbIsWrittenOnceUnlessForced)
{
    test::ContextDirs dirs;
    const QByteArray picture = test::imageBytes(200, 100, "JPG");
    const auto path = test::await(getAvatarThumb(dirs.context, QStringLiteral("av"), picture));
    ASSERT_TRUE(path);
    ASSERT_TRUE(QFileInfo(*path).isFile()) << "made with its directory";
    const QByteArray thumb = readFile(*path);

    // A marker replaces the thumbnail, because an equal path alone would not show whether the file
    // was written again.
    writeFile(*path, "kept");
    EXPECT_EQ(test::await(getAvatarThumb(dirs.context, QStringLiteral("av"), picture)), path);
    EXPECT_EQ(readFile(*path), "kept") << "an existing thumbnail is not written again";

    EXPECT_EQ(test::await(getAvatarThumb(dirs.context, QStringLiteral("av"), picture, true)), path);
    EXPECT_EQ(readFile(*path), thumb) << "force writes it again";

    // The wider picture encodes to another number of bytes, which changes the file name, so the
    // first thumbnail stays as it was.
    const QByteArray other = test::imageBytes(300, 100, "JPG");
    const auto otherPath = test::await(getAvatarThumb(dirs.context, QStringLiteral("av"), other));
    ASSERT_TRUE(otherPath);
    EXPECT_NE(*otherPath, *path) << "a picture of another size gets its own thumbnail";
    EXPECT_EQ(readFile(*path), thumb);
}

TEST(AvatarFiles, ThumbSizes)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool unchanged;
        QSize size;
    };
    // Only widths over 50 are scaled, keeping the proportions: 200 × 100 becomes 50 × 25 and 101 ×
    // 202 becomes 50 × 100. The 40 × 80 picture shows that height does not count. For unchanged
    // cases the bytes are compared and the size is not used.
    const Case cases[] = {
        { "wide JPEG", test::imageBytes(200, 100, "JPG"), false, QSize(50, 25) },
        { "wide PNG becomes JPEG", test::imageBytes(101, 202, "PNG"), false, QSize(50, 100) },
        { "exactly 50 wide", test::imageBytes(50, 30, "PNG"), true, QSize(50, 30) },
        { "narrow PNG", test::imageBytes(40, 80, "PNG"), true, QSize(40, 80) },
        { "not a picture", QByteArray("plain text, no image"), true, QSize() },
    };
    test::ContextDirs dirs;
    for (const Case &c : cases) {
        // The case name serves as the id, so each case gets its own file.
        const auto path = test::await(
            getAvatarThumb(dirs.context, QString::fromLatin1(c.name).replace(' ', '_'), c.bytes));
        ASSERT_TRUE(path) << c.name;
        const QByteArray written = readFile(*path);
        if (c.unchanged) {
            EXPECT_EQ(written, c.bytes) << c.name;
            continue;
        }
        QBuffer buffer;
        buffer.setData(written);
        QImageReader reader(&buffer);
        // The format is detected from the bytes, since the thumbnail's name has no extension to go
        // by.
        EXPECT_EQ(reader.format(), "jpeg") << c.name;
        EXPECT_EQ(reader.size(), c.size) << c.name;
    }
}

TEST(AvatarFiles, AvatarReplacesItsOwnFileOnly)
{
    test::ContextDirs dirs;
    const auto first = avatarAsImage(dirs.context, QStringLiteral("a1"), "first");
    const auto second = avatarAsImage(dirs.context, QStringLiteral("a2"), "second");
    ASSERT_TRUE(first && second);
    // The same id gives the same path with new content, while the other avatar keeps its own.
    EXPECT_EQ(avatarAsImage(dirs.context, QStringLiteral("a1"), "newer"), first);
    EXPECT_EQ(readFile(*first), "newer");
    EXPECT_EQ(readFile(*second), "second");
    EXPECT_EQ(dirs.files(),
              (QStringList { QStringLiteral("data/cache/images/avatars/a1.jpg"),
                             QStringLiteral("data/cache/images/avatars/a2.jpg") }))
        << "no temporary file left behind";
}

} // namespace
} // namespace vx
