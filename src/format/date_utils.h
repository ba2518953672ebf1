#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>

namespace vx {

// Formats a local time with an ICU date pattern ("HH:mm, d MMM") in the current language.
// "_" is no pattern letter and passes through.
QString formatDatePattern(const QDateTime &time, const QString &pattern);
// Formats with a skeleton ("MMMMd") arranged the current language's own way.
QString formatDateSkeleton(const QDateTime &time, const QString &skeleton);

// "HH:mm", the time under each message.
QString messageTimeFormat(const QDateTime &time);
// The long date text (posts, quotes, backups) or, with isShort, the short one (call history).
QString messagesDateFormat(const QDateTime &time, bool isShort = false);
// "14:05 yesterday", "14:05 Mon", "14:05, 5 Mar", "14:05, 5 Mar '23".
QString commonMessageDateFormat(const QDateTime &time, const QDateTime &now,
                                const QString &yesterday);
// "23:10", "Yesterday at 23:10", "Yesterday", "Mon", "5 Mar", "'23".
QString commonLastMsgDateFormat(const QDateTime &time, const QDateTime &now, const QString &at,
                                const QString &yesterday);
// The date separator of a conversation: "March 5", or "March 5, 2023" in another year.
QString serviceDateTimeMessageFormat(const QDateTime &time);
QString commonServiceDateTimeMessageFormat(const QDateTime &time, const QDateTime &now);
// Same year, month and day as now.
bool isToday(const QDateTime &time);

// The inputs of the last-seen text; the minute forms take the whole minutes.
struct StatusFormatParams
{
    QDateTime time;
    QDateTime now;
    std::function<QString(qint64)> minutesAgo0;
    std::function<QString(qint64)> minuteAgo1;
    std::function<QString(qint64)> minutesAgo1;
    std::function<QString(qint64)> minutesAgo2;
    QString justNow;
    QString yesterday;
    QString at;
};

// The last-seen text of a contact, in the current language and at the clock's now.
QString userStatusFormat(const QDateTime &time);
// "right now", "3 minutes ago", "at 14:05", "yesterday at 14:05", "Mon at 14:05",
// "5 Mar at 14:05", "5 Mar '23 at 14:05".
QString commonStatusFormat(const StatusFormatParams &params);

// "59 sec.", "1 min. 5 sec.", "1 h. 0 min. 7 sec.", "2 d. 0 h. 0 min. 0 sec."; whole seconds.
QString formatDuration(std::chrono::milliseconds duration);
// "2024-03-05_14-07-09-7.m4a": the name offered when a voice message is saved.
QString fileNameFromDate(const QDateTime &time);
// The earliest of a non-empty list; of equal times the first.
QDateTime minDate(const QList<QDateTime> &times);

} // namespace vx
