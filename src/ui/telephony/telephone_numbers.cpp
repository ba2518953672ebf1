/*
 * Reads, formats and checks telephone numbers through libphonenumber, converting between QString
 * and the library's UTF-8 strings. The functions keep no state of their own. parseNumber() yields
 * the plain-text parts that checkNumber() later reads back, so no library type leaves this code.
 */
#include "ui/telephony/telephone_numbers.h"

#include <phonenumbers/phonenumberutil.h>

#include <QLocale>

namespace vx::telephony {

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

PhoneNumberUtil &util()
{
    return *PhoneNumberUtil::GetInstance();
}

// The digits of a formatted text; none when it holds anything a format does not insert.
std::optional<std::string> digitsOf(const QString &text)
{
    std::string digits;
    for (const QChar c : text) {
        // isDigit() also accepts digits of other scripts, so the limit of 128 keeps the cast to
        // char exact. "(030) 12-34" gives "0301234", while "+49" gives none because of its plus.
        if (c.isDigit() && c.unicode() < 128)
            digits += char(c.unicode());
        else if (!QStringLiteral(" -().\u00A0").contains(c))
            return std::nullopt;
    }
    return digits;
}

} // namespace

QString formatNumber(const QString &region, const QString &text, QString *error)
{
    if (text.size() <= 2)
        return text;
    const int code = util().GetCountryCodeForRegion(region.toStdString());
    const auto digits = digitsOf(text);
    // GetCountryCodeForRegion() returns 0 for a region it does not know. Text made up of
    // separators alone passes digitsOf() but leaves no digits, and is refused here too.
    if (code == 0 || !digits || digits->empty()) {
        if (error)
            *error = code == 0 ? QStringLiteral("Unknown region ") + region
                               : QStringLiteral("Not a national number");
        return text;
    }
    PhoneNumber number;
    if (util().Parse(*digits, region.toStdString(), &number) != PhoneNumberUtil::NO_PARSING_ERROR) {
        if (error)
            *error = QStringLiteral("The number cannot be read");
        return text;
    }
    std::string formatted;
    util().Format(number, PhoneNumberUtil::NATIONAL, &formatted);
    return QString::fromStdString(formatted);
}

std::optional<ParsedNumber> parseNumber(const QString &number, const QString &region,
                                        QString *error)
{
    PhoneNumber parsed;
    // The region matters only for a number without a calling code; one that starts with "+"
    // carries its own.
    const auto result = util().Parse(number.toStdString(), region.toStdString(), &parsed);
    if (result != PhoneNumberUtil::NO_PARSING_ERROR) {
        if (error)
            *error = QStringLiteral("Parse error %1").arg(int(result));
        return std::nullopt;
    }
    std::string regionCode;
    util().GetRegionCodeForNumber(parsed, &regionCode);
    std::string international;
    util().Format(parsed, PhoneNumberUtil::E164, &international);
    std::string national;
    util().GetNationalSignificantNumber(parsed, &national);
    ParsedNumber out;
    // "ZZ" is the library's code for an unknown region. The caller's region then stands in, so
    // that out.region can still be used for formatting.
    out.region
        = regionCode == "ZZ" || regionCode.empty() ? region : QString::fromStdString(regionCode);
    out.international = QString::fromStdString(international);
    out.nationalSignificant = QString::fromStdString(national);
    out.countryCallingCode = QString::number(parsed.country_code());
    return out;
}

bool checkNumber(const ParsedNumber &number)
{
    PhoneNumber parsed;
    // ParsedNumber holds only text, so the number is parsed again from its international form.
    if (util().Parse(number.international.toStdString(), number.region.toStdString(), &parsed)
        != PhoneNumberUtil::NO_PARSING_ERROR)
        return false;
    // Stricter than a check of the length: the number must match a pattern of this very region,
    // not just share its calling code.
    if (!util().IsValidNumberForRegion(parsed, number.region.toStdString()))
        return false;
    switch (util().GetNumberType(parsed)) {
    case PhoneNumberUtil::FIXED_LINE:
    case PhoneNumberUtil::MOBILE:
    case PhoneNumberUtil::FIXED_LINE_OR_MOBILE:
        return true;
    default:
        // Other types, such as toll-free and premium-rate numbers, are refused even when valid.
        return false;
    }
}

QString dialCodeOf(const QString &region)
{
    const int code = util().GetCountryCodeForRegion(region.toStdString());
    return code > 0 ? QStringLiteral("+%1").arg(code) : QString();
}

QString systemRegion()
{
    const QString name = QLocale::system().name();
    // "de_DE" gives "DE". The locale "C" has no second part and falls back to "US".
    const QString region = name.section(u'_', 1, 1).left(2);
    return region.size() == 2 ? region : QStringLiteral("US");
}

} // namespace vx::telephony
