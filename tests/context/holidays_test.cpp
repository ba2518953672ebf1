/*
 * Checks which holiday alias a date gets, how an asset path is decorated with it, and how both
 * work through the context. The first three tests pass the date, periods, prefix and asset list
 * straight to the functions. The fixture test goes through AppContextHolder instead, with the date
 * set on a fake clock and the holidayDecoration setting held in a stub state source, and changes
 * these between calls to see the result follow.
 */
#include "app_context/app_context_holder.h"
#include "context/holidays.h"
#include "fake_clock.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// A state source with nothing but settings: the other two values are always absent. A key that was
// never put into the map reads as nullopt, which leaves the default to the code under test.
struct Settings : ContextStateSource
{
    QVariantMap values;
    std::optional<double> navPanelWidth() const override { return std::nullopt; }
    std::optional<QString> channelsWebViewUrl() const override { return std::nullopt; }
    std::optional<QVariant> settingValue(const QString &key) const override
    {
        // Without this check a missing key would come back as an invalid QVariant inside a filled
        // optional, and absent could not be told from present.
        if (!values.contains(key))
            return std::nullopt;
        return values.value(key);
    }
};

struct HolidayFixture : ::testing::Test
{
    test::FakeClock clock;
    // Declared before the context, which is given its address, so it is destroyed after it. The
    // context sees later edits of the map without a new setStateSource call.
    Settings settings;
    AppContextHolder context { Version(QStringLiteral("1.0.0")), QStringLiteral("1"),
                               QStringLiteral("vantrelux"), QStringLiteral("device") };
    HolidayFixture() { context.setStateSource(&settings); }
    void setToday(int year, int month, int day, QTime time = QTime(12, 0))
    {
        clock.setNow(QDateTime(QDate(year, month, day), time));
    }
};

TEST(Holidays, WindowsAtTheirEdges)
{
    struct Case
    {
        int month;
        int day;
        const char *alias;
    };
    // The rows sit on both sides of each edge. XMAS runs across the new year, from December 20 to
    // January 10, so a plain "start <= date <= end" within one year would miss it. EASTER runs
    // from April 1 to May 5, across a month boundary.
    const Case cases[] = {
        { 12, 19, "" },     { 12, 20, "XMAS" },  { 12, 31, "XMAS" }, { 1, 1, "XMAS" },
        { 1, 10, "XMAS" },  { 1, 11, "" },       { 2, 29, "" },      { 3, 31, "" },
        { 4, 1, "EASTER" }, { 4, 30, "EASTER" }, { 5, 5, "EASTER" }, { 5, 6, "" },
        { 11, 20, "" },     { 6, 1, "" },
    };
    for (int year : { 2023, 2024, 2031 }) {
        for (const Case &c : cases) {
            const QDate date(year, c.month, c.day);
            // February 29 exists only in 2024 among these years, so its row is skipped for 2023
            // and 2031.
            if (!date.isValid())
                continue;
            EXPECT_EQ(holidayAliasOn(date), QString::fromLatin1(c.alias))
                << date.toString(Qt::ISODate).toStdString();
        }
    }
}

TEST(Holidays, PeriodWithinOneMonthNeedsBothDays)
{
    // The period is written with the year 2023 but asked about in 2025: only month and day count.
    // With both ends in June, a day must be at least the 10th and at most the 20th, so a check
    // that accepts either condition would wrongly accept the 9th and the 21st.
    const QList<HolidayItem> periods { { QStringLiteral("MID"), QDate(2023, 6, 10),
                                         QDate(2023, 6, 20) } };
    const std::pair<int, const char *> cases[] = {
        { 9, "" }, { 10, "MID" }, { 15, "MID" }, { 20, "MID" }, { 21, "" },
    };
    for (const auto &[day, alias] : cases)
        EXPECT_EQ(holidayAliasOn(QDate(2025, 6, day), periods), QString::fromLatin1(alias)) << day;
}

TEST(Holidays, DecoratedPath)
{
    const QString overlay = QStringLiteral("assets/icons/bg_overlay.svg");
    const QString xmasOverlay = QStringLiteral("assets/icons/XMAS_bg_overlay.svg");
    const QStringList packaged { xmasOverlay, QStringLiteral("assets/icons/settings_24.svg") };
    struct Case
    {
        const char *name;
        QString path;
        QString prefix;
        // Absent and empty differ. With nullopt the packaged files are unknown and the decorated
        // path is returned unchecked; with an empty list no variant exists and the plain path is
        // returned.
        std::optional<QStringList> assets;
        QString result;
    };
    // The prefix goes before the file name, not before the whole path: assets/icons/bg_overlay.svg
    // with XMAS becomes assets/icons/XMAS_bg_overlay.svg, and logo.svg becomes XMAS_logo.svg.
    const Case cases[] = {
        { "no holiday", overlay, {}, packaged, overlay },
        { "variant packaged", overlay, QStringLiteral("XMAS"), packaged, xmasOverlay },
        { "no variant packaged", QStringLiteral("assets/icons/settings_24.svg"),
          QStringLiteral("XMAS"), packaged, QStringLiteral("assets/icons/settings_24.svg") },
        { "other holiday's variant", overlay, QStringLiteral("EASTER"), packaged, overlay },
        { "assets not known yet", overlay, QStringLiteral("EASTER"), std::nullopt,
          QStringLiteral("assets/icons/EASTER_bg_overlay.svg") },
        { "empty asset list", overlay, QStringLiteral("XMAS"), QStringList {}, overlay },
        { "bare file name", QStringLiteral("logo.svg"), QStringLiteral("XMAS"), std::nullopt,
          QStringLiteral("XMAS_logo.svg") },
    };
    for (const Case &c : cases)
        EXPECT_EQ(holidayDecoratedPath(c.path, c.prefix, c.assets), c.result) << c.name;
}

TEST_F(HolidayFixture, PrefixFollowsDateAndSetting)
{
    const QString overlay = QStringLiteral("assets/icons/bg_overlay.svg");
    context.setLoadedAssetsPaths({ QStringLiteral("assets/icons/XMAS_bg_overlay.svg") });

    // The first minute of the first day is already inside the window.
    setToday(2024, 12, 20, QTime(0, 0));
    EXPECT_EQ(getHolidayPrefix(context), QStringLiteral("XMAS")) << "the setting is on by default";
    EXPECT_EQ(getHolidayDecoratedSourcePath(context, overlay),
              QStringLiteral("assets/icons/XMAS_bg_overlay.svg"));

    // A QDateTime built without a time zone is in local time. One minute before the window opens
    // there must be no prefix, even on a machine where the UTC date is already the 20th.
    setToday(2024, 12, 19, QTime(23, 59));
    EXPECT_EQ(getHolidayPrefix(context), QString()) << "the local date counts";

    settings.values[QStringLiteral("holidayDecoration")] = false;
    // Two of the dates lie inside a holiday window and July 1 lies outside both, so the first two
    // show that the setting wins over the date.
    for (const QDate &date : { QDate(2024, 12, 24), QDate(2025, 4, 20), QDate(2025, 7, 1) }) {
        clock.setNow(QDateTime(date, QTime(12, 0)));
        EXPECT_EQ(getHolidayPrefix(context), QString()) << "switched off";
        EXPECT_EQ(getHolidayDecoratedSourcePath(context, overlay), overlay);
    }

    // A value that is no truth value reads as the default.
    settings.values[QStringLiteral("holidayDecoration")] = QStringLiteral("false");
    setToday(2024, 12, 24);
    EXPECT_EQ(getHolidayPrefix(context), QStringLiteral("XMAS"));

    settings.values[QStringLiteral("holidayDecoration")] = true;
    // January 5 is in the part of the XMAS window that falls after the new year.
    setToday(2025, 1, 5);
    EXPECT_EQ(getHolidayDecoratedSourcePath(context, overlay),
              QStringLiteral("assets/icons/XMAS_bg_overlay.svg"));
    setToday(2025, 4, 2);
    EXPECT_EQ(getHolidayDecoratedSourcePath(context, overlay), overlay)
        << "no EASTER variant is packaged";
}

} // namespace
} // namespace vx
