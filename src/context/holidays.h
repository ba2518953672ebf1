#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

class AppContextHolder;

// A period of the year with seasonal variants of a few pictures; only month and day count.
struct HolidayItem
{
    QString alias; // the variant's file-name prefix
    QDate firstDay;
    QDate lastDay;
};

// XMAS from 20 December to 10 January, EASTER from 1 April to 5 May, in this order.
const QList<HolidayItem> &holidays();

// The alias of the first period that holds `today`, or the empty text. A period spans at most two
// calendar months: today counts when it lies in the first day's month on or after that day, or in
// the last day's month on or before that day (both, when the two days share a month).
QString holidayAliasOn(const QDate &today, const QList<HolidayItem> &periods = holidays());

// `path` with its last component prefixed by "<prefix>_" while a prefix is given and, when the
// list of packaged assets is known, the list holds the new path; else `path`.
QString holidayDecoratedPath(const QString &path, const QString &prefix,
                             const std::optional<QStringList> &assets);

// The alias of today's holiday (local date of the clock), or the empty text when there is none or
// the setting "holidayDecoration" (default on) is off.
QString getHolidayPrefix(const AppContextHolder &context);

// The picture to show for the asset `path`: its variant of today's holiday when one is packaged.
QString getHolidayDecoratedSourcePath(const AppContextHolder &context, const QString &path);

} // namespace vx
