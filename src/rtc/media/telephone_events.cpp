/*
 * Rewrites an SDP offer so that its sending audio sections also offer telephone events, and reads
 * from a remote description which event format the other side takes. Both work on Sdp, which
 * splits the text into lines and notes where each media section starts. A small table of keys
 * gives the event codes in both directions. Nothing is kept between calls.
 */
#include "rtc/media/telephone_events.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

namespace vx {

namespace {

// The position of a key is its event code: "0" is at 0, "*" at 10, "#" at 11 and "D" at 15.
// Changing the order changes what is sent.
const QString kKeys = QStringLiteral("0123456789*#ABCD");

// A number of ASCII digits alone, at most `max`.
std::optional<int> digits(QStringView text, int max)
{
    // Six digits give at most 999999, so the sum below cannot overflow an int.
    if (text.isEmpty() || text.size() > 6)
        return std::nullopt;
    // "101" runs through 1, 10 and 101; a sign, a space or a digit of another script ends in none.
    int value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value <= max ? std::optional<int>(value) : std::nullopt;
}

// An RTP payload type has seven bits, so "127" is read and "128" gives none.
std::optional<int> payloadType(QStringView text)
{
    return digits(text, 127);
}

// Section s covers the lines from sections[s] up to, but not including, sections[s + 1]; the extra
// last entry makes this hold for the final section too. Inserting lines makes later entries stale
// until index() runs again.
struct Sdp
{
    QStringList lines;
    // The first line of each media section, then the end.
    QList<int> sections;
    QString eol;

    explicit Sdp(const QString &text)
    {
        // The line end of the input is kept for the output, so that text() joins the lines the way
        // they came.
        eol = text.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
        lines = text.split(eol);
        // Empty lines at the end are dropped because text() puts one line end after the last line.
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        index();
    }
    void index()
    {
        sections.clear();
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].startsWith(QStringLiteral("m=")))
                sections.append(i);
        }
        sections.append(int(lines.size()));
    }
    // The end entry is not a section; a text without any "m=" line has the single entry and gives
    // 0.
    int count() const { return int(sections.size()) - 1; }
    // "m=audio 9 UDP/TLS/RTP/SAVPF 96 101": the kind, the port and the formats.
    QStringList mediaLine(int section) const
    {
        // For the line above the result is "audio", "9", "UDP/TLS/RTP/SAVPF", "96", "101": the
        // formats start at index 3.
        return lines[sections[section]].mid(2).split(u' ', Qt::SkipEmptyParts);
    }
    QString direction(int section) const
    {
        for (int i = sections[section] + 1; i < sections[section + 1]; ++i) {
            for (const char *name : { "sendrecv", "sendonly", "recvonly", "inactive" }) {
                if (lines[i] == QStringLiteral("a=") + QLatin1String(name))
                    return QLatin1String(name);
            }
        }
        // SDP takes a section that names no direction as sendrecv.
        return QStringLiteral("sendrecv");
    }
    // "telephone-event/8000" of each "a=rtpmap:" of the section, by payload type.
    QHash<int, QString> rtpmaps(int section) const
    {
        QHash<int, QString> maps;
        for (int i = sections[section] + 1; i < sections[section + 1]; ++i) {
            if (!lines[i].startsWith(QStringLiteral("a=rtpmap:")))
                continue;
            // The prefix has 9 characters, so "a=rtpmap:101 telephone-event/8000" leaves "101
            // telephone-event/8000", stored as 101 with "telephone-event/8000". A line with an
            // unreadable type is skipped, and a repeated type keeps its last encoding.
            const QString value = lines[i].mid(9);
            if (const auto type = payloadType(value.section(u' ', 0, 0)))
                maps.insert(*type, value.section(u' ', 1).trimmed());
        }
        return maps;
    }
    QString text() const { return lines.join(eol) + eol; }
};

std::optional<int> eventRate(const QString &encoding)
{
    // "telephone-event/8000", in any case.
    const QString name = encoding.section(u'/', 0, 0);
    if (name.compare(QStringLiteral("telephone-event"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // Takes the part between the first and second slash; an encoding without a rate gives an empty
    // part and so none.
    return digits(encoding.section(u'/', 1, 1), 1'000'000);
}

bool offered(int rate)
{
    for (int offeredRate : kTelephoneEventRates) {
        if (offeredRate == rate)
            return true;
    }
    return false;
}

} // namespace

QString withTelephoneEvents(const QString &sdp)
{
    Sdp parsed(sdp);
    // Types are gathered over all sections, from the format lists and the rtpmap lines alike, so
    // that a new type clashes with none of them, even in sections that are not changed.
    QSet<int> used;
    for (int s = 0; s < parsed.count(); ++s) {
        const QStringList media = parsed.mediaLine(s);
        for (int f = 3; f < media.size(); ++f) {
            if (const auto type = payloadType(media[f]))
                used.insert(*type);
        }
        const auto maps = parsed.rtpmaps(s);
        for (auto it = maps.cbegin(); it != maps.cend(); ++it)
            used.insert(it.key());
    }
    // Of the dynamic range, from the number telephone events usually take.
    constexpr qsizetype wanted = qsizetype(std::size(kTelephoneEventRates));
    QList<int> types;
    for (int i = 0; i < 32 && types.size() < wanted; ++i) {
        // Tries 101 to 127 (i from 0 to 26), then 96 to 100 (i from 27 to 31). With 101 in use,
        // the two clocks get 102 and 103.
        const int type = i < 27 ? 101 + i : 96 + i - 27;
        if (!used.contains(type))
            types.append(type);
    }
    // With too few free numbers the offer goes back exactly as it came, rather than with only some
    // of the clocks.
    if (types.size() < wanted)
        return sdp;
    // From the last section to the first: lines inserted into a section move only what follows it,
    // so the start and end of the sections still to be visited stay right.
    for (int s = parsed.count() - 1; s >= 0; --s) {
        const QStringList media = parsed.mediaLine(s);
        const QString direction = parsed.direction(s);
        // Fewer than four parts means no format is listed, and port 0 marks a section that is
        // rejected or switched off.
        if (media.size() < 4 || media[0] != QStringLiteral("audio")
            || media[1] == QStringLiteral("0")
            || (direction != QStringLiteral("sendrecv") && direction != QStringLiteral("sendonly")))
            continue;
        bool named = false;
        for (const QString &encoding : parsed.rtpmaps(s))
            named = named || eventRate(encoding).has_value();
        if (named)
            continue;
        // After the section's last format attribute, or at its end.
        int at = parsed.sections[s + 1];
        for (int i = parsed.sections[s] + 1; i < parsed.sections[s + 1]; ++i) {
            const QString &line = parsed.lines[i];
            if (line.startsWith(QStringLiteral("a=rtpmap:"))
                || line.startsWith(QStringLiteral("a=fmtp:"))
                || line.startsWith(QStringLiteral("a=rtcp-fb:")))
                at = i + 1;
        }
        QStringList added;
        QString &mediaLine = parsed.lines[parsed.sections[s]];
        for (qsizetype r = 0; r < wanted; ++r) {
            const QString type = QString::number(types[r]);
            // The media line is finished before any insertion below, since inserting into the list
            // can move its strings and leave this reference dangling.
            mediaLine += u' ' + type;
            added << QStringLiteral("a=rtpmap:%1 telephone-event/%2")
                         .arg(type)
                         .arg(kTelephoneEventRates[r])
                  << QStringLiteral("a=fmtp:%1 0-15").arg(type);
        }
        // Each line is inserted at the same place, so going backwards leaves them in the order of
        // `added`.
        for (qsizetype k = added.size() - 1; k >= 0; --k)
            parsed.lines.insert(at, added[k]);
    }
    return parsed.text();
}

std::optional<TelephoneEventFormat> telephoneEventOf(const QString &sdp, int mline)
{
    const Sdp parsed(sdp);
    if (mline < 0 || mline >= parsed.count())
        return std::nullopt;
    const QStringList media = parsed.mediaLine(mline);
    const QString direction = parsed.direction(mline);
    // The direction is seen from the remote side: its sendonly means that it takes nothing from
    // us.
    if (media.size() < 4 || media[0] != QStringLiteral("audio") || media[1] == QStringLiteral("0")
        || direction == QStringLiteral("sendonly") || direction == QStringLiteral("inactive"))
        return std::nullopt;
    const auto maps = parsed.rtpmaps(mline);
    // With formats 111 101 110, where 101 is telephone-event/8000 and 110 is
    // telephone-event/48000, the result is 101 at 8000, because the remote side's order decides
    // and not the order of our clocks.
    for (int f = 3; f < media.size(); ++f) {
        const auto type = payloadType(media[f]);
        if (!type || !maps.contains(*type))
            continue;
        if (const auto rate = eventRate(maps.value(*type)); rate && offered(*rate))
            return TelephoneEventFormat { *type, *rate };
    }
    return std::nullopt;
}

std::optional<int> telephoneEventCode(QChar key)
{
    // The search is case-sensitive: "A" gives 12, "a" gives none.
    const qsizetype code = kKeys.indexOf(key);
    return code < 0 || key.isNull() ? std::nullopt : std::optional<int>(int(code));
}

QChar telephoneEventKey(int code)
{
    return code >= 0 && code < kKeys.size() ? kKeys[code] : QChar();
}

} // namespace vx
