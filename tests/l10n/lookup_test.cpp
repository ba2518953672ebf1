/*
 * Drives the text lookup from the English defaults through loads of several languages, and checks
 * which catalogue answers. The current locale name and the registered catalogues are shared by all
 * calls: S::load changes both, the S accessors read them at each call, and findExact shows which
 * catalogue object stands behind a name. A key that the catalogue lacks, or a locale without one,
 * gets the English text. The LookupTest fixture resets this state around each test, so a test sees
 * only its own loads.
 */
#include "l10n_fixture.h"
#include "test_util.h"

#include "l10n/locale.h"
#include "l10n/s.h"

namespace vx::l10n::test {
namespace {

using vx::test::q;

Locale loc(const char *language)
{
    return Locale(q(language));
}

// An empty `country` is passed on as an empty string, not as an absent one;
// LocaleNamesResolveToTheirCatalogue expects both to give the same name.
Locale loc(const char *language, const char *country)
{
    return Locale(q(language), q(country));
}

TEST_F(LookupTest, BeforeAnyLoadEveryTextIsEnglish)
{
    EXPECT_EQ(S::cancelButton(), q("Cancel"));
    EXPECT_EQ(S::userKickMemberChat("Anna", "Ben"), q("Anna kicked Ben from the chat"));
    EXPECT_EQ(currentLocaleName(), q("en_US"));
}

TEST_F(LookupTest, KnownLocaleAnswersFromItsCatalogue)
{
    const S s = S::load(loc("de"));
    EXPECT_EQ(currentLocaleName(), q("de"));
    EXPECT_EQ(s.cancelButton(), q("Abbrechen"));
    // "hat" and "aus dem Chat entfernt" with no spaces but the catalogue's own.
    EXPECT_EQ(S::userKickMemberChat("Anna", "Ben"), q("Anna hat Ben aus dem Chat entfernt"));
    EXPECT_EQ(S::percents(42), q("42%"));
}

TEST_F(LookupTest, CatalogueMayReorderAndLeaveOutArguments)
{
    S::load(loc("de"));
    // The German text places the first argument second, and typingFew drops the count 4
    // altogether.
    EXPECT_EQ(S::inviteUserToChat("Anna", "Ben"), q("Ben hat Anna in den Chat eingeladen"));
    EXPECT_EQ(S::typingFew("Anna", "Ben", 4), q("Anna, Ben und weitere schreiben"));
}

TEST_F(LookupTest, MissingKeyFallsBackToEnglishForThatKeyOnly)
{
    S::load(loc("de"));
    EXPECT_EQ(S::cancelButton(), q("Abbrechen"));
    EXPECT_EQ(S::rejectInviteToChat("Ann"), q("Ann has rejected the invite to  the chat"));
    EXPECT_EQ(S::indexOfAmount(3, 12), q("3 of 12"));
}

TEST_F(LookupTest, UnknownLocaleBecomesCurrentWithEnglishTexts)
{
    S::load(loc("xx"));
    EXPECT_EQ(currentLocaleName(), q("xx"));
    EXPECT_EQ(S::cancelButton(), q("Cancel"));
    EXPECT_EQ(S::rejectInviteToChat("Ann"), q("Ann has rejected the invite to  the chat"));
    // A supported language afterwards answers at once.
    S::load(loc("de"));
    EXPECT_EQ(S::cancelButton(), q("Abbrechen"));
    S::load(loc("en"));
    EXPECT_EQ(S::cancelButton(), q("Cancel"));
}

TEST_F(LookupTest, InitializeMessagesReportsWhetherTheNameResolves)
{
    EXPECT_FALSE(initializeMessages(q("xx")));
    // A failed name creates no registry, so everything stays on the defaults.
    setCurrentLocaleName(q("de"));
    EXPECT_EQ(S::cancelButton(), q("Cancel"));
    EXPECT_TRUE(initializeMessages(q("de")));
    EXPECT_EQ(S::cancelButton(), q("Abbrechen"));
}

// A name already resolved to no catalogue must see one registered later.
TEST_F(LookupTest, RegisteringForgetsTheRememberedResolution)
{
    ASSERT_TRUE(initializeMessages(q("en")));
    setCurrentLocaleName(q("de"));
    // This lookup must come before the registration: it makes the missing "de" a remembered
    // result, which the next initializeMessages has to drop for the German text to appear.
    EXPECT_EQ(S::cancelButton(), q("Cancel"));
    ASSERT_TRUE(initializeMessages(q("de")));
    EXPECT_EQ(S::cancelButton(), q("Abbrechen"));
}

struct LoadCase
{
    Locale locale;
    const char *current;
    const char *contacts; // contactListContacts in the chosen catalogue
};

// The rows run with no reset between them. The current name and the answering catalogue can
// differ: "ru_d" stays the name over Russian texts, and "zz_Latn" stays the name over English
// ones.
TEST_F(LookupTest, LocaleNamesResolveToTheirCatalogue)
{
    const LoadCase cases[] = {
        { loc("pt-br", ""), "pt_BR", "Contatos" },
        { loc("pt", "BR"), "pt_BR", "Contatos" },
        { loc("pt"), "pt", "Contactos" },
        { loc("pt", ""), "pt", "Contactos" },
        { loc("pt", "PT"), "pt_PT", "Contactos" },
        { loc("iw"), "he", "אנשי קשר" },
        { loc("ru_d", ""), "ru_d", "Контакты" },
        { loc("ru", "RU"), "ru_RU", "Контакты" },
        { Locale(q("zz"), std::nullopt, q("Latn")), "zz_Latn", "Contacts" },
        { loc("xx"), "xx", "Contacts" },
    };
    for (const LoadCase &c : cases) {
        S::load(c.locale);
        EXPECT_EQ(currentLocaleName(), q(c.current)) << c.current;
        EXPECT_EQ(S::contactListContacts(), q(c.contacts)) << c.current;
    }
}

TEST_F(LookupTest, RegionalLocaleRegistersTheLanguage)
{
    S::load(loc("de", "CH"));
    EXPECT_EQ(currentLocaleName(), q("de_CH"));
    EXPECT_EQ(S::cancelButton(), q("Abbrechen"));
    EXPECT_EQ(findGeneratedMessagesFor(q("de_CH")), findExact(q("de")));
}

TEST_F(LookupTest, CatalogueIsMadeOnceAndReused)
{
    S::load(loc("de"));
    const Catalogue *german = findExact(q("de"));
    // Without this check, two null pointers would pass as the reused catalogue below.
    ASSERT_NE(german, nullptr);
    S::load(loc("ru"));
    EXPECT_EQ(S::contactListContacts(), q("Контакты"));
    S::load(loc("de"));
    EXPECT_EQ(findExact(q("de")), german);
    EXPECT_EQ(S::cancelButton(), q("Abbrechen"));
    EXPECT_EQ(findExact(q("pt_BR")), findExact(q("pt_BR")));
    EXPECT_NE(findExact(q("pt_BR")), findExact(q("pt")));
    // findExact does not rewrite its argument: the hyphenated form is no catalogue name, although
    // loading "pt-br" finds "pt_BR".
    EXPECT_EQ(findExact(q("pt-br")), nullptr);
}

// The S returned by a load is not tied to that load's language; `german` answers in English once
// English is current.
TEST_F(LookupTest, EarlierAccessorFollowsTheLastLoad)
{
    const S german = S::load(loc("de"));
    S::load(loc("en"));
    EXPECT_EQ(german.cancelButton(), q("Cancel"));
    // A text made before keeps the language it was made in.
    S::load(loc("de"));
    const QString stored = S::userKickMemberChat("Anna", "Ben");
    S::load(loc("en"));
    EXPECT_EQ(stored, q("Anna hat Ben aus dem Chat entfernt"));
}

} // namespace
} // namespace vx::l10n::test
