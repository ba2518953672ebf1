#pragma once

#include <QString>

#include <optional>

namespace vx::telephony {

// The telephone-number facility of the dial screen, over libphonenumber.

// The text as the national significant number of the region in the region's national format.
// A text of 2 characters or fewer comes back as it is; so does one the facility cannot format
// (an unknown region, characters that are no digits), with the reason in `error`.
QString formatNumber(const QString &region, const QString &text, QString *error = nullptr);

struct ParsedNumber
{
    QString region;
    // "+4930123456".
    QString international;
    // Digits only, without the trunk prefix.
    QString nationalSignificant;
    // The calling code of the region, digits without "+".
    QString countryCallingCode;
};

// The number (national for the region, or international with "+") as the facility reads it;
// none when it cannot be read.
std::optional<ParsedNumber> parseNumber(const QString &number, const QString &region,
                                        QString *error = nullptr);

// Whether the number is valid as a fixed-line or a mobile number of its region. Numbers the
// facility cannot tell apart (FIXED_LINE_OR_MOBILE, every North American one) count as valid.
bool checkNumber(const ParsedNumber &number);

// "+49" for "DE"; empty for a region the facility does not know.
QString dialCodeOf(const QString &region);

// The region of the system's locale ("DE"); "US" when it names none.
QString systemRegion();

} // namespace vx::telephony
