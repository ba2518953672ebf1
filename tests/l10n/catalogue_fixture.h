#pragma once

#include "l10n/catalogue.h"
#include "l10n/keys.h"
#include "l10n/text_lookup.h"
#include "text_rules.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vx::l10n::test {

// Tests of the shipped catalogues: every test starts and ends with the built-in tables and no
// locale loaded.
class CatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override { testing::reset(); }
    void TearDown() override { testing::reset(); }
};

// The key of the given name, if the master list has it.
std::optional<Key> keyNamed(const char *name);

// The shipped catalogue of exactly this locale name; fails the test when there is none.
const Catalogue &catalogue(const char *localeName);

// The text of `key` in `localeName`'s catalogue with the arguments in place; fails the test
// when the catalogue or the key is missing.
QString textOf(const char *localeName, const char *key, const QStringList &args = {});

// Calls `check(keyName, text)` for every key of the catalogue, each template with its
// arguments left as their markers "{1}", "{2}", "{3}".
void forEachText(const char *localeName,
                 const std::function<void(const char *key, const QString &text)> &check);

// The catalogue text of `key` as the character rules see it: its argument count and the English
// text of the key beside it.
CheckedText catalogueText(const char *key, const QString &text);

// The 26 shipped catalogues besides English.
const QStringList &translatedLocales();

// The keys of a counted family, by the form that the plural rule picks.
struct PluralFamily
{
    const char *one, *many, *endsInOne, *few;
};
inline constexpr PluralFamily kDayFamily { "afterDay1", "afterDays0", "afterDays1", "afterDays2" };
inline constexpr PluralFamily kHourFamily { "afterHour1", "afterHours0", "afterHours1",
                                            "afterHours2" };
inline constexpr PluralFamily kMinuteFamily { "minuteAgo1", "minutesAgo0", "minutesAgo1",
                                              "minutesAgo2" };
inline constexpr PluralFamily kStickerFamily { "stickerInPack1", "stickersInPack0",
                                               "stickersInPack1", "stickersInPack2" };

// The text that `localeName` shows for the count n: the family's key that the plural rule picks,
// with n as its argument.
QString countedText(const char *localeName, const PluralFamily &family, qint64 n);

} // namespace vx::l10n::test
