/*
 * Holds the Polish texts of the catalogue to tables of literal strings and to writing rules. The
 * tables pair a key, with arguments where it is a template, with the text that textOf() must give;
 * for a count, counted() first lets choosePlural() pick one of the four keys of a Family. Other
 * tests walk the locale with forEachText(), collect keys into sets and compare these with fixed
 * sets, so a missing entry and a stale one both fail. polishWriting() judges one text at a time,
 * called from the last test and, through polishCharacterRules(), from outside.
 */
#include "catalogue_fixture.h"

#include "l10n/plural.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace vx::l10n::test {
namespace {

const char *const kLocale = "pl";

struct Fixed
{
    const char *key;
    QString text;
};

// A template with its arguments and the finished text. The order of args counts: { "3", "10" } for
// indexOfAmount must come out as "3 z 10", not "10 z 3".
struct Filled
{
    const char *key;
    QStringList args;
    QString text;
};

// The four keys of a counted text, in the order one, many (…0), ends in one (…1), few (…2).
struct Family
{
    // The constants below fill these fields by position, and all four have the same type. Two
    // swapped keys would still compile; the counted test notices them where their texts differ.
    const char *one;
    const char *many;
    const char *endsInOne;
    const char *few;
};

const Family kDays { "afterDay1", "afterDays0", "afterDays1", "afterDays2" };
const Family kHours { "afterHour1", "afterHours0", "afterHours1", "afterHours2" };
const Family kWeeks { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2" };
const Family kMinutes { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2" };
const Family kStickers { "stickerInPack1", "stickersInPack0", "stickersInPack1",
                         "stickersInPack2" };
// The key names follow another pattern here, but the positions are the same: membersFromFive for
// many, membersOne for ends in one, membersBeforeFive for few.
const Family kMembers { "member", "membersFromFive", "membersOne", "membersBeforeFive" };

struct Counted
{
    // A reference, not a copy, because counted() tells the member family by its address. Held by
    // value, the comparison with &kMembers would never be true, and the member keys would be
    // looked up with an argument.
    const Family &family;
    qint64 n;
    QString text;
};

// What a caller shows for the count n: the member keys are fixed texts, the others templates.
QString counted(const Family &f, qint64 n)
{
    // The key decides the form of the noun and the number is filled in afterwards: 22 with kHours
    // must lead to the key whose template turns "22" into "22 godziny".
    const char *key = choosePlural(n, f.one, f.many, f.endsInOne, f.few);
    if (&f == &kMembers)
        return textOf(kLocale, key);
    return textOf(kLocale, key, { QString::number(n) });
}

QHash<QByteArray, QString> textsOf(const char *locale)
{
    QHash<QByteArray, QString> texts;
    // The lambda holds texts by reference, so this relies on forEachText() making its calls before
    // it returns. The QByteArray key copies the characters, and insert() replaces an earlier
    // value, so a key met twice would keep its last text.
    forEachText(locale, [&](const char *key, const QString &text) { texts.insert(key, text); });
    return texts;
}

TEST_F(CatalogueTest, PolishFixedTextsAreExact)
{
    // Some rows, such as shareId, startButton and releaseDate, are English and also stand in the
    // set of PolishKeepsEnglishOnlyWhereListed. Translating one of them means changing both tests.
    const Fixed cases[] = {
        { "contactListChats", QStringLiteral("Rozmowy") },
        { "contactListContacts", QStringLiteral("Kontakty") },
        { "drawerChannels", QStringLiteral("Kanały") },
        { "drawerSettings", QStringLiteral("Ustawienia") },
        { "profileButton", QStringLiteral("Profil") },
        { "newGroup", QStringLiteral("Nowa Grupa") },
        { "groupChatStatusMember", QStringLiteral("Uczestnik") },
        { "groupChatStatusModerator", QStringLiteral("Moderator") },
        { "groupChatStatusOwner", QStringLiteral("Właściciel") },
        { "newMessage", QStringLiteral("Nowa wiadomość") },
        { "mediaMessageMarkVoice", QStringLiteral("Wiadomość głosowa") },
        { "incomingCall", QStringLiteral("Połączenie przychodzące") },
        { "pinnedMessage", QStringLiteral("Przypięta wiadomość") },
        { "blackList", QStringLiteral("Zablokowane kontakty") },
        { "channelInfoSubscribers", QStringLiteral("Subskrybenci") },
        // The same text as newMessage.
        { "newPost", QStringLiteral("Nowa wiadomość") },
        { "createBackup", QStringLiteral("Utwórz kopię zapasową") },
        { "enterAccessCode", QStringLiteral("Podaj kod dostępu") },
        { "accessDeniedByParentControl",
          QStringLiteral("Odmowa dostępu przez kontrolę rodzicielską") },
        { "encrypted", QStringLiteral("Szyfrowane od końca do końca") },
        { "appTitle", QStringLiteral("Vantrelux") },
        { "welcomeMessage", QStringLiteral("Witamy w Vantrelux!") },
        { "vantreluxIdLabel", QStringLiteral("Vantrelux ID:") },
        { "vxAlias", QStringLiteral("Nazwa użytkownika VX") },
        { "instantMessenger", QStringLiteral("Błyskawiczny Messenger Haldercot") },
        { "shareId", QStringLiteral("Share ID") },
        { "startButton", QStringLiteral("START") },
        { "releaseDate", QStringLiteral("29.July.2024") },
    };
    for (const Fixed &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key), c.text) << c.key;
}

TEST_F(CatalogueTest, PolishTemplatesPlaceTheirArguments)
{
    // Names go in unchanged: "Jan" stays "Jan" after "przez" and after "usunął", where a Polish
    // sentence would decline it.
    const Filled cases[] = {
        { "indexOfAmount", { "3", "10" }, QStringLiteral("3 z 10") },
        { "wizardSteps", { "2", "5" }, QStringLiteral("Krok 2 z 5:") },
        { "inviteUserToChat",
          { "Ola", "Jan" },
          QStringLiteral("Ola został zaproszony przez Jan do czatu") },
        { "userKickMemberChat", { "Ola", "Jan" }, QStringLiteral("Ola usunął Jan z czatu") },
        { "typingTwo", { "Ola", "Jan" }, QStringLiteral("Ola oraz Jan piszą") },
        { "typingFew", { "Ola", "Jan", "3" }, QStringLiteral("Ola, Jan oraz 3 piszą") },
        { "appVersion", { "1.4.2" }, QStringLiteral("Vantrelux 1.4.2") },
        { "haldercot", { "sp. z o.o." }, QStringLiteral("Haldercot sp. z o.o.") },
        { "percents", { "42" }, QStringLiteral("42%") },
    };
    for (const Filled &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key, c.args), c.text) << c.key;
}

// Polish counts: 1 alone, 2 to 4 and 22 to 24 in the nominative plural, the rest (21 too) in
// the genitive plural; "dzień" and the minutes after "przed" have one plural for all.
TEST_F(CatalogueTest, PolishCountedTextsAgreeWithTheirCount)
{
    // The counts sit at the borders of the rule. 12 ends in 2 like 22, yet it takes "tygodni" and
    // 22 takes "tygodnie"; 21 ends in 1, yet it takes "godzin" and not "godzina". Days expect
    // "dni" for 3, 5 and 21 alike, so the keys used for these counts must hold the same word.
    const Counted cases[] = {
        { kDays, 1, QStringLiteral("1 dzień") },
        { kDays, 5, QStringLiteral("5 dni") },
        { kDays, 21, QStringLiteral("21 dni") },
        { kDays, 3, QStringLiteral("3 dni") },
        { kHours, 1, QStringLiteral("1 godzina") },
        { kHours, 3, QStringLiteral("3 godziny") },
        { kHours, 5, QStringLiteral("5 godzin") },
        { kHours, 21, QStringLiteral("21 godzin") },
        { kHours, 22, QStringLiteral("22 godziny") },
        { kWeeks, 1, QStringLiteral("1 tydzień") },
        { kWeeks, 2, QStringLiteral("2 tygodnie") },
        { kWeeks, 12, QStringLiteral("12 tygodni") },
        { kWeeks, 21, QStringLiteral("21 tygodni") },
        { kWeeks, 22, QStringLiteral("22 tygodnie") },
        { kMinutes, 1, QStringLiteral("przed 1 minutą") },
        { kMinutes, 3, QStringLiteral("przed 3 minutami") },
        { kMinutes, 5, QStringLiteral("przed 5 minutami") },
        { kMinutes, 21, QStringLiteral("przed 21 minutami") },
        { kStickers, 1, QStringLiteral("1 Naklejka w zestawie") },
        { kStickers, 3, QStringLiteral("3 Naklejki w zestawie") },
        { kStickers, 12, QStringLiteral("12 Naklejek w zestawie") },
        { kStickers, 21, QStringLiteral("21 Naklejek w zestawie") },
        { kStickers, 25, QStringLiteral("25 Naklejek w zestawie") },
        { kMembers, 1, QStringLiteral("członek") },
        { kMembers, 3, QStringLiteral("członkowie") },
        { kMembers, 5, QStringLiteral("członków") },
        { kMembers, 11, QStringLiteral("członków") },
        { kMembers, 21, QStringLiteral("członków") },
        { kMembers, 22, QStringLiteral("członkowie") },
    };
    for (const Counted &c : cases)
        EXPECT_EQ(counted(c.family, c.n), c.text) << c.family.one << " " << c.n;
}

TEST_F(CatalogueTest, PolishKeepsEnglishOnlyWhereListed)
{
    const QSet<QByteArray> english = { "addContactHint",
                                       "appTitle",
                                       "appVersion",
                                       "bluetooth",
                                       "colorsTitlePastel",
                                       "dataStorageTypeVideo",
                                       "drawerFaq",
                                       "drawerVantreluxId",
                                       "groupChatStatusModerator",
                                       "haldercot",
                                       "informationButton",
                                       "online",
                                       "percents",
                                       "profileTabTitleMedia",
                                       "qrScannerTitle",
                                       "releaseDate",
                                       "shareId",
                                       "startButton",
                                       "upsupportedDevice",
                                       "vantreluxIdLabel",
                                       "vxId" };
    const QHash<QByteArray, QString> en = textsOf("en");
    QSet<QByteArray> same;
    forEachText(kLocale, [&](const char *key, const QString &text) {
        // value() gives an empty QString for a key that English lacks, so such a key is collected
        // only if its Polish text is empty too. The comparison is exact: a change of case or a
        // lost colon already makes a text count as translated.
        if (text == en.value(key))
            same.insert(key);
    });
    EXPECT_EQ(same, english);
}

TEST_F(CatalogueTest, PolishNamesProductAndMakerInLatinLetters)
{
    // What counts is the text, not the spelling of the key: copyVXid is listed because its text
    // holds the full name, while vxAlias, "Nazwa użytkownika VX", has only the short form.
    const QSet<QByteArray> product = { "addContactHint",
                                       "addContactSubtitle",
                                       "anyQuestionsSubTitle",
                                       "appTitle",
                                       "appVersion",
                                       "backupPasswordInfo2",
                                       "copyVXid",
                                       "deleteLocallyExplanation",
                                       "deleteLocallyWarnNoBackup",
                                       "disclaimerAttentionText",
                                       "donationDescription",
                                       "donationTeam",
                                       "donationTitle",
                                       "drawerVantreluxId",
                                       "featureNotAvailableSubTitle",
                                       "haveIdQuestion",
                                       "iAccept",
                                       "iAcceptLabel",
                                       "inviteFriendText1",
                                       "inviteFriendText3",
                                       "personalIdHeader",
                                       "personalIdTitle",
                                       "personalIdWelcomeScreenHeader",
                                       "personalIdWelcomeScreenYourId",
                                       "phoneAttachInfo",
                                       "phoneNoContactsFound",
                                       "qrScannerTitle",
                                       "restoreIdHint",
                                       "shareQRTitle",
                                       "sipBalance",
                                       "sipCallMobileAndLandline",
                                       "sipDescription",
                                       "toStartCommunicatingMessage",
                                       "vantreluxIdLabel",
                                       "welcomeMessage",
                                       "wrongQR",
                                       "yourVantreluxIdExtendedLabel" };
    // The name takes no Polish case ending.
    const QRegularExpression inflected(QStringLiteral("Vantrelux\\pL"));
    QSet<QByteArray> named, shortForm, maker;
    forEachText(kLocale, [&](const char *key, const QString &text) {
        if (text.contains(QLatin1String("Vantrelux")))
            named.insert(key);
        // The pattern wants a letter directly after the name, so "Vantreluxa" would fail, while
        // "Vantrelux!" and "Vantrelux 1.4.2" pass.
        EXPECT_FALSE(inflected.match(text).hasMatch()) << key;
        if (text.contains(QRegularExpression(QStringLiteral("\\bVX\\b"))))
            shortForm.insert(key);
        if (text.contains(QLatin1String("Haldercot")))
            maker.insert(key);
    });
    EXPECT_EQ(named, product);
    // A set records a key once, however often its text holds the name, so the two mentions in this
    // text need a count of their own.
    EXPECT_EQ(textOf(kLocale, "donationDescription").count(QLatin1String("Vantrelux")), 2);
    EXPECT_EQ(shortForm, QSet<QByteArray>({ "vxAlias" }));
    EXPECT_EQ(maker, QSet<QByteArray>({ "haldercot", "instantMessenger" }));
}

// Three lines; a blank ends the first two and begins the last two.
TEST_F(CatalogueTest, PolishDonationTextHasThreeLines)
{
    // split() keeps empty parts, so three entries mean exactly two line breaks; a break at the
    // very end would add a fourth, empty entry.
    const QStringList lines = textOf(kLocale, "donationDescription").split(QLatin1Char('\n'));
    // ASSERT leaves the test on a wrong count, because the checks below index up to lines[2].
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(QLatin1Char(' ')) && lines[1].endsWith(QLatin1Char(' ')));
    EXPECT_TRUE(lines[1].startsWith(QLatin1Char(' ')) && lines[2].startsWith(QLatin1Char(' ')));
    EXPECT_FALSE(lines[0].startsWith(QLatin1Char(' ')) || lines[2].endsWith(QLatin1Char(' ')));
}

// Accepts printable ASCII from 0x20 to 0x7E, the nine marked Polish letters in both cases, and «
// and ». An en dash (U+2013), a no-break space (U+00A0) or a line break is refused. A QChar is one
// UTF-16 unit, so an emoji outside the basic plane comes as two surrogates, and both are refused.
bool isPolishCharacter(QChar c)
{
    static const QString extra = QStringLiteral("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ«»");
    return (c.unicode() >= 0x20 && c.unicode() < 0x7F) || extra.contains(c);
}

void polishWriting(const CheckedText &checked)
{
    // Pronouns of address are capitalised inside a sentence; only itsYou writes "ty".
    static const QRegularExpression smallPronoun(
        QStringLiteral("(?<!\\pL)(ty|ciebie|cię|ci|tobie|tobą|twój|twoja|twoje|twojego|twojej|"
                       "twojemu|twoim|twoich|twoimi|twoją|twoi)(?!\\pL)"));
    const char *key = checked.key;
    const QString &text = checked.text;
    // Line breaks are allowed in this one text; elsewhere '\n' is 0x0A, below 0x20, and fails the
    // character check.
    const bool lines = qstrcmp(key, "donationDescription") == 0;
    for (QChar c : text) {
        EXPECT_TRUE(isPolishCharacter(c) || (lines && c == QLatin1Char('\n')))
            << key << " holds U+" << QString::number(c.unicode(), 16).toStdString();
    }
    // The straight quotation mark is printable ASCII and gets through isPolishCharacter(), so it
    // needs its own check; « and » remain for quoting.
    EXPECT_FALSE(text.contains(QLatin1Char('"'))) << key;
    // Matching heeds case, so "Twój" passes and "twój" fails, and the equality also demands a
    // small pronoun in itsYou. The pattern uses \pL around the words because \b knows only ASCII
    // letters by default: in "części" it would see a word edge between "ś" and "c" and take the
    // final "ci" for a pronoun.
    EXPECT_EQ(smallPronoun.match(text).hasMatch(), qstrcmp(key, "itsYou") == 0) << key;
    if (checked.args > 0) {
        // %1 is Qt's own marker, so n = 2 gives "{2}". Each mark must stand exactly once: with two
        // arguments, "{1} z {1}" fails twice, as {1} is found two times and {2} not at all.
        for (int n = 1; n <= checked.args; ++n)
            EXPECT_EQ(text.count(QStringLiteral("{%1}").arg(n)), 1) << key << " {" << n << "}";
    } else {
        EXPECT_FALSE(text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' '))) << key;
    }
}

TEST_F(CatalogueTest, PolishTextsFollowTheWritingRules)
{
    forEachText(kLocale, [&](const char *key, const QString &text) {
        polishWriting(catalogueText(key, text));
    });
}

} // namespace

// Stands outside the unnamed namespace and so has external linkage: other sources can apply the
// Polish rules to a text, though they cannot name polishWriting() itself.
void polishCharacterRules(const CheckedText &t)
{
    polishWriting(t);
}

} // namespace vx::l10n::test
