#include "ui/telephony/telephone_numbers.h"
#include "ui/telephony/telephony_rules.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::telephony;
using sip::SipCallState;
using namespace std::chrono_literals;

TEST(TelephoneNumbers, FormatsNationalNumbersOfSeveralCountries)
{
    struct Case
    {
        const char *region;
        const char *text;
        const char *shown;
        bool error;
    };
    const Case cases[] = {
        // Two characters or fewer stay as typed.
        { "US", "6", "6", false },
        { "US", "65", "65", false },
        { "US", "6502530000", "(650) 253-0000", false },
        // Formatted text typed on: the separators are the format's own.
        { "US", "(650) 253-00", "65025300", false },
        { "DE", "30123456", "030 123456", false },
        { "GB", "2079460000", "020 7946 0000", false },
        { "FR", "612345678", "06 12 34 56 78", false },
        { "RU", "9123456789", "8 (912) 345-67-89", false },
        { "JP", "312345678", "03-1234-5678", false },
        // What the facility cannot take comes back unchanged, with a reason.
        { "XX", "12345", "12345", true },
        { "US", "12*45", "12*45", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.region) + " " + c.text);
        QString error;
        EXPECT_EQ(formatNumber(QString::fromLatin1(c.region), QString::fromUtf8(c.text), &error),
                  QString::fromUtf8(c.shown));
        EXPECT_EQ(!error.isEmpty(), c.error);
    }
}

TEST(TelephoneNumbers, ChecksFixedLineAndMobileNumbersOnly)
{
    struct Case
    {
        const char *number;
        const char *region;
        bool valid;
        const char *callingCode;
    };
    const Case cases[] = {
        // Every North American number is fixed line or mobile: accepted.
        { "+16502530000", "US", true, "1" },
        { "6502530000", "US", true, "1" },
        { "+4915123456789", "DE", true, "49" },
        { "+49301234567", "DE", true, "49" },
        { "+447400123456", "GB", true, "44" },
        { "+33612345678", "FR", true, "33" },
        // Toll-free and premium numbers are no telephone lines of a person.
        { "+18005550199", "US", false, "1" },
        { "+19005550123", "US", false, "1" },
        { "+1650", "US", false, "1" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        const auto parsed
            = parseNumber(QString::fromLatin1(c.number), QString::fromLatin1(c.region));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(checkNumber(*parsed), c.valid);
        EXPECT_EQ(parsed->countryCallingCode, QString::fromLatin1(c.callingCode));
    }
    const auto german = parseNumber(QStringLiteral("+4930123456"), QStringLiteral("US"));
    ASSERT_TRUE(german.has_value());
    EXPECT_EQ(german->region, QStringLiteral("DE"));
    EXPECT_EQ(german->international, QStringLiteral("+4930123456"));
    EXPECT_EQ(german->nationalSignificant, QStringLiteral("30123456"));
    EXPECT_FALSE(parseNumber(QStringLiteral("abc"), QStringLiteral("US")).has_value());
    EXPECT_EQ(dialCodeOf(QStringLiteral("DE")), QStringLiteral("+49"));
    EXPECT_EQ(dialCodeOf(QStringLiteral("XX")), QString());
}

namespace {

// Groups of three digits: "123 456 7".
QString grouped(const QString &text)
{
    QString digits = text;
    digits.remove(u' ');
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && i % 3 == 0)
            out += u' ';
        out += digits[i];
    }
    return out;
}

} // namespace

TEST(DialPadField, PutsTheKeyAtTheCaretAndMovesItByTheGrowth)
{
    struct Case
    {
        FieldEdit before;
        const char *key;
        std::optional<FieldEdit> after;
    };
    const Case cases[] = {
        { { "", 0 }, "1", FieldEdit { "1", 1 } },
        { { "12", 2 }, "3", FieldEdit { "123", 3 } },
        // The format adds a separator: the caret passes it.
        { { "123", 3 }, "4", FieldEdit { "123 4", 5 } },
        { { "123 4", 0 }, "9", FieldEdit { "912 34", 1 } },
        { { "12", -1 }, "3", FieldEdit { "312", 1 } },
        // A full field (sixteen characters with the separators) takes no more keys.
        { { "123 456 789 0123", 16 }, "4", std::nullopt },
        // Under sixteen before the key: taken, even where the format's separator then passes it.
        { { "123 456 789 012", 15 }, "3", FieldEdit { "123 456 789 012 3", 17 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before.text.toStdString() + " @" + std::to_string(c.before.caret));
        EXPECT_EQ(pressKey(c.before, QString::fromLatin1(c.key), grouped), c.after);
    }
}

TEST(DialPadField, RemovesTheCharacterBeforeTheCaret)
{
    struct Case
    {
        FieldEdit before;
        std::optional<FieldEdit> after;
    };
    const Case cases[] = {
        { { "", 0 }, std::nullopt },
        { { "123", 0 }, std::nullopt },
        { { "123 45", 6 }, FieldEdit { "123 4", 5 } },
        // The separator goes with the last digit of its group.
        { { "123 4", 5 }, FieldEdit { "123", 3 } },
        // Right after a separator: the format puts it back, the caret steps back by one.
        { { "123 4", 4 }, FieldEdit { "123 4", 3 } },
        { { "123 456", 2 }, FieldEdit { "134 56", 1 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before.text.toStdString() + " @" + std::to_string(c.before.caret));
        EXPECT_EQ(backspace(c.before, grouped), c.after);
    }
}

TEST(DialPadField, TypesANumberInTheNationalFormat)
{
    const Formatter us = [](const QString &t) {
        return formatNumber(QStringLiteral("US"), t);
    };
    FieldEdit field;
    QStringList shown;
    for (const QChar key : QStringLiteral("6502530000")) {
        field = *pressKey(field, key, us);
        shown.append(field.text);
    }
    // The first two stay unformatted; the caret follows the end throughout.
    EXPECT_EQ(shown.first(), QStringLiteral("6"));
    EXPECT_EQ(shown.at(1), QStringLiteral("65"));
    EXPECT_EQ(field, (FieldEdit { QStringLiteral("(650) 253-0000"), 14 }));
    field = *backspace(field, us);
    EXPECT_EQ(field.caret, int(field.text.size()));
}

TEST(CallButtonColour, IsGreenOnlyWhileACallCanStart)
{
    EXPECT_EQ(callButtonColor(true, true), QColor::fromRgba(0xFF21B490));
    EXPECT_EQ(callButtonColor(true, false), std::nullopt);
    EXPECT_EQ(callButtonColor(false, true), std::nullopt);
    EXPECT_EQ(callButtonColor(false, false), std::nullopt);
}

TEST(StartOfACall, ChecksBalanceThenRegistrationThenNumber)
{
    struct Case
    {
        std::optional<double> balance;
        bool registered;
        bool valid;
        StartRefusal refusal;
    };
    const Case cases[] = {
        { 0.5, false, false, StartRefusal::LowBalance },
        { std::nullopt, true, true, StartRefusal::LowBalance },
        { 1.0, false, false, StartRefusal::Unavailable },
        { 5.0, true, false, StartRefusal::InvalidNumber },
        { 5.0, true, true, StartRefusal::None },
    };
    for (const auto &c : cases)
        EXPECT_EQ(checkStart(c.balance, c.registered, c.valid), c.refusal);
}

TEST(TalkTime, CountsMinutesAndSecondsAndThenHours)
{
    EXPECT_EQ(paidMinutesDelay(0), 0ms);
    EXPECT_EQ(paidMinutesDelay(1), 59s);
    EXPECT_EQ(paidMinutesDelay(10), 599s);
    const std::pair<int, const char *> cases[] = {
        { 0, "00:00" },      { 65, "01:05" },     { 3599, "59:59" },
        { 3600, "1:00:00" }, { 3725, "1:02:05" }, { 36000, "10:00:00" },
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(talkTimerText(std::chrono::seconds(seconds)), QString::fromLatin1(text));
}

TEST(CallScreenButtons, FollowTheStateAndTheKeyPad)
{
    using B = CallButton;
    const QList<B> confirmedUpper { B::Mute, B::KeyPad, B::Speaker };
    struct Case
    {
        SipCallState state;
        bool keyPad;
        CallButtons buttons;
    };
    const Case cases[] = {
        { SipCallState::Connecting, false, { {}, false, { B::Empty, B::HangUp, B::Empty } } },
        { SipCallState::Progress, false, { {}, false, { B::Empty, B::HangUp, B::Empty } } },
        { SipCallState::Confirmed,
          false,
          { confirmedUpper, false, { B::Empty, B::HangUp, B::Empty } } },
        { SipCallState::Hold, false, { confirmedUpper, false, { B::Empty, B::HangUp, B::Empty } } },
        { SipCallState::Muted,
          false,
          { confirmedUpper, false, { B::Empty, B::HangUp, B::Empty } } },
        // The keys replace the upper row and the hide button stands beside the hang-up.
        { SipCallState::Confirmed, true, { {}, true, { B::Empty, B::HangUp, B::HideKeyPad } } },
        { SipCallState::Ended, false, { {}, false, { B::Empty, B::HangUpInactive, B::Empty } } },
        { SipCallState::Failed,
          true,
          { {}, true, { B::Empty, B::HangUpInactive, B::HideKeyPad } } },
        { SipCallState::Accepted, false, {} },
        { SipCallState::CallInitiation, false, {} },
        { SipCallState::None, true, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(sip::toString(c.state).toStdString() + (c.keyPad ? " keys" : ""));
        EXPECT_EQ(callButtons(c.state, c.keyPad), c.buttons);
    }
    EXPECT_TRUE(showsTalkTime(SipCallState::Ended));
    EXPECT_TRUE(showsTalkTime(SipCallState::Unhold));
    EXPECT_FALSE(showsTalkTime(SipCallState::Progress));
    EXPECT_FALSE(showsTalkTime(SipCallState::Accepted));
}

TEST(CallHistoryTile, ShowsFailureNameNumberAndPrice)
{
    auto row = [](std::chrono::milliseconds duration, std::optional<QString> name,
                  std::optional<double> cost) {
        SipCallDO call;
        call.number = QStringLiteral("+16502530000");
        call.name = std::move(name);
        call.duration = duration;
        call.cost = cost;
        return call;
    };
    const QColor red = QColor::fromRgba(0xFFDE3C5A);
    const QColor green = QColor::fromRgba(0xFF21B490);
    struct Case
    {
        SipCallDO call;
        CallTileView view;
    };
    const Case cases[] = {
        { row(900ms, std::nullopt, std::nullopt),
          { true, "call_failed_24", red, "+16502530000", "", "" } },
        { row(1000ms, std::nullopt, 0.0),
          { false, "call_waves_24", green, "+16502530000", "", "" } },
        { row(65s, QStringLiteral("Ann"), 1.0),
          { false, "call_waves_24", green, "Ann", "+16502530000", "$1.0" } },
        { row(65s, QString(), 0.25),
          { false, "call_waves_24", green, "+16502530000", "", "$0.25" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.view.title.toStdString());
        EXPECT_EQ(callTile(c.call), c.view);
    }
    EXPECT_EQ(costText(1), QStringLiteral("1.0"));
    EXPECT_EQ(costText(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(costText(12.75), QStringLiteral("12.75"));
}

TEST(Balance, ShowsUpToTwoFractionDigitsAndTheDollar)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(balanceText(12.5, english), QStringLiteral("12.5$"));
    EXPECT_EQ(balanceText(3, english), QStringLiteral("3$"));
    EXPECT_EQ(balanceText(2.346, english), QStringLiteral("2.35$"));
    EXPECT_EQ(balanceText(12.5, QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("12,5$"));
}
