#pragma once

#include "context/asset_files.h"

#include <QHash>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

// The program's picture smileys: the assets "assets/smiles/<id>.<ext>" of the manifest. A smiley
// travels in texts as its code, the id between two colons (":12:"). Positions count from 0 in the
// current order: the default order (the manifest's) or the one set by sort().
class SmilesLoader : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kSmilesDirectory = "assets/smiles/";

    // Starts reading the manifest (an asset path); until it is read the set is empty.
    explicit SmilesLoader(QString manifestPath = kAssetManifest, QObject *parent = nullptr);

    bool isLoaded() const { return _loaded; }
    int itemsCount() const;
    // The asset path of the id at `position`; none past the end or for an id without an asset.
    std::optional<QString> getSmileAssetById(int position) const;
    // The code ":<id>:" of the id at `position`; none past the end.
    std::optional<QString> getSmileCodeById(int position) const;
    // The asset path of the smiley `id` (the digits of a code): the id as it is, else its number
    // without leading zeros (":002:" of the typed smileys names the picture "2"); none without.
    std::optional<QString> getSmileAssetByCode(const QString &id) const;
    // The ids `lastUsed` first, as given, then every other id in the default order; becomes the
    // current order.
    QStringList sort(const QStringList &lastUsed);
    void resetToDefault();

    // The id (its digits) when `text` is exactly one code, else none.
    static std::optional<QString> getSmileRawCode(const std::optional<QString> &text);
    // A text that is exactly one code: a colon, ASCII digits, a colon.
    static const QRegularExpression &smileRegExp();
    // The digits inside a code.
    static const QRegularExpression &smileCodeRegExp();

Q_SIGNALS:
    // The manifest has been read (the set may still be empty).
    void loaded();

private:
    void load();
    const QStringList &currentOrder() const;
    std::optional<QString> idAt(int position) const;

    QString _manifestPath;
    bool _loaded = false;
    QHash<QString, QString> _smileAssets;
    QStringList _defaultOrder;
    std::optional<QStringList> _sortedOrder;
};

} // namespace vx
