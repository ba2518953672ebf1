/*
 * Turns names, sizes, counts, time spans and message contents into the text shown for them.
 * Functions that take a name apart step through grapheme clusters, so a character made of several
 * code units is not split. Number formatting is done on the decimal digits, while counted phrases
 * get their wording from the plural rules and the translated strings. Localized content is parsed
 * as JSON and looked up by language, with the shorter overload of retrieveText first reading that
 * language from the settings.
 */
#include "format/text_utils.h"

#include "app_context/app_context_holder.h"
#include "l10n/plural.h"
#include "l10n/s.h"
#include "mappers/json_mapper.h"
#include "modules/service_registry.h"

#include <QTextBoundaryFinder>

namespace vx {

namespace {

constexpr QChar kZeroWidthSpace(0x200B);

int graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder starts at position 0, so each successful step closes one cluster and an empty
    // text gives 0.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

QString getFirstCharacter(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    // With an empty text the finder reports no boundary (-1), which gives a null string.
    return end <= 0 ? QString() : text.left(end);
}

QString getCollapsedAlias(const QString &alias)
{
    const QStringList parts = alias.split(u' ').mid(0, 2);
    QString result;
    for (const QString &part : parts) {
        if (!part.isEmpty())
            result += getFirstCharacter(part);
    }
    // Upper case is applied to the joined initials and can lengthen them: "ß" becomes "SS".
    return result.toUpper();
}

const QRegularExpression &emojiRegEx()
{
    // The code-unit pattern D83C-D83E followed by a low surrogate covers U+1F000..U+1FBFF.
    static const QRegularExpression re(
        QStringLiteral("(\\x{00A9}|\\x{00AE}|[\\x{2000}-\\x{3300}]|[\\x{1F000}-\\x{1FBFF}])"));
    return re;
}

const QRegularExpression &linkRegExp()
{
    // The dots are unescaped on purpose: they match any character, as the links tabs expect.
    static const QRegularExpression re(QString::fromUtf8(
        R"re((https?://(www.)?[-a-zA-Z0-9@:%.+~#=]{1,256}.[a-zA-Z0-9()]{1,6}\b([-a-zA-Z0-9()@:%+.~#?&//=]*))|([a-zA-Z0-9.!#$%&’+/=?^_`{|}~-]+@[a-zA-Z0-9-]+(?:.[a-zA-Z0-9-]+)))re"));
    return re;
}

bool isSingleEmoji(const QString &text)
{
    if (text.isNull() || graphemeCount(text) != 1)
        return false;
    // The match may lie anywhere in the cluster. A keycap such as "1" followed by U+FE0F and
    // U+20E3 therefore counts through its later code points, although the digit itself does not
    // match.
    return emojiRegEx().match(text).hasMatch();
}

QString ellipsisableName(const QString &name)
{
    if (emojiRegEx().match(name).hasMatch())
        return name;
    // Between grapheme clusters, so that surrogate pairs, combining marks and vowel signs stay
    // with their base.
    QString result;
    // A cluster has at least one code unit, so n units need at most n + 1 separators. For "abc"
    // that is 3 + 4 = 7, exactly the reserved size.
    result.reserve(name.size() * 2 + 1);
    result += kZeroWidthSpace;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        result += QStringView(name).sliced(start, end - start);
        result += kZeroWidthSpace;
        start = end;
    }
    return result;
}

QString sizeToStr(qint64 size)
{
    // The digit count picks the unit and the integer division truncates: 999999 has six digits and
    // gives "999 KB", 1000000 has seven and gives "1 MB".
    const qsizetype digits = QString::number(size).size();
    if (digits <= 3)
        return QString::number(size) + QStringLiteral(" B");
    if (digits <= 6)
        return QString::number(size / 1000) + QStringLiteral(" KB");
    if (digits <= 9)
        return QString::number(size / 1000'000) + QStringLiteral(" MB");
    return QString::number(size / 1000'000'000) + QStringLiteral(" GB");
}

QString numberToSeparatedString(std::optional<qint64> number)
{
    if (!number)
        return QString();
    // Negating after the conversion to unsigned is defined for the lowest qint64 too, whose
    // magnitude does not fit the signed type.
    const QString digits = QString::number(*number < 0 ? -quint64(*number) : quint64(*number));
    QString result;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A separator goes where the digits left are a multiple of three: 1234567 gets one with 6
        // left and one with 3 left, giving 1'234'567. The test on i keeps 123 from starting with
        // one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result += u'\'';
        result += digits[i];
    }
    return *number < 0 ? u'-' + result : result;
}

QString amountToString(qint64 count, const std::array<QString, 4> &forms)
{
    // The array starts with the form for many, whereas choosePlural takes the form for exactly one
    // first, hence the swapped indices.
    return l10n::choosePlural(count, forms[1], forms[0], forms[2], forms[3]);
}

QString stickersAmountToString(qint64 count)
{
    switch (l10n::pluralForm(count)) {
    case l10n::PluralForm::One:
        return S::stickerInPack1(count);
    case l10n::PluralForm::EndsInOne:
        return S::stickersInPack1(count);
    case l10n::PluralForm::Few:
        return S::stickersInPack2(count);
    case l10n::PluralForm::Many:
        break;
    }
    return S::stickersInPack0(count);
}

QString getTime(qint64 milliseconds)
{
    // Whole hours are dropped: 3723000 ms is 62 minutes and 3 seconds and gives "02:03".
    const qint64 minutes = milliseconds / 60'000 % 60;
    const qint64 seconds = milliseconds / 1000 % 60;
    return QString::number(minutes).rightJustified(2, u'0') + u':'
        + QString::number(seconds).rightJustified(2, u'0');
}

QString retrieveTypingString(const QStringList &aliases)
{
    switch (aliases.size()) {
    case 0:
        return QString();
    case 1:
        return S::typingOne(aliases.first());
    case 2:
        return S::typingTwo(aliases.first(), aliases.last());
    default:
        // Two aliases are named and the rest counted, so five aliases give "3 more".
        return S::typingFew(aliases[0], aliases[1], aliases.size() - 2);
    }
}

QString retrieveText(const std::optional<QString> &content, bool isLocalized,
                     const QString &language)
{
    if (!content)
        return QString();
    if (!isLocalized)
        return *content;
    // The string view below only borrows these bytes, so they must stay in a named variable while
    // they are parsed.
    const QByteArray utf8 = content->toUtf8();
    const std::optional<Json> texts
        = json::tryParseUntrusted(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    // Every localized content carries "en"; anything else is shown as it came.
    if (!texts || !texts->is_object())
        return *content;
    // A value that is not a string is treated like a missing key, so the English fallback still
    // applies and the conversion cannot throw on a wrong type.
    const auto textOf = [&](const std::string &key) -> std::optional<QString> {
        const auto text = texts->find(key);
        if (text == texts->end() || !text->is_string())
            return std::nullopt;
        return QString::fromStdString(text->get<std::string>());
    };
    // For "de", {"en":"Hi"} falls through to "Hi", while an object with neither key gives an empty
    // text.
    if (std::optional<QString> own = textOf(language.toStdString()))
        return *own;
    return textOf("en").value_or(QString());
}

QString retrieveText(const std::optional<QString> &content, bool isLocalized)
{
    QString language;
    auto &registry = ServiceRegistry::instance();
    // Content that is not localized skips the settings lookup, and the holder is requested only
    // once the registry reports it ready.
    if (isLocalized && registry.isReady<AppContextHolder>()) {
        const auto holder = registry.get<AppContextHolder>();
        language = holder->getSetting<QString>(QStringLiteral("language"), QString()).value();
    }
    return retrieveText(content, isLocalized, language);
}

} // namespace vx
