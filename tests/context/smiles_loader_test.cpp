#include "context/smiles_loader.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vx {
namespace {

// Positions of the loader's current order as (asset, code) pairs.
QList<std::pair<std::optional<QString>, std::optional<QString>>>
positions(const SmilesLoader &loader)
{
    QList<std::pair<std::optional<QString>, std::optional<QString>>> result;
    for (int i = 0; i < loader.itemsCount(); ++i)
        result.append({ loader.getSmileAssetById(i), loader.getSmileCodeById(i) });
    return result;
}

void waitLoaded(SmilesLoader &loader)
{
    if (loader.isLoaded())
        return;
    QSignalSpy spy(&loader, &SmilesLoader::loaded);
    ASSERT_TRUE(spy.wait(1000));
}

TEST(SmilesLoader, EmptyUntilTheManifestIsRead)
{
    SmilesLoader loader(QStringLiteral("fixtures/smiles_manifest.json"));
    EXPECT_FALSE(loader.isLoaded());
    EXPECT_EQ(loader.itemsCount(), 0);
    EXPECT_EQ(loader.getSmileCodeById(0), std::nullopt);
    waitLoaded(loader);
    EXPECT_EQ(loader.itemsCount(), 2);
}

TEST(SmilesLoader, IdsFromTheManifest)
{
    struct Case
    {
        const char *manifest;
        QList<std::pair<std::optional<QString>, std::optional<QString>>> positions;
    };
    const auto at = [](const char *asset, const char *code) {
        return std::pair { std::optional(QString::fromLatin1(asset)),
                           std::optional(QString::fromLatin1(code)) };
    };
    const Case cases[] = {
        { "fixtures/smiles_manifest.json",
          { at("assets/smiles/1.gif", ":1:"), at("assets/smiles/2.png", ":2:") } },
        // A later path of an id replaces its asset in its first place; manifest order, not sorted.
        { "fixtures/repeated_manifest.json",
          { at("assets/smiles/10.gif", ":10:"), at("assets/smiles/2.png", ":2:"),
            at("assets/smiles/3.png", ":3:") } },
        { "fixtures/missing.json", {} },
        { "fixtures/array_manifest.json", {} },
    };
    for (const Case &c : cases) {
        SmilesLoader loader(QString::fromLatin1(c.manifest));
        waitLoaded(loader);
        EXPECT_EQ(positions(loader), c.positions) << c.manifest;
        EXPECT_EQ(loader.getSmileAssetById(loader.itemsCount()), std::nullopt) << c.manifest;
        EXPECT_EQ(loader.getSmileCodeById(loader.itemsCount()), std::nullopt) << c.manifest;
        EXPECT_EQ(loader.getSmileCodeById(-1), std::nullopt) << c.manifest;
    }
}

TEST(SmilesLoader, SortPutsTheLastUsedFirst)
{
    SmilesLoader loader(QStringLiteral("fixtures/repeated_manifest.json"));
    waitLoaded(loader);
    const QStringList defaults { QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("3") };

    struct Case
    {
        QStringList lastUsed;
        QStringList order;
    };
    const Case cases[] = {
        { { "3", "9" }, { "3", "9", "10", "2" } },
        { {}, defaults },
        { { "2" }, { "2", "10", "3" } },
        { { "3", "2", "10" }, { "3", "2", "10" } },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(loader.sort(c.lastUsed), c.order) << c.lastUsed.join(',').toStdString();
        EXPECT_EQ(loader.itemsCount(), c.order.size());
        for (int i = 0; i < c.order.size(); ++i)
            EXPECT_EQ(loader.getSmileCodeById(i), QLatin1Char(':') + c.order[i] + QLatin1Char(':'));
    }

    loader.sort({ QStringLiteral("3"), QStringLiteral("9") });
    EXPECT_EQ(loader.getSmileAssetById(1), std::nullopt) << "9 has no asset";
    EXPECT_EQ(loader.getSmileCodeById(1), QStringLiteral(":9:"));
    EXPECT_EQ(loader.getSmileCodeById(4), std::nullopt);

    loader.resetToDefault();
    EXPECT_EQ(loader.itemsCount(), 3);
    EXPECT_EQ(loader.getSmileCodeById(0), QStringLiteral(":10:"));
    EXPECT_EQ(loader.getSmileAssetById(0), QStringLiteral("assets/smiles/10.gif"));
}

TEST(SmilesLoader, RawCode)
{
    const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
        { QStringLiteral(":12:"), QStringLiteral("12") },
        { QStringLiteral(":007:"), QStringLiteral("007") },
        { QStringLiteral("::"), std::nullopt },
        { QStringLiteral(":1a:"), std::nullopt },
        { QStringLiteral("a :12:"), std::nullopt },
        { QStringLiteral(":12: "), std::nullopt },
        { QStringLiteral(":12"), std::nullopt },
        { QStringLiteral(":12:\n"), std::nullopt },
        { QStringLiteral(":1:2:"), std::nullopt },
        { QString::fromUtf8(":١٢:"), std::nullopt },
        { QString(), std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const auto &[text, id] : cases)
        EXPECT_EQ(SmilesLoader::getSmileRawCode(text), id) << text.value_or("<none>").toStdString();
}

} // namespace
} // namespace vx
