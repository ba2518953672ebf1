/*
 * Tests the Portuguese texts of the locale "pt" in two ways: as exact strings for chosen keys, and
 * as a whole by rules that each text has to meet. Tables feed textOf() directly or, for counts,
 * through counted() and choosePlural(). textsOf("en") supplies the other side when looking for
 * texts that read the same in English, while portugueseWriting() compares numbers with the English
 * text carried in CheckedText. The donation text alone may hold line breaks and has a test for
 * them. portugueseCharacterRules() opens the rules to other sources.
 */
#include "catalogue_fixture.h"

#include "l10n/plural.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace vx::l10n::test {
namespace {

const char *const kLocale = "pt";

// A key without arguments and its full text. The key also serves as the failure message, which is
// how a broken row is found.
struct Fixed
{
    const char *key;
    QString text;
};

struct Filled
{
    const char *key;
    QStringList args;
    QString text;
};

// The four keys of a counted text, in the order one, many (…0), ends in one (…1), few (…2).
struct Family
{
    // choosePlural() takes the keys in this same order. Since all are plain strings, the compiler
    // cannot notice an exchanged pair.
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
const Family kMembers { "member", "membersFromFive", "membersOne", "membersBeforeFive" };

struct Counted
{
    // Refers to a constant with static lifetime, so the rows never outlive it. A copy would have
    // another address, and counted() would no longer recognise kMembers.
    const Family &family;
    qint64 n;
    QString text;
};

// What a caller shows for the count n: the member keys are fixed texts, the others templates.
QString counted(const Family &f, qint64 n)
{
    const char *key = choosePlural(n, f.one, f.many, f.endsInOne, f.few);
    if (&f == &kMembers)
        return textOf(kLocale, key);
    // QString::number() writes bare digits without group separators, and the expected texts rely
    // on that form.
    return textOf(kLocale, key, { QString::number(n) });
}

QHash<QByteArray, QString> textsOf(const char *locale)
{
    QHash<QByteArray, QString> texts;
    // The walk has to finish inside forEachText(), as the lambda writes to a local variable by
    // reference. If a key came twice, the later text would replace the earlier one.
    forEachText(locale, [&](const char *key, const QString &text) { texts.insert(key, text); });
    return texts;
}

TEST_F(CatalogueTest, PortugueseFixedTextsAreExact)
{
    // English rows such as instantMessenger, bluetooth and upsupportedDevice also stand in the set
    // of PortugueseKeepsEnglishOnlyWhereListed, so translating one changes both tests. The
    // upsupportedDevice literal is written in two pieces that the compiler joins; the blank after
    // "or" is part of the text.
    const Fixed cases[] = {
        { "contactListChats", QStringLiteral("Chats") },
        { "contactListContacts", QStringLiteral("Contactos") },
        { "drawerChannels", QStringLiteral("Canais") },
        { "drawerSettings", QStringLiteral("Configurações") },
        { "profileButton", QStringLiteral("Perfil") },
        { "newGroup", QStringLiteral("Novo Grupo") },
        // A member's status is the plural noun.
        { "groupChatStatusMember", QStringLiteral("Participantes") },
        { "groupChatStatusModerator", QStringLiteral("Moderador") },
        { "groupChatStatusOwner", QStringLiteral("Proprietário") },
        { "newMessage", QStringLiteral("Nova mensagem") },
        { "mediaMessageMarkVoice", QStringLiteral("Mensagem de voz") },
        { "incomingCall", QStringLiteral("Chamada recebida") },
        { "pinnedMessage", QStringLiteral("Mensagem afixada") },
        { "blackList", QStringLiteral("Contactos bloqueados") },
        { "channelInfoSubscribers", QStringLiteral("Assinantes") },
        // A channel post is a "publicação"; "posto" would be a station or a job.
        { "newPost", QStringLiteral("Nova publicação") },
        { "createBackup", QStringLiteral("Criar Cópia de Segurança") },
        { "enterAccessCode", QStringLiteral("Inserir o código de acesso") },
        { "accessDeniedByParentControl", QStringLiteral("Acesso negado pelo controle dos pais") },
        { "encrypted", QStringLiteral("Encriptado de ponta a ponta") },
        { "appTitle", QStringLiteral("Vantrelux") },
        { "welcomeMessage", QStringLiteral("Bem-vindo ao Vantrelux!") },
        { "vantreluxIdLabel", QStringLiteral("ID Vantrelux:") },
        { "instantMessenger", QStringLiteral("Instant Messenger by Haldercot") },
        { "bluetooth", QStringLiteral("bluetooth") },
        { "releaseDate", QStringLiteral("29.July.2024") },
        { "upsupportedDevice",
          QStringLiteral("Unable to obtain push notifications token. Restart the application or "
                         "phone and try again") },
    };
    // EXPECT_EQ does not stop at a mismatch, so one run reports all the rows that differ. The
    // comparison is exact, down to the capitals in "Novo Grupo".
    for (const Fixed &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key), c.text) << c.key;
}

TEST_F(CatalogueTest, PortugueseTemplatesPlaceTheirArguments)
{
    const Filled cases[] = {
        { "indexOfAmount", { "3", "10" }, QStringLiteral("3 de 10") },
        { "wizardSteps", { "2", "5" }, QStringLiteral("Etapa 2 de 5:") },
        { "inviteUserToChat",
          { "Ana", "Rui" },
          QStringLiteral("Ana foi convidado para o Chat por Rui") },
        { "userKickMemberChat", { "Ana", "Rui" }, QStringLiteral("Ana removeu Rui do Chat") },
        { "typingOne", { "Ana" }, QStringLiteral("Ana está digitando") },
        { "typingTwo", { "Ana", "Rui" }, QStringLiteral("Ana e Rui estão a dactilografar") },
        // Two blanks after the count.
        { "typingFew",
          { "Ana", "Rui", "3" },
          QStringLiteral("Ana, Rui e 3\u0020\u0020mais estão a dactilografar") },
        { "appVersion", { "1.4.2" }, QStringLiteral("Vantrelux 1.4.2") },
        { "haldercot", { "Lda." }, QStringLiteral("Haldercot Lda.") },
        { "percents", { "42" }, QStringLiteral("42%") },
    };
    for (const Filled &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key, c.args), c.text) << c.key;
}

// Portuguese takes the plural for every count but 1.
TEST_F(CatalogueTest, PortugueseCountedTextsAgreeWithTheirCount)
{
    // 21 and 11 check that a count ending in 1 does not fall back to the singular: 21 with kHours
    // must give "21 horas", not "21 hora". Members show no number, so 3, 11 and 21 all expect the
    // bare "Participantes".
    const Counted cases[] = {
        { kDays, 1, QStringLiteral("1 dia") },
        { kDays, 5, QStringLiteral("5 dias") },
        { kDays, 21, QStringLiteral("21 dias") },
        { kDays, 3, QStringLiteral("3 dias") },
        { kHours, 1, QStringLiteral("1 hora") },
        { kHours, 21, QStringLiteral("21 horas") },
        { kWeeks, 1, QStringLiteral("1 semana") },
        { kWeeks, 3, QStringLiteral("3 semanas") },
        { kMinutes, 1, QStringLiteral("há 1 minuto") },
        { kMinutes, 11, QStringLiteral("há 11 minutos") },
        { kMinutes, 21, QStringLiteral("há 21 minutos") },
        { kMinutes, 3, QStringLiteral("há 3 minutos") },
        { kStickers, 1, QStringLiteral("1 Sticker no conjunto") },
        { kStickers, 5, QStringLiteral("5 Stickers no conjunto") },
        { kStickers, 21, QStringLiteral("21 Stickers no conjunto") },
        { kStickers, 3, QStringLiteral("3 Stickers no conjunto") },
        { kMembers, 1, QStringLiteral("Participante") },
        { kMembers, 3, QStringLiteral("Participantes") },
        { kMembers, 11, QStringLiteral("Participantes") },
        { kMembers, 21, QStringLiteral("Participantes") },
    };
    // The row is named by the family's first key and the count, as in "afterHour1 21", even when
    // the text came from another of the four keys.
    for (const Counted &c : cases)
        EXPECT_EQ(counted(c.family, c.n), c.text) << c.family.one << " " << c.n;
}

TEST_F(CatalogueTest, PortugueseKeepsEnglishOnlyWhereListed)
{
    // Product and maker names, brand and technical terms, the release date and one sentence;
    // the maker's tagline is English as well.
    const QSet<QByteArray> english = { "addContactHint",
                                       "appTitle",
                                       "appVersion",
                                       "bluetooth",
                                       "colorsTitlePastel",
                                       "contactListChats",
                                       "dataStorageTypeVideo",
                                       "drawerFaq",
                                       "drawerVantreluxId",
                                       "emoji",
                                       "gifs",
                                       "haldercot",
                                       "informationButton",
                                       "instantMessenger",
                                       "mediaMessageMarkSticker",
                                       "online",
                                       "percents",
                                       "profileTabTitleMedia",
                                       "qrScannerTitle",
                                       "releaseDate",
                                       "smiles",
                                       "timeUnitMinute",
                                       "upsupportedDevice",
                                       "vxId" };
    // Loaded before the walk, which yields only Portuguese texts and needs the English one for the
    // same key.
    const QHash<QByteArray, QString> en = textsOf("en");
    QSet<QByteArray> same;
    forEachText(kLocale, [&](const char *key, const QString &text) {
        // An exact comparison, so word order is enough to tell two texts apart: "ID Vantrelux:" is
        // no match for "Vantrelux ID:", and vantreluxIdLabel is therefore not in the set. A key
        // unknown to English gives an empty string here.
        if (text == en.value(key))
            same.insert(key);
    });
    EXPECT_EQ(same, english);
}

TEST_F(CatalogueTest, PortugueseNamesProductAndMakerInLatinLetters)
{
    // Adding the name to a text, or taking it out, means changing this set too, as it has to equal
    // the keys found by the walk.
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
    QSet<QByteArray> named, shortForm, maker;
    forEachText(kLocale, [&](const char *key, const QString &text) {
        if (text.contains(QLatin1String("Vantrelux")))
            named.insert(key);
        if (text.contains(QRegularExpression(QStringLiteral("\\bVX\\b"))))
            shortForm.insert(key);
        if (text.contains(QLatin1String("Haldercot")))
            maker.insert(key);
    });
    // This shows that the name occurs in a text, not how often; for the donation text the next
    // test looks at its first two lines.
    EXPECT_EQ(named, product);
    EXPECT_EQ(shortForm, QSet<QByteArray>({ "vxAlias" }));
    EXPECT_EQ(maker, QSet<QByteArray>({ "haldercot", "instantMessenger" }));
}

// Three lines, the first two ending in a blank, each of them naming the product.
TEST_F(CatalogueTest, PortugueseDonationTextHasThreeLines)
{
    // Empty parts are kept, so the three entries expected below stand for exactly two line breaks,
    // with none left over at the end.
    const QStringList lines = textOf(kLocale, "donationDescription").split(QLatin1Char('\n'));
    // A fatal check, because lines[1] and lines[2] do not exist if the text has fewer breaks.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(QLatin1Char(' ')) && lines[1].endsWith(QLatin1Char(' ')));
    EXPECT_FALSE(lines[2].endsWith(QLatin1Char(' ')));
    EXPECT_TRUE(lines[0].contains(QLatin1String("Vantrelux")));
    EXPECT_TRUE(lines[1].contains(QLatin1String("Vantrelux")));
}

// Beside printable ASCII, the accented letters are listed one by one, small and capital apart: "ü"
// is accepted and "Ü" is not. Curly quotation marks and long dashes are outside the list and fail.
bool isPortugueseCharacter(QChar c)
{
    static const QString extra = QStringLiteral("áàâãçéêíóôõúüÁÀÂÃÇÉÊÍÓÔÕÚ«»");
    return (c.unicode() >= 0x20 && c.unicode() < 0x7F) || extra.contains(c);
}

void portugueseWriting(const CheckedText &checked)
{
    // The polite third person throughout: no pronoun of the familiar form.
    static const QRegularExpression familiar(
        QStringLiteral("(?<!\\pL)(tu|te|ti|teu|tua|teus|tuas|contigo)(?!\\pL)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    // Gives the digit runs of a text in reading order, so "29.July.2024" becomes "29", "2024". An
    // empty list means that the text has no number.
    const auto numbers = [&](const QString &text) {
        QStringList found;
        for (auto it = digits.globalMatch(text); it.hasNext();)
            found << it.next().captured();
        return found;
    };
    const char *key = checked.key;
    const QString &text = checked.text;
    // Lifts the ban on line breaks for this key alone; its other characters are checked like those
    // of any text.
    const bool lines = qstrcmp(key, "donationDescription") == 0;
    for (QChar c : text) {
        // The code is printed in hex without padding, so a stray tab reads "U+9" and a curly
        // quotation mark "U+201c".
        EXPECT_TRUE(isPortugueseCharacter(c) || (lines && c == QLatin1Char('\n')))
            << key << " holds U+" << QString::number(c.unicode(), 16).toStdString();
    }
    // Needed beside the character check, since '"' is 0x22 and lies within printable ASCII.
    EXPECT_FALSE(text.contains(QLatin1Char('"'))) << key;
    // Case is ignored, so "Tu" at the start of a sentence fails too. With \b instead of the \pL
    // lookarounds, "mútua" would match: "ú" is no ASCII letter, so a word edge would appear before
    // "tua".
    EXPECT_FALSE(familiar.match(text).hasMatch()) << key;
    if (checked.args > 0) {
        // Counts from 1 because the marks do: two arguments mean {1} and {2}, each to be found
        // exactly once.
        for (int n = 1; n <= checked.args; ++n)
            EXPECT_EQ(text.count(QStringLiteral("{%1}").arg(n)), 1) << key << " {" << n << "}";
    } else {
        // A text without arguments is shown as it stands, so a blank at either end is refused.
        // Templates take the other branch and are not held to this.
        EXPECT_FALSE(text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' '))) << key;
        // A changed, lost or reordered number fails. Templates are not compared, as the digits
        // inside their marks would be taken for numbers.
        EXPECT_EQ(numbers(text), numbers(checked.english)) << key;
    }
}

// catalogueText() wraps the pair in the CheckedText that portugueseWriting() reads, with the
// argument count and the English text beside it.
TEST_F(CatalogueTest, PortugueseTextsFollowTheWritingRules)
{
    forEachText(kLocale, [&](const char *key, const QString &text) {
        portugueseWriting(catalogueText(key, text));
    });
}

} // namespace

// Placed after the unnamed namespace so that other sources can link to it; moving it inside would
// hide it from them.
void portugueseCharacterRules(const CheckedText &t)
{
    portugueseWriting(t);
}

} // namespace vx::l10n::test
