#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QSortFilterProxyModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vx {

// The telephone numbering rules, from libphonenumber.
namespace phone_numbers {

struct Country
{
    // ISO 3166 code ("DE").
    QString region;
    QString name;
    // "+49".
    QString dialCode;
};

// Every region libphonenumber knows, named in `languageCode`, by name.
QList<Country> countries(const QString &languageCode);
QString dialCode(const QString &region);
// The digits (and a leading "+") as a person would see them typed in the region so far.
QString formatAsYouType(const QString &region, const QString &input);
// The number in E.164 when it is a valid number of the region (or of the country its "+"
// names); none otherwise.
std::optional<QString> validE164(const QString &region, const QString &input);
// The region a number in E.164 belongs to; empty when none.
QString regionOf(const QString &e164);

} // namespace phone_numbers

// The countries of the country picker: region, name and dial code.
class CountryListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { RegionRole = Qt::UserRole + 1, NameRole, DialCodeRole };

    explicit CountryListModel(QObject *parent = nullptr);
    void setCountries(QList<phone_numbers::Country> countries);
    const phone_numbers::Country &at(int row) const { return _countries[row]; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<phone_numbers::Country> _countries;
};

// The country search: a name containing the text (ignoring case), or a dial code starting with
// it ("+4", "49").
class CountrySearchModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setSearch(const QString &text);
    const QString &search() const { return _search; }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override;

private:
    QString _search;
};

// The telephone number field with its country picker: formats as it is typed, validates every
// change and tells the number in E.164.
class PhoneNumberInput : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString region READ region WRITE setRegion NOTIFY changed)
    Q_PROPERTY(QString dialCode READ dialCode NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool valid READ valid NOTIFY changed)
    Q_PROPERTY(QString e164 READ e164 NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString languageCode READ languageCode WRITE setLanguageCode NOTIFY languageChanged)
    Q_PROPERTY(
        QString countrySearch READ countrySearch WRITE setCountrySearch NOTIFY countrySearchChanged)
    // The country list for a ListView (a QAbstractItemModel; QObject to QML's tools).
    Q_PROPERTY(QObject *countries READ countryList CONSTANT)
public:
    explicit PhoneNumberInput(QObject *parent = nullptr);

    QString region() const { return _region; }
    void setRegion(const QString &region);
    QString dialCode() const;
    QString text() const { return _text; }
    bool valid() const { return _e164.has_value(); }
    QString e164() const { return _e164.value_or(QString()); }
    // "Incorrect phone number" for a number that is typed and not valid.
    QString errorText() const;
    QString languageCode() const { return _language; }
    void setLanguageCode(const QString &code);
    QString countrySearch() const { return _search.search(); }
    void setCountrySearch(const QString &text);
    QAbstractItemModel *countries() { return &_search; }
    QObject *countryList() { return &_search; }
    CountryListModel &allCountries() { return _all; }

    // The initial number: E.164 and its region.
    Q_INVOKABLE void setNumber(const QString &e164, const QString &region);
    // What the field holds now (typed, pasted or from the dial pad).
    Q_INVOKABLE void setInput(const QString &input);
    Q_INVOKABLE void appendKey(const QString &key);
    Q_INVOKABLE void removeLast();
    // The country of a row of `countries`.
    Q_INVOKABLE void chooseCountry(int row);

Q_SIGNALS:
    void changed();
    void languageChanged();
    void countrySearchChanged();
    // After each change: whether the number is valid, and then its E.164.
    void validated(bool valid, const QString &e164);

private:
    void update(const QString &input);

    QString _region = QStringLiteral("US");
    QString _language = QStringLiteral("en");
    // What was typed, without the formatting.
    QString _raw;
    QString _text;
    std::optional<QString> _e164;
    CountryListModel _all;
    CountrySearchModel _search;
};

} // namespace vx
