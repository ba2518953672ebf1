/*
 * Checks the logic behind the call widgets without drawing them: each test sets up an object or
 * calls a function and compares plain values. Tables of cases feed the small functions, and a
 * failing row names itself in the message. The status bar goes the longer way: a recording call
 * manager changes its call state, the connector turns that into title, text and flags, and taps on
 * the bar come back as words in the recorder's list. The phone tests keep one input object through
 * typing, country search and language change, so the order of their steps matters.
 */
#include "recording_services.h"
#include "redux_fixture.h"
#include "ui/calls/call_elements.h"
#include "ui/calls/phone_number_input.h"
#include "ui/connectors/call_connectors.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vx {
namespace {

// Index 0 is "Ann", the others read "M1", "M2" and so on, so an expected text shows which member
// was picked to be named.
ContactState contact(int i)
{
    ContactState c;
    c.serverId = QStringLiteral("m%1").arg(i);
    c.alias = i == 0 ? QStringLiteral("Ann") : QStringLiteral("M%1").arg(i);
    return c;
}

// Counts up from 0, so Ann comes first in a list that is not empty, and 0 gives an empty list.
QList<ContactState> members(int n)
{
    QList<ContactState> out;
    for (int i = 0; i < n; ++i)
        out << contact(i);
    return out;
}

// The number in the text counts the members besides the one named. 22 members leave 21 others,
// which still take the plural: a rule that looked only at the last digit would give "21 member".
TEST(CallStatusBar, MembersTextTakesTheWordOfTheCount)
{
    const struct
    {
        int members;
        QString text;
    } cases[] = {
        { 0, "" },
        { 1, "Ann" },
        { 2, "Ann + 1 member" },
        { 3, "Ann + 2 members" },
        { 6, "Ann + 5 members" },
        { 12, "Ann + 11 members" },
        { 21, "Ann + 20 members" },
        { 22, "Ann + 21 members" },
        { 25, "Ann + 24 members" },
    };
    for (const auto &c : cases) {
        QStringList aliases;
        for (const ContactState &m : members(c.members))
            aliases << m.alias;
        EXPECT_EQ(callMembersText(aliases), c.text) << c.members;
    }
}

using CallStatusBarTest = test::StoreFixture;

// One call is followed from before its start to its end with a single connector, so each step
// relies on the state left by the one above.
TEST_F(CallStatusBarTest, FollowsTheCallAndPassesTheTaps)
{
    auto calls = std::make_shared<test::RecordingCallManager>();
    // Set before the call starts, because the bar is expected to hold this value later, when the
    // recorder's duration has moved on.
    calls->duration = std::chrono::milliseconds(65000);
    CallStatusBarConnector bar(&store, calls);
    EXPECT_FALSE(bar.shown()) << "no call";
    QSignalSpy changed(&bar, &CallStatusBarConnector::viewModelChanged);

    // The user is passed apart from the contacts, and the text below counts the contacts alone:
    // three of them give Ann and 2 more.
    calls->state().initCall({ .callType = CallType::AUDIO,
                              .contacts = members(3),
                              .callState = CallState::DIAL,
                              .ownContact = contact(99) });
    EXPECT_TRUE(bar.shown());
    EXPECT_EQ(bar.title(), QStringLiteral("Call "));
    EXPECT_FALSE(bar.inProgress()) << "dialling: only the end button, no timer";
    EXPECT_EQ(bar.membersText(), QStringLiteral("Ann + 2 members"));

    calls->state().setCallState(CallState::CALL_IN_PROGRESS);
    EXPECT_TRUE(bar.inProgress());
    EXPECT_EQ(bar.durationMs(), 65000);
    // The recorder now says 99 s, but the mute that follows must leave the published 65 s in
    // place. Taking a new start value with each change would make a timer that runs by itself
    // jump.
    calls->duration = std::chrono::milliseconds(99000);
    bar.toggleMicrophoneMute();
    EXPECT_TRUE(bar.microphoneMuted());
    EXPECT_EQ(bar.durationMs(), 65000) << "the timer counts on by itself";
    // Compares against the count so far instead of a fixed number, since how many signals the
    // earlier steps gave is not part of the rule. Setting the same state twice must add none.
    const int published = int(changed.size());
    calls->state().setCallState(CallState::CALL_IN_PROGRESS);
    EXPECT_EQ(changed.size(), published) << "nothing new, nothing published";

    bar.hangup();
    bar.showCallScreen();
    EXPECT_EQ(calls->calls, QStringList({ QStringLiteral("hangup"), QStringLiteral("screen") }));

    // Changed before the reset, so that the title read after the call has ended is the one for
    // video. The space at its end belongs to the expected text.
    calls->type = CallType::VIDEO;
    calls->state().reset();
    EXPECT_FALSE(bar.shown());
    EXPECT_EQ(bar.title(), QStringLiteral("Video call "));
}

// The sign carries meaning: 0 shows nothing, -2 is the one negative value with a ringed dot, and
// the other negatives tried, -1 and -7, give a blank mark. The last count does not fit in 32 bits,
// hence the qint64.
TEST(NotificationCounterTest, KindsOfCount)
{
    const struct
    {
        qint64 count;
        CounterKind kind;
    } cases[] = {
        { 0, CounterKind::none },
        { -2, CounterKind::ringedDot },
        { -1, CounterKind::blank },
        { -7, CounterKind::blank },
        { 1, CounterKind::number },
        { 150, CounterKind::number },
        { 5'000'000'000, CounterKind::number },
    };
    for (const auto &c : cases)
        EXPECT_EQ(counterKind(c.count), c.kind) << c.count;
}

// Eight entries give rows of 3, 3 and 2: the last row is not filled up. The empty entry at index 4
// keeps its place, which is row 4 / 3 = 1 and column 4 % 3 = 1.
TEST(DialPadTest, RowsOfThreeWithGaps)
{
    QList<std::optional<DialButtonEntity>> eight;
    for (int i = 0; i < 8; ++i)
        eight << (i == 4 ? std::nullopt
                         : std::optional<DialButtonEntity>(
                             DialButtonEntity { .text = QString::number(i) }));
    const QList<DialRow> rows = DialPad::getRows(eight);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].size(), 3);
    EXPECT_EQ(rows[1].size(), 3);
    EXPECT_EQ(rows[2].size(), 2);
    EXPECT_FALSE(rows[1][1]) << "a gap in its row";

    // Declared before the model, whose key callback holds a reference to it.
    QStringList pressed;
    DialPadModel model(CallDialPad::getEntities([&pressed](QString key) { pressed << key; }));
    const QVariantList shown = model.rows();
    ASSERT_EQ(shown.size(), 4);
    QStringList keys;
    for (const QVariant &row : shown) {
        for (const QVariant &button : row.toList())
            keys << button.toMap().value(QStringLiteral("text")).toString();
    }
    EXPECT_EQ(keys, (QStringList { "1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#" }));
    // Taps count through the rows as one flat list: 0 is "1" and 11 is "#". Index 12 lies past the
    // end and is ignored, and a long tap on index 3 types nothing, so two keys are recorded.
    model.tap(0);
    model.tap(11);
    model.tap(12);
    model.longTap(3);
    EXPECT_EQ(pressed, (QStringList { "1", "#" }));
}

// The ring needs a key that is neither active nor filled. An icon has size 20 on a key or a filled
// button and 50 on a plain control. A colour of its own wins over the key look, and the light icon
// is expected for the filled control but not for the filled key.
TEST(DialPadTest, ButtonLooks)
{
    const struct
    {
        const char *name;
        DialButtonEntity entity;
        DialButtonLook look;
    } cases[] = {
        { "a key",
          { .text = "1", .keyLook = true },
          { .hasBorder = true, .iconSize = 20, .fill = DialButtonLook::Fill::none } },
        { "an active key: tint, no ring",
          { .text = "1", .active = true, .keyLook = true },
          { .hasBorder = false, .iconSize = 20, .fill = DialButtonLook::Fill::surfaceTint } },
        { "a filled control",
          { .asset = "call_24", .fillColor = QColor(Qt::green) },
          { .hasBorder = false,
            .iconSize = 20,
            .fill = DialButtonLook::Fill::own,
            .lightIcon = true } },
        { "a plain control",
          { .asset = "dial_pad_32" },
          { .hasBorder = false, .iconSize = 50, .fill = DialButtonLook::Fill::none } },
        { "a filled key",
          { .text = "2", .keyLook = true, .fillColor = QColor(Qt::red) },
          { .hasBorder = false, .iconSize = 20, .fill = DialButtonLook::Fill::own } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(dialButtonLook(c.entity), c.look) << c.name;
    // 3725 s is 3600 + 2 * 60 + 5, and with the flag set the hours get a field of their own.
    // Without it, 65 s reads as minutes and seconds.
    EXPECT_EQ(callTimerText(3'725'000, true), QStringLiteral("01:02:05"));
    EXPECT_EQ(callTimerText(65'000, false), QStringLiteral("01:05"));
}

// The split is at the last dot, folders are dropped, and a dot at the very start begins no
// extension. Only the base gets the zero-width spaces; the extension stays in one piece.
TEST(FileNameTest, TheBaseNameIsCutFirst)
{
    // A zero-width space between every two characters.
    const auto spaced = [](const QString &text) {
        // Joining puts the separator between characters only, so the single letter "a" stays as it
        // is.
        QStringList characters;
        for (const QChar c : text)
            characters << QString(c);
        return characters.join(QChar(0x200B));
    };
    const struct
    {
        QString name;
        QString base;
        QString extension;
    } cases[] = {
        { "report.final.pdf", "report.final", ".pdf" },
        { "notes", "notes", "" },
        { "dir/a.txt", "a", ".txt" },
        { ".bashrc", ".bashrc", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(fileNameParts(c.name), (FileNameParts { spaced(c.base), c.extension }))
            << c.name.toStdString();
}

// The region decides how national digits are read: Germany's leading 0 and Russia's leading 8 are
// dropped behind the country code. A typed "+33" overrules the region US. Digits that make no
// number are still grouped for display but give an empty E.164 text.
TEST(PhoneInputTest, NumbersOfSeveralCountries)
{
    const struct
    {
        const char *region;
        const char *typed;
        const char *shown;
        const char *e164;
    } cases[] = {
        { "US", "2015550123", "(201) 555-0123", "+12015550123" },
        { "DE", "030123456", "030 123456", "+4930123456" },
        { "GB", "07400123456", "07400 123456", "+447400123456" },
        { "FR", "0612345678", "06 12 34 56 78", "+33612345678" },
        { "JP", "0312345678", "03-1234-5678", "+81312345678" },
        { "BR", "11961234567", "11 96123-4567", "+5511961234567" },
        { "RU", "89123456789", "8 912 345-67-89", "+79123456789" },
        { "US", "+33 6 12 34 56 78", "+33 6 12 34 56 78", "+33612345678" },
        { "US", "123", "1 23", "" },
        { "DE", "0000", "00 00", "" },
    };
    for (const auto &c : cases) {
        PhoneNumberInput input;
        input.setRegion(QString::fromLatin1(c.region));
        // Attached after the region is set, so that the one signal expected below belongs to the
        // typing.
        QSignalSpy validated(&input, &PhoneNumberInput::validated);
        input.setInput(QString::fromLatin1(c.typed));
        EXPECT_EQ(input.text(), QString::fromLatin1(c.shown)) << c.region << " " << c.typed;
        EXPECT_EQ(input.e164(), QString::fromLatin1(c.e164)) << c.region << " " << c.typed;
        // Looks at the first character of the expected text: an empty string starts with its
        // terminating zero and stands for an invalid number.
        EXPECT_EQ(input.valid(), *c.e164 != 0) << c.region << " " << c.typed;
        EXPECT_EQ(input.errorText(),
                  *c.e164 ? QString() : QStringLiteral("Incorrect phone number"));
        ASSERT_EQ(validated.size(), 1);
        EXPECT_EQ(validated[0][0].toBool(), *c.e164 != 0);
    }
}

TEST(PhoneInputTest, KeysInitialNumberAndCountries)
{
    PhoneNumberInput input;
    EXPECT_EQ(input.errorText(), QString()) << "nothing typed, nothing wrong";
    input.setNumber(QStringLiteral("+4930123456"), QStringLiteral("DE"));
    EXPECT_EQ(input.region(), QStringLiteral("DE"));
    EXPECT_EQ(input.dialCode(), QStringLiteral("+49"));
    EXPECT_EQ(input.e164(), QStringLiteral("+4930123456"));
    // Takes the final 6 away and types it again, so the number must come out complete and valid as
    // before.
    input.removeLast();
    input.appendKey(QStringLiteral("6"));
    EXPECT_EQ(input.e164(), QStringLiteral("+4930123456"));

    // The testers watch both models from before the first search, so an inconsistent row change
    // during the filtering below aborts the run.
    QAbstractItemModelTester tester(input.countries(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester allTester(&input.allCountries(),
                                       QAbstractItemModelTester::FailureReportingMode::Fatal);
    const int all = input.countries()->rowCount();
    EXPECT_GT(all, 200);
    input.setCountrySearch(QStringLiteral("germ"));
    ASSERT_EQ(input.countries()->rowCount(), 1);
    EXPECT_EQ(input.countries()->index(0, 0).data(CountryListModel::DialCodeRole).toString(),
              QStringLiteral("+49"));
    // A search may also be a dial code. Only the presence of France is asked for, not that it is
    // the sole row.
    input.setCountrySearch(QStringLiteral("+33"));
    bool france = false;
    for (int row = 0; row < input.countries()->rowCount(); ++row)
        france |= input.countries()->index(row, 0).data(CountryListModel::RegionRole)
            == QStringLiteral("FR");
    EXPECT_TRUE(france);
    // The row handed to chooseCountry counts in the filtered list, so it has to be looked up while
    // the search still stands.
    for (int row = 0; row < input.countries()->rowCount(); ++row) {
        if (input.countries()->index(row, 0).data(CountryListModel::RegionRole)
            == QStringLiteral("FR"))
            input.chooseCountry(row);
    }
    EXPECT_EQ(input.region(), QStringLiteral("FR"));
    input.setCountrySearch(QString());
    EXPECT_EQ(input.countries()->rowCount(), all);

    // The language must be set before the search, since the German name is what the search has to
    // match.
    input.setLanguageCode(QStringLiteral("de"));
    input.setCountrySearch(QStringLiteral("Deutschland"));
    EXPECT_EQ(input.countries()->rowCount(), 1) << "names in the language asked for";
}

} // namespace
} // namespace vx
