#pragma once

#include <QtGlobal>

namespace vx::l10n {

// The form of a counted text. Only 10 to 20 count as teens, so 111 takes EndsInOne and 112
// Few; every language's family of four keys is filled to read well with that.
enum class PluralForm {
    One, // 1: the singular key, such as afterDay1
    Many, // 0, 5 to 20, 25 to 30, ...: the key ending in 0
    EndsInOne, // 21, 31, ..., 101, 111: the key ending in 1
    Few, // 2 to 4, 22 to 24, ..., 112 to 114: the key ending in 2
};

constexpr PluralForm pluralForm(qint64 n)
{
    if (n == 1)
        return PluralForm::One;
    if (n >= 10 && n <= 20)
        return PluralForm::Many;
    const qint64 r = ((n % 10) + 10) % 10;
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
