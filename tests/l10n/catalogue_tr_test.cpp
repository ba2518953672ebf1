/*
 * Pins the Turkish catalogue by exact wording, by its plural families, by lists of keys and by
 * writing rules. TextCase rows and families are compared with the result of textOf directly. The
 * list tests walk the texts through forEachText, collect the keys whose text equals the English
 * one or names the product or its maker, and compare the sets with the expected ones, so a listed
 * key that drops out fails just as a new one does. turkishWriting holds the rules for letters,
 * breaks and quotes, and turkishCharacterRules hands them to callers outside this translation
 * unit.
 */
#include "catalogue_fixture.h"
#include "test_util.h"

#include "l10n/plural.h"

#include <QSet>

#include <string>

namespace vx::l10n::test {
namespace {

constexpr const char *kTr = "tr";

// The English text of `key` with its arguments left as "{1}", "{2}", "{3}", as forEachText
// passes the catalogue's.
QString englishWithMarkers(const char *key)
{
    QStringList markers;
    // The optional is dereferenced at once, so key must be a name that keyNamed knows; the caller
    // below passes on what forEachText gives it.
    const Key k = *keyNamed(key);
    // Places are numbered from 1: an entry with two of them gets the list {1}, {2}, and a fixed
    // text gets an empty list. Filling each place with its own marker leaves it standing, so the
    // two languages can be compared as templates.
    for (int n = 1; n <= kKeys[static_cast<std::size_t>(k)].args; ++n)
        markers << QStringLiteral("{%1}").arg(n);
    return englishText(k, markers);
}

struct TextCase
{
    const char *key;
    QStringList args;
    QString expected;
};

TEST_F(CatalogueTest, TurkishTextsAreExact)
{
    // Turkish word order turns the arguments round in some rows: userKickMemberChat gets the
    // person who acts first but names the person removed first, and wizardSteps with 2 and 5 gives
    // the total before the step. In the rows in capitals the dot counts, since i pairs with İ and
    // ı with I: ENGELİ KALDIR has one of each.
    const TextCase cases[] = {
        // Core terms.
        { "contactListChats", {}, QStringLiteral("Sohbetler") },
        { "contactListContacts", {}, QStringLiteral("Kişiler") },
        { "drawerChannels", {}, QStringLiteral("Kanallar") },
        { "drawerSettings", {}, QStringLiteral("Ayarlar") },
        { "profileButton", {}, QStringLiteral("Profil") },
        { "newGroup", {}, QStringLiteral("Yeni Grup") },
        { "groupChatStatusMember", {}, QStringLiteral("Katılımcı") },
        { "groupChatStatusModerator", {}, QStringLiteral("Moderatör") },
        { "groupChatStatusOwner", {}, QStringLiteral("Sahip") },
        { "newMessage", {}, QStringLiteral("Yeni Mesaj") },
        { "mediaMessageMarkVoice", {}, QStringLiteral("Sesli mesaj") },
        { "incomingCall", {}, QStringLiteral("Gelen arama") },
        { "pinnedMessage", {}, QStringLiteral("Sabitlenmiş mesaj") },
        { "blackList", {}, QStringLiteral("Engellenen kişiler") },
        { "channelInfoSubscribers", {}, QStringLiteral("Aboneler") },
        { "newPost", {}, QStringLiteral("Yeni makale") },
        { "createBackup", {}, QStringLiteral("Yedek oluştur") },
        { "enterAccessCode", {}, QStringLiteral("Erişim kodunu gir") },
        { "accessDeniedByParentControl",
          {},
          QStringLiteral("Ebeveyn denetimleri tarafından erişim reddedildi") },
        { "encrypted", {}, QStringLiteral("Uçtan uca şifrelenmiş") },
        // Product and maker.
        { "welcomeMessage", {}, QStringLiteral("Vantrelux'a hoş geldiniz!") },
        { "instantMessenger", {}, QStringLiteral("Haldercot Anonim Messenger") },
        { "vxAlias", {}, QStringLiteral("VX Kullanıcı Adı") },
        { "appVersion", { QStringLiteral("2.1.0") }, QStringLiteral("Vantrelux 2.1.0") },
        { "haldercot", { QStringLiteral("GmbH") }, QStringLiteral("Haldercot GmbH") },
        // Endings joined with an apostrophe.
        { "addContactConfirmation",
          { QStringLiteral("Deniz") },
          QStringLiteral("Deniz'i davet etmek istiyor musunuz?") },
        { "canBlockUser",
          { QStringLiteral("Deniz") },
          QStringLiteral(
              "Deniz'i engelleyebilirsiniz; bu kişiden artık yeni davet veya mesaj almazsınız") },
        { "fileIsTooLarge",
          { QStringLiteral("100") },
          QStringLiteral("Dosya 100 MB'tan küçük olmalıdır") },
        { "originSubTitle",
          {},
          QStringLiteral("Tüm sunucular kendi veri merkezlerimizde çalışır") },
        // Argument order.
        { "userKickMemberChat",
          { QStringLiteral("Ayşe"), QStringLiteral("Mehmet") },
          QStringLiteral("Mehmet, Ayşe tarafından Chatten çıkarıldı") },
        { "wizardSteps",
          { QStringLiteral("2"), QStringLiteral("5") },
          QStringLiteral("5 adımdan adım 2:") },
        { "inviteUserToChat",
          { QStringLiteral("Can, Ece"), QStringLiteral("Ayşe") },
          QStringLiteral("Can, Ece, Ayşe tarafından Chate davet edildi") },
        { "indexOfAmount",
          { QStringLiteral("3"), QStringLiteral("12") },
          QStringLiteral("3 / 12") },
        { "typingTwo",
          { QStringLiteral("Can"), QStringLiteral("Ece") },
          QStringLiteral("Can ve Ece yazıyorlar") },
        { "typingFew",
          { QStringLiteral("Can"), QStringLiteral("Ece"), QStringLiteral("4") },
          QStringLiteral("Can, Ece ve 4 daha fazlası yazıyor") },
        // Member notices say Chat.
        { "userJoinChat", { QStringLiteral("Can") }, QStringLiteral("Can Chate katıldı") },
        { "userKickYouChat",
          { QStringLiteral("Can") },
          QStringLiteral("Can sizi Chatten çıkardı") },
        { "userLeftChat", { QStringLiteral("Can") }, QStringLiteral("Can Chatten ayrıldı") },
        // Texts in capitals.
        { "anyQuestionsTitle", {}, QStringLiteral("SORULARINIZ MI VAR?") },
        { "closeButton", {}, QStringLiteral("KAPAT") },
        { "deleteChannelConfirmation", {}, QStringLiteral("EVET") },
        { "startButton", {}, QStringLiteral("BAŞLAT") },
        { "blackListUnblock", {}, QStringLiteral("ENGELİ KALDIR") },
        { "dataStorageMemoryUsage", {}, QStringLiteral("BELLEK KULLANIMI") },
        // The familiar singular.
        { "busyMessageText", {}, QStringLiteral("Meşgulüm, seni sonra arayacağım") },
        { "itsYou", {}, QStringLiteral("Bu sensin") },
        { "sureQuestion", {}, QStringLiteral("Emin misin?") },
        { "youLeftChat", {}, QStringLiteral("Chatten ayrıldın") },
        { "yourChannelMessage", {}, QStringLiteral("Kendi kanalın") },
        { "holdToDelete", {}, QStringLiteral("Silmek için basılı tut") },
        // Labels written as infinitives.
        { "acceptButton", {}, QStringLiteral("Kabul etmek") },
        { "subscribe", {}, QStringLiteral("Katılmak") },
        { "trayQuit", {}, QStringLiteral("Çıkmak") },
        // Units and numbers.
        { "percents", { QStringLiteral("40") }, QStringLiteral("40%") },
        { "timeUnitDay", {}, QStringLiteral("gün") },
        { "timeUnitHour", {}, QStringLiteral("sa.") },
        { "timeUnitMinute", {}, QStringLiteral("dk.") },
        { "timeUnitSecond", {}, QStringLiteral("sn.") },
        { "releaseDate", {}, QStringLiteral("29.July.2024") },
        // Keys written like any other text.
        { "pay", { QStringLiteral("5 €") }, QStringLiteral("5 € öde") },
        { "lessThan1hour", {}, QStringLiteral("1 saatten az") },
        { "yourVantreluxIdExtendedLabel", {}, QStringLiteral("Vantrelux ID'niz") },
    };
    // Comparing QStrings does not normalize them, so ş written as s with a combining cedilla would
    // differ from the single letter expected here.
    for (const TextCase &c : cases)
        EXPECT_EQ(textOf(kTr, c.key, c.args), c.expected) << c.key;
}

// Turkish does not inflect the noun after a number, so every form of a family reads the same.
TEST_F(CatalogueTest, TurkishPluralFamiliesAgreeWithTheCount)
{
    struct Family
    {
        std::string one, many, endsInOne, few;
        QString before, after;
    };
    const Family families[] = {
        { "afterDay1", "afterDays0", "afterDays1", "afterDays2", {}, QStringLiteral(" gün") },
        { "afterHour1", "afterHours0", "afterHours1", "afterHours2", {}, QStringLiteral(" saat") },
        { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2", {}, QStringLiteral(" hafta") },
        { "minuteAgo1",
          "minutesAgo0",
          "minutesAgo1",
          "minutesAgo2",
          {},
          QStringLiteral(" dakika önce") },
        { "stickerInPack1", "stickersInPack0", "stickersInPack1", "stickersInPack2",
          QStringLiteral("Sette "), QStringLiteral(" sticker") },
    };
    // 1, 3, 5 and 21 stand for the one, few, many and endsInOne forms. 12 and 111 end in a teen,
    // where the last digit does not decide the form, and 22 is a larger number of the few kind.
    const qint64 counts[] = { 1, 3, 5, 12, 21, 22, 111 };
    for (const Family &f : families) {
        for (qint64 n : counts) {
            // The key changes with n but the expected text does not, apart from the number: 1 and
            // 21 pick different entries and must read 1 gün and 21 gün. An entry with a different
            // wording is reported together with its key.
            const std::string &key = choosePlural(n, f.one, f.many, f.endsInOne, f.few);
            const QString count = QString::number(n);
            EXPECT_EQ(textOf(kTr, key.c_str(), { count }), f.before + count + f.after)
                << key << " " << n;
        }
    }
    // Named strings, not literals in the call: literals would make temporaries that end with the
    // statement, while key below is a reference still read by the expectation after it.
    const std::string member = "member", many = "membersFromFive", endsInOne = "membersOne",
                      few = "membersBeforeFive";
    for (qint64 n : counts) {
        const std::string &key = choosePlural(n, member, many, endsInOne, few);
        EXPECT_EQ(textOf(kTr, key.c_str()), QStringLiteral("katılımcı")) << key << " " << n;
    }
}

TEST_F(CatalogueTest, TurkishKeepsOnlyTheListedEnglishTexts)
{
    // A key belongs here when its Turkish text equals the English one exactly, be it a shared word
    // such as emoji or a bare template such as percents. Translating one of these texts means
    // removing its key here, or the sets differ.
    const QSet<QString> expected = {
        "addContactHint",
        "appTitle",
        "appVersion",
        "bluetooth",
        "colorsTitlePastel",
        "dataStorageTypeVideo",
        "drawerVantreluxId",
        "emoji",
        "haldercot",
        "mediaMessageMarkSticker",
        "mediaMessageMarkVideo",
        "percents",
        "releaseDate",
        "upsupportedDevice",
        "videoButton",
        "vxId",
    };
    QSet<QString> same;
    forEachText(kTr, [&](const char *key, const QString &text) {
        if (text == englishWithMarkers(key))
            same << QString::fromUtf8(key);
    });
    EXPECT_EQ(same, expected);
}

TEST_F(CatalogueTest, TurkishNamesTheProductAndMakerOnlyWhereListed)
{
    // Membership follows the text, not the name of the key, and contains also finds the product
    // name with an ending joined to it, as in welcomeMessage. Adding the name to a translation, or
    // dropping it, means changing this list as well.
    const QSet<QString> product = {
        "addContactHint",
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
        "yourVantreluxIdExtendedLabel",
    };
    const QSet<QString> maker = { "haldercot", "instantMessenger" };
    QSet<QString> naming, namingMaker;
    // The two conditions are independent, so a text with both names would land in both sets. The
    // search respects case and would pass over a name in small letters.
    forEachText(kTr, [&](const char *key, const QString &text) {
        if (text.contains(QStringLiteral("Vantrelux")))
            naming << QString::fromUtf8(key);
        if (text.contains(QStringLiteral("Haldercot")))
            namingMaker << QString::fromUtf8(key);
    });
    EXPECT_EQ(naming, product);
    EXPECT_EQ(namingMaker, maker);
}

// Narrower than a test for Latin script, which would accept å or ß. The ASCII ranges are taken
// whole, so q, w and x pass although the Turkish alphabet lacks them; an abbreviation such as VX
// needs that.
bool isTurkishLatinLetter(QChar c)
{
    // Both cases are listed because contains respects case. ı and İ have to be here, as the ASCII
    // ranges hold only i and I.
    static const QString extra = QStringLiteral("çğıİöşüÇĞÖŞÜâîûÂÎÛ");
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || extra.contains(c);
}

void turkishWriting(const CheckedText &checked)
{
    const char *key = checked.key;
    const QString &text = checked.text;
    for (QChar c : text) {
        if (c.isLetter()) {
            // The message gives the code, since look-alikes cannot be told apart by eye: a
            // Cyrillic а is reported as U+430. The cast to int makes std::hex apply to a number.
            EXPECT_TRUE(isTurkishLatinLetter(c))
                << key << " holds U+" << std::hex << int(c.unicode());
        }
    }
    EXPECT_FALSE(text.contains(u'\n') || text.contains(u'\t')) << key;
    EXPECT_FALSE(text.contains(u'"')) << key;
    if (checked.args == 0) {
        // trimmed strips other white space too, so a no-break space at an edge fails as a blank
        // does. Texts with arguments are let off.
        EXPECT_EQ(text, text.trimmed()) << key;
    }
}

TEST_F(CatalogueTest, TurkishTextsFollowTheWritingRules)
{
    forEachText(kTr, [&](const char *key, const QString &text) {
        turkishWriting(catalogueText(key, text));
    });
}

} // namespace

// Applies the rules to one text supplied by the caller. With t.args above 0 the check of the edges
// is left out, so the count has to match the text.
void turkishCharacterRules(const CheckedText &t)
{
    turkishWriting(t);
}

} // namespace vx::l10n::test
