/*
 * Checks the French catalogue in two ways: chosen texts are compared whole, and rules run over all
 * the texts the catalogue has. The exact tests fill in real arguments through textOf, while the
 * rules go through forEachText and so see templates with markers such as "{1}". The rules keep
 * lists of the keys where a special character, a spacing or an English wording is expected, and
 * they compare in both directions, so a changed text and its list entry must change together.
 * frenchCharacterRules joins the two character checks for callers outside the unnamed namespace.
 */
#include "catalogue_fixture.h"

#include "l10n/plural.h"

#include <QHash>
#include <QSet>

namespace vx::l10n::test {
namespace {

// args fill the markers in order, the first one "{1}"; an empty list suits a text without markers.
struct TextCase
{
    const char *key;
    QStringList args;
    QString expected;
};

QSet<QString> keySet(std::initializer_list<const char *> keys)
{
    // QString elements make the set compare names by content, where const char * would compare
    // addresses.
    QSet<QString> set;
    for (const char *key : keys)
        set.insert(QString::fromUtf8(key));
    return set;
}

// Names the keys that one set has and the other lacks.
void expectSameKeys(const QSet<QString> &actual, const QSet<QString> &expected)
{
    // The difference is taken both ways: with actual {a, b} and expected {b, c}, a is unexpected
    // and c is missing.
    QStringList unexpected = (actual - expected).values();
    QStringList missing = (expected - actual).values();
    // A QSet has no fixed order, so the names are sorted to keep the message the same from run to
    // run.
    unexpected.sort();
    missing.sort();
    EXPECT_TRUE(unexpected.isEmpty() && missing.isEmpty())
        << "unexpected: " << unexpected.join(u' ').toStdString()
        << "; missing: " << missing.join(u' ').toStdString();
}

QHash<QString, QString> textsOf(const char *locale)
{
    QHash<QString, QString> texts;
    // Keys that the locale lacks are passed over by forEachText and so have no entry here; a
    // lookup with value() then gives a null string.
    forEachText(locale, [&](const char *key, const QString &text) {
        texts.insert(QString::fromUtf8(key), text);
    });
    return texts;
}

// Texts quoted character for character: the blank or no-break space before punctuation, the
// one typographic apostrophe, English texts, shared texts and mended senses.
TEST_F(CatalogueTest, FrenchTextsAreExact)
{
    // The rows also pin what arguments do at the edges: "{1.5.2024}" comes through with its
    // braces, and an empty name for userLeftChat leaves the blank that follows it at the start of
    // the text.
    const TextCase cases[] = {
        { "restoreIdHint", {}, QStringLiteral("Enter Vantrelux ID") },
        { "restart", {}, QStringLiteral("restart") },
        { "originTitle", {}, QStringLiteral("Made with care") },
        { "gotItButton", {}, QStringLiteral("Je l'ai") },
        { "lastBackupFound",
          { QStringLiteral("{1.5.2024}") },
          QStringLiteral("Sauvegarde trouvée par : {1.5.2024}") },
        { "releaseDate", {}, QStringLiteral("29.July.2024") },
        { "confirmClearHistory",
          {},
          QStringLiteral("Voulez-vous vraiment effacer l'historique des messages\u00A0?") },
        { "callHistoryClearingQuestion",
          {},
          QStringLiteral("Êtes-vous sûr de vouloir effacer tout l'historique des appels ?") },
        { "registerButton", {}, QStringLiteral("S\u2019inscrire") },
        { "haveNoIdAnswer", {}, QStringLiteral("Registre") },
        { "alreadyRegisteredButton", {}, QStringLiteral("Déjà inscrit ?") },
        { "anyQuestionsTitle", {}, QStringLiteral("DES QUESTIONS?") },
        { "phoneDidntReceiveCode", {}, QStringLiteral("Vous n'avez pas reçu de message?") },
        { "attention", {}, QStringLiteral("Attention!") },
        { "vantreluxIdLabel", {}, QStringLiteral("Vantrelux-ID :") },
        { "yourVantreluxIdLabel", {}, QStringLiteral("Votre identifiant:") },
        { "startButton", {}, QStringLiteral("DÉMARRAGE") },
        { "personalIdDescription",
          {},
          QStringLiteral("Peuvent être utilisés : lettres (a-z), chiffres (0-9), trait d'union "
                         "«-», point «.» et soulignez «\u00A0_\u00A0».") },
        { "donationDescription",
          {},
          QStringLiteral("Merci d'utiliser Vantrelux Messenger. \nVantrelux est gratuit, mais "
                         "nous apprécions tout don qui sert à améliorer ce produit. \nVous pouvez "
                         "soutenir notre personnel avec un café.") },
        { "member", {}, QStringLiteral("Participant") },
        { "membersOne", {}, QStringLiteral("Participants") },
        { "membersBeforeFive", {}, QStringLiteral("Participants") },
        { "membersFromFive", {}, QStringLiteral("Participants") },
        { "members", {}, QStringLiteral("Membres") },
        { "camera", {}, QStringLiteral("Caméra") },
        { "cameraButtonTitle", {}, QStringLiteral("Caméra") },
        { "dial", {}, QStringLiteral("Composer") },
        { "selectButton", {}, QStringLiteral("Sélectionner") },
        { "back", {}, QStringLiteral("Retour") },
        { "downloadFile", {}, QStringLiteral("Télécharger") },
        { "downloaded", {}, QStringLiteral("Téléchargé") },
        { "draftMessageMark", {}, QStringLiteral("Brouillon:") },
        { "yourChannelMessage", {}, QStringLiteral("C'est ton canal") },
        // Senses of their own, kept as the catalogue words them.
        { "subscribe", {}, QStringLiteral("S'abonner à") },
        { "wallet", {}, QStringLiteral("Portefeuille") },
        { "featureNotAvailableTitle",
          {},
          QStringLiteral("Cette fonctionnalité n'est pas disponible dans cette version de "
                         "l'application") },
        { "timeUnitDay", {}, QStringLiteral("Jours") },
        { "timeUnitHour", {}, QStringLiteral("h") },
        { "timeUnitMinute", {}, QStringLiteral("min") },
        { "timeUnitSecond", {}, QStringLiteral("s") },
        { "afterDays0", { QStringLiteral("3") }, QStringLiteral("3\u00A0jours") },
        { "afterWeek1", { QStringLiteral("1") }, QStringLiteral("1\u00A0semaine") },
        { "afterHours0", { QStringLiteral("3") }, QStringLiteral("3 heures") },
        { "phoneSendAgainTimer",
          { QStringLiteral("30") },
          QStringLiteral("Renvoyer dans 30 secondes possible") },
        { "quoteMessageStatus",
          { QStringLiteral("Ana") },
          QStringLiteral("Répondre à\u00A0: Ana") },
        { "inviteUserToChat",
          { QStringLiteral("Ana, Luc"), QStringLiteral("Bea") },
          QStringLiteral("Ana, Luc a été invité au chat par Bea ") },
        { "userLeftChat", { QString() }, QStringLiteral(" a quitté le chat") },
        { "confirmDeleteGroup",
          { QStringLiteral("Amis") },
          QStringLiteral("Etes-vous sûr de vouloir supprimer le groupe Amis ?") },
        { "confirmDeleteContact",
          { QStringLiteral("Ana") },
          QStringLiteral("Êtes-vous sûr de vouloir supprimer le contact Ana ?") },
        { "blackListBlockUser", { QStringLiteral("Ana") }, QStringLiteral("Bloquer Ana?") },
        { "groupChatInviteMessage",
          { QStringLiteral("Ana") },
          QStringLiteral("Vous avez été invité par Ana au chat de groupe") },
        { "deleteChannelTitle",
          { QStringLiteral("{Infos}") },
          QStringLiteral("Vous êtes sur le point de supprimer le canal: {Infos}") },
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all the differing rows by
    // their keys.
    for (const TextCase &c : cases)
        EXPECT_EQ(textOf("fr", c.key, c.args), c.expected) << c.key;
}

// typingFew takes the count of further typists but does not show it.
TEST_F(CatalogueTest, FrenchTypingFewLeavesTheCountOut)
{
    // Were the count shown, "1", "2" and "17" would give three different texts, and at most one
    // could match the expected sentence.
    for (const char *count : { "1", "2", "17" }) {
        EXPECT_EQ(
            textOf("fr", "typingFew",
                   { QStringLiteral("Ana"), QStringLiteral("Bea"), QString::fromUtf8(count) }),
            QStringLiteral("Ana, et plus Bea écrivent"))
            << count;
    }
}

// The caller picks the key of a family by the count; each pick must read right for it.
TEST_F(CatalogueTest, FrenchPluralFamiliesAgreeWithTheirCount)
{
    // Filled by position, so the four keys must stand in the order of the fields, which is also
    // the order in which they go to choosePlural.
    struct Family
    {
        const char *one, *many, *endsInOne, *few;
    };
    const Family days { "afterDay1", "afterDays0", "afterDays1", "afterDays2" };
    const Family hours { "afterHour1", "afterHours0", "afterHours1", "afterHours2" };
    const Family weeks { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2" };
    const Family minutes { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2" };
    const Family stickers { "stickerInPack1", "stickersInPack0", "stickersInPack1",
                            "stickersInPack2" };
    struct Case
    {
        // Refers to one of the locals above, which live as long as the table.
        const Family &family;
        qint64 count;
        QString expected;
    };
    // Counts such as 21 and 31 end in one without being 1. They must still take the plural noun,
    // whichever key choosePlural returns, as in "21 jours" against "1 jour".
    const Case cases[] = {
        { days, 1, QStringLiteral("1\u00A0jour") },
        { days, 2, QStringLiteral("2\u00A0jours") },
        { days, 21, QStringLiteral("21\u00A0jours") },
        { hours, 1, QStringLiteral("1 heure") },
        { hours, 5, QStringLiteral("5 heures") },
        { hours, 23, QStringLiteral("23 heures") },
        { weeks, 1, QStringLiteral("1\u00A0semaine") },
        { weeks, 11, QStringLiteral("11\u00A0semaines") },
        { minutes, 1, QStringLiteral("depuis 1 minute") },
        { minutes, 3, QStringLiteral("depuis 3 minutes") },
        { minutes, 15, QStringLiteral("depuis 15 minutes") },
        { minutes, 21, QStringLiteral("depuis 21 minutes") },
        { stickers, 1, QStringLiteral("1 Sticker dans le kit") },
        { stickers, 4, QStringLiteral("4 Stickers dans le kit") },
        { stickers, 12, QStringLiteral("12 Stickers dans le kit") },
        { stickers, 31, QStringLiteral("31 Stickers dans le kit") },
    };
    // The count is used twice, to pick the key and as the argument shown. A failure prints key and
    // count, which helps to tell a wrong pick from a wrong text.
    for (const Case &c : cases) {
        const Family &f = c.family;
        const char *key = choosePlural(c.count, f.one, f.many, f.endsInOne, f.few);
        EXPECT_EQ(textOf("fr", key, { QString::number(c.count) }), c.expected)
            << key << " " << c.count;
    }
}

// Apostrophes are ASCII but for one; no-break spaces, guillemets and line breaks stand only
// where listed; no other spacing, zero-width or directional character, no semicolon, no
// ellipsis character and no double quote.
void frenchSpecialCharacters(const CheckedText &t)
{
    // Built at the first call and kept, as the function runs once for each French text.
    static const QSet<QString> noBreak = keySet({
        "confirmClearHistory",
        "personalIdDescription",
        "quoteMessageStatus",
        "afterDay1",
        "afterDays0",
        "afterDays1",
        "afterDays2",
        "afterWeek1",
        "afterWeeks0",
        "afterWeeks1",
        "afterWeeks2",
    });
    // These characters all lie in the Basic Multilingual Plane, so one QChar holds each and the
    // loop below can test them one by one.
    static const QString banned = QStringLiteral(
        "\u202F\u2009\u200B\u200C\u200D\u200E\u200F\u2060\uFEFF\u202A\u202B\u202C\u202D\u202E"
        "\u2066\u2067\u2068\u2069\u2026\t;\"");
    const QString name = QString::fromUtf8(t.key);
    const QString &text = t.text;
    // Comparing two booleans catches both cases: a listed text that lost its no-break space and an
    // unlisted one that gained one.
    EXPECT_EQ(text.contains(u'\u00A0'), noBreak.contains(name)) << t.key;
    EXPECT_EQ(text.contains(u'\u2019'), name == QStringLiteral("registerButton")) << t.key;
    // Either mark counts, so a lone opening or closing guillemet in another text fails too.
    EXPECT_EQ(text.contains(u'«') || text.contains(u'»'),
              name == QStringLiteral("personalIdDescription"))
        << t.key;
    EXPECT_EQ(text.contains(u'\n'), name == QStringLiteral("donationDescription")) << t.key;
    // The code is printed in hex because many of these characters cannot be seen; a zero-width
    // space shows as "U+200b".
    for (const QChar ch : banned)
        EXPECT_FALSE(text.contains(ch))
            << t.key << " holds U+" << QString::number(ch.unicode(), 16).toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("  "))) << t.key;
    // The text still has its markers, so userLeftChat starts with "{1}" here and passes, though an
    // empty name would leave a blank in front.
    EXPECT_FALSE(text.startsWith(u' ')) << t.key;
    // The blank that ends inviteUserToChat follows its last marker and is part of the stored text.
    EXPECT_EQ(text.endsWith(u' '), name == QStringLiteral("inviteUserToChat")) << t.key;
}

// What precedes "?", "!" and ":" differs from text to text; each stays as written.
void frenchPunctuation(const CheckedText &t)
{
    // A question mark follows an ordinary blank unless its key is in this set, where nothing
    // separates it from the text, or in noBreakQuestions.
    static const QSet<QString> bareQuestions
        = keySet({ "anyQuestionsTitle", "phoneDidntReceiveCode", "blackListBlockUser" });
    static const QSet<QString> noBreakQuestions = keySet({ "confirmClearHistory" });
    static const QSet<QString> exclamations
        = keySet({ "attention", "donationGreetings", "receiveInviteTitle", "welcomeMessage",
                   "inviteFriendText1", "deleteLocallyWarnNoBackup" });
    // A subset of colons: a text with " :" also contains ":", so a key added here must be added
    // there too.
    static const QSet<QString> blankColons = keySet(
        { "vantreluxIdLabel", "yourMessageMark", "personalIdDescription", "lastBackupDate",
          "lastBackupFound", "pinnedMessageInList", "wizardSteps", "deleteLocallyFailed" });
    // Holds the keys of blankColons, quoteMessageStatus with its no-break space, and those where
    // the colon follows directly, as in "Brouillon:".
    static const QSet<QString> colons = keySet(
        { "vantreluxIdLabel", "yourMessageMark", "personalIdDescription", "draftMessageMark",
          "deleteLocallyFailed", "editMessageStatus", "justWroteInChat", "lastVisit",
          "yourVantreluxIdLabel", "lastBackupDate", "lastBackupFound", "pinnedMessageInList",
          "wizardSteps", "quoteMessageStatus", "closeIn", "deleteChannelTitle", "inviteFriendText2",
          "inviteFriendText3", "inviteFriendText4" });
    const QString name = QString::fromUtf8(t.key);
    const QString &text = t.text;
    // blackListBlockUser has a question mark but is listed as bare, so both sides are false.
    // callHistoryClearingQuestion is in neither set, so both are true. A text without a question
    // mark gives false on both sides.
    EXPECT_EQ(text.contains(QStringLiteral(" ?")),
              text.contains(u'?') && !bareQuestions.contains(name)
                  && !noBreakQuestions.contains(name))
        << t.key;
    EXPECT_EQ(text.contains(QStringLiteral("\u00A0?")), noBreakQuestions.contains(name)) << t.key;

    EXPECT_EQ(text.contains(QStringLiteral(" !")),
              name == QStringLiteral("deleteLocallyWarnNoBackup"))
        << t.key;
    EXPECT_EQ(text.contains(u'!'), exclamations.contains(name)) << t.key;

    EXPECT_EQ(text.contains(QStringLiteral(" :")), blankColons.contains(name)) << t.key;
    // A no-break space does not match an ordinary blank, so quoteMessageStatus passes the check
    // above without being in blankColons.
    EXPECT_EQ(text.contains(QStringLiteral("\u00A0:")),
              name == QStringLiteral("quoteMessageStatus"))
        << t.key;
    EXPECT_EQ(text.contains(u':'), colons.contains(name)) << t.key;
}

TEST_F(CatalogueTest, FrenchSpecialCharactersStandWhereListed)
{
    // catalogueText looks the key up again to form the CheckedText that the rules take; the French
    // rules read just its key and text.
    forEachText("fr", [&](const char *key, const QString &text) {
        frenchSpecialCharacters(catalogueText(key, text));
    });
}

TEST_F(CatalogueTest, FrenchPunctuationKeepsItsSpacing)
{
    forEachText("fr", [&](const char *key, const QString &text) {
        frenchPunctuation(catalogueText(key, text));
    });
}

TEST_F(CatalogueTest, FrenchTextsEqualToEnglishAreTheListedOnes)
{
    // Some texts stand in English, such as "restart", and others are spelt alike in both
    // languages, such as "Attention!". When one of them is translated its key must leave this
    // list, or expectSameKeys names it as missing.
    const QSet<QString> expected = keySet({
        "addContactHint",
        "appTitle",
        "attention",
        "audioInput",
        "bluetooth",
        "channelInfoDescription",
        "collection",
        "colorsTitlePastel",
        "compression",
        "contactListChats",
        "contactListContacts",
        "dataStorageTypeImages",
        "drawerFaq",
        "drawerVantreluxId",
        "informationButton",
        "invitation",
        "mediaMessageMarkImage",
        "mediaMessageMarkSticker",
        "notifications",
        "originTitle",
        "photoButton",
        "releaseDate",
        "restart",
        "restoreIdHint",
        "smiles",
        "stickers",
        "vxId",
        "upsupportedDevice",
        "appVersion",
        "percents",
        "haldercot",
    });
    // Both locales are read with the same markers, so templates compare as templates.
    const QHash<QString, QString> english = textsOf("en");
    QSet<QString> actual;
    forEachText("fr", [&](const char *key, const QString &text) {
        // A key without an English text gives a null string, which Qt treats as equal to an empty
        // one, so it could match just an empty French text.
        if (english.value(QString::fromUtf8(key)) == text)
            actual.insert(QString::fromUtf8(key));
    });
    expectSameKeys(actual, expected);
}

} // namespace

// Both halves use non-fatal checks and leave the text alone, so the second still runs when the
// first has failed.
void frenchCharacterRules(const CheckedText &t)
{
    frenchSpecialCharacters(t);
    frenchPunctuation(t);
}

} // namespace vx::l10n::test
