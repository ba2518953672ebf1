/*
 * Turns what is entered in a telephone field into formatted text and an E.164 number, and feeds a
 * searchable country list. Typing, dial pad keys, deletion, a new region and an initial number all
 * end in update(), which cleans the input into _raw and derives _text and _e164 from it and
 * _region. The functions in phone_numbers wrap libphonenumber and keep no state. The picker is a
 * chain: _all holds the countries in the current language, _search filters them, and
 * chooseCountry() turns a filtered row back into a region.
 */
#include "ui/calls/phone_number_input.h"

#include "l10n/text_lookup.h"

#include <phonenumbers/asyoutypeformatter.h>
#include <phonenumbers/phonenumberutil.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <set>

namespace vx {

namespace phone_numbers {

namespace {

using i18n::phonenumbers::AsYouTypeFormatter;
using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

PhoneNumberUtil &util()
{
    return *PhoneNumberUtil::GetInstance();
}

// Digits and a leading plus only.
QString dialable(const QString &input)
{
    // A plus counts as leading while nothing has been kept yet, so "(+49) 30-12" gives "+493012"
    // and "30+12" gives "3012".
    QString out;
    for (const QChar c : input) {
        // isDigit() also accepts the digits of other scripts; the bound leaves 0 to 9.
        if (c.isDigit() && c.unicode() < 128)
            out += c;
        else if (c == QLatin1Char('+') && out.isEmpty())
            out += c;
    }
    return out;
}

} // namespace

QList<Country> countries(const QString &languageCode)
{
    std::set<std::string> regions;
    util().GetSupportedRegions(&regions);
    const icu::Locale language(languageCode.toStdString().c_str());
    QList<Country> out;
    for (const std::string &region : regions) {
        icu::UnicodeString name;
        // The locale has a region and no language, which is enough to ask for the country's name
        // in the other language.
        icu::Locale(nullptr, region.c_str()).getDisplayCountry(language, name);
        std::string utf8;
        name.toUTF8String(utf8);
        const QString code = QString::fromStdString(region);
        out.append({ code, QString::fromStdString(utf8), dialCode(code) });
    }
    // The set yields the regions by code, so the order by name has to be made here.
    std::sort(out.begin(), out.end(), [](const Country &a, const Country &b) {
        return a.name.localeAwareCompare(b.name) < 0;
    });
    return out;
}

QString dialCode(const QString &region)
{
    // libphonenumber answers 0 for a region it doesn't know, which becomes an empty string; "DE"
    // gives "+49".
    const int code = util().GetCountryCodeForRegion(region.toStdString());
    return code > 0 ? QStringLiteral("+%1").arg(code) : QString();
}

QString formatAsYouType(const QString &region, const QString &input)
{
    // The caller owns the formatter. It remembers the digits it was given, so each call takes a
    // new one and replays the whole input; deleting or pasting then needs no special handling.
    std::unique_ptr<AsYouTypeFormatter> formatter(
        util().GetAsYouTypeFormatter(region.toStdString()));
    std::string result;
    // Each call replaces the result with the text formatted so far, so the last one stands.
    // Without digits the result stays empty.
    for (const QChar c : dialable(input))
        formatter->InputDigit(c.unicode(), &result);
    return QString::fromStdString(result);
}

std::optional<QString> validE164(const QString &region, const QString &input)
{
    const QString number = dialable(input);
    if (number.isEmpty())
        return std::nullopt;
    // The region matters only for a number without a plus: "+49..." is read as German even when
    // the region is "US".
    PhoneNumber parsed;
    if (util().Parse(number.toStdString(), region.toStdString(), &parsed)
        != PhoneNumberUtil::NO_PARSING_ERROR)
        return std::nullopt;
    // Parsing accepts a number of plausible shape; this checks it against the numbering rules of
    // its own country.
    if (!util().IsValidNumber(parsed))
        return std::nullopt;
    std::string e164;
    util().Format(parsed, PhoneNumberUtil::E164, &e164);
    return QString::fromStdString(e164);
}

QString regionOf(const QString &e164)
{
    PhoneNumber parsed;
    // "ZZ" is libphonenumber's unknown region. As the default it makes a number without a country
    // code fail to parse, and as an answer it means that no region was found.
    if (util().Parse(e164.toStdString(), "ZZ", &parsed) != PhoneNumberUtil::NO_PARSING_ERROR)
        return {};
    std::string region;
    util().GetRegionCodeForNumber(parsed, &region);
    return region == "ZZ" ? QString() : QString::fromStdString(region);
}

} // namespace phone_numbers

CountryListModel::CountryListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void CountryListModel::setCountries(QList<phone_numbers::Country> countries)
{
    // A change of language renames every country: the list is made anew.
    beginResetModel();
    _countries = std::move(countries);
    endResetModel();
}

int CountryListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has rows under the root only; a row has no children.
    return parent.isValid() ? 0 : int(_countries.size());
}

QVariant CountryListModel::data(const QModelIndex &index, int role) const
{
    // This also checks the row against rowCount(), so the access below stays within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const phone_numbers::Country &country = _countries[index.row()];
    switch (role) {
    case RegionRole:
        return country.region;
    case Qt::DisplayRole:
    case NameRole:
        return country.name;
    case DialCodeRole:
        return country.dialCode;
    default:
        return {};
    }
}

QHash<int, QByteArray> CountryListModel::roleNames() const
{
    return { { RegionRole, "region" }, { NameRole, "name" }, { DialCodeRole, "dialCode" } };
}

void CountrySearchModel::setSearch(const QString &text)
{
    if (text == _search)
        return;
    _search = text;
    invalidateFilter();
}

bool CountrySearchModel::filterAcceptsRow(int row, const QModelIndex &parent) const
{
    const QString search = _search.trimmed();
    if (search.isEmpty())
        return true;
    const QModelIndex index = sourceModel()->index(row, 0, parent);
    const QString name = index.data(CountryListModel::NameRole).toString();
    const QString code = index.data(CountryListModel::DialCodeRole).toString();
    // Dial codes are stored with their plus, so "49" and "+49" both search for "+49". A name such
    // as "ger" becomes "+ger", which matches no code, and the name alone decides.
    const QString digits = search.startsWith(QLatin1Char('+')) ? search : QLatin1Char('+') + search;
    return name.contains(search, Qt::CaseInsensitive) || code.startsWith(digits);
}

PhoneNumberInput::PhoneNumberInput(QObject *parent)
    : QObject(parent)
    , _all(this)
    , _search(this)
{
    _all.setCountries(phone_numbers::countries(_language));
    _search.setSourceModel(&_all);
}

void PhoneNumberInput::setRegion(const QString &region)
{
    if (region == _region || region.isEmpty())
        return;
    _region = region;
    // The same digits are formatted and validated differently in another region. The changed
    // signal from here also covers region and dialCode.
    update(_raw);
}

QString PhoneNumberInput::dialCode() const
{
    return phone_numbers::dialCode(_region);
}

QString PhoneNumberInput::errorText() const
{
    return _raw.isEmpty() || valid() ? QString() : l10n::text(l10n::Key::phoneIncorrect);
}

void PhoneNumberInput::setLanguageCode(const QString &code)
{
    if (code == _language)
        return;
    _language = code;
    // The number is left alone, since neither its format nor its validity depends on the language.
    _all.setCountries(phone_numbers::countries(code));
    Q_EMIT languageChanged();
}

void PhoneNumberInput::setCountrySearch(const QString &text)
{
    if (text == _search.search())
        return;
    _search.setSearch(text);
    Q_EMIT countrySearchChanged();
}

void PhoneNumberInput::setNumber(const QString &e164, const QString &region)
{
    // A given region wins over the one found from the number; when neither is known, the current
    // region stays.
    const QString found = region.isEmpty() ? phone_numbers::regionOf(e164) : region;
    if (!found.isEmpty())
        _region = found;
    // The national part: the number without its country's code.
    const QString code = phone_numbers::dialCode(_region);
    // With "+4930123456" and no region, "DE" is found and "30123456" goes on. A number with
    // another code keeps its plus, which then names its country in parsing.
    update(e164.startsWith(code) ? e164.mid(code.size()) : e164);
}

void PhoneNumberInput::setInput(const QString &input)
{
    update(input);
}

void PhoneNumberInput::appendKey(const QString &key)
{
    update(_raw + key);
}

void PhoneNumberInput::removeLast()
{
    // The character is taken from the unformatted input, so one press removes a digit and not a
    // bracket or space.
    update(_raw.left(std::max<qsizetype>(0, _raw.size() - 1)));
}

void PhoneNumberInput::chooseCountry(int row)
{
    // The row counts in the filtered list, so it must be looked up in _search and not in _all.
    const QModelIndex index = _search.index(row, 0);
    if (!index.isValid())
        return;
    setRegion(index.data(CountryListModel::RegionRole).toString());
}

void PhoneNumberInput::update(const QString &input)
{
    // setRegion() passes _raw itself as the input, so the result is built apart and assigned after
    // the loop.
    QString raw;
    for (const QChar c : input) {
        if ((c.isDigit() && c.unicode() < 128) || (c == QLatin1Char('+') && raw.isEmpty()))
            raw += c;
    }
    _raw = raw;
    _text = phone_numbers::formatAsYouType(_region, raw);
    _e164 = phone_numbers::validE164(_region, raw);
    // All three fields are set before either signal, so a listener reads values that belong
    // together.
    Q_EMIT changed();
    Q_EMIT validated(valid(), e164());
}

} // namespace vx
