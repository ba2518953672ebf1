/*
 * Builds a fixed catalogue of 60 titled GIFs and answers title searches and file lookups from it.
 * Files are generated on first request and kept by picture number, so entries with the same
 * picture share one file.
 */
#include "gateway_gifs_model.h"

#include "gateway_pictures.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

namespace vx::gateway {

GifsModel::GifsModel()
{
    const char *const titles[] = {
        "happy cat",  "dancing dog",   "party time",   "thumbs up",   "rainy day",
        "wave hello", "sleepy panda",  "good morning", "high five",   "cat jump",
        "dog smile",  "birthday cake", "funny fail",   "sunny beach", "snow fun",
    };
    constexpr int kCount = 60;
    for (int i = 0; i < kCount; ++i) {
        Gif gif;
        gif.id = QStringLiteral("gif%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        // The titles repeat with a rising number: entry 0 is "happy cat 1", entry 15 "happy cat 2"
        // and entry 59 "snow fun 4".
        gif.title = QString::fromLatin1(titles[i % std::size(titles)]) + QLatin1Char(' ')
            + QString::number(i / int(std::size(titles)) + 1);
        gif.picture = i;
        _gifs.append(gif);
    }
}

QList<GifsModel::Gif> GifsModel::search(const QString &query) const
{
    const QStringList words = query.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<Gif> found;
    for (const Gif &gif : _gifs) {
        const QString title = gif.title.toLower();
        // Words match anywhere in the title and in any order; a query without words matches every
        // entry.
        if (std::all_of(words.begin(), words.end(),
                        [&title](const QString &word) { return title.contains(word); }))
            found.append(gif);
    }
    return found;
}

QByteArray GifsModel::bytes(const QString &id)
{
    for (const Gif &gif : _gifs) {
        if (gif.id != id)
            continue;
        // Bytes set on the entry itself win over the generated file and are not cached.
        if (!gif.bytes.isEmpty())
            return gif.bytes;
        auto made = _made.find(gif.picture);
        if (made == _made.end())
            made = _made.insert(gif.picture, generatedGif(gif.picture));
        return *made;
    }
    return {};
}

} // namespace vx::gateway
