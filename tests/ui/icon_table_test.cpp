/*
 * Checks the table that maps icon names to glyphs: how a name with a size suffix is split, that
 * entries can be looked up, and that their code points agree with the installed icon font package
 * and the embedded font.
 */
#include "ui/elements/icon_table.h"

#include <QFile>
#include <QRawFont>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace vx {

TEST(IconTable, NamesAndSizes)
{
    struct Case
    {
        const char *name;
        double size;
        std::optional<char32_t> glyph;
    };
    // Just the last number is the size: "send_rounded_1_24" is the icon "send_rounded_1" at 24. A
    // size is read even when the icon is unknown, but "_20" has no name before the suffix and
    // keeps the default size.
    const Case cases[] = {
        { "check_20", 20, 0xe5ca },
        { "check_24", 24, 0xe5ca },
        { "crown_king_solid_20", 20, iconGlyph(QStringLiteral("crown_king_solid")) },
        { "send_rounded_1_24", 24, 0xe163 },
        { "biometrics", kDefaultIconSize, 0xe90d },
        { "no_such_icon_20", 20, std::nullopt },
        { "", kDefaultIconSize, std::nullopt },
        { "_20", kDefaultIconSize, std::nullopt },
    };
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(splitIconName(name).size, c.size) << c.name;
        EXPECT_EQ(iconGlyph(name), c.glyph) << c.name;
    }
    // The crown row above compares two look-ups, which would also agree if both found nothing, so
    // the glyph's presence is checked separately.
    EXPECT_TRUE(iconGlyph(QStringLiteral("crown_king_solid_20")).has_value());
}

// Looks each entry up by its own name, with a suffix so that the split is exercised too. An entry
// the search cannot reach fails here, and so does a name listed twice with different glyphs.
TEST(IconTable, SortedSoEveryNameIsFound)
{
    for (const IconEntry &entry : iconEntries()) {
        const QString name = QString::fromUtf16(entry.name);
        EXPECT_EQ(iconGlyph(name + QStringLiteral("_20")), entry.glyph) << name.toStdString();
    }
}

// Each glyph is the one the font names so, and the embedded font draws it.
TEST(IconTable, GlyphsMatchTheIconFont)
{
    QFile names(
        QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"));
    ASSERT_TRUE(names.open(QIODevice::ReadOnly)) << "the icon font package is not installed";
    std::map<QString, char32_t> codepoints;
    // Takes a quoted name, a colon and lowercase hex digits: "check": e5ca becomes the name
    // "check" with the value 0xe5ca.
    static const QRegularExpression line(QStringLiteral("\"([a-z0-9_]+)\":\\s*([0-9a-f]+)"));
    for (auto it = line.globalMatch(QString::fromUtf8(names.readAll())); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        codepoints.emplace(m.captured(1), m.captured(2).toUInt(nullptr, 16));
    }
    // If the package changed its notation, the pattern would match nothing; this reports that
    // instead of an unknown first icon.
    ASSERT_FALSE(codepoints.empty());

    QFile fontFile(QString::fromLatin1(kIconFontResource));
    ASSERT_TRUE(fontFile.open(QIODevice::ReadOnly));
    const QRawFont font(fontFile.readAll(), 24);
    ASSERT_TRUE(font.isValid());
    for (const IconEntry &entry : iconEntries()) {
        const QString fontName = QString::fromUtf16(entry.fontName);
        const auto known = codepoints.find(fontName);
        // Has to stop the test, because the iterator is dereferenced on the next line.
        ASSERT_NE(known, codepoints.end()) << fontName.toStdString();
        EXPECT_EQ(known->second, entry.glyph) << fontName.toStdString();
        // The name list and the embedded font are separate files, so a code point found in the one
        // may still have no glyph in the other.
        EXPECT_TRUE(font.supportsCharacter(uint(entry.glyph))) << fontName.toStdString();
    }
}

} // namespace vx
