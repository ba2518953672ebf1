/*
 * Checks the Brazilian Portuguese texts of the catalogue, row by row against expected strings and
 * then text by text against rules of spelling and style. The tables go through textOf(), and a
 * count passes through counted() first, where choosePlural() picks the key. Two tests walk the
 * locale with forEachText() and compare the keys they collect with fixed sets. brazilianWriting()
 * carries the most rules: characters, blanks, pronouns, capitals, dots and numbers, some with
 * named exceptions that must really occur. brazilianCharacterRules() offers the same checks to
 * code outside.
 */
#include "catalogue_fixture.h"

#include "l10n/plural.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace vx::l10n::test {
namespace {

// The unnamed namespace gives this and the helpers below internal linkage, so another catalogue
// test can use the same names for its own locale without a clash at link time.
const char *const kLocale = "pt_BR";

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
    // Must stay a reference to one of the constants above: counted() compares addresses, and a
    // copy of kMembers would be treated as a family of templates.
    const Family &family;
    qint64 n;
    QString text;
};

// What a caller shows for the count n: the member keys are fixed texts, the others templates.
QString counted(const Family &f, qint64 n)
{
    // For kDays and 21, choosePlural() gets the count and the keys afterDay1, afterDays0,
    // afterDays1 and afterDays2. The key that comes back is filled with "21" and must read "21
    // dias".
    const char *key = choosePlural(n, f.one, f.many, f.endsInOne, f.few);
    if (&f == &kMembers)
        return textOf(kLocale, key);
    return textOf(kLocale, key, { QString::number(n) });
}

// Loads a whole locale into a hash, so that a text can be looked up by key while another locale is
// being walked.
QHash<QByteArray, QString> textsOf(const char *locale)
{
    QHash<QByteArray, QString> texts;
    forEachText(locale, [&](const char *key, const QString &text) { texts.insert(key, text); });
    return texts;
}

TEST_F(CatalogueTest, BrazilianFixedTextsAreExact)
{
    // "Chats", "Download", "Unpin" and "sec." are expected in English, and their keys also stand
    // in the set of BrazilianKeepsEnglishOnlyWhereListed. A translation has to change both places.
    const Fixed cases[] = {
        { "contactListChats", QStringLiteral("Chats") },
        { "contactListContacts", QStringLiteral("Contatos") },
        { "drawerChannels", QStringLiteral("Canais") },
        { "drawerSettings", QStringLiteral("Configurações") },
        { "profileButton", QStringLiteral("Perfil") },
        { "newGroup", QStringLiteral("Novo grupo") },
        { "groupChatStatusMember", QStringLiteral("Membro") },
        { "groupChatStatusModerator", QStringLiteral("Moderador") },
        { "groupChatStatusOwner", QStringLiteral("Proprietário") },
        { "newMessage", QStringLiteral("Nova mensagem") },
        { "mediaMessageMarkVoice", QStringLiteral("Mensagem de voz") },
        { "incomingCall", QStringLiteral("Chamada entrante") },
        { "pinnedMessage", QStringLiteral("Mensagem afixada") },
        { "blackList", QStringLiteral("Contatos bloqueados") },
        { "channelInfoSubscribers", QStringLiteral("Assinantes") },
        // A channel post is a "publicação"; "posto" would be a station or a job.
        { "newPost", QStringLiteral("Nova publicação") },
        { "createBackup", QStringLiteral("Criar backup") },
        { "enterAccessCode", QStringLiteral("Digite o código de acesso") },
        { "accessDeniedByParentControl", QStringLiteral("Acesso negado pelo controle dos pais") },
        { "encrypted", QStringLiteral("Encriptado de ponta a ponta") },
        { "appTitle", QStringLiteral("Vantrelux") },
        { "welcomeMessage", QStringLiteral("Bem-vindo ao Vantrelux!") },
        { "vantreluxIdLabel", QStringLiteral("Vantrelux ID:") },
        { "vxAlias", QStringLiteral("Apelido do VX") },
        { "instantMessenger", QStringLiteral("Mensageiro instantâneo por Haldercot") },
        { "downloadFile", QStringLiteral("Download") },
        { "unpinButton", QStringLiteral("Unpin") },
        { "timeUnitSecond", QStringLiteral("sec.") },
        { "releaseDate", QStringLiteral("29.July.2024") },
    };
    for (const Fixed &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key), c.text) << c.key;
}

TEST_F(CatalogueTest, BrazilianTemplatesPlaceTheirArguments)
{
    // The first argument does not always play the same part. In inviteUserToChat it is the person
    // invited ("Ana foi convidado a conversar por Rui"), in userKickMemberChat the person who
    // removes ("Ana removeu Rui do bate-papo").
    const Filled cases[] = {
        { "indexOfAmount", { "3", "10" }, QStringLiteral("3 de 10") },
        { "wizardSteps", { "2", "5" }, QStringLiteral("Etapa 2 de 5:") },
        { "inviteUserToChat",
          { "Ana", "Rui" },
          QStringLiteral("Ana foi convidado a conversar por Rui") },
        { "userKickMemberChat", { "Ana", "Rui" }, QStringLiteral("Ana removeu Rui do bate-papo") },
        { "typingTwo", { "Ana", "Rui" }, QStringLiteral("Ana e Rui estão digitando") },
        { "typingFew", { "Ana", "Rui", "3" }, QStringLiteral("Ana, Rui e 3 mais estão digitando") },
        // The one sentence left in English.
        { "youKickedModerator", { "Ana" }, QStringLiteral("You kicked Ana from moderators") },
        { "appVersion", { "1.4.2" }, QStringLiteral("Vantrelux 1.4.2") },
        { "haldercot", { "Ltda." }, QStringLiteral("Haldercot Ltda.") },
        { "percents", { "42" }, QStringLiteral("42%") },
        // No leading blank before the inviter's name.
        { "groupChatInviteMessage",
          { "Ana" },
          QStringLiteral("Ana convidou você para o bate-papo em grupo") },
    };
    for (const Filled &c : cases)
        EXPECT_EQ(textOf(kLocale, c.key, c.args), c.text) << c.key;
}

// The singular for a count of 1 only, also among the minutes.
TEST_F(CatalogueTest, BrazilianCountedTextsAgreeWithTheirCount)
{
    // 11 and 21 end in 1 but still need the plural. They would expose a singular noun stored under
    // the key that choosePlural() picks for them, which would read "21 dia".
    const Counted cases[] = {
        { kDays, 1, QStringLiteral("1 dia") },
        { kDays, 21, QStringLiteral("21 dias") },
        { kDays, 3, QStringLiteral("3 dias") },
        { kHours, 1, QStringLiteral("1 hora") },
        { kHours, 12, QStringLiteral("12 horas") },
        { kWeeks, 1, QStringLiteral("1 semana") },
        { kWeeks, 21, QStringLiteral("21 semanas") },
        { kMinutes, 1, QStringLiteral("1 minuto atrás") },
        { kMinutes, 11, QStringLiteral("11 minutos atrás") },
        { kMinutes, 21, QStringLiteral("21 minutos atrás") },
        { kMinutes, 3, QStringLiteral("3 minutos atrás") },
        { kStickers, 1, QStringLiteral("1 adesivo em embalagem") },
        { kStickers, 5, QStringLiteral("5 adesivos em embalagem") },
        { kStickers, 21, QStringLiteral("21 adesivos em embalagem") },
        { kMembers, 1, QStringLiteral("membro") },
        { kMembers, 3, QStringLiteral("membros") },
        { kMembers, 11, QStringLiteral("membros") },
        { kMembers, 21, QStringLiteral("membros") },
    };
    for (const Counted &c : cases)
        EXPECT_EQ(counted(c.family, c.n), c.text) << c.family.one << " " << c.n;
}

TEST_F(CatalogueTest, BrazilianKeepsEnglishOnlyWhereListed)
{
    // instantMessenger is not here, because its text is translated: "Mensageiro instantâneo por
    // Haldercot". Words that Brazilian Portuguese borrows unchanged, such as "Chats", are here
    // beside names and untranslated sentences, since the test sees only that the two texts are
    // equal.
    const QSet<QByteArray> english = { "addContactHint",
                                       "appTitle",
                                       "appVersion",
                                       "bluetooth",
                                       "contactListChats",
                                       "downloadFile",
                                       "drawerFaq",
                                       "drawerVantreluxId",
                                       "emoji",
                                       "gifs",
                                       "haldercot",
                                       "login",
                                       "mediaMessageMarkSticker",
                                       "online",
                                       "percents",
                                       "profileTabTitleLinks",
                                       "releaseDate",
                                       "smiles",
                                       "stickers",
                                       "timeUnitDay",
                                       "timeUnitHour",
                                       "timeUnitMinute",
                                       "timeUnitSecond",
                                       "unpinButton",
                                       "upsupportedDevice",
                                       "vantreluxIdLabel",
                                       "vxId",
                                       "youKickedModerator" };
    const QHash<QByteArray, QString> en = textsOf("en");
    QSet<QByteArray> same;
    forEachText(kLocale, [&](const char *key, const QString &text) {
        if (text == en.value(key))
            same.insert(key);
    });
    EXPECT_EQ(same, english);
}

TEST_F(CatalogueTest, BrazilianNamesProductAndMakerInLatinLetters)
{
    // donationTitle is not in this set, so a Brazilian donation title that names the product would
    // fail until its key is added.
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
        // \b needs a non-word character or an edge of the text on both sides. "Apelido do VX"
        // matches; "Vantrelux" does not, as the pattern heeds case and wants the two capitals side
        // by side.
        if (text.contains(QRegularExpression(QStringLiteral("\\bVX\\b"))))
            shortForm.insert(key);
        if (text.contains(QLatin1String("Haldercot")))
            maker.insert(key);
    });
    EXPECT_EQ(named, product);
    // The set above shows only that the name occurs; this holds the donation text to two mentions.
    EXPECT_EQ(textOf(kLocale, "donationDescription").count(QLatin1String("Vantrelux")), 2);
    EXPECT_EQ(shortForm, QSet<QByteArray>({ "vxAlias" }));
    // The parentheses around the braces keep the comma within one macro argument. With bare braces
    // the preprocessor would split the list there.
    EXPECT_EQ(maker, QSet<QByteArray>({ "haldercot", "instantMessenger" }));
}

// The list of accented letters is narrow: among capitals it has just É, Ú and Í. A new text that
// starts with "À" or "Á" fails until the letter is added to extra.
bool isBrazilianCharacter(QChar c)
{
    static const QString extra = QStringLiteral("ãçáêóíúõéâàôÉÚÍ«»");
    return (c.unicode() >= 0x20 && c.unicode() < 0x7F) || extra.contains(c);
}

// True for a text with at least two letters and no lower-case one; digits, blanks and signs are
// ignored. "FAQ" has three letters and counts, while "42%" has none and does not.
bool isAllCapitals(const QString &text)
{
    int letters = 0;
    for (QChar c : text) {
        if (c.isLower())
            return false;
        letters += c.isLetter();
    }
    // A lone capital letter is no sign of a text set in capitals, hence the lower bound of two.
    return letters >= 2;
}

void brazilianWriting(const CheckedText &checked)
{
    // "você" throughout; only the removal notice says "te".
    static const QRegularExpression familiar(
        QStringLiteral("(?<!\\pL)(tu|ti|teu|tua|teus|tuas|contigo)(?!\\pL)"),
        QRegularExpression::CaseInsensitiveOption);
    // Kept apart from familiar because one key must contain it. The \pL lookarounds matter: \b
    // knows only ASCII letters by default, so in "teórico" it would see a word edge before "ó" and
    // report "te".
    static const QRegularExpression te(QStringLiteral("(?<!\\pL)te(?!\\pL)"),
                                       QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    // Two buttons, a heading and the confirmation word, besides the abbreviations FAQ and ID.
    static const QSet<QByteArray> capitals
        = { "closeButton", "startButton", "anyQuestionsTitle", "deleteChannelConfirmation",
            "drawerFaq",   "vxId" };
    // Collects the runs of digits as strings, in the order they stand, so "07" and "7" are
    // different numbers here.
    const auto numbers = [&](const QString &text) {
        QStringList found;
        // next() moves the iterator on, so the loop has no step of its own. "29.July.2024" gives
        // "29" and then "2024".
        for (auto it = digits.globalMatch(text); it.hasNext();)
            found << it.next().captured();
        return found;
    };
    const char *key = checked.key;
    const QString &text = checked.text;
    // No key is exempt, not even donationDescription: a line break is 0x0A, below the 0x20 where
    // the accepted range begins, so a Brazilian text must be a single line.
    for (QChar c : text) {
        EXPECT_TRUE(isBrazilianCharacter(c))
            << key << " holds U+" << QString::number(c.unicode(), 16).toStdString();
    }
    EXPECT_FALSE(text.contains(QLatin1Char('"'))) << key;
    EXPECT_FALSE(text.contains(QLatin1String("  "))) << key;
    // Asked of templates as well, so an argument mark at either end has no blank outside it.
    EXPECT_FALSE(text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' '))) << key;
    EXPECT_FALSE(familiar.match(text).hasMatch()) << key;
    // An equality, not a ban: "te" fails in other texts, and userKickYouChat fails if it loses the
    // word.
    EXPECT_EQ(te.match(text).hasMatch(), qstrcmp(key, "userKickYouChat") == 0) << key;
    // Works both ways too. A listed button rewritten in small letters has to leave the set, and a
    // new text in capitals has to join it.
    EXPECT_EQ(isAllCapitals(text), capitals.contains(key)) << key;
    // A blank before the three dots is required in sendTo and shareTo and refused elsewhere, where
    // "..." must follow the word directly. The single character U+2026 is already refused by
    // isBrazilianCharacter().
    EXPECT_EQ(text.contains(QLatin1String(" ...")),
              qstrcmp(key, "sendTo") == 0 || qstrcmp(key, "shareTo") == 0)
        << key;
    if (checked.args > 0) {
        // An argument used twice fails just as a lost one does, since the count of each mark must
        // be 1.
        for (int n = 1; n <= checked.args; ++n)
            EXPECT_EQ(text.count(QStringLiteral("{%1}").arg(n)), 1) << key << " {" << n << "}";
    } else {
        // The numbers must match the English ones in value and order. Templates are left out,
        // because the digits of {1} and {2} would be read as numbers, and a translation may put
        // the arguments in another order.
        EXPECT_EQ(numbers(text), numbers(checked.english)) << key;
    }
}

TEST_F(CatalogueTest, BrazilianTextsFollowTheWritingRules)
{
    forEachText(kLocale, [&](const char *key, const QString &text) {
        brazilianWriting(catalogueText(key, text));
    });
}

} // namespace

// The only function here with external linkage; it passes the text on unchanged, so outside
// callers and the test above apply identical rules.
void brazilianCharacterRules(const CheckedText &t)
{
    brazilianWriting(t);
}

} // namespace vx::l10n::test
