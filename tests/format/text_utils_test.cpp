/*
 * Checks the text helpers against tables of literal inputs and expected results: initials, emoji
 * detection, names prepared for eliding, links, sizes, numbers, durations, the typing line and
 * localized JSON content. The tests share one fixture, which resets the l10n lookup before each of
 * them. The tables are checked with EXPECT, so a failing row is reported with its input and the
 * rows after it still run. The last test alone also fills the process-wide service registry, and
 * it has to empty it again before it ends.
 */
#include "app_context/app_context_holder.h"
#include "format/text_utils.h"
#include "l10n/text_lookup.h"
#include "modules/service_registry.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx {
namespace {

using test::q;

// Five code points and eight UTF-16 units, yet one grapheme cluster. Cutting by QChar or by code
// point would split it.
const char *const kFamily = "\U0001F468\u200D\U0001F469\u200D\U0001F467"; // joined by ZWJ
// Regional indicators pair up from the left, so this flag written twice is four indicators but two
// clusters.
const char *const kFlag = "\U0001F1E9\U0001F1EA"; // two regional indicators
// The modifier is a code point of its own, so counting code points would find two characters here
// instead of one.
const char *const kThumbsMedium = "\U0001F44D\U0001F3FD"; // with a skin-tone modifier

class TextFormat : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each TEST_F and runs this before the body, so the
    // tests that compare phrases do not depend on which test ran before.
    void SetUp() override { l10n::testing::reset(); }
};

// The rows agree with splitting at each single space and taking the first cluster of the first two
// parts, in upper case. " anna" gives an empty part and "anna", hence "A"; "  anna" gives two
// empty parts first, hence nothing. A decomposed é keeps its combining mark when it is raised.
TEST_F(TextFormat, CollapsedAlias)
{
    const struct
    {
        const char *alias;
        const char *initials;
    } cases[] = {
        { "john smith jr", "JS" },
        { "anna", "A" },
        { " anna", "A" },
        { "  anna", "" },
        { "élan vital", "ÉV" },
        { "e\u0301lan vital", "E\u0301V" },
        { "", "" },
        { "\U0001F468\u200D\U0001F469\u200D\U0001F467 team",
          "\U0001F468\u200D\U0001F469\u200D\U0001F467T" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(getCollapsedAlias(q(c.alias)), q(c.initials)) << c.alias;
}

// Each input has something after the expected cluster, so returning the whole string fails just as
// returning a single QChar does.
TEST_F(TextFormat, FirstCharacterIsAGraphemeCluster)
{
    EXPECT_EQ(getFirstCharacter(q("e\u0301x")), q("e\u0301"));
    EXPECT_EQ(getFirstCharacter(q(kFamily) + u'x'), q(kFamily));
    EXPECT_EQ(getFirstCharacter(q(kFlag) + q(kFlag)), q(kFlag));
}

TEST_F(TextFormat, SingleEmoji)
{
    const struct
    {
        // Held as QString, unlike in the other tables, because some rows are concatenations and
        // one is a null string.
        QString text;
        bool single;
    } cases[] = {
        { q(kFlag), true },
        { q(kFamily), true },
        { q(kThumbsMedium), true },
        { q("\U0001F600"), true },
        { q("©"), true },
        { q("\u2014"), true },
        { q("a"), false },
        { q("\U0001F600\U0001F600"), false },
        { q(kFlag) + q(kFlag), false },
        { q("\U0001F600a"), false },
        { q(""), false },
        { QString(), false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(isSingleEmoji(c.text), c.single) << c.text.toStdString();
}

// The rows sit on the edges of the ranges: 0x2000 and 0x3300 match while 0x1FFF and 0x3301 do not,
// and 0x1F000 to 0x1FBFF is bounded in the same way.
TEST_F(TextFormat, EmojiPatternCoversTheRanges)
{
    const struct
    {
        char32_t code;
        bool matches;
    } cases[] = {
        { 0x00A9, true },   { 0x00AE, true },  { 0x00AA, false }, { 0x1FFF, false },
        { 0x2000, true },   { 0x3300, true },  { 0x3301, false }, { 0xD000, false },
        { 0x1EFFF, false }, { 0x1F000, true }, { 0x1F600, true }, { 0x1FBFF, true },
        { 0x1FC00, false },
    };
    for (const auto &c : cases) {
        // Codes above 0xFFFF become a surrogate pair here, so 0x1F600 is two QChars that the
        // pattern has to match as one code point.
        const QString text = QString::fromUcs4(&c.code, 1);
        // The cast makes the failure message show a number; C++20 deletes the stream operator for
        // char32_t.
        EXPECT_EQ(emojiRegEx().match(text).hasMatch(), c.matches) << std::hex << quint32(c.code);
    }
}

// A zero-width space before, between and after the characters gives the layout places to cut. A
// name that contains a match of the emoji pattern comes back unchanged.
TEST_F(TextFormat, EllipsisableName)
{
    const QString zw(QChar(0x200B));
    EXPECT_EQ(ellipsisableName(q("Ann")), zw + u'A' + zw + u'n' + zw + u'n' + zw);
    // The leading separator is added even when there is no character to follow it, so an empty
    // name does not stay empty.
    EXPECT_EQ(ellipsisableName(q("")), zw);
    // U+200B itself is in the emoji range, so preparing twice changes nothing.
    EXPECT_EQ(ellipsisableName(ellipsisableName(q("Ann"))), ellipsisableName(q("Ann")));
    // One emoji is enough to leave the whole name as it was, its plain letters included.
    EXPECT_EQ(ellipsisableName(q("Ann \U0001F600")), q("Ann \U0001F600"));
    // The em dash lies in the range from 0x2000 to 0x3300, so this punctuation has the same effect
    // as an emoji.
    EXPECT_EQ(ellipsisableName(q("A\u2014B")), q("A\u2014B"));
}

// The break goes between user-perceived characters: a surrogate pair, a letter with its
// combining marks or an Indic vowel sign with its consonant stays whole.
TEST_F(TextFormat, EllipsisableNameBreaksBetweenGraphemeClusters)
{
    // The last row holds three conjoining jamo that form one Hangul syllable, so separators are
    // expected only around it.
    const struct
    {
        const char *name;
        std::vector<const char *> clusters;
    } cases[] = {
        { "Ann", { "A", "n", "n" } },
        { "\U00020000\U00020001", { "\U00020000", "\U00020001" } },
        { "\U0001D400\U0001D401x", { "\U0001D400", "\U0001D401", "x" } },
        { "Zoe\u0308", { "Z", "o", "e\u0308" } },
        { "e\u0301\u0323la", { "e\u0301\u0323", "l", "a" } },
        { "\u0905\u0928\u093F\u0932", { "\u0905", "\u0928\u093F", "\u0932" } },
        { "\u1100\u1161\u11A8", { "\u1100\u1161\u11A8" } },
    };
    const QString zw(QChar(0x200B));
    for (const auto &c : cases) {
        // Built from the listed clusters, so n clusters take n + 1 separators: "Ann" gets four.
        QString expected = zw;
        for (const char *cluster : c.clusters)
            expected += q(cluster) + zw;
        const QString prepared = ellipsisableName(q(c.name));
        EXPECT_EQ(prepared, expected) << c.name;
        // A separator inside a surrogate pair would leave lone surrogates, which the conversion to
        // UTF-8 replaces, so the text would not survive the round trip.
        EXPECT_EQ(QString::fromUtf8(prepared.toUtf8()), prepared) << c.name;
    }
}

TEST_F(TextFormat, EllipsisableNameKeepsNamesWithEmoji)
{
    // The emoji stands first, last or alone, and the last row mixes it with Devanagari clusters
    // that would otherwise be separated.
    const QString names[] = {
        q(kFamily),
        q("Team ") + q(kFamily),
        q(kFlag),
        q(kFlag) + q(" Max"),
        q("Zoe ") + q(kThumbsMedium),
        q("\u0905\u0928\u093F\u0932 \U0001F600"),
    };
    for (const QString &name : names)
        EXPECT_EQ(ellipsisableName(name), name) << name.toStdString();
}

TEST_F(TextFormat, LinkPattern)
{
    const struct
    {
        const char *text;
        bool link;
    } cases[] = {
        { "see https://example.com/page?x=1", true },
        { "http://www.example.org", true },
        { "write to a.b@example.de", true },
        { "name\u2019s@host.io", true },
        { "no link here", false },
        { "http://x", false },
        { "www.example.com", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(linkRegExp().match(q(c.text)).hasMatch(), c.link) << c.text;
}

// Units step by 1000, not 1024, and the value is cut rather than rounded: 1999 stays "1 KB" and
// 999'999 stays "999 KB".
TEST_F(TextFormat, Sizes)
{
    const struct
    {
        qint64 size;
        const char *text;
    } cases[] = {
        { 0, "0 B" },
        { 999, "999 B" },
        { 1000, "1 KB" },
        { 1999, "1 KB" },
        { 999'999, "999 KB" },
        { 1'500'000, "1 MB" },
        { 12'345'678'901, "12 GB" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(sizeToStr(c.size), q(c.text)) << c.size;
}

TEST_F(TextFormat, SeparatedNumbers)
{
    // QString compares null and empty as equal, so this accepts either.
    EXPECT_EQ(numberToSeparatedString(std::nullopt), QString());
    // Groups are counted from the right and the sign takes no part, so -1234 becomes -1'234 with
    // no separator after the minus.
    const struct
    {
        qint64 n;
        const char *text;
    } cases[] = {
        { 0, "0" },
        { 999, "999" },
        { 1000, "1'000" },
        { 1'234'567, "1'234'567" },
        { 123'456'789'012, "123'456'789'012" },
        { -1234, "-1'234" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(numberToSeparatedString(c.n), q(c.text)) << c.n;
}

TEST_F(TextFormat, AmountChoosesAmongFourForms)
{
    // The position in the array carries the meaning, and the four texts differ, so comparing texts
    // shows which index was chosen.
    const std::array<QString, 4> forms { q("many"), q("one"), q("ends in one"), q("few") };
    // The last two digits matter before the last one: 11, 12, 14, 111 and 112 take form 0,
    // although 21 and 121 take form 2 and 22 and 122 take form 3. Exactly 1 has form 1 to itself.
    const struct
    {
        qint64 n;
        int form;
    } cases[] = {
        { 0, 0 },  { 1, 1 },  { 2, 3 },   { 5, 0 },   { 11, 0 },  { 12, 0 },  { 14, 0 },  { 21, 2 },
        { 22, 3 }, { 25, 0 }, { 101, 2 }, { 111, 0 }, { 112, 0 }, { 121, 2 }, { 122, 3 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(amountToString(c.n, forms), forms[c.form]) << c.n;
}

// 21 has a form of its own in amountToString, but its English wording is the ordinary plural.
TEST_F(TextFormat, StickerCounts)
{
    EXPECT_EQ(stickersAmountToString(1), q("1 sticker in set"));
    EXPECT_EQ(stickersAmountToString(0), q("0 stickers in set"));
    EXPECT_EQ(stickersAmountToString(21), q("21 stickers in set"));
    EXPECT_EQ(stickersAmountToString(112), q("112 stickers in set"));
}

// The argument is in milliseconds and part seconds are dropped: 59'999 gives 59. Hours are not
// shown, so 3'723'000 ms, which is 1 h 2 min 3 s, reads "02:03".
TEST_F(TextFormat, VoiceMessageTime)
{
    EXPECT_EQ(getTime(0), q("00:00"));
    EXPECT_EQ(getTime(59'999), q("00:59"));
    EXPECT_EQ(getTime(3'723'000), q("02:03"));
    EXPECT_EQ(getTime(600'000), q("10:00"));
}

// Two names at most are written out and the rest are counted, so the third name already becomes "1
// more".
TEST_F(TextFormat, TypingLine)
{
    EXPECT_EQ(retrieveTypingString({ q("Ann") }), q("Ann is typing"));
    EXPECT_EQ(retrieveTypingString({ q("Ann"), q("Bob") }), q("Ann and Bob are typing"));
    EXPECT_EQ(retrieveTypingString({ q("Ann"), q("Bob"), q("Cid") }),
              q("Ann, Bob and 1 more are typing"));
    EXPECT_EQ(retrieveTypingString({ q("Ann"), q("Bob"), q("Cid"), q("Dan") }),
              q("Ann, Bob and 2 more are typing"));
    EXPECT_EQ(retrieveTypingString({}), QString());
}

// The flag says whether the content may be read as JSON keyed by language. The asked language
// comes first, then English, then an empty result; text that is not JSON is returned as it is.
TEST_F(TextFormat, LocalizedContent)
{
    const QString content = q(R"({"en": "Hello", "de": "Hallo"})");
    EXPECT_EQ(retrieveText(content, true, q("de")), q("Hallo"));
    EXPECT_EQ(retrieveText(content, true, q("fr")), q("Hello"));
    EXPECT_EQ(retrieveText(content, false, q("de")), content);
    EXPECT_EQ(retrieveText(std::nullopt, true, q("de")), QString());
    EXPECT_EQ(retrieveText(q("plain"), true, q("de")), q("plain"));
    EXPECT_EQ(retrieveText(q(R"({"de": "Hallo"})"), true, q("fr")), QString());
}

// A state source whose single setting the test can change while the holder is using it. The other
// answers stay empty.
class LanguageSetting : public ContextStateSource
{
public:
    // Empty stands for a language that has not been set.
    std::optional<QVariant> value;
    std::optional<double> navPanelWidth() const override { return std::nullopt; }
    std::optional<QString> channelsWebViewUrl() const override { return std::nullopt; }
    std::optional<QVariant> settingValue(const QString &key) const override
    {
        return key == u"language" ? value : std::nullopt;
    }
};

// Without a language argument retrieveText asks the application context, and it falls back to
// English while there is no holder or no setting.
TEST_F(TextFormat, LocalizedContentFollowsTheLanguageSetting)
{
    const QString content = q(R"({"en": "Hello", "de": "Hallo"})");
    // Before the context holder exists the English text is shown.
    EXPECT_EQ(retrieveText(content, true), q("Hello"));

    // Declared before the holder, because the holder gets only its address and the object has to
    // outlive that use.
    LanguageSetting setting;
    auto holder = std::make_shared<AppContextHolder>(Version(q("1.0.0")), q("1"), q("vx"), q("d"));
    holder->setStateSource(&setting);
    ServiceRegistry::instance().registerSingleton(holder);
    EXPECT_EQ(retrieveText(content, true), q("Hello"));
    // Changed after registration, and the next call must follow it, so the language may not be
    // remembered from the call before.
    setting.value = QVariant(q("de"));
    EXPECT_EQ(retrieveText(content, true), q("Hallo"));
    EXPECT_EQ(retrieveText(content), content);
    // Detached before the local source goes out of scope, since the registry may still share the
    // holder.
    holder->setStateSource(nullptr);
    // The registry is process-wide, and a holder left in it would break the first expectation
    // above on a repeated run. The checks before this are EXPECT, not ASSERT, because a fatal
    // failure would return early and skip the cleanup.
    ServiceRegistry::instance().reset();
}

} // namespace
} // namespace vx
