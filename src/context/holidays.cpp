/*
 * Picks seasonal variants of pictures by date. getHolidayDecoratedSourcePath takes the prefix from
 * getHolidayPrefix, which matches today against the periods, and holidayDecoratedPath builds the
 * variant's path from it. An empty prefix means no holiday and leaves the path unchanged.
 */
#include "context/holidays.h"

#include "app_context/app_context_holder.h"
#include "utils/clock.h"

namespace vx {

const QList<HolidayItem> &holidays()
{
    static const QList<HolidayItem> periods {
        { QStringLiteral("XMAS"), QDate(2022, 12, 20), QDate(2023, 1, 10) },
        { QStringLiteral("EASTER"), QDate(2023, 4, 1), QDate(2023, 5, 5) },
    };
    return periods;
}

QString holidayAliasOn(const QDate &today, const QList<HolidayItem> &periods)
{
    for (const HolidayItem &period : periods) {
        const bool inFirstMonth
            = today.month() == period.firstDay.month() && today.day() >= period.firstDay.day();
        const bool inLastMonth
            = today.month() == period.lastDay.month() && today.day() <= period.lastDay.day();
        // Across two months either end is enough: for XMAS, 25 December passes the first test and
        // 5 January the second, while 15 January fails both. Within one month both must hold.
        const bool active = period.firstDay.month() == period.lastDay.month()
            ? inFirstMonth && inLastMonth
            : inFirstMonth || inLastMonth;
        if (active)
            return period.alias;
    }
    return {};
}

QString holidayDecoratedPath(const QString &path, const QString &prefix,
                             const std::optional<QStringList> &assets)
{
    if (prefix.isEmpty())
        return path;
    QStringList components = path.split(QLatin1Char('/'));
    // split gives at least one component, so last is valid even for an empty path.
    // "icons/logo.svg" with XMAS becomes "icons/XMAS_logo.svg".
    components.last() = prefix + QLatin1Char('_') + components.last();
    const QString decorated = components.join(QLatin1Char('/'));
    if (assets && !assets->contains(decorated))
        return path;
    return decorated;
}

QString getHolidayPrefix(const AppContextHolder &context)
{
    if (context.getSetting<bool>(QStringLiteral("holidayDecoration"), true) != true)
        return {};
    return holidayAliasOn(Clock::instance().now().toLocalTime().date());
}

QString getHolidayDecoratedSourcePath(const AppContextHolder &context, const QString &path)
{
    return holidayDecoratedPath(path, getHolidayPrefix(context), context.loadedAssetsPaths());
}

} // namespace vx
