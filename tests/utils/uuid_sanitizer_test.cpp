/*
 * Checks the making of version 1 UUIDs and the cleaning of file names. The UUIDs are made under a
 * fake clock that moves rarely, which puts their order and uniqueness to the test; the names are
 * compared with fixed results.
 */
#include "fake_clock.h"
#include "utils/file_name_sanitizer.h"
#include "utils/uuid.h"
#include "utils/value_utils.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace vx {

TEST(UuidV1, VersionOneTextOrderedByTimeAndUnique)
{
    test::FakeClock clock;
    // The third group starts with the version digit 1, and the fourth with 8, 9, a or b, whose top
    // two bits are 10.
    const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-1[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    quint64 last = 0;
    for (int i = 0; i < 1000; ++i) {
        // A hundred ids share each millisecond, so the clock's reading alone cannot keep them
        // apart or in order.
        if (i % 100 == 0)
            clock.advance(std::chrono::milliseconds(1));
        const QString id = uuidV1();
        ASSERT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        EXPECT_FALSE(seen.contains(id));
        seen.insert(id);
        // The number is compared, not the text, because version 1 text begins with the low bits of
        // the time.
        const quint64 order = uuidToInt(id);
        EXPECT_GT(order, last) << "ids made later sort later";
        last = order;
    }
    // The node is random with the multicast bit set, so it can never be a real MAC address.
    const QString node = uuidV1().section(QLatin1Char('-'), 4);
    EXPECT_TRUE(node.left(2).toInt(nullptr, 16) & 0x01);
}

TEST(SanitizeFileName, NeverLeavesTheDirectory)
{
    struct Case
    {
        const char *in;
        const char *out;
    };
    // Slashes, backslashes, colons and line breaks become one underscore each, so "C:\" turns into
    // "C__". Dots may stay inside a name, but "." and ".." get an underscore in front, and an
    // empty name becomes "_".
    const Case cases[] = {
        { "photo.jpg", "photo.jpg" },
        { "a1b2-c3", "a1b2-c3" },
        { "../../etc/passwd", ".._.._etc_passwd" },
        { "/etc/passwd", "_etc_passwd" },
        { "..", "_.." },
        { ".", "_." },
        { "", "_" },
        { "C:\\boot.ini", "C__boot.ini" },
        { "a\nb", "a_b" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(sanitizeFileName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // Built from a QChar, since a C string in the table would end at the null character.
    EXPECT_EQ(sanitizeFileName(QString(QChar(0)) + QStringLiteral("x")), QStringLiteral("_x"));
    EXPECT_EQ(sanitizeFileName(QStringLiteral("Отчёт 2024.pdf")), QStringLiteral("Отчёт 2024.pdf"));
}

} // namespace vx
