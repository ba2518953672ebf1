#pragma once

#include "l10n/catalogue.h"
#include "l10n/text_lookup.h"

#include <gtest/gtest.h>

namespace vx::l10n {

// Generated from data/l10n/en.json and the small catalogues under tests/l10n/data/good/.
const CatalogueTable &fixtureCatalogues();

namespace test {

// Every test starts before the first load, with the fixture catalogues in place of the
// built-in ones, and leaves the built-in ones behind.
class LookupTest : public ::testing::Test
{
protected:
    void SetUp() override { l10n::testing::reset(&fixtureCatalogues()); }
    void TearDown() override { l10n::testing::reset(); }
};

} // namespace test

} // namespace vx::l10n
