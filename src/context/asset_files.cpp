/*
 * Reads JSON assets from the resources built into the program. Failures are told apart by
 * function: the manifest reader returns nothing for a missing or malformed file, while
 * loadJsonAsset() throws for a missing one and treats malformed text as an empty object.
 * loadSettingsTitles() builds on the latter, laying a language's titles over the English ones.
 */
#include "context/asset_files.h"

#include "system/common_log.h"

#include <QFile>

namespace vx {

namespace {

const QString kSettingsPrefix = QStringLiteral("assets/settings/settings_");

std::optional<QByteArray> readAsset(const QString &assetPath)
{
    // The optional separates a missing asset from an empty one.
    QFile file(assetResourcePath(assetPath));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

nlohmann::ordered_json parseObject(const QByteArray &text)
{
    // With exceptions switched off, malformed text gives a discarded value, which fails the object
    // test just as an array does.
    auto json = nlohmann::ordered_json::parse(text.constData(), text.constData() + text.size(),
                                              nullptr, false);
    if (!json.is_object())
        return nlohmann::ordered_json::object();
    return json;
}

} // namespace

QString assetResourcePath(const QString &assetPath)
{
    return QStringLiteral(":/") + assetPath;
}

std::optional<QStringList> loadAssetManifest(const QString &manifestPath)
{
    const auto text = readAsset(manifestPath);
    if (!text)
        return std::nullopt;
    const auto json = nlohmann::ordered_json::parse(
        text->constData(), text->constData() + text->size(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    QStringList paths;
    paths.reserve(qsizetype(json.size()));
    // Only the keys are wanted; the ordered type keeps them in the order of the file.
    for (const auto &[key, value] : json.items())
        paths.append(QString::fromStdString(key));
    return paths;
}

QCoro::Task<nlohmann::ordered_json> loadJsonAsset(QString assetPath)
{
    const auto text = readAsset(assetPath);
    // Thrown inside a coroutine, so the caller meets it when awaiting the task.
    if (!text)
        throw AssetNotFoundException(QStringLiteral("No asset ") + assetPath);
    co_return parseObject(*text);
}

QString getSettingsPath(const QString &languageCode)
{
    return kSettingsPrefix + languageCode + QStringLiteral(".json");
}

QCoro::Task<nlohmann::ordered_json> loadSettingsTitles(QString languageCode)
{
    // The English file is required: if it is missing this throws, even when the asked language has
    // its own.
    nlohmann::ordered_json titles = co_await loadJsonAsset(getSettingsPath(QStringLiteral("en")));
    if (languageCode == QLatin1String("en"))
        co_return titles;
    // "ru_d" has no file name of its own here and reads the titles of "ru".
    const QString code
        = languageCode == QLatin1String("ru_d") ? QStringLiteral("ru") : languageCode;
    const auto text = readAsset(getSettingsPath(code));
    if (!text) {
        logCommon(LogLevel::warning,
                  QStringLiteral("No settings titles for ") + code
                      + QStringLiteral(", English kept"));
        co_return titles;
    }
    // English keys keep their order; the language's own keys follow in theirs.
    const nlohmann::ordered_json own = parseObject(*text);
    // English keys a, b and own keys b, c give a, b, c, with b and c from the language. A value is
    // replaced whole, so nested objects are not merged.
    for (const auto &[key, value] : own.items())
        titles[key] = value;
    co_return titles;
}

} // namespace vx
