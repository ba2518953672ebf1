/*
 * Checks the Russian texts of the catalogue for exact wording, for sentences joined from two
 * entries, for number agreement and for the characters they may hold. The first two compare rows
 * of Exact through expectExact; the third lets counted pick a key with choosePlural; the last runs
 * russianCharacters over what forEachText hands out. The exact comparisons go through visible, so
 * a failure shows odd blanks. The helpers sit in an unnamed namespace, since the Swedish tests
 * define the same names, and the two must stay separate translation units. russianCharacterRules
 * has external linkage and offers the character checks to other code.
 */
#include "catalogue_fixture.h"

#include "l10n/plural.h"

#include <string>

namespace vx::l10n::test {
namespace {

constexpr const char *kLocale = "ru";

// Failure output that shows invisible characters and so tells a no-break space from a blank.
std::string visible(const QString &text)
{
    std::string out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\')
            out += "\\\\";
        else if (u < 0x20 || u == 0x00A0 || (u >= 0x2000 && u <= 0x200F) || u == 0x202F
                 || u == 0xFEFF)
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0')).toStdString();
        else
            out += QString(c).toStdString();
    }
    return out;
}

// A row of the comparison tables. args fill the numbered places of the text by position, args[0]
// standing for {1}, and stay empty for a fixed text.
struct Exact
{
    const char *key;
    QStringList args;
    QString expected;
};

void expectExact(const Exact &c)
{
    EXPECT_EQ(visible(textOf(kLocale, c.key, c.args)), visible(c.expected)) << c.key;
}

TEST_F(CatalogueTest, RussianTextsAreExact)
{
    // The order of arguments is part of what is checked: inviteUserToChat gets the invited people
    // first and the inviter second, yet the Russian sentence opens with the second. Where spelling
    // or endings differ between texts, each row holds what that one text has.
    const Exact cases[] = {
        // inviteUserToChat names the inviter first; typingFew keeps all three in order.
        { "inviteUserToChat",
          { "Анна, Олег", "Саша" },
          QStringLiteral("Саша пригласил(а) Анна, Олег в чат") },
        { "typingFew", { "Анна", "Олег", "2" }, QStringLiteral("Анна, Олег и еще 2 печатают") },
        { "typingTwo", { "Анна", "Олег" }, QStringLiteral("Анна и Олег печатают") },
        { "indexOfAmount", { "2", "5" }, QStringLiteral("2 из 5") },
        { "wizardSteps", { "1", "3" }, QStringLiteral("Шаг 1 из 3:") },
        // The one doubled blank of the catalogue.
        { "deleteChannelTitle",
          { "Новости" },
          QStringLiteral("Вы собираетесь удалить канал:  Новости") },
        // Dots with and without a blank before them.
        { "sendTo", {}, QStringLiteral("Отправить в ...") },
        { "shareTo", {}, QStringLiteral("Поделиться в ...") },
        { "callConnecting", {}, QStringLiteral("Соединение...") },
        { "callReconnecting", {}, QStringLiteral("Переподключение...") },
        { "loading", {}, QStringLiteral("Загрузка...") },
        { "saveAs", {}, QStringLiteral("Сохранить как...") },
        { "waitVideoProcessing", {}, QStringLiteral("Обработка видео...") },
        { "more", { "3" }, QStringLiteral("ещё 3...") },
        { "percents", { "40" }, QStringLiteral("40%") },
        { "fileIsTooLarge", { "100" }, QStringLiteral("Файл должен быть меньше 100 MB") },
        { "groupChatInviteMessage",
          { "Анна" },
          QStringLiteral("Анна пригласил(а) Вас в групповой чат") },
        // Feminine endings marked in some texts, the masculine form alone in others.
        { "rejectInviteToChat", { "Саша" }, QStringLiteral("Саша отклонил(а) приглашение в чат") },
        { "lastVisit", {}, QStringLiteral("был(а):") },
        { "busyMessageText", {}, QStringLiteral("Занят(а), перезвоню позже") },
        { "userJoinChat", { "Саша" }, QStringLiteral("Саша присоединился к чату") },
        { "justWroteInChat", {}, QStringLiteral("написал:") },
        // "ещё" and "еще" as each text has it.
        { "phoneSendAgainTimer",
          { "30" },
          QStringLiteral("Отправить еще раз можно будет через 30 секунд") },
        { "deleteChannelConfirmation", {}, QStringLiteral("ДА") },
        { "appTitle", {}, QStringLiteral("Vantrelux") },
        { "bluetooth", {}, QStringLiteral("bluetooth") },
        { "appVersion", { "2.4.1" }, QStringLiteral("Vantrelux 2.4.1") },
        { "haldercot", { "Labs" }, QStringLiteral("Haldercot Labs") },
        { "releaseDate", {}, QStringLiteral("29 Июля 2024") },
    };
    for (const Exact &c : cases)
        expectExact(c);
}

// Texts the interface builds from two entries: resource names follow "к" in the dative.
TEST_F(CatalogueTest, RussianJoinedTextsReadWell)
{
    const auto quoted = [](const char *key) {
        return '"' + textOf(kLocale, key) + '"';
    };
    const auto access = [](const char *resource) {
        return QStringList { textOf(kLocale, resource) };
    };
    // Arguments are read from the catalogue instead of being typed here, so a row fails when
    // either entry changes. With deleteChannelConfirmation set to another word than ДА, for
    // example, the deleteChannelGuide row fails although the guide itself is untouched.
    const Exact cases[] = {
        { "deleteChannelGuide",
          { textOf(kLocale, "deleteChannelConfirmation") },
          QStringLiteral("Для подтверждения удаления наберите ДА в поле ввода и нажмите кнопку "
                         "УДАЛИТЬ") },
        { "pressToCreateChannel",
          { quoted("create") },
          QStringLiteral("Нажмите кнопку \"Создать\", чтобы создать свой собственный канал") },
        { "pressToSeeMy",
          { quoted("channelListMy") },
          QStringLiteral("Перейдите на вкладку \"Мои\" и создайте Ваш собственный канал") },
        { "permissionDenied", access("camera"),
          QStringLiteral("Разрешите доступ к камере в настройках приложения") },
        { "permissionDenied", access("storage"),
          QStringLiteral("Разрешите доступ к памяти в настройках приложения") },
        { "permissionDenied", access("microphone"),
          QStringLiteral("Разрешите доступ к микрофону в настройках приложения") },
        { "permissionDenied", access("contacts"),
          QStringLiteral("Разрешите доступ к контактам в настройках приложения") },
        { "permissionDenied", access("biometrics"),
          QStringLiteral("Разрешите доступ к биометрии в настройках приложения") },
    };
    for (const Exact &c : cases)
        expectExact(c);
}

// Keys for the forms of one noun, in the order choosePlural takes them. All four are strings
// filled by position, so a swap still compiles; the digits in names such as the afterDay family
// run 1, 0, 1, 2.
struct Family
{
    std::string one, many, endsInOne, few;
};

// The text shown for n: a template family gets n as its argument, the member family (fixed
// texts) follows n and a blank.
QString counted(const Family &f, qint64 n)
{
    const std::string &key = choosePlural(n, f.one, f.many, f.endsInOne, f.few);
    const QString number = QString::number(n);
    const std::optional<Key> k = keyNamed(key.c_str());
    // The number of places in the chosen entry decides how n gets in. For 21 days the template
    // takes it as an argument and gives 21 день; for 5 members the fixed text участников gets the
    // number and a blank put before it. A key that keyNamed does not find goes the template way
    // too.
    if (k && kKeys[static_cast<std::size_t>(*k)].args == 0)
        return number + ' ' + textOf(kLocale, key.c_str());
    return textOf(kLocale, key.c_str(), { number });
}

// Russian has a form for one (and 21, 31, ...), one for two to four and one for five and more.
TEST_F(CatalogueTest, RussianCountsAgreeWithTheirNoun)
{
    const Family days { "afterDay1", "afterDays0", "afterDays1", "afterDays2" };
    const Family hours { "afterHour1", "afterHours0", "afterHours1", "afterHours2" };
    const Family weeks { "afterWeek1", "afterWeeks0", "afterWeeks1", "afterWeeks2" };
    const Family minutes { "minuteAgo1", "minutesAgo0", "minutesAgo1", "minutesAgo2" };
    const Family stickers { "stickerInPack1", "stickersInPack0", "stickersInPack1",
                            "stickersInPack2" };
    const Family members { "member", "membersFromFive", "membersOne", "membersBeforeFive" };
    struct Case
    {
        const Family &family;
        qint64 n;
        QString expected;
    };
    // The last digit alone does not decide: 1, 21 and 31 share a noun form, but 11 goes with 0 and
    // 25, and 12 goes with 5 and not with 2. A rule looking only at n % 10 would give 11 день, and
    // the rows for 11 and 12 catch that.
    const Case cases[] = {
        { days, 1, QStringLiteral("1 день") },
        { days, 21, QStringLiteral("21 день") },
        { days, 2, QStringLiteral("2 дня") },
        { days, 22, QStringLiteral("22 дня") },
        { days, 0, QStringLiteral("0 дней") },
        { days, 11, QStringLiteral("11 дней") },
        { days, 25, QStringLiteral("25 дней") },
        { hours, 1, QStringLiteral("1 час") },
        { hours, 3, QStringLiteral("3 часа") },
        { hours, 12, QStringLiteral("12 часов") },
        { hours, 31, QStringLiteral("31 час") },
        { weeks, 1, QStringLiteral("1 неделя") },
        { weeks, 2, QStringLiteral("2 недели") },
        { weeks, 5, QStringLiteral("5 недель") },
        { weeks, 21, QStringLiteral("21 неделя") },
        { minutes, 1, QStringLiteral("1 минуту назад") },
        { minutes, 3, QStringLiteral("3 минуты назад") },
        { minutes, 11, QStringLiteral("11 минут назад") },
        { minutes, 21, QStringLiteral("21 минуту назад") },
        { stickers, 0, QStringLiteral("0 стикеров в наборе") },
        { stickers, 1, QStringLiteral("1 стикер в наборе") },
        { stickers, 21, QStringLiteral("21 стикер в наборе") },
        { stickers, 22, QStringLiteral("22 стикера в наборе") },
        { members, 2, QStringLiteral("2 участника") },
        { members, 5, QStringLiteral("5 участников") },
        { members, 21, QStringLiteral("21 участник") },
    };
    for (const Case &c : cases)
        EXPECT_EQ(visible(counted(c.family, c.n)), visible(c.expected))
            << c.family.one << " " << c.n;
}

// Layout rules for every text: no line breaks, a doubled blank only in deleteChannelTitle,
// fixed texts without blank edges. Letters are Cyrillic; Latin stands only in names and
// abbreviations.
void russianCharacters(const CheckedText &checked)
{
    // Compared with case. Words are cut at the first character that is not a Latin letter, so a
    // range written a-z arrives as the two words a and z.
    static const QStringList latinWords
        = { "Vantrelux", "Haldercot", "ID", "QR",   "VX",        "SMS", "REC",
            "MB",        "GIF",       "IP", "push", "bluetooth", "a",   "z" };
    const char *key = checked.key;
    const QString &text = checked.text;
    const bool fixed = checked.args == 0;
    EXPECT_FALSE(text.contains('\n')) << key;
    // Comparing the two truth values makes the rule work both ways: losing the doubled blank in
    // the title fails here just as gaining one in another text does.
    EXPECT_EQ(text.contains(QStringLiteral("  ")),
              QLatin1String(key) == QLatin1String("deleteChannelTitle"))
        << key;
    if (fixed) {
        EXPECT_FALSE(text.startsWith(' ') || text.endsWith(' ')) << key;
    }
    QString latin;
    const auto endWord = [&] {
        if (!latin.isEmpty()) {
            EXPECT_TRUE(latinWords.contains(latin)) << key << " " << visible(latin);
        }
        latin.clear();
    };
    for (const QChar c : text) {
        // A Latin look-alike typed inside a Russian word becomes a run of its own: a Latin c
        // standing for the Cyrillic letter is collected as the word c, is not in the list and
        // fails.
        if (c.isLetter() && c.script() == QChar::Script_Latin) {
            latin += c;
            continue;
        }
        endWord();
        if (c.isLetter()) {
            EXPECT_EQ(c.script(), QChar::Script_Cyrillic) << key << " " << visible(c);
        }
    }
    // A text can end in a Latin word, as bluetooth does; without this call that last run would go
    // unchecked.
    endWord();
}

TEST_F(CatalogueTest, RussianCharacterRules)
{
    forEachText(kLocale, [&](const char *key, const QString &text) {
        russianCharacters(catalogueText(key, text));
    });
}

} // namespace

// Runs the same rules on a text supplied by the caller. t.args has to match the text, since only 0
// turns on the check for blanks at its edges.
void russianCharacterRules(const CheckedText &t)
{
    russianCharacters(t);
}

} // namespace vx::l10n::test
