#include "ui/elements/blur_hash.h"

#include <gtest/gtest.h>

namespace vx {

namespace {

using namespace Qt::StringLiterals;

struct Pixel
{
    int x;
    int y;
    QRgb rgb;
};

struct Vector
{
    QString hash;
    int width;
    int height;
    double punch;
    std::vector<Pixel> pixels;
};

// Pixels decoded by another implementation of the format (Debian's python3-blurhash, a binding of
// a C decoder) at a few places of each picture: the example hashes of the format, one of a single
// term, one of 9 x 9 terms, and one with a punch of 2. Floating point of another width may move a
// channel by one.
const Vector kVectors[] = {
    { u"LEHV6nWB2yk8pyo0adR*.7kCMdnj"_s,
      8,
      6,
      1,
      { { 0, 0, 0x87A4B1 },
        { 7, 0, 0x90A7B3 },
        { 4, 3, 0x9E7D6C },
        { 0, 5, 0x849095 },
        { 7, 5, 0x8B8F92 } } },
    { u"LGF5]+Yk^6#M@-5c,1J5@[or[Q6."_s,
      8,
      6,
      1,
      { { 0, 0, 0xB076A3 },
        { 7, 0, 0xD2527E },
        { 4, 3, 0x6B7E82 },
        { 0, 5, 0xA3A171 },
        { 7, 5, 0x776A7A } } },
    { u"L6PZfSi_.AyE_3t7t7R**0o#DgR4"_s,
      8,
      6,
      1,
      { { 0, 0, 0xE5E4E2 },
        { 7, 0, 0xE3E2DF },
        { 4, 3, 0xD6CDC2 },
        { 0, 5, 0xDCDAD8 },
        { 7, 5, 0xDAD8D5 } } },
    { u"00TI:j"_s,
      3,
      2,
      1,
      { { 0, 0, 0xFF0000 },
        { 2, 0, 0xFF0000 },
        { 1, 1, 0xFF0000 },
        { 0, 1, 0xFF0000 },
        { 2, 1, 0xFF0000 } } },
    { u"|rF?hV%2WCj[ayj[a|j[az_NaeWBj@ayfRayfQfQM{M|azj[azf6fQfQfQIpWXofj[ayj[j[fQayWCoeoeaya}j[ayfQa{oLj?j[WVj[ayayj[fQoff7azayj[ayj[j[ayofayayayj[fQj[ayayj[ayfjj[j[ayjuayj["_s,
      8,
      6,
      1,
      { { 0, 0, 0xA5BED3 },
        { 7, 0, 0xA5C5D2 },
        { 4, 3, 0x92A1B1 },
        { 0, 5, 0x473B66 },
        { 7, 5, 0x00002C } } },
    { u"LEHV6nWB2yk8pyo0adR*.7kCMdnj"_s,
      4,
      3,
      2,
      { { 0, 0, 0x74B0C9 },
        { 3, 0, 0xA8BEC4 },
        { 2, 1, 0xB18C75 },
        { 0, 2, 0x578A9F },
        { 3, 2, 0x908175 } } },
};

int channelDistance(QRgb a, QRgb b)
{
    return std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                      std::abs(qBlue(a) - qBlue(b)) });
}

} // namespace

TEST(BlurHash, DecodesTheKnownVectors)
{
    for (const Vector &vector : kVectors) {
        const std::optional<QImage> image
            = decodeBlurHash(vector.hash, vector.width, vector.height, vector.punch);
        ASSERT_TRUE(image) << vector.hash.toStdString();
        EXPECT_EQ(image->size(), QSize(vector.width, vector.height));
        for (const Pixel &pixel : vector.pixels) {
            const QRgb got = image->pixel(pixel.x, pixel.y);
            EXPECT_LE(channelDistance(got, pixel.rgb), 1)
                << vector.hash.toStdString() << " at " << pixel.x << "," << pixel.y << ": got "
                << std::hex << (got & 0xFFFFFF) << " want " << pixel.rgb;
        }
    }
}

TEST(BlurHash, ReadsSizeFlagMaximumAndAverage)
{
    // "L": 21 = 2 * 9 + 3, so 4 terms across and 3 down.
    const auto parsed = parseBlurHash(u"LEHV6nWB2yk8pyo0adR*.7kCMdnj"_s);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->numX, 4);
    EXPECT_EQ(parsed->numY, 3);
    EXPECT_EQ(parsed->colors.size(), 12u);
    // A single term is the average colour itself, in every pixel.
    const auto flat = decodeBlurHash(u"00TI:j"_s, 4, 4);
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->pixel(3, 3), qRgb(255, 0, 0));
    EXPECT_EQ(decodeBase83(u"00"), 0);
    EXPECT_EQ(decodeBase83(u"~"), 82);
    EXPECT_EQ(decodeBase83(u"10"), 83);
}

// Hashes come from the network: anything that is not one is refused, never read past its end.
TEST(BlurHash, RefusesWhatIsNoHash)
{
    const QString good = u"LEHV6nWB2yk8pyo0adR*.7kCMdnj"_s;
    const struct
    {
        QString hash;
        const char *why;
    } bad[] = {
        { QString(), "empty" },
        { u"0000"_s, "shorter than the smallest hash" },
        { good.chopped(1), "one character short of its size flag" },
        { good + u"0"_s, "one character too long" },
        { u"LEHV6nWB2yk8pyo0adR*.7kCMdn\u00e9"_s, "a character outside the alphabet" },
        { u"LEHV6nWB2yk8pyo0adR*.7kCMd\"j"_s, "a quote in a term" },
        { u" EHV6nWB2yk8pyo0adR*.7kCMdnj"_s, "a space as the size flag" },
        { u"~"_s + good.mid(1), "the largest size flag with a short body" },
    };
    for (const auto &c : bad) {
        EXPECT_FALSE(parseBlurHash(c.hash)) << c.why;
        EXPECT_FALSE(decodeBlurHash(c.hash, 8, 8)) << c.why;
    }
    EXPECT_FALSE(decodeBlurHash(good, 0, 8)) << "no pixels";
    EXPECT_FALSE(decodeBlurHash(good, 129, 8)) << "a larger picture than a placeholder needs";
    EXPECT_TRUE(decodeBlurHash(good, 128, 128));
}

TEST(BlurHash, ItemShowsOnlyAReadableHash)
{
    BlurHashImage item;
    EXPECT_FALSE(item.isValid());
    item.setHash(u"LEHV6nWB2yk8pyo0adR*.7kCMdnj"_s);
    EXPECT_TRUE(item.isValid());
    item.setHash(u"LEHV6n"_s);
    EXPECT_FALSE(item.isValid());
}

} // namespace vx
