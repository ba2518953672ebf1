// The program's own assets, as the build embeds them.

#include "context/asset_files.h"
#include "context/smiles_loader.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vx {
namespace {

// The count comes from the build; the ids run from 1 up to and including it.
constexpr int kSmiles = VX_SMILES_COUNT;

// Gives the path in the form the manifest uses, without the resource prefix; assetResourcePath
// must be applied before opening it.
QString smileyPath(int id)
{
    return QStringLiteral("assets/smiles/%1.png").arg(id);
}

TEST(AssetSet, ManifestListsWhatIsEmbedded)
{
    const std::optional<QStringList> manifest = loadAssetManifest();
    ASSERT_TRUE(manifest);
    QStringList embedded;
    QDirIterator it(QStringLiteral(":/assets"), QDir::Files, QDirIterator::Subdirectories);
    // Dropping the two characters ":/" turns ":/assets/x" into "assets/x", the form the manifest
    // lists.
    while (it.hasNext())
        embedded.append(it.next().mid(2));
    QStringList listed = *manifest;
    // The directory walk promises no order, so both lists are sorted before they are compared.
    listed.sort();
    embedded.sort();
    EXPECT_EQ(listed, embedded);
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()).size(), listed.size()) << "no repeats";
}

TEST(AssetSet, SmileysInTheirFixedOrder)
{
    QStringList smiles;
    // An unreadable manifest gives an empty list here, which then fails the comparison with the
    // expected paths.
    for (const QString &path : loadAssetManifest().value_or(QStringList {})) {
        if (path.startsWith(QLatin1String(SmilesLoader::kSmilesDirectory)))
            smiles.append(path);
    }
    QStringList expected;
    for (int id = 1; id <= kSmiles; ++id)
        expected.append(smileyPath(id));
    // Sorted as text, 10.png would come before 2.png.
    EXPECT_EQ(smiles, expected) << "ids 1..N in the order they were added, not sorted as text";
}

TEST(AssetSet, SmileysAreColourPictures)
{
    QSet<QByteArray> digests;
    for (int id = 1; id <= kSmiles; ++id) {
        QFile file(assetResourcePath(smileyPath(id)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << id;
        const QByteArray bytes = file.readAll();
        QBuffer buffer;
        buffer.setData(bytes);
        // The reader sees only bytes and no file name, so the format comes from the content and
        // not from the .png ending.
        QImageReader reader(&buffer);
        EXPECT_EQ(reader.format(), "png") << id;
        const QImage image = reader.read();
        ASSERT_EQ(image.size(), QSize(64, 64)) << id;
        int opaque = 0;
        int saturated = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                opaque += colour.alpha() == 255;
                // Grey has a saturation of 0 whatever its brightness, so only coloured pixels that
                // are more than half opaque count.
                saturated += colour.alpha() > 128 && colour.hsvSaturation() > 100;
            }
        }
        // A missing glyph would be a blank or a grey box outline.
        EXPECT_GT(opaque, 64 * 64 / 10) << id;
        EXPECT_GT(saturated, 64) << id;
        // Equal files give equal digests and collapse in the set, which leaves it smaller than
        // kSmiles.
        digests.insert(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    }
    EXPECT_EQ(digests.size(), kSmiles) << "every smiley is a picture of its own";
}

TEST(AssetSet, LoaderReadsTheProgramsSmileys)
{
    SmilesLoader loader;
    QSignalSpy spy(&loader, &SmilesLoader::loaded);
    // The spy is attached after construction, so this relies on the loader emitting its signal
    // later, from the event loop that wait runs.
    ASSERT_TRUE(spy.wait(1000));
    ASSERT_EQ(loader.itemsCount(), kSmiles);
    for (int i = 0; i < kSmiles; ++i) {
        // Positions count from 0 and ids from 1, so position 0 holds 1.png with the code ":1:".
        EXPECT_EQ(loader.getSmileAssetById(i), smileyPath(i + 1));
        EXPECT_EQ(loader.getSmileCodeById(i), QStringLiteral(":%1:").arg(i + 1));
    }
    // Sorting also reorders the loader itself, so it has to follow the loop above, which expects
    // the original order. The given ids move to the front and the rest keep their order: 12, 1, 2,
    // 3 and so on.
    const QStringList order = loader.sort({ QStringLiteral("12"), QStringLiteral("1") });
    ASSERT_EQ(order.size(), kSmiles);
    EXPECT_EQ(order.mid(0, 4),
              (QStringList { QStringLiteral("12"), QStringLiteral("1"), QStringLiteral("2"),
                             QStringLiteral("3") }));
    EXPECT_EQ(loader.getSmileAssetById(0), smileyPath(12));
    // Ids 1 to 11 fill positions 1 to 11 after the moved 12, so 13 is back at position 12, where
    // it was before.
    EXPECT_EQ(loader.getSmileAssetById(12), smileyPath(13));
}

} // namespace
} // namespace vx
