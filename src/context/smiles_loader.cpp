/*
 * Reads the smileys out of the asset manifest and answers lookups by position, code or id. load()
 * fills a map from id to asset path and the default order; sort() lays a second order over it,
 * which positional lookups use until resetToDefault(). Before load() has run on the event loop the
 * lookups find no assets, so users wait for loaded() or check isLoaded().
 */
#include "context/smiles_loader.h"

#include "system/common_log.h"

#include <QTimer>

namespace vx {

// With `this` as the timer's context, load() is not called if the object is destroyed first.
SmilesLoader::SmilesLoader(QString manifestPath, QObject *parent)
    : QObject(parent)
    , _manifestPath(std::move(manifestPath))
{
    // Finished on the event loop, after the service has been registered.
    QTimer::singleShot(0, this, &SmilesLoader::load);
}

void SmilesLoader::load()
{
    const QString prefix = QString::fromLatin1(kSmilesDirectory);
    const std::optional<QStringList> paths = loadAssetManifest(_manifestPath);
    // A missing manifest is only logged; loading then finishes with an empty set and loaded() is
    // still emitted.
    if (!paths)
        logCommon(LogLevel::error, QStringLiteral("Smileys: no asset manifest ") + _manifestPath);
    QStringList order;
    for (const QString &path : paths.value_or(QStringList {})) {
        if (!path.startsWith(prefix))
            continue;
        const qsizetype dot = path.indexOf(QLatin1Char('.'), prefix.size());
        // "assets/smiles/12.png" has its dot at 16 and the prefix is 14 long, so 2 characters are
        // taken: "12". Without a dot, -1 takes the rest of the path.
        const QString id = path.mid(prefix.size(), dot < 0 ? -1 : dot - prefix.size());
        // A later path of the same id replaces the earlier one in its place.
        if (!_smileAssets.contains(id))
            order.append(id);
        _smileAssets.insert(id, path);
    }
    _defaultOrder = order;
    // Set before the signal, so that slots already see the finished state.
    _loaded = true;
    Q_EMIT loaded();
}

const QStringList &SmilesLoader::currentOrder() const
{
    // The reference points into a member, so it must not be kept across sort() or
    // resetToDefault().
    return _sortedOrder ? *_sortedOrder : _defaultOrder;
}

int SmilesLoader::itemsCount() const
{
    return int(currentOrder().size());
}

std::optional<QString> SmilesLoader::idAt(int position) const
{
    if (position < 0 || position >= itemsCount())
        return std::nullopt;
    return currentOrder().at(position);
}

std::optional<QString> SmilesLoader::getSmileAssetById(int position) const
{
    const auto id = idAt(position);
    if (!id)
        return std::nullopt;
    const auto found = _smileAssets.constFind(*id);
    // sort() accepts ids that have no asset, so a valid position does not guarantee a picture.
    if (found == _smileAssets.cend())
        return std::nullopt;
    return *found;
}

std::optional<QString> SmilesLoader::getSmileCodeById(int position) const
{
    const auto id = idAt(position);
    if (!id)
        return std::nullopt;
    return QLatin1Char(':') + *id + QLatin1Char(':');
}

std::optional<QString> SmilesLoader::getSmileAssetByCode(const QString &id) const
{
    auto found = _smileAssets.constFind(id);
    if (found == _smileAssets.cend()) {
        bool number = false;
        const qulonglong value = id.toULongLong(&number);
        // toULongLong also accepts forms such as "+2", which the digit test rejects. A number too
        // large for the type fails the conversion and gives none.
        if (!number || id.isEmpty() || !id.front().isDigit())
            return std::nullopt;
        // "002" is read as 2 and looked up as "2".
        found = _smileAssets.constFind(QString::number(value));
    }
    if (found == _smileAssets.cend())
        return std::nullopt;
    return *found;
}

// With the default order 1, 2, 3 and `lastUsed` 3, the result is 3, 1, 2. Repeated or unknown ids
// in `lastUsed` are kept and count as positions. The order is a snapshot, so call this after
// loading.
QStringList SmilesLoader::sort(const QStringList &lastUsed)
{
    QStringList order = lastUsed;
    for (const QString &id : std::as_const(_defaultOrder)) {
        if (!lastUsed.contains(id))
            order.append(id);
    }
    _sortedOrder = order;
    return order;
}

void SmilesLoader::resetToDefault()
{
    _sortedOrder.reset();
}

std::optional<QString> SmilesLoader::getSmileRawCode(const std::optional<QString> &text)
{
    if (!text || text->isEmpty() || !smileRegExp().match(*text).hasMatch())
        return std::nullopt;
    // The anchored pattern has already matched, so the first run of digits is the whole id: ":12:"
    // gives "12".
    return smileCodeRegExp().match(*text).captured(0);
}

const QRegularExpression &SmilesLoader::smileRegExp()
{
    // \A and \z: "$" would also match before a final line break.
    static const QRegularExpression pattern(QStringLiteral("\\A:[0-9]+:\\z"));
    return pattern;
}

const QRegularExpression &SmilesLoader::smileCodeRegExp()
{
    static const QRegularExpression pattern(QStringLiteral("[0-9]+"));
    return pattern;
}

} // namespace vx
