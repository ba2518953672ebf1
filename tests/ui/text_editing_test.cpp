/*
 * Checks text field edits and scroll steps as plain functions: a state goes in, the new state
 * comes back, and the two are compared by value. A text state is the text plus two offsets that
 * mark the selection; equal offsets are a bare caret. The scroll cases pass a position, a signed
 * step count and the list's limits.
 */
#include "ui/elements/scroll_accelerator.h"
#include "ui/elements/text_editing.h"

#include <gtest/gtest.h>

namespace vx {

TEST(TextEditing, CaretAtEndAndClear)
{
    EXPECT_EQ(textWithCaretAtEnd(QStringLiteral("abc")), (TextEditValue { "abc", 3, 3 }));
    EXPECT_EQ(textWithCaretAtEnd(QString()), (TextEditValue { "", 0, 0 }));
}

TEST(TextEditing, PasteCutAndSelectAll)
{
    struct Case
    {
        const char *name;
        TextEditValue before;
        QString pasted;
        TextEditValue after;
    };
    // An edit ends with both offsets just behind the inserted text: "X" over 1 to 3 of "abcd"
    // gives "aXd" with the caret at 2. An empty paste keeps the selection instead of deleting it.
    const Case pastes[] = {
        { "into an empty field", { "", 0, 0 }, "hi", { "hi", 2, 2 } },
        { "at the caret", { "abcd", 2, 2 }, "XY", { "abXYcd", 4, 4 } },
        { "over a selection", { "abcd", 1, 3 }, "X", { "aXd", 2, 2 } },
        { "over a backward selection", { "abcd", 3, 1 }, "X", { "aXd", 2, 2 } },
        { "nothing to paste", { "abcd", 1, 3 }, "", { "abcd", 1, 3 } },
        // Lengths count UTF-16 units: the emoji takes two.
        { "surrogate pair",
          { "ab", 1, 1 },
          QString::fromUtf8("\xF0\x9F\x98\x80"),
          { QString::fromUtf8("a\xF0\x9F\x98\x80"
                              "b"),
            3, 3 } },
    };
    for (const Case &c : pastes)
        EXPECT_EQ(pasteInto(c.before, c.pasted), c.after) << c.name;

    // The end offset is exclusive: 6 to 11 covers the five letters of "world".
    const TextEditValue value { "hello world", 6, 11 };
    EXPECT_EQ(selectedText(value), QStringLiteral("world"));
    EXPECT_EQ(cutSelection(value), (TextEditValue { "hello ", 6, 6 }));
    EXPECT_EQ(selectAll(value), (TextEditValue { "hello world", 0, 11 }));
}

TEST(ScrollAcceleration, ExtraStepsWithinTheList)
{
    struct Case
    {
        const char *name;
        double y;
        int steps;
        double expected;
    };
    // A step is 40 units, then the result is held within 0 to 500: 480 + 40 = 520 becomes 500, and
    // 20 - 40 = -20 becomes 0.
    const Case cases[] = {
        { "towards the end", 100, 1, 140 },  { "towards the start", 100, -1, 60 },
        { "two steps", 100, 2, 180 },        { "stops at the end", 480, 1, 500 },
        { "stops at the start", 20, -1, 0 }, { "no step", 100, 0, 100 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScrollAccelerator::acceleratedY(c.y, c.steps, 0, 500), c.expected) << c.name;
}

} // namespace vx
