/*
 * Drives a wheel picker by calls alone: a picker is built from columns of numbers, moved and ended
 * through its methods, and its handlers write what they were told into a record. The tests then
 * compare that record, and the picker's own answers, with the expected values. The record is
 * declared before the picker, so it outlives the handlers that refer to it.
 */
#include "ui/dialogs/wheel_picker.h"

#include <gtest/gtest.h>

namespace vx {

namespace {

struct Recorded
{
    QList<WheelPicker::Values> changes;
    QList<WheelPicker::Values> accepted;
    int cancelled = 0;
};

WheelPicker::Handlers recording(Recorded &r)
{
    return { .onChanged = [&r](WheelPicker::Values v) { r.changes.append(v); },
             .onAccept = [&r](WheelPicker::Values v) { r.accepted.append(v); },
             .onCancel =
                 [&r] {
                     ++r.cancelled;
                 } };
}

QList<WheelColumn> daysAndHours(int days, int hours)
{
    return { { .from = 0, .to = 30, .step = 1, .suffix = QStringLiteral("d."), .value = days },
             { .from = 0, .to = 23, .step = 1, .suffix = QStringLiteral("h."), .value = hours } };
}

} // namespace

TEST(WheelPickerTest, StartsOnTheGivenValuesInsideTheRange)
{
    struct Case
    {
        WheelColumn column;
        int index;
        int value;
    };
    // A value between two steps goes down to the lower one: 37 in 10 to 50 by 10 is (37 - 10) / 10
    // = 2 whole steps, so index 2 and value 30, though 40 is nearer. Values outside the range stop
    // at its ends.
    const Case cases[] = {
        { { .from = 0, .to = 30, .value = 5 }, 5, 5 },
        { { .from = 0, .to = 30, .value = 99 }, 30, 30 },
        { { .from = 0, .to = 30, .value = -4 }, 0, 0 },
        { { .from = 10, .to = 50, .step = 10, .value = 37 }, 2, 30 },
        // A step of 0 would never end: taken as 1.
        { { .from = 0, .to = 3, .step = 0, .value = 2 }, 2, 2 },
    };
    for (const Case &c : cases) {
        Recorded r;
        WheelPicker picker({ c.column }, recording(r));
        EXPECT_EQ(picker.currentIndex(0), c.index) << c.column.value;
        EXPECT_EQ(picker.values(), WheelPicker::Values { c.value }) << c.column.value;
    }
}

TEST(WheelPickerTest, LabelsCountTheRangeWithTheSuffix)
{
    Recorded r;
    WheelPicker picker(daysAndHours(0, 0), recording(r));
    EXPECT_EQ(picker.columnCount(), 2);
    // Both ends count, so 0 to 30 gives 31 entries. A column or an entry past the end gives 0 or
    // an empty label.
    EXPECT_EQ(picker.count(0), 31);
    EXPECT_EQ(picker.count(1), 24);
    EXPECT_EQ(picker.count(2), 0);
    EXPECT_EQ(picker.label(0, 30), QStringLiteral("30 d."));
    EXPECT_EQ(picker.label(1, 0), QStringLiteral("0 h."));
    EXPECT_EQ(picker.label(1, 24), QString());
}

TEST(WheelPickerTest, MovesReportEveryValueAndTheFirstChoiceEndsIt)
{
    Recorded r;
    WheelPicker picker(daysAndHours(1, 2), recording(r));
    picker.select(1, 5);
    picker.select(1, 5); // no move
    picker.select(0, 31); // beyond the wheel
    picker.select(0, 3);
    EXPECT_EQ(r.changes, (QList<WheelPicker::Values> { { 1, 5 }, { 3, 5 } }));

    picker.accept();
    // The first accept has finished the picker, so none of these calls may reach a handler.
    picker.cancel();
    picker.accept();
    picker.select(0, 0);
    EXPECT_TRUE(picker.finished());
    EXPECT_EQ(r.accepted, (QList<WheelPicker::Values> { { 3, 5 } }));
    EXPECT_EQ(r.cancelled, 0);
    EXPECT_EQ(r.changes.size(), 2);
}

TEST(WheelPickerTest, ADismissalEndsItAsCancel)
{
    Recorded r;
    WheelPicker picker(daysAndHours(0, 0), recording(r));
    picker.dismiss();
    picker.accept();
    EXPECT_EQ(r.cancelled, 1);
    EXPECT_TRUE(r.accepted.isEmpty());
}

} // namespace vx
