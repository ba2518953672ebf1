/*
 * Turns one log record into a framed, coloured block of terminal text. formatLogRecord picks the
 * level's colour and mark, then fills a Box from top to bottom; Box gathers the lines in one
 * string and gives them back as UTF-8 at the end. Error and stack each bring their own divider, so
 * a record without them shows just the time and the message.
 */
#include "system/log_record_printer.h"

namespace vx {

namespace {

// Sets the length of the borders; longer text is neither cut nor wrapped.
constexpr int kLineWidth = 120;

struct LevelStyle
{
    int colour;
    const char *mark;
};

LevelStyle styleOf(LogLevel level)
{
    switch (level) {
    case LogLevel::verbose:
        return { 244, "" };
    case LogLevel::debug:
        return { 45, "🐛 " };
    case LogLevel::info:
        return { 12, "💡 " };
    case LogLevel::warning:
        return { 208, "⚠️ " };
    case LogLevel::error:
        return { 196, "⛔ " };
    case LogLevel::fatal:
        return { 199, "👾 " };
    }
    // Reached by a value outside the enumeration; with no default label, compilers can warn when a
    // new level lacks a case.
    return { 196, "" };
}

QStringList splitLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

class Box
{
public:
    explicit Box(int colour)
        : _fg(QStringLiteral("\x1b[38;5;%1m").arg(colour))
        , _bg(QStringLiteral("\x1b[48;5;%1m\x1b[39m").arg(colour))
    {
    }

    void border(QChar corner, QChar fill) { add(QString(corner) + QString(kLineWidth - 1, fill)); }
    void line(const QString &text) { add(QStringLiteral("│ ") + text); }
    // Error text is drawn on the level's colour as background, the text itself in the default
    // foreground so that it stays readable.
    void highlighted(const QString &text) { add(QStringLiteral("│ ") + _bg + text); }
    QByteArray bytes() const { return _out.toUtf8(); }

private:
    void add(const QString &content)
    {
        // Each line sets its colour and resets it before the line break, so no colour runs into
        // later output.
        _out += _fg;
        _out += content;
        _out += QStringLiteral("\x1b[0m\n");
    }

    QString _fg;
    QString _bg;
    QString _out;
};

} // namespace

// 3'725'000'042 µs gives "1:02:05.000042": hours are not padded, and a negative input counts as 0.
QString formatElapsed(qint64 elapsedUs)
{
    if (elapsedUs < 0)
        elapsedUs = 0;
    const qint64 micros = elapsedUs % 1'000'000;
    const qint64 totalSeconds = elapsedUs / 1'000'000;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(totalSeconds / 3600)
        .arg(totalSeconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(totalSeconds % 60, 2, 10, QLatin1Char('0'))
        .arg(micros, 6, 10, QLatin1Char('0'));
}

QByteArray formatLogRecord(const LogRecord &record)
{
    const LevelStyle style = styleOf(record.level);
    const QChar rule(0x2500); // ─
    const QChar dash(0x2504); // ┄
    Box box(style.colour);
    box.border(QChar(0x250C), rule); // ┌
    if (record.error) {
        for (const QString &line : splitLines(*record.error))
            box.highlighted(line);
        box.border(QChar(0x251C), dash); // ├
    }
    if (!record.stack.isEmpty()) {
        // The frame goes in with the last arg call, so a "%1" inside its text is left alone.
        for (qsizetype i = 0; i < record.stack.size(); ++i)
            box.line(QStringLiteral("#%1   %2").arg(i).arg(record.stack.at(i)));
        box.border(QChar(0x251C), dash);
    }
    box.line(record.time.toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz"))
             + QStringLiteral(" (+") + formatElapsed(record.elapsedUs) + QLatin1Char(')'));
    box.border(QChar(0x251C), dash);
    const QString mark = QString::fromUtf8(style.mark);
    for (const QString &line : splitLines(record.message))
        box.line(mark + line);
    box.border(QChar(0x2514), rule); // └
    return box.bytes();
}

} // namespace vx
