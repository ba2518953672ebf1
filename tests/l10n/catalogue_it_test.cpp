/*
 * Checks the Italian texts: exact wording, texts inserted into other texts, texts that equal the
 * English ones, counted forms and the script used. Expected values are string literals except
 * where the English text itself is the reference. For counted texts keyFor turns a family and a
 * number into the key, and textOf then fills in the number. The script check is an internal
 * helper, used by the test here and by italianCharacterRules, which makes it reachable from
 * outside the file.
 */
#include "catalogue_fixture.h"

#include "l10n/plural.h"
#include "test_util.h"

#include <QStringView>

namespace vx::l10n::test {
namespace {

constexpr const char *kLocale = "it";

// The view owns no characters. It is meant for string literals, which live as long as the program;
// a temporary QString put here would leave it dangling.
struct Exact
{
    const char *key;
    QStringList args;
    QStringView expected;
};

// A lookup without an expected text, for cases where the reference is computed instead of written
// down.
struct Call
{
    const char *key;
    QStringList args;
};

// The members are filled by position, so every initializer has to keep the order one, many,
// endsInOne, few. A swap compiles without complaint, as all four have the same type.
struct Family
{
    const char *one;
    const char *many;
    const char *endsInOne;
    const char *few;
};

// One number tried on one family; the expected text includes the number.
struct Counted
{
    Family family;
    qint64 n;
    QStringView expected;
};

// The key of a counted family that the interface picks for n.
const char *keyFor(const Family &f, qint64 n)
{
    return choosePlural(n, f.one, f.many, f.endsInOne, f.few);
}

TEST_F(CatalogueTest, ItalianTextsHoldTheirExactCharacters)
{
    // The copyVXid text has the typographic apostrophe ’ and not the ASCII one, and the exact
    // comparison tells them apart.
    const Exact cases[] = {
        { "typingFew", { "Anna", "Luca", "2" }, u"Anna, Luca e 2 altri stanno scrivendo" },
        { "typingTwo", { "Anna", "Luca" }, u"Anna e Luca stanno digitando" },
        { "indexOfAmount", { "2", "5" }, u"2 da 5" },
        { "wizardSteps", { "2", "5" }, u"Passo 2 di 5:" },
        { "inviteUserToChat", { "Anna", "Luca" }, u"Anna è stato invitato alla chat da Luca" },
        { "userKickMemberChat", { "Anna", "Luca" }, u"Anna ha rimosso Luca dalla chat" },
        // The first two lines end in a blank before the line break.
        { "donationDescription",
          {},
          u"Grazie per aver usato Vantrelux Messenger. \nVantrelux è gratuito, ma apprezziamo "
          u"qualsiasi donazione per migliorare questo prodotto. \nPuoi sostenere il nostro "
          u"personale con un caffè." },
        { "deleteLocallyWarnNoBackup",
          {},
          u"Attenzione! Senza un backup eseguito, non è possibile tornare a Vantrelux come lo "
          u"stesso utente. Si consiglia il backup" },
        { "deleteChannelConfirmation", {}, u"SÌ" },
        { "quickCallResponseHint", { "3" }, u"È possibile creare fino a 3 risposte rapide." },
        { "copyVXid", {}, u"L’ID-Vantrelux è stato copiato negli appunti" },
        { "instantMessenger", {}, u"Messaggero anonimo di Haldercot" },
        { "originTitle", {}, u"Made with care" },
        { "releaseDate", {}, u"29.July.2024" },
        { "bluetooth", {}, u"bluetooth" },
        { "continueButton", {}, u"continuare" },
        { "sendTo", {}, u"Inviare a ..." },
        { "yourMessageMark", {}, u"Lei:" },
        // The chat status shown with an animated ellipsis.
        { "typing", {}, u"sta scrivendo" },
    };
    for (const Exact &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key, c.args), c.expected.toString()) << c.key;
}

// Texts that go into other texts read well there.
TEST_F(CatalogueTest, ItalianTextsComposeWithTheirParts)
{
    // Adds the quotation marks around an inserted text. The surrounding templates do not have
    // them, so with the plain text the result would lack the quotes around "Crea".
    const auto quoted = [](const char *key) {
        return QStringLiteral("\"") + textOf(kLocale, key) + QStringLiteral("\"");
    };
    // Inserted texts are looked up, while the results are written out. Rewording a part such as
    // "SÌ" or "microfono" therefore fails here too, a reminder to read the whole sentence again.
    const Exact cases[] = {
        { "deleteChannelGuide",
          { textOf(kLocale, "deleteChannelConfirmation") },
          u"Per confermare la cancellazione, digita SÌ nell'input sottostante e premi DELETE" },
        { "pressToCreateChannel",
          { quoted("create") },
          u"Premi il pulsante \"Crea\" per creare il tuo canale" },
        { "pressToSeeAll",
          { quoted("channelListAll") },
          u"Vai alla scheda \"Tutti\" e vedi se qualcosa ti interessa" },
        { "pressToSeeMy",
          { quoted("channelListMy") },
          u"Vai al tag \"I miei\" per creare il tuo canale" },
        { "permissionDenied",
          { textOf(kLocale, "microphone") },
          u"Consentire accesso a microfono nelle impostazioni applicazione" },
    };
    for (const Exact &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key, c.args), c.expected.toString()) << c.key;
}

TEST_F(CatalogueTest, ItalianTextsEqualToEnglish)
{
    // These entries have to follow the English text: a change on either side alone makes them
    // differ.
    const Call cases[] = {
        { "upsupportedDevice", {} }, { "appVersion", { "2.1" } }, { "percents", { "40" } },
        { "haldercot", { "Lab" } },  { "drawerFaq", {} },         { "timeUnitSecond", {} },
    };
    // keyNamed turns the name into the key that englishText needs. Its result is dereferenced, so
    // only names of existing keys belong in the list. Both sides get the same arguments.
    for (const Call &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key, c.args), englishText(*keyNamed(c.key), c.args)) << c.key;
}

// Every count picks its key as the interface does; 21, 31, ... take the plural in Italian.
TEST_F(CatalogueTest, ItalianCountedTextsReadWellForEveryCount)
{
    const Family minutes { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2" };
    const Family stickers { "stickerInPack1", "stickersInPack0", "stickersInPack1",
                            "stickersInPack2" };
    const Family days { "afterDay1", "afterDays0", "afterDays1", "afterDays2" };
    const Family hours { "afterHour1", "afterHours0", "afterHours1", "afterHours2" };
    const Family weeks { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2" };
    // The numbers sit where forms could be confused: 11, 21 and 111 end in 1 but have to read
    // "minuti", and only 1 reads "minuto". The sticker wording stays the same for every number
    // tried.
    const Counted cases[] = {
        { minutes, 1, u"da 1 minuto" },
        { minutes, 3, u"da 3 minuti" },
        { minutes, 11, u"da 11 minuti" },
        { minutes, 21, u"da 21 minuti" },
        { minutes, 111, u"da 111 minuti" },
        { stickers, 0, u"0 sticker nel Set" },
        { stickers, 1, u"1 sticker nel Set" },
        { stickers, 3, u"3 sticker nel Set" },
        { stickers, 21, u"21 sticker nel Set" },
        { days, 1, u"1 giorno" },
        { days, 21, u"21 giorni" },
        { hours, 1, u"1 ora" },
        { hours, 12, u"12 ore" },
        { hours, 22, u"22 ore" },
        // The week texts put the number after the word.
        { weeks, 1, u"settimana 1" },
        { weeks, 3, u"settimane 3" },
    };
    for (const Counted &c : cases) {
        // Choosing the key here, instead of naming it in the table, tests the choice and the
        // wording together.
        const char *key = keyFor(c.family, c.n);
        EXPECT_EQ(textOf(kLocale, key, { QString::number(c.n) }), c.expected.toString())
            << key << " " << c.n;
    }

    // Call participants: the number, a blank and the count word.
    const Family members { "member", "membersFromFive", "membersOne", "membersBeforeFive" };
    // The catalogue text is only the word, so the number is put in front, giving "21 membri". The
    // list leaves out 1 because the expected word is the plural.
    for (qint64 n : { 2, 5, 21, 22 })
        EXPECT_EQ(QString::number(n) + QStringLiteral(" ") + textOf(kLocale, keyFor(members, n)),
                  QString::number(n) + QStringLiteral(" membri"))
            << n;
}

// Italian is written in Latin letters: ASCII, the accented letters of Latin-1 and the marks « » ’.
void italianScript(const CheckedText &checked)
{
    const char *key = checked.key;
    const QString &text = checked.text;
    // Collects all offending characters, so a text fails once and the message shows them together.
    QString stray;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        // isLetter keeps out × and ÷, which lie between the accented letters of this range.
        // Everything below 0x80 passes, including the line breaks of the donation text.
        const bool latin = u < 0x80 || (u >= 0xC0 && u <= 0xFF && ch.isLetter());
        if (!latin && u != u'«' && u != u'»' && u != u'’')
            stray += ch;
    }
    EXPECT_TRUE(stray.isEmpty()) << key << ": " << stray.toStdString();
}

TEST_F(CatalogueTest, ItalianTextsStayInLatinScript)
{
    // Calls italianScript directly; a rule added only to italianCharacterRules would not run in
    // this test.
    forEachText(kLocale, [&](const char *key, const QString &text) {
        italianScript(catalogueText(key, text));
    });
}

} // namespace

// Gives code outside this file access to the script check, which is hidden in the unnamed
// namespace.
void italianCharacterRules(const CheckedText &t)
{
    italianScript(t);
}

} // namespace vx::l10n::test
