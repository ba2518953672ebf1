/*
 * Pins the Arabic catalogue: the exact wording of chosen texts, the form a count gets, the place
 * of arguments, the texts that may equal English and the scripts allowed. Table tests look up
 * single keys through textOf with real arguments. Tests over the whole catalogue go through
 * forEachText and compare with englishText filled with the markers from markersFor, so both sides
 * are templates holding "{1}" and not sample values. The letter rules stand apart in
 * arabicCharacterRules, which works on the CheckedText that catalogueText builds.
 */
#include "catalogue_fixture.h"

#include "l10n/plural.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <set>

#include <string>

namespace vx::l10n::test {
namespace {

const char *const kLocale = "ar";

struct TextCase
{
    const char *key;
    QStringList args;
    const char *expected;
};

// Gives "{1}", "{2}" and so on up to the argument count in kKeys, or an empty list for a text
// without arguments. The key must exist in kKeys, since the result of keyNamed is dereferenced
// directly.
QStringList markersFor(const char *key)
{
    QStringList markers;
    for (int n = 1; n <= kKeys[static_cast<std::size_t>(*keyNamed(key))].args; ++n)
        markers << QStringLiteral("{%1}").arg(n);
    return markers;
}

std::set<std::string> keysEqualToEnglish()
{
    std::set<std::string> keys;
    forEachText(kLocale, [&](const char *key, const QString &text) {
        if (text == englishText(*keyNamed(key), markersFor(key)))
            keys.insert(key);
    });
    return keys;
}

TEST_F(CatalogueTest, ArabicTextsKeepTheirExactForm)
{
    // Blanks count, as nothing is trimmed before the comparison: minuteAgo1 starts with one and
    // waitVideoProcessing ends with one. The no-break space in registerTitle is written as an
    // escape to tell it from a plain blank.
    const TextCase cases[] = {
        // The argument comes first, the word after it.
        { "phone", { "5" }, "5 هاتف" },
        { "price", { "$0.25" }, "$0.25 سعر" },
        { "indexOfAmount", { "3", "7" }, "3 من 7" },
        // The third argument, the number of further typists, is joined like the names.
        { "typingFew", { "Ann", "Bob", "4" }, "Ann و Bob و 4 يكتبون" },
        { "rejectInviteToChat", { "Ann" }, "رفض Ann دعوة الدردشة" },
        { "minuteAgo1", { "1" }, " قبل 1 دقيقة" },
        { "minutesAgo0", { "5" }, "قبل 5 دقيقة" },
        { "minutesAgo1", { "21" }, "قبل 21 دقيقة" },
        { "minutesAgo2", { "3" }, "قبل 3 دقيقة" },
        { "justNow", {}, " حتى الآن" },
        { "waitVideoProcessing", {}, "تعديل الفيديو... " },
        { "version", {}, "نسخة" },
        { "fileIsTooLarge", { "100" }, "يجب أن يكون حجم الملف أقل من 100MB" },
        { "permissionDenied", { "الكاميرا" }, "السماح للوصولالكاميرا في اعدادات التطبيقات" },
        { "percents", { "42" }, "42%" },
        { "releaseDate", {}, "29.July.2024" },
        { "upsupportedDevice",
          {},
          "Unable to obtain push notifications token. Restart the application or phone and "
          "try again" },
        { "appVersion", { "2.1" }, "Vantrelux 2.1" },
        { "inviteFriendText3", { "vx-42" }, "معرّفي في Vantrelux: vx-42" },
        { "haldercot", { "2024" }, "هالدركوت 2024" },
        { "instantMessenger", {}, "تطبيق مراسلة فورية من Haldercot" },
        { "deleteChannelGuide", { "نعم" }, "لتأكيد الحذف أدخل نعم في الحقل أدناه واضغط DELETE" },
        { "member", {}, "عضو" },
        { "groupChatInviteMessage", { "Ann" }, " دعاك Ann إلى الدردشة الجماعية" },
        { "registerTitle", {}, "أدخل اسم المستخدم\u00A0للتسجيل" },
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key, c.args).toStdString(), c.expected) << c.key;
}

// Each family gives one text whatever the count, except that weeks have a plural.
TEST_F(CatalogueTest, ArabicCountedTextsAreOneFormPerFamily)
{
    const struct
    {
        // The keys stand in the order in which choosePlural takes them. They live in the array for
        // the whole loop, so a reference to the chosen one stays valid.
        std::string one, many, endsInOne, few;
        const char *singular;
        const char *plural;
    } families[] = {
        { "afterDay1", "afterDays0", "afterDays1", "afterDays2", "{1} يوم", "{1} يوم" },
        { "afterHour1", "afterHours0", "afterHours1", "afterHours2", "{1} ساعة", "{1} ساعة" },
        { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2", "{1} أسبوع", "{1} أسابيع" },
        { "stickerInPack1", "stickersInPack0", "stickersInPack1", "stickersInPack2",
          "{1} ملصق في المجموعة", "{1} ملصق في المجموعة" },
        { "member", "membersFromFive", "membersOne", "membersBeforeFive", "عضو", "أفراد" },
    };
    for (const auto &f : families) {
        // The counts cover 1 itself, the endings 1, 2 and 5, and the numbers 11 and 111, which end
        // in 1 without being 1.
        for (const qint64 n : { 1, 2, 5, 11, 21, 22, 25, 111 }) {
            const std::string &key = choosePlural(n, f.one, f.many, f.endsInOne, f.few);
            // Only the count 1 takes the singular, so 21 weeks expect the plural with 21 put in
            // for {1}. The member words hold no marker, and replace leaves them as they are.
            const QString expected = QString::fromUtf8(n == 1 ? f.singular : f.plural)
                                         .replace(QStringLiteral("{1}"), QString::number(n));
            const QStringList args = markersFor(key.c_str()).isEmpty()
                ? QStringList()
                : QStringList { QString::number(n) };
            EXPECT_EQ(textOf(kLocale, key.c_str(), args).toStdString(), expected.toStdString())
                << key << " " << n;
        }
    }
}

TEST_F(CatalogueTest, ArabicTemplatesUseEveryArgumentOnceInOrder)
{
    forEachText(kLocale, [&](const char *key, const QString &text) {
        // Starting at -1 lets a marker at index 0 pass. In "{1} من {2}" the positions are 0 and 7,
        // so both comparisons hold. Positions follow the stored order of characters, so
        // right-to-left display plays no part.
        qsizetype last = -1;
        for (const QString &marker : markersFor(key)) {
            EXPECT_EQ(text.count(marker), 1) << key << " " << marker.toStdString();
            EXPECT_GT(text.indexOf(marker), last) << key << " " << marker.toStdString();
            last = text.indexOf(marker);
        }
    });
}

// Beyond these, a text equal to English would be one left untranslated.
TEST_F(CatalogueTest, ArabicTextsEqualToEnglishAreTheKnownOnes)
{
    const std::set<std::string> expected {
        "addContactHint",
        "appTitle",
        "bluetooth",
        "drawerVantreluxId",
        "vantreluxIdLabel",
        "vxId",
        "releaseDate",
        "upsupportedDevice",
        "percents",
        // The product's name in Latin letters, then the version.
        "appVersion",
    };
    // Equality works both ways: a new text equal to English fails, and so does a listed one that
    // has since been translated.
    EXPECT_EQ(keysEqualToEnglish(), expected);
}

TEST_F(CatalogueTest, ArabicNamesTheProductInLatinWhereEnglishDoes)
{
    forEachText(kLocale, [&](const char *key, const QString &text) {
        const bool english
            = englishText(*keyNamed(key), markersFor(key)).contains(QStringLiteral("Vantrelux"));
        EXPECT_EQ(text.contains(QStringLiteral("Vantrelux")), english) << key;
    });
}

// Arabic letters; Latin only for the product's name and in the few texts that keep a Latin
// word.
TEST_F(CatalogueTest, ArabicLettersAndTheLatinWordsKept)
{
    forEachText(kLocale, [&](const char *key, const QString &text) {
        arabicCharacterRules(catalogueText(key, text));
    });
}

} // namespace

void arabicCharacterRules(const CheckedText &t)
{
    const auto options = QRegularExpression::UseUnicodePropertiesOption;
    // A double negation: what is neither a non-letter nor Arabic nor Latin is a letter of another
    // script. Digits, blanks and punctuation are non-letters and pass.
    static const QRegularExpression foreignLetter(QStringLiteral("[^\\P{L}\\p{Arabic}\\p{Latin}]"),
                                                  options);
    static const QRegularExpression latinWord(QStringLiteral("\\p{Latin}+"), options);
    // Latin words allowed per key, compared whole and with case: "GIFs" would be captured as one
    // run and differ from "GIF". In "(a-z)" the hyphen splits the run, hence two entries.
    static const QHash<QString, QSet<QString>> kept {
        { "deleteChannelGuide", { "DELETE" } },
        { "phoneApproveInfo", { "SMS" } },
        { "phoneSmsCode", { "SMS" } },
        { "fileIsTooLarge", { "MB" } },
        { "gifs", { "GIF" } },
        { "gifsNotSetUp", { "GIF" } },
        { "pressRecToRecord", { "REC" } },
        { "restoreProfileButton", { "ID" } },
        { "vxAlias", { "VX" } },
        { "instantMessenger", { "Haldercot" } },
        { "personalIdDescription", { "a", "z" } }, // "(a-z)"
    };
    // Tested ahead of the return below, so it binds the texts equal to English too.
    EXPECT_FALSE(t.text.contains(foreignLetter)) << t.key;
    // A text equal to English keeps its English words.
    if (t.text == t.english)
        return;
    QSet<QString> allowed = kept.value(QString::fromLatin1(t.key));
    allowed << "Vantrelux";
    // In "100MB" the digits are no part of the match, so the word looked up is "MB".
    for (const QRegularExpressionMatch &m : latinWord.globalMatch(t.text))
        EXPECT_TRUE(allowed.contains(m.captured())) << t.key << " " << m.captured().toStdString();
}

} // namespace vx::l10n::test
