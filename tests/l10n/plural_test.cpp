#include "l10n/plural.h"

#include <gtest/gtest.h>

#include <string>

namespace vx::l10n {
namespace {

TEST(Plural, FormByCount)
{
    struct Case
    {
        qint64 n;
        PluralForm form;
    };
    // Only 10 to 20 are teens: 111 ends in one and 112 is few.
    const Case cases[] = {
        { 1, PluralForm::One },   { 2, PluralForm::Few },         { 5, PluralForm::Many },
        { 11, PluralForm::Many }, { 12, PluralForm::Many },       { 14, PluralForm::Many },
        { 20, PluralForm::Many }, { 21, PluralForm::EndsInOne },  { 22, PluralForm::Few },
        { 25, PluralForm::Many }, { 101, PluralForm::EndsInOne }, { 111, PluralForm::EndsInOne },
        { 112, PluralForm::Few }, { 0, PluralForm::Many },        { -1, PluralForm::Many },
    };
    for (const Case &c : cases)
        EXPECT_EQ(pluralForm(c.n), c.form) << c.n;
}

// The family's values are given as one, many (ending 0), ending 1, few (ending 2).
TEST(Plural, ChoosesTheMemberOfAFamily)
{
    const std::string one = "afterDay1", many = "afterDays0", endsInOne = "afterDays1",
                      few = "afterDays2";
    struct Case
    {
        qint64 n;
        const std::string &key;
    };
    const Case cases[] = { { 1, one },   { 2, few },        { 5, many },        { 11, many },
                           { 12, many }, { 21, endsInOne }, { 111, endsInOne }, { 112, few } };
    for (const Case &c : cases)
        EXPECT_EQ(choosePlural(c.n, one, many, endsInOne, few), c.key) << c.n;
}

} // namespace
} // namespace vx::l10n
