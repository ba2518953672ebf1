/*
 * Holds the Spanish catalogue to quoted texts, to the right noun for a count, and to rules on
 * characters, question and exclamation marks, first letters and form of address. Quoted texts are
 * compared after textOf has filled in the arguments, while the rules see the templates that
 * forEachText hands over, with their markers in place. Most rules tie a feature to a list of keys
 * and compare in both directions, so changing a text often means changing a list as well. The
 * helper functions keep no state between calls apart from constant sets and strings built on first
 * use.
 */
#include "catalogue_fixture.h"

#include "l10n/plural.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace vx::l10n::test {
namespace {

// One argument may itself be a list: "Ana, Luis" fills a single marker. The expected text is a
// QString, so it is compared with the result of textOf without a detour through UTF-8.
struct TextCase
{
    const char *key;
    QStringList args;
    QString expected;
};

// Every text of the locale by key, templates with their markers.
QHash<QString, QString> textsOf(const char *locale)
{
    QHash<QString, QString> texts;
    // Inserting a key a second time would replace its text, so the hash holds one text for each
    // key. Its order is arbitrary, which suits the lookups by key it is used for.
    forEachText(locale, [&](const char *key, const QString &text) {
        texts.insert(QString::fromUtf8(key), text);
    });
    return texts;
}

QSet<QString> keySet(std::initializer_list<const char *> keys)
{
    QSet<QString> set;
    for (const char *key : keys)
        set.insert(QString::fromUtf8(key));
    return set;
}

// Names the keys that one set has and the other lacks.
void expectSameKeys(const QSet<QString> &actual, const QSet<QString> &expected)
{
    // The difference is taken both ways. With actual {a, b} and expected {b, c}, "a" is reported
    // as unexpected and "c" as missing, in a single message.
    QStringList unexpected = (actual - expected).values();
    QStringList missing = (expected - actual).values();
    // The values come out in hash order, which is not fixed; sorting keeps the message the same
    // from run to run.
    unexpected.sort();
    missing.sort();
    EXPECT_TRUE(unexpected.isEmpty() && missing.isEmpty())
        << "unexpected: " << unexpected.join(u' ').toStdString()
        << "; missing: " << missing.join(u' ').toStdString();
}

// Texts quoted character for character: shared and English texts, the mended senses, blanks,
// line breaks and the templates that reorder or add to their arguments.
TEST_F(CatalogueTest, SpanishTextsAreExact)
{
    // Braces inside an argument are plain text and survive: {SI} and {1.5.2024} come out as they
    // went in. For "more" the list holds one empty string, which fills the marker with nothing and
    // so leaves the blank before "más" at the front. In inviteUserToChat the second argument comes
    // first, which turns "Ana, Luis" and "Bea" into "Bea ha invitado a Ana, Luis al chat".
    const TextCase cases[] = {
        { "vxId", {}, QStringLiteral("ID") },
        { "releaseDate", {}, QStringLiteral("29.July.2024") },
        { "phoneSendAgainTimer",
          { QStringLiteral("30") },
          QStringLiteral("Reenviar en 30 seg. Posible.") },
        { "gotItButton", {}, QStringLiteral("Lo tengo") },
        { "userAgreement", {}, QStringLiteral("Condiciones de uso") },
        { "lastBackupFound",
          { QStringLiteral("{1.5.2024}") },
          QStringLiteral("Copia de seguridad encontrada por: {1.5.2024}") },
        { "upsupportedDevice",
          {},
          QStringLiteral("Unable to obtain push notifications token. Restart the application or "
                         "phone and try again") },
        { "member", {}, QStringLiteral("Participante") },
        { "membersOne", {}, QStringLiteral("Participantes") },
        { "membersBeforeFive", {}, QStringLiteral("Participantes") },
        { "membersFromFive", {}, QStringLiteral("Participantes") },
        { "members", {}, QStringLiteral("Miembros") },
        // Texts shared with another key, whose sense they carry.
        { "drawerAddUser", {}, QStringLiteral("Añadir contacto") },
        { "haveNoIdAnswer", {}, QStringLiteral("Registro") },
        { "textSelection", {}, QStringLiteral("Seleccionar texto") },
        // Open ends and senses of their own, kept as the catalogue words them.
        { "trayQuit", {}, QStringLiteral("Deje de") },
        { "subscribe", {}, QStringLiteral("Suscríbase a") },
        { "wallet", {}, QStringLiteral("Cartera") },
        { "guestCopyLink", {}, QStringLiteral("Copiar link") },
        { "featureNotAvailableTitle",
          {},
          QStringLiteral("Esta función no está disponible en esta versión de la aplicación.") },
        { "holdToDelegateOwner",
          {},
          QStringLiteral("Mantener pulsado para transferir permisos de administrador") },
        { "send", {}, QStringLiteral("Enviar") },
        { "sending", {}, QStringLiteral("Enviando") },
        { "cancelButton", {}, QStringLiteral("Cancelar") },
        { "rejectButton", {}, QStringLiteral("Rechazar") },
        { "dataStorageTypeImages", {}, QStringLiteral("Imágenes") },
        { "photos", {}, QStringLiteral("Fotos") },
        { "dial", {}, QStringLiteral("Marcar") },
        { "selectButton", {}, QStringLiteral("Seleccionar") },
        { "copyToClipboard", {}, QStringLiteral("Copiado al portapapeles") },
        { "muteButton", {}, QStringLiteral("Desactivar las notificaciones") },
        { "unmuteButton", {}, QStringLiteral("Activar las notificaciones") },
        { "micUnmuteLocally", {}, QStringLiteral("Activar el sonido localmente") },
        { "deleteChannelConfirmation", {}, QStringLiteral("SI") },
        { "anyQuestionsTitle", {}, QStringLiteral("¿PREGUNTAS?") },
        { "attention", {}, QStringLiteral("¡Atención!") },
        { "donationGreetings", {}, QStringLiteral("Queridos amigos!") },
        { "sendTo", {}, QStringLiteral("Enviar a ...") },
        { "version", {}, QStringLiteral("Versión") },
        { "timeUnitDay", {}, QStringLiteral("Días") },
        { "timeUnitSecond", {}, QStringLiteral("seg") },
        { "vxAlias", {}, QStringLiteral("Nombre de usuario de VX") },
        { "haveIdQuestion", {}, QStringLiteral("¿Tiene usted Vantrelux ID?") },
        { "busyMessageText", {}, QStringLiteral("Estoy ocupado, te llamaré más tarde") },
        { "personalIdDescription",
          {},
          QStringLiteral("Utilice letras latinas (a-z), números (0-9), guión «-», punto «.» y "
                         "guión bajo «_»") },
        { "donationDescription",
          {},
          QStringLiteral("Gracias por utilizar Vantrelux Messenger. \nVantrelux es gratuito, pero "
                         "agradecemos cualquier donación que se destine a mejorar este producto. "
                         "\nPuedes apoyar a nuestro personal con un café.") },
        { "inviteUserToChat",
          { QStringLiteral("Ana, Luis"), QStringLiteral("Bea") },
          QStringLiteral("Bea ha invitado a Ana, Luis al chat") },
        { "typingFew",
          { QStringLiteral("Ana"), QStringLiteral("Bea"), QStringLiteral("3") },
          QStringLiteral("Ana, Bea y 3 más están escribiendo") },
        { "more", { QString() }, QStringLiteral(" más...") },
        { "groupChatInviteMessage",
          { QStringLiteral("Ana") },
          QStringLiteral("Ana le ha invitado a un chat de grupo") },
        { "confirmDeleteGroup",
          { QStringLiteral("Amigos") },
          QStringLiteral("¿Está seguro de que quiere eliminar el grupo Amigos?") },
        { "confirmDeleteContact",
          { QStringLiteral("Ana") },
          QStringLiteral("¿Estás seguro de que quieres eliminar el contacto Ana?") },
        // Names the invited members only, not who invited them.
        { "youInviteUserToChat",
          { QStringLiteral("Ana, Luis") },
          QStringLiteral("Ana, Luis ha sido invitado al chat") },
        { "canBlockUser",
          { QStringLiteral("Ana") },
          QStringLiteral("Puedes bloquear Ana y no recibirás nuevas invitaciones o mensajes de "
                         "ellos.") },
        { "phoneApproveResend", { QStringLiteral("30") }, QStringLiteral("Reenviar en 30 seg.") },
        { "deleteChannelGuide",
          { QStringLiteral("{SI}") },
          QStringLiteral("Para confirmar el borrado, escriba {SI} en la entrada de abajo y pulse "
                         "BORRAR") },
        { "appVersion", { QStringLiteral("2.1") }, QStringLiteral("Vantrelux 2.1") },
    };
    // The key is printed on failure because the rows share one expectation, whose own position
    // would not tell them apart.
    for (const TextCase &c : cases)
        EXPECT_EQ(textOf("es", c.key, c.args), c.expected) << c.key;
}

// The caller picks the key of a family by the count; each pick must read right for it.
TEST_F(CatalogueTest, SpanishPluralFamiliesAgreeWithTheirCount)
{
    struct Family
    {
        // The order is that of the parameters of choosePlural, and the initialisers below rely on
        // it; swapping two members would send counts to the wrong text without any compile error.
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
        // A reference, not a copy, so the families have to be declared before the cases and live
        // as long as they do.
        const Family &family;
        qint64 count;
        QString expected;
    };
    // Spanish has the singular for 1 alone: 21 and 31 end in 1 and still take the plural, as in
    // "21 horas" and "31 semanas". Zero takes it too, as in "0 stickers en su pack".
    const Case cases[] = {
        { days, 1, QStringLiteral("1 día") },
        { days, 3, QStringLiteral("3 días") },
        { days, 21, QStringLiteral("21 días") },
        { hours, 1, QStringLiteral("1 hora") },
        { hours, 12, QStringLiteral("12 horas") },
        { hours, 21, QStringLiteral("21 horas") },
        { weeks, 1, QStringLiteral("1 semana") },
        { weeks, 2, QStringLiteral("2 semanas") },
        { weeks, 31, QStringLiteral("31 semanas") },
        { minutes, 1, QStringLiteral("hace 1 minuto") },
        { minutes, 4, QStringLiteral("hace 4 minutos") },
        { minutes, 15, QStringLiteral("hace 15 minutos") },
        { minutes, 21, QStringLiteral("hace 21 minutos") },
        { stickers, 0, QStringLiteral("0 stickers en su pack") },
        { stickers, 1, QStringLiteral("1 sticker en su pack") },
        { stickers, 3, QStringLiteral("3 stickers en su pack") },
        { stickers, 11, QStringLiteral("11 stickers en su pack") },
        { stickers, 21, QStringLiteral("21 stickers en su pack") },
    };
    for (const Case &c : cases) {
        const Family &f = c.family;
        // The keys are string literals, so the chosen pointer stays valid after the call. The
        // count is used again below as the argument: for minutes and 21 the text must read "hace
        // 21 minutos".
        const char *key = choosePlural(c.count, f.one, f.many, f.endsInOne, f.few);
        EXPECT_EQ(textOf("es", key, { QString::number(c.count) }), c.expected)
            << key << " " << c.count;
    }
}

// Besides ASCII only a few Latin-1 letters and marks; blanks never lead, trail or double.
void spanishCharacters(const CheckedText &t)
{
    // Lists just the letters and marks that are allowed beyond ASCII. Of the accented capitals "Ú"
    // alone is there, so a new text that starts with "Á" needs an entry here first.
    static const QString extra = QStringLiteral("áéíóúÚñ¿¡«»");
    // Walks UTF-16 units, so a character outside the basic plane, such as an emoji, is seen as two
    // surrogates and reported twice.
    for (const QChar ch : t.text) {
        // Runs from the blank to "~"; tabs and other control characters fall outside, and the line
        // break is let in separately below. A no-break space fails and is reported as U+a0.
        const bool ascii = ch.unicode() >= 0x20 && ch.unicode() < 0x7F;
        EXPECT_TRUE(ascii || ch == u'\n' || extra.contains(ch))
            << t.key << " holds U+" << QString::number(ch.unicode(), 16).toStdString();
    }
    // Applies to the text as given. The template of "more" begins with its marker and passes,
    // although an empty argument would leave a blank in front.
    EXPECT_FALSE(t.text.startsWith(u' ') || t.text.endsWith(u' ')) << t.key;
    EXPECT_FALSE(t.text.contains(QStringLiteral("  "))) << t.key;
    // Permits the line break in this one text without demanding it. The blanks before its line
    // breaks pass, since the check above looks at the two ends of the whole text and not at each
    // line.
    if (t.text.contains(u'\n')) {
        EXPECT_STREQ(t.key, "donationDescription");
    }
}

// Every question opens with "¿"; "¡" opens only two exclamations, and only six texts exclaim.
void spanishMarks(const CheckedText &t)
{
    static const QSet<QString> opened = keySet({ "attention", "inviteFriendText1" });
    // Contains both keys of the set above, because a text that opens an exclamation also closes
    // it. The other four close without opening, as "Queridos amigos!" does.
    static const QSet<QString> exclaiming
        = keySet({ "attention", "inviteFriendText1", "donationGreetings", "receiveInviteTitle",
                   "welcomeMessage", "deleteLocallyWarnNoBackup" });
    const QString name = QString::fromUtf8(t.key);
    // Counts are compared, so a text with two questions needs two of each mark, and a text without
    // questions passes with 0 and 0.
    EXPECT_EQ(t.text.count(u'¿'), t.text.count(u'?')) << t.key;
    EXPECT_EQ(t.text.contains(u'¡'), opened.contains(name)) << t.key;
    EXPECT_EQ(t.text.contains(u'!'), exclaiming.contains(name)) << t.key;
}

// Sentence case: only the listed texts begin with a small letter.
void spanishInitial(const CheckedText &t)
{
    // The minute texts are listed because they begin with "hace". The day, hour, week and sticker
    // texts begin with their marker, and a brace is no small letter, so they stay out.
    static const QSet<QString> lowerStarts = keySet({
        "and",
        "anyQuestionsSubTitleLink",
        "atTime",
        "bluetooth",
        "colorsTitleGradient",
        "colorsTitleStandard",
        "continueButton",
        "deletedChatAlias",
        "justNow",
        "justWroteInChat",
        "lastVisit",
        "receiveInviteText",
        "recently",
        "restart",
        "restoreLoginButton",
        "retryButton",
        "timeUnitHour",
        "timeUnitMinute",
        "timeUnitSecond",
        "typing",
        "minuteAgo1",
        "minutesAgo0",
        "minutesAgo1",
        "minutesAgo2",
    });
    // Needs a text with at least one character. Digits, "¿" and "{" are not lower case and count
    // like a capital here.
    EXPECT_EQ(t.text.at(0).isLower(), lowerStarts.contains(QString::fromUtf8(t.key))) << t.key;
}

TEST_F(CatalogueTest, SpanishTextsStayWithinTheirCharacters)
{
    // The three rule functions each have a test of their own, so the name of the failing test
    // already tells which kind of rule was broken.
    forEachText("es", [&](const char *key, const QString &text) {
        spanishCharacters(catalogueText(key, text));
    });
}

TEST_F(CatalogueTest, SpanishQuestionsAndExclamationsOpenAsWritten)
{
    forEachText("es", [&](const char *key, const QString &text) {
        spanishMarks(catalogueText(key, text));
    });
}

TEST_F(CatalogueTest, SpanishLowerCaseStartsAreTheListedOnes)
{
    forEachText("es", [&](const char *key, const QString &text) {
        spanishInitial(catalogueText(key, text));
    });
}

// The familiar form stands only in its own keys, and those never slip into the formal one.
TEST_F(CatalogueTest, SpanishFamiliarAddressOnlyInItsKeys)
{
    // The list decides which of the two patterns a text is measured against. A text that gains a
    // familiar word has to be entered here, as busyMessageText is for its "te llamaré".
    const QSet<QString> familiar = keySet({
        "addContactConfirmation",
        "anyQuestionsSubTitleLink",
        "blockOrRemove",
        "busyMessageText",
        "callHistoryClearingQuestion",
        "callbackRequestDialogSubTitle",
        "canBlockUser",
        "confirmClearHistory",
        "confirmDeleteChat",
        "confirmDeleteContact",
        "confirmDeleteOutgoingInvite",
        "confirmLeaveGroup",
        "deleteBackupQuestion",
        "deleteLocallyIntent",
        "donationDescription",
        "enterNicknameHint",
        "infoNativeCamera1",
        "itsYou",
        "joinChannelMessage",
        "leaveOrClearHistory",
        "notificationsMuteQuestion",
        "phoneApproveInfo",
        "phoneDidntReceiveCode",
        "postReactionRestriction",
        "pressToSeeAll",
        "pressToSeeMy",
        "repeatParentControlCode",
        "repeatPasswordHint",
        "scheduleBackupSubTitle",
        "sipBalanceTopUpAs",
        "slideToDelete",
        "unsubscribe",
        "youAcceptedInvite",
        "youJoinedChat",
        "youLeftChat",
        "yourChannelMessage",
    });
    // Unicode properties are needed for the word boundaries: without them "ú" is no word
    // character, so "tú" followed by a blank would have no boundary at its end and slip through.
    // Whole words are matched, so "hasta" does not count as "has". Ignoring case catches "Puedes"
    // at the start of a sentence.
    const QRegularExpression familiarWord(
        QStringLiteral("\\b(tú|tu|tus|te|ti|contigo|eres|has|quieres|estás|puedes|vas|ve|mira|"
                       "pulsa|desliza|repite|ingresa)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpression formalWord(QStringLiteral("\\b(usted|su|sus)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    forEachText("es", [&](const char *key, const QString &text) {
        // Each branch forbids the other form and does not demand its own. A neutral text therefore
        // passes on either side, and "¿Tiene usted Vantrelux ID?" passes because its key is not
        // listed as familiar.
        if (familiar.contains(QString::fromUtf8(key)))
            EXPECT_FALSE(formalWord.match(text).hasMatch()) << key;
        else
            EXPECT_FALSE(familiarWord.match(text).hasMatch()) << key;
    });
}

TEST_F(CatalogueTest, SpanishTextsEqualToEnglishAreTheListedOnes)
{
    // Holds names and loanwords, and also releaseDate and upsupportedDevice, whose Spanish entries
    // are worded in English.
    const QSet<QString> expected = keySet({
        "addContactHint",
        "appTitle",
        "bluetooth",
        "colorsTitlePastel",
        "contactListChats",
        "dataStorageTypeVideo",
        "drawerFaq",
        "drawerVantreluxId",
        "emoji",
        "informationButton",
        "mediaMessageMarkSticker",
        "profileTabTitleMedia",
        "releaseDate",
        "smiles",
        "upsupportedDevice",
        "vantreluxIdLabel",
        "vxId",
        "appVersion",
        "haldercot",
        "percents",
    });
    // Read once before the sweep, so that each Spanish text costs one lookup. Templates keep their
    // markers in both languages, and "{1}%" can be found equal.
    const QHash<QString, QString> english = textsOf("en");
    QSet<QString> actual;
    forEachText("es", [&](const char *key, const QString &text) {
        // A key that English lacks yields an empty string here, which equals no text that has
        // characters.
        if (english.value(QString::fromUtf8(key)) == text)
            actual.insert(QString::fromUtf8(key));
    });
    expectSameKeys(actual, expected);
}

} // namespace

// Applies the three rules to a single text for callers elsewhere; it has external linkage, unlike
// the functions it calls. The text must not be empty, as spanishInitial reads its first character.
// A failed expectation does not stop the run, so one text can be reported for several rules.
void spanishCharacterRules(const CheckedText &t)
{
    spanishCharacters(t);
    spanishMarks(t);
    spanishInitial(t);
}

} // namespace vx::l10n::test
