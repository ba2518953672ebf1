/*
 * Checks the exact text formatLogRecord() makes of a LogRecord and the text formatElapsed() makes
 * of a microsecond count. Tests of whole records start from sampleRecord(), change the fields they
 * are about, and compare the output after linesOf() has cut it into lines. Expected lines are put
 * together from fg(), kReset and the border strings, so the colour codes are compared along with
 * the text.
 */
#include "system/log_record_printer.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

const QString kTop = QStringLiteral("┌") + QString(119, QChar(0x2500));
const QString kDivider = QStringLiteral("├") + QString(119, QChar(0x2504));
const QString kBottom = QStringLiteral("└") + QString(119, QChar(0x2500));

// Insists on a closing line feed and takes it off before splitting. Otherwise split() would add an
// empty last entry, and line counts and lookups from the end would be one off.
QStringList linesOf(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    EXPECT_TRUE(text.endsWith(QLatin1Char('\n')));
    text.chop(1);
    return text.split(QLatin1Char('\n'));
}

QString fg(int colour)
{
    return QStringLiteral("\x1b[38;5;%1m").arg(colour);
}

const QString kReset = QStringLiteral("\x1b[0m");

LogRecord sampleRecord()
{
    // Error and stack stay unset; tests add them as needed. 133,004,518 µs are 2 min 13 s and
    // 4,518 µs, which is where (+0:02:13.004518) in the expected lines comes from.
    LogRecord record;
    record.level = LogLevel::error;
    record.message = QStringLiteral("first\nsecond");
    record.time = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 45));
    record.elapsedUs = 133'004'518;
    return record;
}

TEST(LogRecordPrinter, ErrorRecordWithoutErrorObject)
{
    LogRecord record = sampleRecord();
    record.stack = { QStringLiteral("a()"), QStringLiteral("b()") };
    // Without an error the stack leads, followed by time and message with a divider between the
    // parts. Each line sets and resets the colour for itself.
    const QStringList expected {
        fg(196) + kTop + kReset,
        fg(196) + QStringLiteral("│ #0   a()") + kReset,
        fg(196) + QStringLiteral("│ #1   b()") + kReset,
        fg(196) + kDivider + kReset,
        fg(196) + QStringLiteral("│ 07:08:09.045 (+0:02:13.004518)") + kReset,
        fg(196) + kDivider + kReset,
        fg(196) + QStringLiteral("│ ⛔ first") + kReset,
        fg(196) + QStringLiteral("│ ⛔ second") + kReset,
        fg(196) + kBottom + kReset,
    };
    EXPECT_EQ(linesOf(formatLogRecord(record)), expected);
}

TEST(LogRecordPrinter, ErrorTextComesFirstOnItsColourAsBackground)
{
    LogRecord record = sampleRecord();
    record.level = LogLevel::fatal;
    record.message = QStringLiteral("msg");
    // The \r\n must count as a single break: two error lines are expected, with no carriage return
    // left on the first.
    record.error = QStringLiteral("StateError: broken\r\nsecond line");
    record.stack = { QStringLiteral("f()") };
    // 48;5;199 colours the background and 39 returns the foreground to its default. The one reset
    // at the end of the line ends both.
    const QString bg = QStringLiteral("\x1b[48;5;199m\x1b[39m");
    const QStringList expected {
        fg(199) + kTop + kReset,
        fg(199) + QStringLiteral("│ ") + bg + QStringLiteral("StateError: broken") + kReset,
        fg(199) + QStringLiteral("│ ") + bg + QStringLiteral("second line") + kReset,
        fg(199) + kDivider + kReset,
        fg(199) + QStringLiteral("│ #0   f()") + kReset,
        fg(199) + kDivider + kReset,
        fg(199) + QStringLiteral("│ 07:08:09.045 (+0:02:13.004518)") + kReset,
        fg(199) + kDivider + kReset,
        fg(199) + QStringLiteral("│ 👾 msg") + kReset,
        fg(199) + kBottom + kReset,
    };
    EXPECT_EQ(linesOf(formatLogRecord(record)), expected);
}

TEST(LogRecordPrinter, NoStackMeansNoStackPart)
{
    LogRecord record = sampleRecord();
    const QStringList lines = linesOf(formatLogRecord(record));
    // Top border, time, divider, two message lines and bottom border make 6.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("(+")));
}

TEST(LogRecordPrinter, BordersAreOneHundredTwentyCharacters)
{
    EXPECT_EQ(kTop.size(), 120);
    const QStringList lines = linesOf(formatLogRecord(sampleRecord()));
    EXPECT_EQ(lines.first(), fg(196) + kTop + kReset);
    EXPECT_EQ(lines.last(), fg(196) + kBottom + kReset);
}

TEST(LogRecordPrinter, LevelsHaveTheirOwnColourAndMark)
{
    struct Case
    {
        LogLevel level;
        int colour;
        QString mark;
    };
    const Case cases[] {
        { LogLevel::verbose, 244, QString() },
        { LogLevel::debug, 45, QStringLiteral("🐛 ") },
        { LogLevel::info, 12, QStringLiteral("💡 ") },
        { LogLevel::warning, 208, QStringLiteral("⚠️ ") },
        { LogLevel::error, 196, QStringLiteral("⛔ ") },
        { LogLevel::fatal, 199, QStringLiteral("👾 ") },
    };
    for (const Case &c : cases) {
        LogRecord record = sampleRecord();
        record.level = c.level;
        record.message = QStringLiteral("text");
        const QStringList lines = linesOf(formatLogRecord(record));
        for (const QString &line : lines) {
            EXPECT_TRUE(line.startsWith(fg(c.colour))) << line.toStdString();
            EXPECT_TRUE(line.endsWith(kReset));
        }
        // The single message line stands just above the bottom border, hence size() - 2.
        EXPECT_EQ(lines.at(lines.size() - 2),
                  fg(c.colour) + QStringLiteral("│ ") + c.mark + QStringLiteral("text") + kReset);
    }
}

TEST(LogRecordPrinter, ElapsedTime)
{
    struct Case
    {
        qint64 us;
        const char *text;
    };
    // One microsecond short of an hour must not round up, hours run on past 24, and a negative
    // span shows as zero. LL keeps the product in 64 bits: 25 hours are 90,000,000,000 µs, too
    // many for a 32-bit int.
    const Case cases[] {
        { 0, "0:00:00.000000" },
        { 133'004'518, "0:02:13.004518" },
        { 3'599'999'999, "0:59:59.999999" },
        { 25LL * 3600 * 1'000'000 + 1, "25:00:00.000001" },
        { -5, "0:00:00.000000" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatElapsed(c.us), QString::fromLatin1(c.text)) << c.us;
}

} // namespace
} // namespace vx
