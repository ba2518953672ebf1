/*
 * Checks plural choice at three levels: the form that a count maps to, the family member picked
 * for that form, and the finished text in several languages. The first two tests need no
 * catalogue; the last goes through the CatalogueTest fixture and countedText, so it also covers
 * the translated members.
 */
#include "catalogue_fixture.h"
#include "l10n/plural.h"

#include <gtest/gtest.h>

#include <string>

namespace vx::l10n {
namespace {

// One is kept for exactly 1; 21, 101 and 1001 give EndsInOne. Once the teens are ruled out, the
// last digit decides: 22 and 102 are Few, 25 is Many. 213 is Many because of its 13. Zero and -1
// are Many too.
TEST(Plural, FormByCount)
{
    struct Case
    {
        qint64 n;
        PluralForm form;
    };
    // The teens go by the last two digits: 111 to 114 are many, as 11 to 14 are.
    const Case cases[] = {
        { 1, PluralForm::One },         { 2, PluralForm::Few },
        { 5, PluralForm::Many },        { 11, PluralForm::Many },
        { 12, PluralForm::Many },       { 14, PluralForm::Many },
        { 20, PluralForm::Many },       { 21, PluralForm::EndsInOne },
        { 22, PluralForm::Few },        { 25, PluralForm::Many },
        { 101, PluralForm::EndsInOne }, { 102, PluralForm::Few },
        { 110, PluralForm::Many },      { 111, PluralForm::Many },
        { 112, PluralForm::Many },      { 114, PluralForm::Many },
        { 115, PluralForm::Many },      { 121, PluralForm::EndsInOne },
        { 122, PluralForm::Few },       { 211, PluralForm::Many },
        { 213, PluralForm::Many },      { 1001, PluralForm::EndsInOne },
        { 1011, PluralForm::Many },     { 0, PluralForm::Many },
        { -1, PluralForm::Many },
    };
    for (const Case &c : cases)
        EXPECT_EQ(pluralForm(c.n), c.form) << c.n;
}

// The family's values are given as one, many (ending 0), ending 1, few (ending 2).
TEST(Plural, ChoosesTheMemberOfAFamily)
{
    // Case refers to these strings instead of copying them, so they are declared before the table
    // and outlive it.
    const std::string one = "afterDay1", many = "afterDays0", endsInOne = "afterDays1",
                      few = "afterDays2";
    struct Case
    {
        qint64 n;
        const std::string &key;
    };
    // 21 takes "afterDays1" and not "afterDay1", which is for 1 alone; 111 counts as a teen and
    // takes "afterDays0".
    const Case cases[]
        = { { 1, one },        { 2, few },    { 5, many },   { 11, many },       { 12, many },
            { 21, endsInOne }, { 111, many }, { 112, many }, { 121, endsInOne }, { 122, few } };
    for (const Case &c : cases)
        EXPECT_EQ(choosePlural(c.n, one, many, endsInOne, few), c.key) << c.n;
}

// Counts ending in 11 to 14 read as the teens do in the languages whose families tell them
// apart; counts ending in 1 to 4 after another tens digit read as 1 to 4 do.
using test::CatalogueTest;

TEST_F(CatalogueTest, HundredsAndOneToFourteenReadInTheirLanguage)
{
    struct Case
    {
        const char *locale;
        const test::PluralFamily &family;
        qint64 n;
        const char *text;
    };
    // Latvian 101 reads as the singular but 111 and 311 as the plural; Polish 122 takes the form
    // of 2 and 112 that of 12.
    const Case cases[] = {
        { "ru", test::kDayFamily, 111, "111 дней" },
        { "ru", test::kDayFamily, 121, "121 день" },
        { "ru", test::kMinuteFamily, 213, "213 минут назад" },
        { "ru", test::kStickerFamily, 112, "112 стикеров в наборе" },
        { "ru", test::kHourFamily, 124, "124 часа" },
        { "uk", test::kDayFamily, 111, "111 днів" },
        { "uk", test::kHourFamily, 1012, "1012 годин" },
        { "pl", test::kHourFamily, 112, "112 godzin" },
        { "pl", test::kHourFamily, 122, "122 godziny" },
        { "cs", test::kDayFamily, 112, "112 Dnů" },
        { "cs", test::kStickerFamily, 114, "114 nálepek v sadě" },
        { "lv", test::kDayFamily, 111, "111 dienas" },
        { "lv", test::kMinuteFamily, 311, "311 minūtes atpakaļ" },
        { "lv", test::kDayFamily, 101, "101 diena" },
        { "bg", test::kDayFamily, 111, "111 дни" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(test::countedText(c.locale, c.family, c.n).toStdString(), c.text)
            << c.locale << " " << c.n;
}

} // namespace
} // namespace vx::l10n
