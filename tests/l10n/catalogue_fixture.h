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

} // namespace vx::l10n::test
