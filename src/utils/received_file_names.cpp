#include "utils/received_file_names.h"

#include "utils/file_name_sanitizer.h"

#include <QDir>
#include <QFileInfo>

namespace vx {

namespace {

constexpr int kMaxExtensionChars = 16;

// The stem and the extension (with its dot); a leading dot is part of the stem.
std::pair<QString, QString> splitExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || name.size() - dot > kMaxExtensionChars + 1)
        return { name, QString() };
    return { name.left(dot), name.mid(dot) };
}

// The longest prefix of `text` whose UTF-8 takes at most `bytes`, never splitting a surrogate
// pair.
QString cutToBytes(const QString &text, int bytes)
{
    int used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const bool pair = text[end].isHighSurrogate() && end + 1 < text.size()
            && text[end + 1].isLowSurrogate();
        const qsizetype step = pair ? 2 : 1;
        const int size = int(text.mid(end, step).toUtf8().size());
        if (used + size > bytes)
            break;
        used += size;
        end += step;
    }
    return text.left(end);
}

} // namespace

QString receivedFileName(const QString &peerName)
{
    QString last = peerName;
    const qsizetype slash
        = std::max(last.lastIndexOf(QLatin1Char('/')), last.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        last = last.mid(slash + 1);
    QString name = sanitizeFileName(last);
    if (name.toUtf8().size() <= kMaxStoredNameBytes)
        return name;
    auto [stem, extension] = splitExtension(name);
    const int room = kMaxStoredNameBytes - int(extension.toUtf8().size());
    // The cut may leave white space or a dot at the end, which some systems drop.
    QString cut = cutToBytes(stem, room);
    while (cut.endsWith(QLatin1Char(' ')) || cut.endsWith(QLatin1Char('.')))
        cut.chop(1);
    return sanitizeFileName(cut + extension);
}

QString uniqueFileName(const QString &directory, const QString &name)
{
    const QDir dir(directory);
    if (!QFileInfo::exists(dir.filePath(name)))
        return name;
    const auto [stem, extension] = splitExtension(name);
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension);
        if (!QFileInfo::exists(dir.filePath(candidate)))
            return candidate;
    }
}

} // namespace vx
