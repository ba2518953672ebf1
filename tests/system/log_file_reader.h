#pragma once

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace vx::test {

// The lines of a log file without their colour codes.
inline QStringList plainLogLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression ansi(QStringLiteral("\x1b\\[[0-9;]*m"));
    QString text = QString::fromUtf8(file.readAll()).remove(ansi);
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// One record's lines, borders included, split into its parts.
struct LogBlock
{
    QStringList error;
    QStringList stack;
    QString time;
    QStringList message;
};

// Splits plain lines into records; a malformed record makes the result empty.
inline QList<LogBlock> parseLogBlocks(const QStringList &lines)
{
    QList<LogBlock> blocks;
    qsizetype i = 0;
    auto isDivider = [](const QString &l) {
        return l.startsWith(QStringLiteral("├"));
    };
    while (i < lines.size()) {
        if (!lines.at(i).startsWith(QStringLiteral("┌")))
            return {};
        ++i;
        // Parts between the top border and the bottom border, separated by dividers.
        QList<QStringList> parts { {} };
        for (; i < lines.size() && !lines.at(i).startsWith(QStringLiteral("└")); ++i) {
            if (isDivider(lines.at(i)))
                parts.append(QStringList());
            else if (lines.at(i).startsWith(QStringLiteral("│ ")))
                parts.last().append(lines.at(i).mid(2));
            else
                return {};
        }
        if (i == lines.size())
            return {};
        ++i;
        LogBlock block;
        block.message = parts.takeLast();
        if (parts.isEmpty() || parts.last().size() != 1)
            return {};
        block.time = parts.takeLast().first();
        if (!parts.isEmpty() && !parts.last().isEmpty()
            && parts.last().first().startsWith(QLatin1Char('#')))
            block.stack = parts.takeLast();
        if (!parts.isEmpty())
            block.error = parts.takeLast();
        blocks.append(block);
    }
    return blocks;
}

} // namespace vx::test
