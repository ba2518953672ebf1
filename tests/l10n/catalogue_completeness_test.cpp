#include "catalogue_fixture.h"

#include "l10n/locale.h"
#include "l10n/s.h"

namespace vx::l10n::test {
namespace {

// The supported locales that have a catalogue; EveryLocaleHasEveryKey makes sure that is all.
QStringList shippedLocales()
{
    QStringList names;
    for (const QString &name : supportedLocaleNames()) {
        if (findExact(name))
            names << name;
    }
    return names;
}

// Every locale answers every key from its own table: no text falls back to English.
TEST_F(CatalogueTest, EveryLocaleHasEveryKey)
{
    ASSERT_EQ(translatedLocales().size(), 26);
    for (const QString &name : translatedLocales()) {
        const QByteArray utf8 = name.toUtf8();
        const Catalogue &c = catalogue(utf8.constData());
        QStringList missing;
        for (std::size_t i = 0; i < kKeyCount; ++i) {
            if (!c.has(i))
                missing << QString::fromUtf8(kKeys[i].name);
        }
        EXPECT_TRUE(missing.isEmpty()) << utf8.constData() << " lacks " << missing.size()
                                       << " keys, first " << missing.value(0).toStdString();
    }
}

TEST_F(CatalogueTest, NoTextIsEmptyOrBlank)
{
    for (const QString &name : shippedLocales()) {
        const QByteArray utf8 = name.toUtf8();
        forEachText(utf8.constData(), [&](const char *key, const QString &text) {
            EXPECT_FALSE(text.trimmed().isEmpty()) << utf8.constData() << " " << key;
        });
    }
}

TEST_F(CatalogueTest, ProductNameIsLatinEverywhere)
{
    for (const QString &name : shippedLocales()) {
        const QByteArray utf8 = name.toUtf8();
        EXPECT_EQ(textOf(utf8.constData(), "appTitle"), QStringLiteral("Vantrelux"))
            << utf8.constData();
    }
}

// Callers pass these arguments as "{value}" and split the text at it, so every locale must
// place the argument unchanged exactly once.
TEST_F(CatalogueTest, MarkerKeysHoldTheirArgumentOnce)
{
    const char *markerKeys[]
        = { "deleteChannelGuide", "deleteChannelTitle", "lastBackupFound", "phone", "price" };
    for (const QString &name : shippedLocales()) {
        const QByteArray utf8 = name.toUtf8();
        for (const char *key : markerKeys) {
            const QString text = textOf(utf8.constData(), key, { QStringLiteral("{X}") });
            EXPECT_EQ(text.count(QStringLiteral("{X}")), 1) << utf8.constData() << " " << key;
        }
    }
}

} // namespace
} // namespace vx::l10n::test
