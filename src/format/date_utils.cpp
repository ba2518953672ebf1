/*
 * Turns moments into the texts shown for messages, service lines and user status, and formats
 * durations and file names. A formatting rule first brings its times to the local wall clock, then
 * picks a pattern from the elapsed time and the calendar date, and lets ICU write it in the
 * current locale. Formatters, skeleton patterns and zone offsets are cached per thread, so none of
 * them is shared between threads. Patterns carry underscores where the text needs an apostrophe or
 * an inserted word, and these are replaced only after formatting.
 */
#include "format/date_utils.h"

#include "format/text_utils.h"
#include "l10n/locale.h"
#include "l10n/s.h"
#include "l10n/text_lookup.h"
#include "utils/clock.h"
#include "utils/exception.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>

#include <memory>

namespace vx {

namespace {

constexpr qint64 kMinute = 60'000;
constexpr qint64 kQuarterHour = 15 * kMinute;
constexpr qint64 kDay = 86'400'000;
constexpr qint64 kTwoDays = 2 * kDay;
constexpr qint64 kWeek = 7 * kDay;
// A fixed 365 days, used as a length of time; whether two dates share a calendar year is tested
// separately.
constexpr qint64 kYear = 365 * kDay;

icu::UnicodeString toIcu(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// The ICU locale of the current locale name: the first of its candidate forms that ICU has
// date data for, else English. Dates are always in the Gregorian calendar.
QString icuLocaleName()
{
    // ICU's list is read once per process, while the current locale name is asked for on each
    // call.
    static const QSet<QString> available = [] {
        QSet<QString> names;
        int32_t count = 0;
        const icu::Locale *locales = icu::Locale::getAvailableLocales(count);
        for (int32_t i = 0; i < count; ++i)
            names.insert(QString::fromLatin1(locales[i].getName()));
        return names;
    }();
    for (const QString &form : l10n::candidateForms(l10n::currentLocaleName())) {
        if (available.contains(form))
            return form;
    }
    return QStringLiteral("en");
}

icu::Locale icuLocale(const QString &name)
{
    // Without the calendar keyword a locale's own default applies: in Thai, 2024 would read as
    // 2567.
    return icu::Locale::createFromName((name + QStringLiteral("@calendar=gregorian")).toLatin1());
}

// Formatters are costly to build and a list formats many times, so each thread keeps its own.
icu::SimpleDateFormat *formatter(const QString &locale, const QString &pattern)
{
    thread_local QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> cache;
    // A line break joins the two parts, so that locale and pattern cannot run together into
    // another pair's key.
    const QString key = locale + u'\n' + pattern;
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return it->get();
    UErrorCode status = U_ZERO_ERROR;
    auto format
        = std::make_shared<icu::SimpleDateFormat>(toIcu(pattern), icuLocale(locale), status);
    // Checked before the insert, so a broken formatter never enters the cache and a bad pattern
    // throws each time it is used.
    if (U_FAILURE(status))
        throw FormatException(QStringLiteral("bad date pattern: ") + pattern);
    cache.insert(key, format);
    // The cache keeps ownership; the pointer is for use on this thread only.
    return format.get();
}

// Lets ICU arrange the fields named in the skeleton as the locale writes them: "MMMMd" gives "MMMM
// d" in English and "d. MMMM" in German. Generators are expensive to create, so the finished
// pattern is cached per locale and skeleton.
QString skeletonPattern(const QString &locale, const QString &skeleton)
{
    thread_local QHash<QString, QString> cache;
    const QString key = locale + u'\n' + skeleton;
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale(locale), status));
    if (U_FAILURE(status))
        throw FormatException(QStringLiteral("no date patterns for ") + locale);
    const QString pattern = fromIcu(generator->getBestPattern(toIcu(skeleton), status));
    if (U_FAILURE(status))
        throw FormatException(QStringLiteral("bad date skeleton: ") + skeleton);
    cache.insert(key, pattern);
    return pattern;
}

QString format(const QDateTime &time, const QString &locale, const QString &pattern)
{
    // The cached formatter still has the zone of its previous use, so the zone must be set before
    // every format. Qt gives the offset in seconds, ICU takes milliseconds.
    icu::SimpleDateFormat *f = formatter(locale, pattern);
    // The time's own offset, so the fields read as the QDateTime's wall clock does.
    f->setTimeZone(icu::SimpleTimeZone(time.offsetFromUtc() * 1000, "local"));
    icu::UnicodeString out;
    f->format(static_cast<UDate>(time.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

// The offset of local time from UTC at `utcMs`. The C library looks the zone file up on disk
// at every conversion, and a list formats many dates: offsets are kept per quarter hour (every
// zone changes its offset on a quarter hour) for at most a second, so a change of the system's
// zone still shows within a second.
int localOffsetAt(qint64 utcMs)
{
    constexpr qint64 kBucket = kQuarterHour;
    struct Cache
    {
        qint64 second = -1;
        QHash<qint64, int> offsets;
    };
    thread_local Cache cache;
    // Counted on the timer's clock rather than the wall clock, so setting the system time does not
    // disturb the expiry.
    const qint64 second = QDeadlineTimer::current().deadline() / 1000;
    if (second != cache.second) {
        cache.offsets.clear();
        cache.second = second;
    }
    // Rounds down for times before 1970 too: -1 falls in bucket -1, where plain division would put
    // it in bucket 0 together with the first quarter hour after the epoch.
    const qint64 bucket = utcMs >= 0 ? utcMs / kBucket : (utcMs - kBucket + 1) / kBucket;
    if (const auto it = cache.offsets.constFind(bucket); it != cache.offsets.constEnd())
        return *it;
    const int offset = QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC).toLocalTime().offsetFromUtc();
    cache.offsets.insert(bucket, offset);
    return offset;
}

// Every rule reads local dates, whatever zone a caller's value is kept in; the local wall clock
// is held at its offset from UTC, so that reading it asks the C library nothing more.
QDateTime local(const QDateTime &time)
{
    // An invalid time has no moment to convert and is passed on as it is.
    if (!time.isValid())
        return time;
    const qint64 utcMs = time.toMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::OffsetFromUTC, localOffsetAt(utcMs));
}

qint64 elapsed(const QDateTime &time, const QDateTime &now)
{
    return now.toMSecsSinceEpoch() - time.toMSecsSinceEpoch();
}

// The day of the month of `time` is that of 24 hours before now.
bool isYesterday(const QDateTime &time, const QDateTime &now)
{
    // Only the day number is compared, so on 15 March a time on 14 February matches as well;
    // callers must also limit the elapsed time. The earlier moment is converted anew because its
    // offset can differ from that of `now`.
    return time.date().day() == local(now.addMSecs(-kDay)).date().day();
}

// An apostrophe in an ICU pattern starts quoted text, so patterns use an underscore, which ICU
// copies through: "_yy" gives "_24", and this makes it "'24". Must run on the formatted text, not
// on the pattern.
QString apostrophes(QString text)
{
    return text.replace(u'_', u'\'');
}

} // namespace

QString formatDatePattern(const QDateTime &time, const QString &pattern)
{
    return format(local(time), icuLocaleName(), pattern);
}

QString formatDateSkeleton(const QDateTime &time, const QString &skeleton)
{
    // Read once, so the pattern and the names of the months come from the same locale.
    const QString locale = icuLocaleName();
    return format(local(time), locale, skeletonPattern(locale, skeleton));
}

QString messageTimeFormat(const QDateTime &time)
{
    return formatDatePattern(time, QStringLiteral("HH:mm"));
}

QString messagesDateFormat(const QDateTime &time, bool isShort)
{
    const QDateTime now = Clock::instance().now();
    return isShort ? commonLastMsgDateFormat(time, now, S::atTime(), S::yesterday())
                   : commonMessageDateFormat(time, now, S::yesterday());
}

// Always gives the time of day and adds more the older the message is: "14:05", then "14:05
// yesterday", "14:05 Tue" and, from seven days on, "14:05, 3 Mar".
QString commonMessageDateFormat(const QDateTime &rawTime, const QDateTime &rawNow,
                                const QString &yesterday)
{
    const QDateTime time = local(rawTime), now = local(rawNow);
    const qint64 d = elapsed(time, now);
    // Goes by the calendar day, so at 00:10 a message from 23:50 already counts as yesterday's.
    if (isYesterday(time, now) && d < kTwoDays)
        return messageTimeFormat(time) + u' ' + yesterday.toLower();
    QString pattern = QStringLiteral("HH:mm");
    if (d >= kWeek)
        pattern += QStringLiteral(", d MMM");
    else if (d > kDay)
        pattern += QStringLiteral(" EEE");
    // Depends on the calendar year, not on age: on 1 January 2024 at noon, a message of 30
    // December at 10:00 reads "10:00 Sat '23".
    if (time.date().year() != now.date().year())
        pattern += QStringLiteral(" _yy");
    return apostrophes(formatDatePattern(time, pattern));
}

// The shorter form, which mostly gives one unit: a time, "yesterday", a weekday, a day and month,
// or a year alone.
QString commonLastMsgDateFormat(const QDateTime &rawTime, const QDateTime &rawNow,
                                const QString &at, const QString &yesterday)
{
    const QDateTime time = local(rawTime), now = local(rawNow);
    const qint64 d = elapsed(time, now);
    QString lead;
    QString pattern;
    // Tested before the yesterday case, so that a recent message keeps its time. At 12:00, one
    // from 18:00 the day before (18 hours) gets "yesterday at 18:00", while one from 09:00 (27
    // hours) gets only "yesterday".
    if (d <= kDay) {
        pattern = QStringLiteral("HH:mm");
        if (time.date().day() != now.date().day())
            lead = yesterday + u' ' + at;
    } else if (isYesterday(time, now) && d <= kTwoDays) {
        return yesterday;
    } else if (d >= kWeek) {
        pattern = d < kYear ? QStringLiteral("d MMM") : QStringLiteral("_yy");
    } else {
        pattern = QStringLiteral("EEE");
    }
    const QString formatted = apostrophes(formatDatePattern(time, pattern));
    return lead.isEmpty() ? formatted : lead + u' ' + formatted;
}

QString serviceDateTimeMessageFormat(const QDateTime &time)
{
    return commonServiceDateTimeMessageFormat(time, Clock::instance().now());
}

QString commonServiceDateTimeMessageFormat(const QDateTime &time, const QDateTime &now)
{
    // Both years are read in local time, since around New Year the UTC year can differ from the
    // one on the wall clock.
    const bool sameYear = local(time).date().year() == local(now).date().year();
    return apostrophes(
        formatDateSkeleton(time, sameYear ? QStringLiteral("MMMMd") : QStringLiteral("yMMMMd")));
}

bool isToday(const QDateTime &time)
{
    // Compares whole dates, so the same day number in another month does not count.
    return local(time).date() == local(Clock::instance().now()).date();
}

QString userStatusFormat(const QDateTime &time)
{
    return commonStatusFormat({
        .time = time,
        .now = Clock::instance().now(),
        .minutesAgo0 = [](qint64 m) { return S::minutesAgo0(m); },
        .minuteAgo1 = [](qint64 m) { return S::minuteAgo1(m); },
        .minutesAgo1 = [](qint64 m) { return S::minutesAgo1(m); },
        .minutesAgo2 = [](qint64 m) { return S::minutesAgo2(m); },
        .justNow = S::justNow(),
        .yesterday = S::yesterday(),
        .at = S::atTime(),
    });
}

// Works through ranges of elapsed time: just now, whole minutes up to 15, then a clock time led by
// nothing, "yesterday", a weekday or a date. The order matters, as each test relies on the earlier
// ones having returned.
QString commonStatusFormat(const StatusFormatParams &p)
{
    const QDateTime time = local(p.time), now = local(p.now);
    const qint64 d = elapsed(time, now);
    // Also takes a time ahead of `now`, whose elapsed time is negative.
    if (d < kMinute)
        return p.justNow;
    if (d <= kQuarterHour) {
        // Whole minutes, rounded down: 90 seconds give 1, and the range runs from 1 to 15. All
        // four wordings are built before one is chosen.
        const qint64 m = d / kMinute;
        return amountToString(
            m, { p.minutesAgo0(m), p.minuteAgo1(m), p.minutesAgo1(m), p.minutesAgo2(m) });
    }
    QString yesterdayWord;
    QString prefix;
    if (isYesterday(time, now) && d < kTwoDays) {
        // A weekday or date would repeat what the word says, so the prefix stays empty.
        yesterdayWord = p.yesterday.toLower();
    } else if (d <= kDay || d >= kWeek) {
        const QDate date = time.date();
        const QDate today = now.date();
        if (date.year() != today.year())
            prefix = QStringLiteral("d MMM _yy ");
        else if (date.day() != today.day() || date.month() != today.month())
            prefix = QStringLiteral("d MMM ");
    } else {
        prefix = QStringLiteral("EEE ");
    }
    // The word for "at" is put in after formatting, because ICU would read its letters as pattern
    // fields. The double underscore must be replaced before the single ones become apostrophes: "3
    // Mar _23 __ 09:00" ends as "3 Mar '23 at 09:00".
    QString formatted = formatDatePattern(time, prefix + QStringLiteral("__ HH:mm"));
    formatted = apostrophes(formatted.replace(QStringLiteral("__"), p.at));
    return yesterdayWord.isEmpty() ? formatted : yesterdayWord + u' ' + formatted;
}

QString formatDuration(std::chrono::milliseconds duration)
{
    // A negative span (clocks of two machines) reads as none rather than as "-5 sec.".
    const qint64 total = std::max<qint64>(0, duration.count() / 1000);
    const qint64 days = total / 86'400;
    const qint64 hours = total % 86'400 / 3600;
    const qint64 minutes = total % 3600 / 60;
    const qint64 seconds = total % 60;
    QStringList parts;
    if (days != 0)
        parts << QString::number(days) + u' ' + S::timeUnitDay();
    // Once a larger unit is shown, the smaller ones follow even at zero: 86,405 seconds give 1
    // day, 0 hours, 0 minutes and 5 seconds. Seconds are always present, so the text is never
    // empty.
    if (!parts.isEmpty() || hours != 0)
        parts << QString::number(hours) + u' ' + S::timeUnitHour();
    if (!parts.isEmpty() || minutes != 0)
        parts << QString::number(minutes) + u' ' + S::timeUnitMinute();
    parts << QString::number(seconds) + u' ' + S::timeUnitSecond();
    return parts.join(u' ');
}

QString fileNameFromDate(const QDateTime &time)
{
    // A file name keeps ASCII digits whatever the language.
    const QDateTime t = local(time);
    // The milliseconds follow without leading zeros, so 45 ms at 09:08:07 ends in
    // "09-08-07-45.m4a". They tell apart names made within the same second.
    return QLocale::c().toString(t, QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + u'-'
        + QString::number(t.time().msec()) + QStringLiteral(".m4a");
}

QDateTime minDate(const QList<QDateTime> &times)
{
    // An empty list has no earliest time, and first() below needs at least one element.
    if (times.isEmpty())
        throw ArgumentError(QStringLiteral("minDate of an empty list"));
    QDateTime earliest = times.first();
    for (const QDateTime &t : times) {
        if (t < earliest)
            earliest = t;
    }
    return earliest;
}

} // namespace vx
