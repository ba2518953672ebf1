#include "fake_clock.h"
#include "format/date_utils.h"
#include "l10n/s.h"
#include "l10n/text_lookup.h"
#include "test_util.h"
#include "utils/exception.h"

#include <gtest/gtest.h>

#include <ctime>

namespace vx {
namespace {

// Local time is Central European, with its summer time, for the whole binary.
const bool kZoneFixed = [] {
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    return true;
}();

using test::q;

QDateTime at(int year, int month, int day, int hour, int minute, int second = 0, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms));
}

// Tuesday, 5 March 2024, 12:00.
class DateFormat : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kZoneFixed);
        l10n::testing::reset();
    }
    void TearDown() override { l10n::testing::reset(); }

    const QDateTime now = at(2024, 3, 5, 12, 0);
    test::FakeClock clock { now };
};

struct Row
{
    QDateTime time;
    const char *longText;
    const char *shortText;
    const char *lastSeen;
};

TEST_F(DateFormat, WorkedTable)
{
    const Row rows[] = {
        { at(2024, 3, 5, 11, 59, 30), "11:59", "11:59", "right now" },
        { at(2024, 3, 5, 11, 59), "11:59", "11:59", "1 minute ago" },
        { at(2024, 3, 5, 11, 57), "11:57", "11:57", "3 minutes ago" },
        { at(2024, 3, 5, 11, 50), "11:50", "11:50", "10 minutes ago" },
        { at(2024, 3, 5, 11, 45), "11:45", "11:45", "15 minutes ago" },
        { at(2024, 3, 5, 11, 40), "11:40", "11:40", "at 11:40" },
        { at(2024, 3, 5, 8, 0), "08:00", "08:00", "at 08:00" },
        { at(2024, 3, 4, 18, 0), "18:00 yesterday", "Yesterday at 18:00", "yesterday at 18:00" },
        // More than 24 hours, still the day before.
        { at(2024, 3, 4, 11, 0), "11:00 yesterday", "Yesterday", "yesterday at 11:00" },
        { at(2024, 3, 3, 18, 0), "18:00 Sun", "Sun", "Sun at 18:00" },
        { at(2024, 2, 26, 12, 0), "12:00, 26 Feb", "26 Feb", "26 Feb at 12:00" },
        { at(2023, 3, 5, 12, 0), "12:00, 5 Mar '23", "'23", "5 Mar '23 at 12:00" },
        { at(2023, 12, 20, 9, 5), "09:05, 20 Dec '23", "20 Dec", "20 Dec '23 at 09:05" },
        // A time ahead of the clock is below every threshold.
        { at(2024, 3, 5, 12, 5), "12:05", "12:05", "right now" },
    };
    for (const Row &r : rows) {
        const std::string when = r.time.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(messagesDateFormat(r.time), q(r.longText)) << when;
        EXPECT_EQ(messagesDateFormat(r.time, true), q(r.shortText)) << when;
        EXPECT_EQ(userStatusFormat(r.time), q(r.lastSeen)) << when;
        EXPECT_EQ(messageTimeFormat(r.time), r.time.toString(QStringLiteral("HH:mm"))) << when;
    }
}

TEST_F(DateFormat, LastSeenPicksTheMinuteForm)
{
    StatusFormatParams p {
        .time = {},
        .now = now,
        .minutesAgo0 = [](qint64 m) { return QStringLiteral("many ") + QString::number(m); },
        .minuteAgo1 = [](qint64 m) { return QStringLiteral("one ") + QString::number(m); },
        .minutesAgo1 = [](qint64 m) { return QStringLiteral("ends-in-one ") + QString::number(m); },
        .minutesAgo2 = [](qint64 m) { return QStringLiteral("few ") + QString::number(m); },
        .justNow = q("now"),
        .yesterday = q("Yesterday"),
        .at = q("at"),
    };
    const struct
    {
        int minutes;
        const char *text;
    } cases[] = { { 1, "one 1" },    { 2, "few 2" },    { 4, "few 4" },   { 5, "many 5" },
                  { 10, "many 10" }, { 11, "many 11" }, { 15, "many 15" } };
    for (const auto &c : cases) {
        p.time = now.addSecs(-60 * c.minutes);
        EXPECT_EQ(commonStatusFormat(p), q(c.text)) << c.minutes;
    }
}

TEST_F(DateFormat, DateHeaders)
{
    EXPECT_EQ(serviceDateTimeMessageFormat(at(2024, 3, 5, 9, 0)), q("March 5"));
    EXPECT_EQ(serviceDateTimeMessageFormat(at(2023, 3, 5, 9, 0)), q("March 5, 2023"));
    EXPECT_TRUE(isToday(at(2024, 3, 5, 0, 0)));
    EXPECT_FALSE(isToday(at(2024, 3, 4, 23, 59)));
    EXPECT_FALSE(isToday(at(2023, 3, 5, 12, 0)));
}

// Month and weekday names follow the last load, also where no catalogue has the texts.
TEST_F(DateFormat, NamesFollowTheCurrentLocale)
{
    const struct
    {
        l10n::Locale locale;
        const char *header;
    } cases[] = {
        { l10n::Locale(q("de")), "5. März" },
        { l10n::Locale(q("pt-br"), q("")), "5 de março" },
        { l10n::Locale(q("ru_d"), q("")), "5 марта" },
        { l10n::Locale(q("xx")), "March 5" },
        { l10n::Locale(q("en")), "March 5" },
    };
    for (const auto &c : cases) {
        S::load(c.locale);
        EXPECT_EQ(serviceDateTimeMessageFormat(at(2024, 3, 5, 9, 0)), q(c.header)) << c.header;
    }
}

TEST_F(DateFormat, SummerTimeKeepsTheWallClock)
{
    const QDateTime summer = at(2024, 7, 1, 23, 30);
    clock.setNow(at(2024, 7, 2, 9, 0));
    EXPECT_EQ(messageTimeFormat(summer), q("23:30"));
    EXPECT_EQ(messagesDateFormat(summer, true), q("Yesterday at 23:30"));
    // A value kept in UTC (21:30 on 1 July) still reads as local time.
    EXPECT_EQ(messageTimeFormat(summer.toUTC()), q("23:30"));
    EXPECT_EQ(messagesDateFormat(summer.toUTC(), true), q("Yesterday at 23:30"));
    EXPECT_EQ(serviceDateTimeMessageFormat(at(2024, 1, 1, 0, 30).toUTC()), q("January 1"));
}

TEST_F(DateFormat, Durations)
{
    using std::chrono::seconds;
    const struct
    {
        std::chrono::milliseconds duration;
        const char *text;
    } cases[] = {
        { seconds(0), "0 sec." },
        { seconds(59), "59 sec." },
        { seconds(65), "1 min. 5 sec." },
        { seconds(3600), "1 h. 0 min. 0 sec." },
        { seconds(3607), "1 h. 0 min. 7 sec." },
        { seconds(2 * 86400), "2 d. 0 h. 0 min. 0 sec." },
        { std::chrono::milliseconds(1999), "1 sec." },
        { seconds(-5), "0 sec." },
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatDuration(c.duration), q(c.text)) << c.text;
}

TEST_F(DateFormat, VoiceFileName)
{
    EXPECT_EQ(fileNameFromDate(at(2024, 3, 5, 14, 7, 9, 7)), q("2024-03-05_14-07-09-7.m4a"));
    EXPECT_EQ(fileNameFromDate(at(2024, 3, 5, 14, 7, 9, 999)), q("2024-03-05_14-07-09-999.m4a"));
    S::load(l10n::Locale(q("fa")));
    EXPECT_EQ(fileNameFromDate(at(2024, 3, 5, 14, 7, 9, 0)), q("2024-03-05_14-07-09-0.m4a"));
}

TEST_F(DateFormat, EarliestTime)
{
    const QDateTime early = at(2024, 3, 1, 8, 0);
    const QDateTime sameInUtc = early.toUTC();
    EXPECT_EQ(minDate({ at(2024, 3, 2, 8, 0), sameInUtc, early }).timeSpec(), Qt::UTC);
    EXPECT_EQ(minDate({ early }), early);
    EXPECT_THROW(minDate({}), ArgumentError);
}

} // namespace
} // namespace vx
