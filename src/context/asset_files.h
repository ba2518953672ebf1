#pragma once

#include "utils/exception.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace vx {

VX_DECLARE_EXCEPTION(AssetNotFoundException, Exception)

// The program's packaged assets are Qt resources: the asset "assets/x/y.svg" is ":/assets/x/y.svg".
// The build lists them, in the order it adds them, in the manifest ":/AssetManifest.json", a JSON
// object whose keys are the asset paths.
inline constexpr auto kAssetManifest = "AssetManifest.json";

// The resource path of a packaged asset.
QString assetResourcePath(const QString &assetPath);

// The asset paths of the manifest at `manifestPath` (an asset path), in its order; none when it
// is missing or is not a JSON object.
std::optional<QStringList> loadAssetManifest(const QString &manifestPath = kAssetManifest);

// The packaged JSON asset at `assetPath` as an object; an empty object when its text is not JSON
// or not an object. A missing asset throws AssetNotFoundException.
QCoro::Task<nlohmann::ordered_json> loadJsonAsset(QString assetPath);

// The asset of the settings titles of a language: "assets/settings/settings_<code>.json".
QString getSettingsPath(const QString &languageCode);

// The settings titles (key → title) of a language: the English titles, each replaced by the
// language's own where it has one, plus the language's titles without an English one. "ru_d"
// reads the Russian titles; a language without a title file keeps the English ones (logged).
// A missing English file throws AssetNotFoundException.
QCoro::Task<nlohmann::ordered_json> loadSettingsTitles(QString languageCode);

} // namespace vx
