// The floating bottom menu closes first and runs the tapped entry after it.
#include "fake_clock.h"
#include "ui/dialogs/floating_bottom_menu.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vx {
namespace {

// One list takes both the close signal and the handlers' entries, so comparing it checks order as
// well as content.
TEST(FloatingBottomMenu, RunsTheTappedEntryOnceTheMenuIsClosing)
{
    test::FakeClock clock;
    QStringList events;
    FloatingBottomMenuModel menu(FloatingBottomMenuParams {
        .headerText = QStringLiteral("Delete after"),
        .buttons = { ButtonEntity { .title = QStringLiteral("1 hour"),
                                    .tapHandler =
                                        [&events] {
                                            events << "hour";
                                        } },
                     ButtonEntity { .title = QStringLiteral("1 day"), .tapHandler = [&events] {
                                       events << "day";
                                   } } } });
    QObject::connect(&menu, &FloatingBottomMenuModel::closeRequested,
                     [&events] { events << "closed"; });
    EXPECT_TRUE(menu.showsHeader());
    EXPECT_EQ(menu.titles(), QStringList({ "1 hour", "1 day" }));

    struct Case
    {
        const char *name;
        int index;
        QStringList events;
    };
    // With two entries, index 1 is the second one, index 2 is one past the end and stands for
    // cancel, and -1 is free space; the last two close the menu without running a handler.
    for (const Case &c :
         { Case { "entry", 1, { "closed", "day" } }, Case { "cancel", 2, { "closed" } },
           Case { "free space", -1, { "closed" } } }) {
        SCOPED_TRACE(c.name);
        events.clear();
        // The same model serves every case, so it has to be reopened, or the tap would meet a menu
        // that is still closing and be ignored.
        menu.reopened();
        menu.tap(c.index);
        // A second tap while it closes counts for nothing.
        menu.tap(0);
        // Nothing may happen at 149 ms; at 150 ms the close signal and the handler both arrive, in
        // that order.
        clock.advance(std::chrono::milliseconds(149));
        EXPECT_TRUE(events.isEmpty());
        clock.advance(std::chrono::milliseconds(1));
        EXPECT_EQ(events, c.events);
        // Waiting longer shows that the ignored tap was dropped and not merely delayed, as "hour"
        // would turn up here.
        clock.advance(std::chrono::milliseconds(500));
        EXPECT_EQ(events, c.events);
    }
}

TEST(FloatingBottomMenu, AnEmptyHeaderIsNotShown)
{
    for (const std::optional<QString> &header :
         { std::optional<QString>(), std::optional<QString>("") }) {
        FloatingBottomMenuModel menu(FloatingBottomMenuParams { .headerText = header });
        EXPECT_FALSE(menu.showsHeader());
    }
}

TEST(FloatingBottomMenu, TheSheetFollowsTheWindowHeight)
{
    // The sheet leaves 56 free, plus the optional second argument: 800 - 56 = 744 and 600 - 56 -
    // 32 = 512. A window of 40 would give -16, which becomes 0.
    EXPECT_EQ(floatingBottomSheetHeight(800), 744);
    EXPECT_EQ(floatingBottomSheetHeight(600, 32), 512);
    EXPECT_EQ(floatingBottomSheetHeight(40), 0);
}

} // namespace
} // namespace vx
