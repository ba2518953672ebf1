#pragma once

#include <QtGlobal>

namespace vx::l10n {

// The form of a counted text. The teens go by the last two digits, so 111 to 114 take Many as
// 11 to 14 do: Russian, Ukrainian, Polish, Czech and Latvian say "111 дней", never "111 день".
enum class PluralForm {
    One, // 1: the singular key, such as afterDay1
    Many, // 0, 5 to 20, 25 to 30, ..., 110 to 120: the key ending in 0
    EndsInOne, // 21, 31, ..., 101, 121: the key ending in 1
    Few, // 2 to 4, 22 to 24, ..., 102 to 104, 122 to 124: the key ending in 2
};

constexpr PluralForm pluralForm(qint64 n)
{
    if (n == 1)
        return PluralForm::One;
    const qint64 lastTwo = ((n % 100) + 100) % 100;
    if (lastTwo >= 10 && lastTwo <= 20)
        return PluralForm::Many;
    const qint64 r = lastTwo % 10;
    if (r == 1)
        return PluralForm::EndsInOne;
    if (r >= 2 && r <= 4)
        return PluralForm::Few;
    return PluralForm::Many;
}

// The value of a family that belongs to the count n.
template<typename T>
const T &choosePlural(qint64 n, const T &one, const T &many, const T &endsInOne, const T &few)
{
    switch (pluralForm(n)) {
    case PluralForm::One:
        return one;
    case PluralForm::EndsInOne:
        return endsInOne;
    case PluralForm::Few:
        return few;
    case PluralForm::Many:
        break;
    }
    return many;
}

} // namespace vx::l10n
